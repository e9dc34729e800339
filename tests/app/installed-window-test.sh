#!/usr/bin/env bash
# The window program of a Windows cross build, installed as the zip and the installer lay
# it out (cmake --install into a temporary folder) and run under Wine from there:
# `lumo-tester.exe --plot` draws a capture that lumo-cli.exe recorded from the simulated
# installation into a PNG and a CSV without a display, and `lumo-tester.exe --simulate`
# shows its window and the traffic (window-under-wine.sh).
#
#   installed-window-test.sh CMAKE BUILD_DIR SCREENSHOT.png
set -u
cmake=$1 build=$2 shot=$3
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../cmake/wine-run.sh
export LUMO_WINEPREFIX=${LUMO_WINEPREFIX:-$build/wineprefix}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$cmake" --install "$build" --prefix "$tmp/stage" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; exit 1; }
stage=$tmp/stage

# --- --plot, no display --------------------------------------------------------------------
(cd "$tmp" && "$wine_run" "$stage/lumo-cli.exe" --simulate monitor --capture site.lumocap --seconds 4 >/dev/null 2>&1)
[ -s "$tmp/site.lumocap" ] || fail "lumo-cli.exe recorded no capture"
(cd "$tmp" && env -u DISPLAY -u QT_QPA_PLATFORM -u QT_QPA_FONTDIR "$wine_run" "$stage/lumo-tester.exe" --simulate \
   --plot site.lumocap --series 21:Double:01 --png teplota.png --csv teplota.csv --size 800x400 >"$tmp/plot.log" 2>&1)
rc=$?
[ $rc -eq 0 ] || fail "lumo-tester.exe --plot ended with $rc: $(tr -d '\r' <"$tmp/plot.log")"
size=$(identify -format '%wx%h' "$tmp/teplota.png" 2>/dev/null)
[ "$size" = "800x400" ] || fail "the plot is not an 800x400 PNG: ${size:-none}"
points=$(grep -c ',21:Double:01,' "$tmp/teplota.csv" 2>/dev/null)
[ "${points:-0}" -ge 2 ] || fail "the CSV holds ${points:-0} points of 21:Double:01"
head -n 1 "$tmp/teplota.csv" | tr -d '\r' | grep -qx 'čas,řada,hodnota' || fail "the CSV's header: $(head -n 1 "$tmp/teplota.csv")"

# --- the window ------------------------------------------------------------------------------
"$here/window-under-wine.sh" "$stage" "$shot" || failures=$((failures + 1))

[ $failures -eq 0 ] && echo "ok"
exit $((failures > 0))
