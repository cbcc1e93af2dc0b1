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
# An installation of the first versions (its database and backup copies
# under the key that was published with the sources, no key in the
# settings) gets a key of its own. Killed at any moment of the change, the
# database opens with a key the settings name, and the next install
# finishes the change.
shared=kmwpdhu57xqlvbgoz
opensWith() {
  local n
  n=$(printf "PRAGMA key=\"%s\";\nPRAGMA cipher_page_size=4096;\nSELECT count(*) FROM qc_yb;\n" "$2" | sqlcipher "$1" 2>&1 | tail -1)
  [ "$n" = 15 ]
}
makeOld() {
  mkdir -p "$1"
  "$mk" "$1" >/dev/null
  printf "PRAGMA key=\"%s\";\nPRAGMA cipher_page_size=4096;\nPRAGMA rekey='%s';\n" "$(key "$1")" "$shared" \
    | sqlcipher "$1/data/xuesheng.mdb" >/dev/null
  sed -i '/^password=/d' "$1/data/rentalmgr.ini"
  mkdir -p "$1/data/backup"
  cp "$1/data/xuesheng.mdb" "$1/data/backup/xuesheng-20240101-090000.mdb"
  cp "$1/data/xuesheng.mdb" "$1/data/backup/xuesheng-20240102-090000.mdb"
  opensWith "$1/data/xuesheng.mdb" "$shared" || { echo "old installation not made"; exit 1; }
}
# The keys the settings name: the current one (the shared one when none)
# and, while a change is under way, the pending one.
named() {
  local k
  k=$(key "$1"); echo "${k:-$shared}"
  sed -n 's/^pendingPassword=//p' "$1/data/rentalmgr.ini"
}
for delay in 0 0.05 0.1 0.2 0.3 0.5 0.7 1 1.5 2; do
  d="$dir/old$delay"
  makeOld "$d"
  "$mk" "$d" >/dev/null 2>&1 &
  pid=$!
  sleep "$delay"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  ok=no
  while read -r k; do opensWith "$d/data/xuesheng.mdb" "$k" && ok=yes; done < <(named "$d")
  [ $ok = yes ] || { echo "killed after ${delay}s: the database opens with no key the settings name"; exit 1; }
  "$mk" "$d" >/dev/null
  k=$(key "$d")
  [ -n "$k" ] && [ "$k" != "$shared" ] || { echo "killed after ${delay}s: no key of its own"; exit 1; }
  opensWith "$d/data/xuesheng.mdb" "$k" || { echo "killed after ${delay}s: database not under the new key"; exit 1; }
  for b in "$d"/data/backup/*.mdb; do
    opensWith "$b" "$k" || { echo "killed after ${delay}s: $b not under the new key"; exit 1; }
  done
  ! grep -q '^pendingPassword=\|^previousPassword=' "$d/data/rentalmgr.ini" || { echo "a key change left pending"; exit 1; }
  [ -z "$(ls "$d/data" | grep rekey)" ] || { echo "a staged copy left in $d"; exit 1; }
done
d="$dir/oldsaid"
makeOld "$d"
"$mk" "$d" | grep -q "random key of its own" || { echo "the install step did not say it changed the key"; exit 1; }
echo "1 passed, 0 failed"
