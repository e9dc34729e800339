#!/usr/bin/env bash
# lumo-cli.exe's serial backend (Win32 COM ports) against the simulated configurator:
# lumo-sim (Linux build) serves a pseudo-terminal, the Wine prefix maps a COM port onto
# it, and lumo-cli.exe reaches it as COMnn; the answers must equal those the Linux
# lumo-cli reads through its tty backend.
#   ComPortUnderWine.sh LINUX_BUILD_DIR WINDOWS_CLI WINE_RUN WINEPREFIX
set -u
linux_dir=$1 windows_cli=$2 wine_run=$3
prefix=${LUMO_WINEPREFIX:-$4}
export LUMO_WINEPREFIX=$prefix
scratch=$(mktemp -d)
sim_pid=
com=
finish() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  [ -n "$com" ] && rm -f "$prefix/dosdevices/$com"
  rm -rf "$scratch"
}
trap finish EXIT
fail() { echo "FAIL: $*"; exit 1; }

[ -x "$linux_dir/lumo-sim" ] || fail "the Linux build's lumo-sim is missing: $linux_dir/lumo-sim"
"$wine_run" cmd /c exit </dev/null >/dev/null 2>&1 # the prefix exists from here on
"$linux_dir/lumo-sim" --no-devices >"$scratch/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do [ -s "$scratch/sim.out" ] && break; sleep 0.1; done
pty=$(head -n1 "$scratch/sim.out")
[ -e "$pty" ] || fail "lumo-sim gave no pseudo-terminal: $pty"
# A COM number of our own: parallel runs serve different terminals.
com=com$((100 + ${pty##*/} % 150))
ln -sfn "$pty" "$prefix/dosdevices/$com"
port=${com^^}

for cmd in ping info list; do
  "$linux_dir/lumo-cli" --port "$pty" "$cmd" >"$scratch/linux.$cmd" 2>/dev/null
  linux_rc=$?
  "$wine_run" "$windows_cli" --port "$port" "$cmd" >"$scratch/windows.$cmd" 2>"$scratch/windows.$cmd.err"
  windows_rc=$?
  if [ $linux_rc -ne $windows_rc ] || ! cmp -s "$scratch/linux.$cmd" "$scratch/windows.$cmd"; then
    echo "--- Linux ($linux_rc):"; cat "$scratch/linux.$cmd"
    echo "--- Windows ($windows_rc):"; cat "$scratch/windows.$cmd" "$scratch/windows.$cmd.err"
    fail "$cmd through $port differs"
  fi
  echo "$cmd through $port: same"
done
head -n1 "$scratch/windows.ping" | grep -qx 0 || fail "ping through $port did not answer"
exit 0
