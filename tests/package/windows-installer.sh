#!/usr/bin/env bash
# The Windows packages of a cross build, tried as a user on a fresh Windows gets them: the
# portable .zip holds the installation's files and nothing that would name real traffic;
# the NSIS installer, run silently (/S) in a Wine prefix of its own, installs them into
# "Program Files\Lumo Tester" with a Start-menu entry and an uninstaller entry; the
# installed lumo-cli.exe and (in a build with the window) lumo-tester.exe start with
# --simulate; the silent uninstaller then leaves nothing of it behind.
#
#   windows-installer.sh CPACK BUILD_DIR VERSION
set -u
cpack=$1 build=$2 version=$3
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../cmake/wine-run.sh

tmp=$(mktemp -d)
export LUMO_WINEPREFIX=$tmp/prefix
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
cleanup() {
  WINEPREFIX=$LUMO_WINEPREFIX "$wineserver" -k 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Waits until every program of the prefix has ended (an NSIS uninstaller goes on in a
# copy of itself after the one started has returned).
settle() { WINEPREFIX=$LUMO_WINEPREFIX timeout 120 "$wineserver" -w 2>/dev/null; }

name=lumo-tester-$version-win64
if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
for f in "$name.exe" "$name.zip"; do
  [ -f "$tmp/out/$f" ] || { echo "FAIL: no $f; made:"; ls "$tmp/out"; exit 1; }
done
with_window=0
[ -f "$build/lumo-tester.exe" ] && with_window=1

# --- the portable zip -------------------------------------------------------------------
files=(lumo-cli.exe doc/README.md doc/examples/DevTypes.txt doc/examples/Extended.txt)
if [ $with_window -eq 1 ]; then
  files+=(lumo-tester.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6PrintSupport.dll qcustomplot-qt6.dll
          platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll
          doc/licence.txt)
fi
listing=$(unzip -Z1 "$tmp/out/$name.zip")
for f in "${files[@]}"; do
  grep -qxF "$name/$f" <<<"$listing" || fail "the zip lacks $f"
done
stray=$(grep -E '(^|/)(DevTypes|Extended)\.txt$' <<<"$listing" | grep -v "^$name/doc/examples/")
[ -z "$stray" ] || fail "sample tables outside the examples: $stray"
# Every MinGW run-time DLL that a program, a DLL or a plugin imports lies beside the
# programs (the programs and Qt's DLLs carry their C++ run-time; Qt's plugins may not).
(cd "$tmp" && unzip -q "out/$name.zip")
shopt -s nullglob
for f in "$tmp/$name"/*.exe "$tmp/$name"/*.dll "$tmp/$name"/*/*.dll; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/^\tDLL Name: //p' |
               grep -iE '^(libstdc\+\+|libgcc|libwinpthread)'); do
    [ -f "$tmp/$name/$dll" ] || fail "$(basename "$f") needs $dll, which is not installed"
  done
done

# --- install ------------------------------------------------------------------------------
"$wine_run" "$tmp/out/$name.exe" /S </dev/null >"$tmp/install.log" 2>&1 || fail "the installer ended with $?"
settle
drive=$LUMO_WINEPREFIX/drive_c
inst="$drive/Program Files/Lumo Tester"
for f in "${files[@]}" Uninstall.exe; do
  [ -f "$inst/$f" ] || fail "not installed: $f"
done
if [ $with_window -eq 1 ]; then
  shortcut=$(find "$drive" -path '*Start Menu*' -name 'Tester Lumo.lnk' | head -n 1)
  [ -n "$shortcut" ] || fail "no Start-menu entry \"Tester Lumo\""
fi
grep -q 'Uninstall\\\\Lumo Tester\]' "$LUMO_WINEPREFIX/system.reg" || fail "no uninstaller entry in the registry"

# --- the installed programs ------------------------------------------------------------------
out=$(cd "$tmp" && "$wine_run" "$inst/lumo-cli.exe" --simulate ping 2>&1 | tr -d '\r')
[ "$out" = "0" ] || fail "the installed lumo-cli.exe --simulate ping said: $out"
if [ $with_window -eq 1 ]; then
  "$here/../app/window-under-wine.sh" "$inst" "$tmp/installed-window.png" || fail "the installed lumo-tester.exe --simulate"
  settle
fi

# --- uninstall ------------------------------------------------------------------------------
"$wine_run" "$inst/Uninstall.exe" /S </dev/null >"$tmp/uninstall.log" 2>&1 || fail "the uninstaller ended with $?"
settle
[ ! -e "$inst" ] || fail "left after uninstalling: $(cd "$inst" && find . -mindepth 1 | head -n 5 | tr '\n' ' ')"
left=$(find "$drive" \( -iname '*lumo*' -o -name 'Tester Lumo.lnk' \) 2>/dev/null | head -n 5)
[ -z "$left" ] || fail "left after uninstalling: $left"
grep -qi 'lumo' "$LUMO_WINEPREFIX/system.reg" && fail "the registry still names it: $(grep -i lumo "$LUMO_WINEPREFIX/system.reg" | head -n 3)"

[ $failures -eq 0 ] && echo "ok: $name.exe and $name.zip"
exit $((failures > 0))
