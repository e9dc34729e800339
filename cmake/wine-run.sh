#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in a prefix of its own:
#   cmake/wine-run.sh PROGRAM.exe [ARGS...]
# The prefix is $LUMO_WINEPREFIX, else wineprefix/ in the build folder above the program
# (the folder holding CMakeCache.txt). It is made on first use, once, under a lock: parallel
# test runs neither make it twice nor start before its setup has ended.
set -e
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
if [ ! -x "$wine" ]; then
  echo "wine-run.sh: wine64 not found (Debian: wine64)" >&2
  exit 127
fi
# Without address space randomisation. Debian's wine64 has no preloader, so the kernel
# puts the loader's heap at a random place up to 1 GiB above it; about one start in a
# thousand it lands where Wine keeps its shared user data (0x7ffe0000), and the program
# ends at once with "failed to map the shared user data: c0000018", printing nothing.
norandom=()
setarch "$(uname -m)" -R true 2>/dev/null && norandom=(setarch "$(uname -m)" -R)
prefix=${LUMO_WINEPREFIX:-}
if [ -z "$prefix" ]; then
  dir=$(cd "$(dirname "$1")" && pwd)
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  [ "$dir" != / ] || dir=$(cd "$(dirname "$1")" && pwd)
  prefix=$dir/wineprefix
fi
export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No prompts to install Mono or Gecko; nothing here needs them. No menu entries of the
# build machine's desktop for the Start-menu entries that installers make in the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;${WINEDLLOVERRIDES:-}"
export WINEARCH=win64
# Wine turns the arguments and file names between Linux and Windows with the locale's
# character set: UTF-8, whatever the caller's locale.
export LC_ALL=C.UTF-8
# A prefix is ready when wine-run.sh has made it and its setup has ended (the mark below);
# system.reg appears long before that.
ready=$prefix/.lumo-ready
if [ ! -f "$ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$ready" ]; then
      "${norandom[@]}" "$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
      # wineboot --init returns while the new prefix is still being set up (a second
      # services.exe, setup DLLs, menu entries); programs started meanwhile, several at
      # once, can hang for good without printing a line. Wait for that session to end.
      wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
      timeout 300 "$wineserver" -w 2>/dev/null || true
      if [ ! -f "$prefix/system.reg" ]; then
        echo "wine-run.sh: wineboot could not make the Wine prefix $prefix" >&2
        exit 1
      fi
      touch "$ready"
    fi
  ) 9>"$prefix.lock"
fi
# The first program of a Wine session starts Wine's background services, which keep its
# standard streams open as long as the session lasts: a test runner reading them would
# wait for that. Started here, they hold /dev/null instead (a tenth of a second when they
# run already).
"${norandom[@]}" "$wine" wineboot </dev/null >/dev/null 2>&1 || true
exec "${norandom[@]}" "$wine" "$@"
