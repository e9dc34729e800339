#!/usr/bin/env bash
# The Windows cross build: lumo_core, lumo-cli and the Qt-free tests built with MinGW-w64
# into build-windows/ (statically, GoogleTest from its Debian sources), every test run
# under Wine in a prefix of its own in that folder. lumo-cli's output is compared with
# the Linux build's, and its COM ports are tried on lumo-sim's pseudo-terminal: both
# Linux programs are built first for that. Sourced by test.sh after deps.sh.
#
# When Qt for Windows is in its cache folder (scripts/qt-windows.sh builds it), the same
# build also makes lumo-tester.exe and the window tests, runs them under Wine, starts the
# installed window on a virtual display, and makes and tries the installer and the zip.
lumo_windows_packages=(g++-mingw-w64-x86-64-posix wine64 googletest nsis unzip)
lumo_windows_window_packages=(xvfb x11-utils xdotool imagemagick qt6-translations-l10n)
# Measured on this project's 2-core machine (README, "Windows").
lumo_qt_windows_minutes=45
# Not run under Wine: the firmware tests make their HEX files with the build machine's
# objcopy and srec_cat, which a Windows program cannot start there; the user folder of
# the name tables follows the XDG convention, whose paths are Unix paths; the plot
# export tests start lumo-tester through /usr/bin/env (the Windows build tries --plot in
# WindowUnderWine instead); an unreadable name table is made as a link to /proc/self/mem.
lumo_windows_not_run='^(HexReader\.FilesFromStandardTools|FlashCli\.|FirmwareUpdate\.|FirmwareMenu\.|FirmwareWindowTest\.|FlashOverPty\.|NameTableSearch\.UserFolder|PlotExport\.|MainForm\.UnreadableNameTableIsShownAndTheWindowStartsWithout)'

lumo_windows_tests() {
  local dir="${LUMO_WINDOWS_BUILD_DIR:-build-windows}"
  local linux_dir="${LUMO_BUILD_DIR:-build}"
  case "$linux_dir" in /*) ;; *) linux_dir="$PWD/$linux_dir" ;; esac
  local qt gui=OFF qt_args=()
  qt=$(scripts/qt-windows.sh --prefix)
  if [ -f "$qt/lumo-stamp.txt" ]; then
    gui=ON
    qt_args=(-DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr
             -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
    lumo_install_deps "${lumo_windows_packages[@]}" "${lumo_windows_window_packages[@]}" || return 1
  else
    echo "Qt for Windows not built on this machine: window tests skipped; scripts/qt-windows.sh builds it, about $lumo_qt_windows_minutes min"
    lumo_install_deps "${lumo_windows_packages[@]}" || return 1
  fi
  lumo_build --target lumo-cli lumo-sim || return 1
  # Configured once, and again when Qt for Windows came or went since.
  if [ ! -f "$dir/build.ninja" ] || ! grep -qx "LUMO_BUILD_GUI:BOOL=$gui" "$dir/CMakeCache.txt"; then
    local launcher=()
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # Release: no debug information, which the cross build would spend most of its
    # compile and link time on and nothing under Wine reads.
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
      -DLUMO_BUILD_GUI=$gui -DLUMO_BUILD_BENCH=OFF "${qt_args[@]}" \
      -DLUMO_GTEST_SOURCE_DIR=/usr/src/googletest \
      -DLUMO_LINUX_CLI="$linux_dir/lumo-cli" "${launcher[@]}" || return 1
  fi
  # The prefix first, with its setup ended (wine-run.sh waits for it), and then one Wine
  # server for the whole run (otherwise every test program waits for one to start),
  # ended afterwards whatever the result. The build lists each program's tests by
  # running it under Wine already.
  export LUMO_WINEPREFIX="$PWD/$dir/wineprefix"
  local wineserver rc=0
  wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
  cmake/wine-run.sh cmd /c exit </dev/null >/dev/null 2>&1 || true
  WINEPREFIX="$LUMO_WINEPREFIX" timeout 60 "$wineserver" -w >/dev/null 2>&1 || true
  WINEPREFIX="$LUMO_WINEPREFIX" "$wineserver" -p >/dev/null 2>&1 || true
  cmake/wine-run.sh cmd /c exit </dev/null >/dev/null 2>&1 || true
  cmake --build "$dir" || rc=$?
  if [ $rc -eq 0 ]; then
    ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" -E "$lumo_windows_not_run" "$@" || rc=$?
  fi
  WINEPREFIX="$LUMO_WINEPREFIX" "$wineserver" -k >/dev/null 2>&1 || true
  return $rc
}
