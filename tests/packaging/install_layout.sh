#!/usr/bin/env bash
# Installs the build into a scratch root and checks what the package ships: the
# modules where the installed program looks for them, a desktop entry and
# metainfo that their validators pass, and the icon at every size.
#   install_layout.sh BUILD BINDIR DATADIR [CHART_DIR_FROM_PROGRAM]
set -euo pipefail
build=$1 bindir=$2 datadir=$3 chart_dir=${4:-}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "$*" >&2; exit 1; }

DESTDIR=$root cmake --install "$build" >/dev/null
[ -x "$root$bindir/pekarun" ] || fail "no program in $bindir"
if [ -n "$chart_dir" ]; then
    for module in chart history results; do
        [ -f "$root$bindir/$chart_dir/pekarun-$module.so" ] || fail "no $module module in $bindir/$chart_dir"
    done
fi
[ -z "$(find "$root" -name 'pekarun-traced*' -o -name 'tst_*' -o -name '*_helper')" ] || fail "a test or benchmark program is installed"

desktop=$root$datadir/applications/pekarun.desktop
desktop-file-validate "$desktop"
grep -qx "Exec=$bindir/pekarun" "$desktop" || fail "the desktop entry does not start $bindir/pekarun"
appstreamcli validate --no-net "$root$datadir"/metainfo/*.metainfo.xml

icons=$root$datadir/icons/hicolor
for size in 16 32 48 64 128 256; do
    [ "$(identify -format %wx%h "$icons/${size}x${size}/apps/pekarun.png")" = "${size}x${size}" ] \
        || fail "no ${size}x${size} icon"
done
grep -q "<svg" "$icons/scalable/apps/pekarun.svg" || fail "no scalable icon"
echo "installed layout as packaged"
