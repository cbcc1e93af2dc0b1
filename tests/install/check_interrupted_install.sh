#!/usr/bin/env bash
# Kills the installation's database step at many moments: whatever a kill
# left, there is never a half-made database under its name, and the next
# install completes one that opens with the installation's key.
set -euo pipefail
build="$1"
mk="$build/tools/mkinstall"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
key() { sed -n 's/^password=//p' "$1/data/rentalmgr.ini"; }
usable() {
  local n
  n=$(printf "PRAGMA key=\"%s\";\nPRAGMA cipher_page_size=4096;\nSELECT count(*) FROM qc_yb;\n" "$(key "$1")" | sqlcipher "$1/data/xuesheng.mdb" 2>&1 | tail -1)
  [ "$n" = 15 ] || { echo "unusable database in $1: $n"; exit 1; }
}
for delay in 0 0.002 0.005 0.01 0.02 0.03 0.05 0.08 0.12 0.2 0.3 0.5; do
  d="$dir/at$delay"
  mkdir -p "$d"
  "$mk" "$d" >/dev/null 2>&1 &
  pid=$!
  sleep "$delay"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -e "$d/data/xuesheng.mdb" ]; then usable "$d"; fi
  "$mk" "$d" >/dev/null
  usable "$d"
  [ ! -e "$d/data/xuesheng.mdb.new" ] || { echo "temporary database left in $d"; exit 1; }
done
# An empty database file left by earlier versions is replaced.
d="$dir/empty"
mkdir -p "$d/data"
: > "$d/data/xuesheng.mdb"
: > "$d/data/xuesheng.mdb-journal"
"$mk" "$d" >/dev/null
usable "$d"
# An installation of the first versions keeps the shared key its database
# was made with: no new key is written over it.
d="$dir/old"
mkdir -p "$d/data"
printf "PRAGMA key='kmwpdhu57xqlvbgoz';\nCREATE TABLE qc_yb(x);\n" | sqlcipher "$d/data/xuesheng.mdb" >/dev/null
"$mk" "$d" >/dev/null
if grep -q '^password=' "$d/data/rentalmgr.ini"; then echo "a new key for an old database"; exit 1; fi
n=$(printf "PRAGMA key='kmwpdhu57xqlvbgoz';\nSELECT count(*) FROM qc_yb;\n" | sqlcipher "$d/data/xuesheng.mdb" 2>&1 | tail -1)
[ "$n" = 0 ] || { echo "old database no longer opens with its key: $n"; exit 1; }
echo "1 passed, 0 failed"
