#!/usr/bin/env bash
# The results and ranking windows on 1024x768 and 1280x1024 screens at scale factors 1, 1.5
# and 2, on a real X server: tst_resultsfit checks each case, and screenshots
# of each page and of the ranking window in each case go to the output folder.
#   results_fit.sh <tst_resultsfit> <output folder>
set -euo pipefail
program=$1
out=$2
here=$(dirname "$0")
source "$here/xsession.sh"

mkdir -p "$out"
# The window's history page opens a history: a scratch one, removed on exit.
WORK_DIR=$(mktemp -d)
export XDG_DATA_HOME="$WORK_DIR/data"
XVFB_SCREENS="-screen 0 1024x768x24 -screen 1 1280x1024x24" start_xvfb
display=$DISPLAY
for screen in 0:1024x768 1:1280x1024; do
    for scale in 1 1.5 2; do
        DISPLAY="$display.${screen%%:*}" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale \
            PEKARUN_SCREENSHOTS="$out/results-${screen#*:}-scale$scale" "$program" -o -,txt 2>/dev/null |
            grep -E "^(QINFO|FAIL|Totals)| Loc:| Actual| Expected"
        test "${PIPESTATUS[0]}" -eq 0
    done
done
