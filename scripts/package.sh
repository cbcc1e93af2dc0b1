#!/usr/bin/env bash
# Builds the Debian package of rentalmgr into build-pkg/ and checks its file
# list and declared dependencies. Install it with: apt install ./build-pkg/rentalmgr_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
dir=build-pkg
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DRENTALMGR_PACKAGE=ON >/dev/null
cmake --build "$dir" -j"$(nproc)" --target rentalmgr dbinit mkinstall assets
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/rentalmgr_*.deb | head -1)
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./opt/rentalmgr/rentalmgr ./opt/rentalmgr/dbinit ./opt/rentalmgr/mkinstall ./opt/rentalmgr/packaged \
         ./opt/rentalmgr/help.htm ./opt/rentalmgr/data/sys000.jpg ./opt/rentalmgr/data/police.mp3 \
         ./opt/rentalmgr/data/JPSKB.exe ./opt/rentalmgr/Music/ ./opt/rentalmgr/picture/ ./usr/share/applications/rentalmgr.desktop \
         ./usr/share/icons/hicolor/48x48/apps/rentalmgr.png ./usr/share/icons/hicolor/256x256/apps/rentalmgr.png; do
  grep -qx "$f" <<<"$files" || { echo "package lacks $f"; exit 1; }
done
grep -q '^./opt/rentalmgr/Music/.*\.mp3$' <<<"$files" && grep -q '^./opt/rentalmgr/picture/.*\.jpg$' <<<"$files" \
  || { echo "package lacks the music or pictures"; exit 1; }
# A business's files are never part of the package.
if grep -E 'xuesheng\.mdb|rentalmgr\.ini' <<<"$files"; then echo "package holds a database or settings"; exit 1; fi
depends=$(dpkg-deb -f "$deb" Depends)
grep -v '^#' scripts/runtime-packages.txt | sed 's/ (.*//' | while read -r p; do
  [ -z "$p" ] && continue
  grep -q "\b$p\b" <<<"$depends" || { echo "package does not depend on $p"; exit 1; }
done
grep -q '^Exec=/opt/rentalmgr/rentalmgr$' <(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/rentalmgr.desktop) \
  || { echo "menu entry does not start the program"; exit 1; }
echo "Built $deb"
echo "1 passed, 0 failed"
