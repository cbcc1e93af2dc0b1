#!/usr/bin/env bash
# Lays out an installation, changes its data, installs again and checks that
# every expected file is there and nothing of the business was replaced.
set -euo pipefail
build="$1"
dir=$(mktemp -d)
trap 'chmod -R u+w "$dir" 2>/dev/null; rm -rf "$dir"' EXIT
cmake --install "$build" --prefix "$dir" >/dev/null
for f in dbinit help.htm data/xuesheng.mdb data/rentalmgr.ini data/sys000.jpg data/sys001.jpg data/Temp.jpg \
         data/police.mp3 data/Word.doc data/Excel.xls data/JPSKB.exe; do
  [ -e "$dir/$f" ] || { echo "missing: $f"; exit 1; }
done
for d in data/Record_avi picture Music; do
  [ -d "$dir/$d" ] || { echo "missing folder: $d"; exit 1; }
done
ls "$dir"/Music/*.mp3 >/dev/null && ls "$dir"/picture/*.jpg >/dev/null
[ -x "$dir/data/JPSKB.exe" ] || { echo "JPSKB.exe not executable"; exit 1; }
[ "$(stat -c %a "$dir/data/rentalmgr.ini")" = 600 ] || { echo "settings readable by others"; exit 1; }
[ "$(stat -c %a "$dir/data/xuesheng.mdb")" = 600 ] || { echo "database readable by others"; exit 1; }
[ "$(stat -c %a "$dir/data")" = 700 ] || { echo "data folder open to others"; exit 1; }
# Every setting an installer may change is written out; the key is the
# installation's own.
for k in fullName credit update home map maxMegapixels; do
  grep -q "^$k=" "$dir/data/rentalmgr.ini" || { echo "setting missing: $k"; exit 1; }
done
# The sections the program reads with a default are written with it too.
ini="$dir/data/rentalmgr.ini"
section() { sed -n "/^\[$1\]/,/^\[/p" "$ini"; }
for kv in signIn=0; do
  section operators | grep -qx "$kv" || { echo "setting missing: operators/$kv"; exit 1; }
done
for kv in daily=7 weekly=4 monthly=6 keep=30 keepFreePercent=20 maxMegabytes=0; do
  section backup | grep -qx "$kv" || { echo "setting missing: backup/$kv"; exit 1; }
done
if grep -q kmwpdhu57xqlvbgoz "$dir/data/rentalmgr.ini"; then echo "shared database key"; exit 1; fi
# A fresh database is in the current layout: later installs leave it closed.
grep -q "^layout=2$" "$dir/data/rentalmgr.ini" || { echo "fresh database not marked as current"; exit 1; }
for f in data/sys000.jpg data/sys001.jpg data/Temp.jpg picture/*.jpg; do
  head -c 3 "$dir"/$f | od -An -tx1 | grep -q 'ff d8 ff' || { echo "not a JPEG: $f"; exit 1; }
done
# The database is encrypted: no plain SQLite header.
if head -c 15 "$dir/data/xuesheng.mdb" | grep -q 'SQLite format'; then echo "database not encrypted"; exit 1; fi

sum() { sha256sum "$dir/data/xuesheng.mdb" "$dir/data/Temp.jpg" "$dir/data/rentalmgr.ini" | cut -d' ' -f1; }
echo "operator's note" > "$dir/data/Temp.jpg"
rm "$dir"/Music/*.mp3; echo x > "$dir/Music/own.mp3"
# Settings the business changed stay as they are.
sed -i -e 's/^signIn=0$/signIn=1/' -e 's/^keep=30$/keep=12/' "$ini"
before=$(sum)
cmake --install "$build" --prefix "$dir" >/dev/null
[ "$before" = "$(sum)" ] || { echo "a second install changed the business's files"; exit 1; }
[ "$(ls "$dir/Music")" = "own.mp3" ] || { echo "a second install changed the music folder"; exit 1; }

# A packaged program (read-only files, a "packaged" marker) lays out each
# user's own data folder on first start and keeps it afterwards.
pkg="$dir/pkg"; mkdir "$pkg"
cp -r "$dir"/rentalmgr "$dir"/dbinit "$dir"/help.htm "$dir"/data "$dir"/picture "$dir"/Music "$pkg"/
rm -f "$pkg/data/xuesheng.mdb" "$pkg/data/rentalmgr.ini"
cp "$build/tools/mkinstall" "$pkg/"; touch "$pkg/packaged"; chmod -R a-w "$pkg"
start() { RENTALMGR_DATA="$1" QT_QPA_PLATFORM=offscreen timeout 8 "$pkg/rentalmgr" >/dev/null 2>&1 || true; }
start "$dir/user1"
for f in data/xuesheng.mdb data/rentalmgr.ini data/sys000.jpg data/police.mp3 help.htm; do
  [ -e "$dir/user1/$f" ] || { echo "first start did not lay out $f"; exit 1; }
done
ls "$dir"/user1/Music/*.mp3 "$dir"/user1/picture/*.jpg >/dev/null
[ "$(stat -c %a "$dir/user1")" = 700 ] || { echo "user folder readable by others"; exit 1; }
[ "$(stat -c %a "$dir/user1/data/rentalmgr.ini")" = 600 ] || { echo "user settings readable by others"; exit 1; }
first=$(sha256sum "$dir/user1/data/rentalmgr.ini" | cut -d' ' -f1)
echo "operator's note" > "$dir/user1/data/Temp.jpg"
start "$dir/user1"
[ "$(cat "$dir/user1/data/Temp.jpg")" = "operator's note" ] || { echo "a later start replaced the user's files"; exit 1; }
[ "$first" = "$(sha256sum "$dir/user1/data/rentalmgr.ini" | cut -d' ' -f1)" ] || { echo "a later start rewrote the settings"; exit 1; }
start "$dir/user2"
[ -e "$dir/user2/data/xuesheng.mdb" ] || { echo "second user got no database"; exit 1; }
cmp -s "$dir/user1/data/xuesheng.mdb" "$dir/user2/data/xuesheng.mdb" && { echo "two users share one database"; exit 1; }
chmod -R u+w "$pkg"
echo "1 passed, 0 failed"
