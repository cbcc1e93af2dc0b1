#!/usr/bin/env bash
# Builds rentalmgr, lays out (or updates) its installation folder and starts
# it from there. The database, pictures and music of an existing
# installation are kept. Folder: $RENTALMGR_HOME, default ~/rentalmgr.
set -euo pipefail
cd "$(dirname "$0")"
say() { echo "run.sh: $*"; }
home="${RENTALMGR_HOME:-$HOME/rentalmgr}"
if [ ! -x build/src/app/rentalmgr ]; then
  say "the first run on a new machine takes several minutes (about ten on two cores):"
  say "it installs the Debian packages, builds the programs and lays out $home; later runs start in seconds."
fi
say "checking the Debian packages the program needs (missing ones are installed with apt-get)..."
bash scripts/deps.sh
say "building the programs (the first build compiles everything)..."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what running needs: the two programs and what the install lays out
# (the test suite is built by test.sh).
cmake --build build -j"$(nproc)" --target rentalmgr dbinit mkinstall assets
say "installing into $home (the database, settings, pictures and music there are kept)..."
cmake --install build --prefix "$home" >/dev/null
# The desktop's menu entry and icon for this installation.
share="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$share/applications" "$share/icons"
sed -e "s#^Exec=.*#Exec=$home/rentalmgr#" -e "/^Terminal=/a Path=$home" \
  "$home/share/applications/rentalmgr.desktop" > "$share/applications/rentalmgr.desktop"
cp -r "$home/share/icons/hicolor" "$share/icons/"
echo "Installed in $home"
say "starting rentalmgr."
cd "$home"
exec ./rentalmgr "$@"
