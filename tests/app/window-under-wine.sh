#!/usr/bin/env bash
# Starts an installed lumo-tester.exe --simulate under Wine on a virtual X display (Xvfb),
# with Qt's Windows platform as a user gets it, and checks what the user would see: the
# main window titled "Tester Lumo v <version>" and, once "Přijímat" is chosen from the
# keyboard (F5), the simulated installation's traffic in the log's own colours.
#
#   window-under-wine.sh PROGRAM_FOLDER SCREENSHOT.png
#
# The Wine prefix is $LUMO_WINEPREFIX (wine-run.sh). Exit status 0 when all holds; the
# screenshot is kept either way.
set -u
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../cmake/wine-run.sh
program_dir=$1 shot=$2

if [ -z "${LUMO_IN_XVFB:-}" ]; then
  # A display of its own, whatever runs beside it.
  LUMO_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

tmp=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The log's colours (0xRRGGBB of the kind, ID, length, parameter and check-sum fields).
log_colours=(FF0000 0000FF 800080 000080 008000)

# Pixels of each log colour on the screen, one count a line in log_colours' order.
colour_counts() {
  import -window root "$1" 2>/dev/null || return 1
  local histogram
  histogram=$(convert "$1" -format %c histogram:info:- 2>/dev/null)
  for c in "${log_colours[@]}"; do
    awk -v c="#$c" 'toupper($0) ~ c" " { n = $1 + 0 } END { print n + 0 }' <<<"$histogram"
  done
}

# A Wine session's windows go to the display its first program had: a session begun
# without one (lumo-tester --plot before this, the test run's own server) cannot show a
# window. It is ended first; nothing else runs in the prefix meanwhile (the test runs alone).
if [ -n "${LUMO_WINEPREFIX:-}" ]; then
  wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
  WINEPREFIX=$LUMO_WINEPREFIX "$wineserver" -k 2>/dev/null
  WINEPREFIX=$LUMO_WINEPREFIX timeout 60 "$wineserver" -w 2>/dev/null
fi

# The Windows platform, not the offscreen one a caller's environment may name.
(cd "$tmp" && exec env -u QT_QPA_PLATFORM "$wine_run" "$program_dir/lumo-tester.exe" --simulate) \
  >"$tmp/out.txt" 2>&1 &
pid=$!

title=
# The first window in a fresh Wine prefix waits for Wine to list the system's fonts.
for _ in $(seq 1 360); do
  title=$(xwininfo -root -tree 2>/dev/null | grep -o '"Tester Lumo v [0-9][^"]*"' | head -n 1)
  [ -n "$title" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$tmp/out.txt"; fail "lumo-tester.exe ended before its window showed"; }
  sleep 0.5
done
[ -n "$title" ] || { import -window root "$shot" 2>/dev/null; fail "no window titled \"Tester Lumo v …\" within 180 s"; }
echo "window: $title"

# Drawn once before receiving: the colours the window has anyway (icons, buttons).
sleep 2
mapfile -t before < <(colour_counts "$tmp/before.png")

# "Přijímat" from the keyboard, by its shortcut.
window=$(xdotool search --name "Tester Lumo v" | head -n 1)
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 0.3
xdotool key F5

# The simulated devices speak every second or so; wait until every colour has grown.
ok=0
for _ in $(seq 1 30); do
  sleep 1
  mapfile -t after < <(colour_counts "$shot")
  ok=1
  for i in "${!log_colours[@]}"; do
    [ "${after[$i]:-0}" -ge $(( ${before[$i]:-0} + 40 )) ] || ok=0
  done
  [ $ok -eq 1 ] && break
done
for i in "${!log_colours[@]}"; do
  echo "#${log_colours[$i]}: ${before[$i]:-0} -> ${after[$i]:-0} pixels"
done
[ $ok -eq 1 ] || fail "the log did not fill with the traffic's colours within 30 s (screenshot: $shot)"
kill -0 "$pid" 2>/dev/null || fail "lumo-tester.exe ended while receiving"
echo "ok: $shot"
