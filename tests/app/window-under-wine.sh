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
end_wine_session() {
  [ -n "${LUMO_WINEPREFIX:-}" ] || return 0
  local wineserver
  wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
  WINEPREFIX=$LUMO_WINEPREFIX "$wineserver" -k 2>/dev/null
  WINEPREFIX=$LUMO_WINEPREFIX timeout 60 "$wineserver" -w 2>/dev/null
}

# Waits up to $1 seconds for the main window; its title in $title.
wait_for_window() {
  local deadline=$((SECONDS + $1))
  title=
  while [ $SECONDS -lt $deadline ]; do
    title=$(xwininfo -root -tree 2>/dev/null | grep -o '"Tester Lumo v [0-9][^"]*"' | head -n 1)
    [ -n "$title" ] && return 0
    kill -0 "$pid" 2>/dev/null || { cat "$tmp/out.txt"; fail "lumo-tester.exe ended before its window showed"; }
    sleep 0.5
  done
  return 1
}

# What was there instead of the window, for the log.
describe_screen() {
  echo "--- lumo-tester.exe's output:"; tr -d '\r' <"$tmp/out.txt" | tail -n 20
  echo "--- windows on the display:"; xwininfo -root -tree 2>/dev/null | grep -E '^ +0x' | head -n 20
  echo "--- Wine's processes:"; ps -eo pid,etimes,stat,args | grep -iE 'wine|\.exe' | grep -v grep | head -n 20
}

start_program() {
  # The Windows platform, not the offscreen one a caller's environment may name.
  (cd "$tmp" && exec env -u QT_QPA_PLATFORM "$wine_run" "$program_dir/lumo-tester.exe" --simulate) \
    >"$tmp/out.txt" 2>&1 &
  pid=$!
}

end_wine_session
start_program
# The first window in a fresh Wine prefix waits for Wine to list the system's fonts (about
# 15 s here). A Wine session that has shown nothing after 90 s has stalled in its own start
# (seen once, on a loaded machine): it is described, ended and begun once
# more, and the second start has to show the window.
if ! wait_for_window 90; then
  echo "no window within 90 s; the Wine session is ended and the program started once more"
  describe_screen
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=
  end_wine_session
  start_program
  if ! wait_for_window 150; then
    describe_screen
    import -window root "$shot" 2>/dev/null
    fail "no window titled \"Tester Lumo v …\" within 90 s, nor within 150 s of a second start"
  fi
fi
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
