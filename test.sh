#!/usr/bin/env bash
# Builds everything and runs the whole test suite headless.
# --sanitize builds with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
dir=build-test
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags=(-DCMAKE_BUILD_TYPE=Debug -DRENTALMGR_SANITIZE=ON)
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
fi
cmake -S . -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
# One throwaway PostgreSQL server for the whole run, stopped on exit (also
# when a test fails); the server suites start their own when it is missing.
pgcluster=$PWD/scripts/pgcluster.sh
pgroot=$(mktemp -d)
chmod 711 "$pgroot"
trap 'bash "$pgcluster" stop "$pgroot/pg" >/dev/null 2>&1 || true; rm -rf "$pgroot"' EXIT
if server=$(bash "$pgcluster" start "$pgroot/pg" 2>"$pgroot/start.log"); then
  export RENTALMGR_TEST_SERVER="$server"
else
  echo "No shared PostgreSQL server for the tests: $(tail -n 1 "$pgroot/start.log")" >&2
fi
cd "$dir"
ctest --output-on-failure -j2
