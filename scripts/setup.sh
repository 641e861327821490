#!/usr/bin/env bash
# Installs from Debian whatever the build, the game and its tests need; does nothing when all is there.
#   bash scripts/setup.sh package   also what building and checking the Debian package needs
#   bash scripts/setup.sh bench     also what the benchmark's programs need
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev qt6-charts-dev libqt6opengl6-dev
    qt6-translations-l10n fonts-ipafont-gothic fontconfig
    xvfb xdotool x11-utils imagemagick python3
    clang libclang-rt-14-dev
    util-linux desktop-file-utils appstream
    libqt6sql6-sqlite sqlite3
)
case "${1:-}" in
    package) packages+=(dpkg-dev file lintian) ;;
    bench) packages+=(libxdamage-dev valgrind) ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
