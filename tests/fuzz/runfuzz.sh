#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the sanitizers, then runs each
# for the given seconds on a copy of its seed corpus.
#   tests/fuzz/runfuzz.sh [seconds] [jpeg mp3 database]
# A crash leaves its input as crash-* in build-fuzz/findings/<target>: copy it
# to tests/fuzz/regressions/<target>/ so the replay test keeps it.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
shift || true
targets=(jpeg mp3 database)
[ $# -gt 0 ] && targets=("$@")
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DRENTALMGR_SANITIZE=ON -DRENTALMGR_FUZZ=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build build-fuzz -j2 --target "${targets[@]/#/fuzz_}"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
for t in "${targets[@]}"; do
  work=build-fuzz/findings/$t
  mkdir -p "$work/corpus"
  cp -n tests/fuzz/corpus/$t/* "$work/corpus/" 2>/dev/null || true
  echo "== fuzz_$t for ${seconds}s"
  if ! (cd "$work" && ../../tests/fuzz/fuzz_$t -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
        -print_final_stats=1 corpus ../../../tests/fuzz/regressions/$t 2>&1 | tail -25); then
    status=1
  fi
  ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* 2>/dev/null && status=1
done
exit $status
