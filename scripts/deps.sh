#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Skips apt-get when every package is already there.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-multimedia-dev libsqlcipher-dev libxlsxwriter-dev libturbojpeg0-dev
  libgl-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  fonts-noto-cjk fonts-arphic-uming fonts-arphic-ukai qt6-translations-l10n
  poppler-utils python3-openpyxl sqlcipher xdg-utils
  # The server backend: its client library and a throwaway local server for the tests.
  libpq-dev postgresql postgresql-client
  # The real-printing test's own print server and its PDF queue.
  cups cups-client cups-bsd printer-driver-cups-pdf
)
# What the programs need to run, as the Debian package declares it.
while read -r p _; do
  [ -n "$p" ] && packages+=("$p")
done < <(grep -v '^#' "$(dirname "$0")/runtime-packages.txt")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
