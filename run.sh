#!/usr/bin/env bash
# Builds rentalmgr, lays out (or updates) its installation folder and starts
# it from there. The database, pictures and music of an existing
# installation are kept. Folder: $RENTALMGR_HOME, default ~/rentalmgr.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
home="${RENTALMGR_HOME:-$HOME/rentalmgr}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what running needs: the two programs and what the install lays out
# (the test suite is built by test.sh).
cmake --build build -j"$(nproc)" --target rentalmgr dbinit mkinstall assets
cmake --install build --prefix "$home" >/dev/null
# The desktop's menu entry and icon for this installation.
share="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$share/applications" "$share/icons"
sed -e "s#^Exec=.*#Exec=$home/rentalmgr#" -e "/^Terminal=/a Path=$home" \
  "$home/share/applications/rentalmgr.desktop" > "$share/applications/rentalmgr.desktop"
cp -r "$home/share/icons/hicolor" "$share/icons/"
echo "Installed in $home"
cd "$home"
exec ./rentalmgr "$@"
