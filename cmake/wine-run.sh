#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in a prefix of its own:
#   cmake/wine-run.sh PROGRAM.exe [ARGS...]
# The prefix is $LUMO_WINEPREFIX, else wineprefix/ in the build folder above the program
# (the folder holding CMakeCache.txt). It is made on first use, once, under a lock, so
# that parallel test runs do not make it twice.
set -e
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
if [ ! -x "$wine" ]; then
  echo "wine-run.sh: wine64 not found (Debian: wine64)" >&2
  exit 127
fi
prefix=${LUMO_WINEPREFIX:-}
if [ -z "$prefix" ]; then
  dir=$(cd "$(dirname "$1")" && pwd)
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  [ "$dir" != / ] || dir=$(cd "$(dirname "$1")" && pwd)
  prefix=$dir/wineprefix
fi
export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No prompts to install Mono or Gecko; nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml=;${WINEDLLOVERRIDES:-}"
export WINEARCH=win64
# Wine turns the arguments and file names between Linux and Windows with the locale's
# character set: UTF-8, whatever the caller's locale.
export LC_ALL=C.UTF-8
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    [ -f "$prefix/system.reg" ] || "$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
  ) 9>"$prefix.lock"
fi
# The first program of a Wine session starts Wine's background services, which keep its
# standard streams open as long as the session lasts: a test runner reading them would
# wait for that. Started here, they hold /dev/null instead (a tenth of a second when they
# run already).
"$wine" wineboot </dev/null >/dev/null 2>&1 || true
exec "$wine" "$@"
