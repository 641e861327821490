#!/usr/bin/env bash
# Builds the Debian package pekarun_<version>_amd64.deb in the top folder (a
# release build with Debian's hardening flags, installed below /usr) and checks
# it with lintian, desktop-file-validate and appstreamcli. Install it with
#   sudo apt install ./pekarun_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh package
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
cmake --preset package
cmake --build --preset package
rm -f build-package/pekarun_*.deb
(cd build-package && cpack -G DEB)
package=$(basename build-package/pekarun_*.deb)
cp "build-package/$package" .

contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$package" "$contents"
desktop-file-validate "$contents"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$contents"/usr/share/metainfo/*.xml
lintian --fail-on error "$package"
echo "$package"
