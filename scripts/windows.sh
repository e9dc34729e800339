#!/usr/bin/env bash
# The Windows cross build: lumo_core, lumo-cli and the Qt-free tests built with MinGW-w64
# into build-windows/ (statically, GoogleTest from its Debian sources), every test run
# under Wine in a prefix of its own in that folder. lumo-cli's output is compared with
# the Linux build's, and its COM ports are tried on lumo-sim's pseudo-terminal: both
# Linux programs are built first for that. Sourced by test.sh after deps.sh.
lumo_windows_packages=(g++-mingw-w64-x86-64-posix wine64 googletest)
# Not run under Wine: the firmware tests make their HEX files with the build machine's
# objcopy and srec_cat, which a Windows program cannot start there; the user folder of
# the name tables follows the XDG convention, whose paths are Unix paths; the plot
# export runs lumo-tester, which this build does not have.
lumo_windows_not_run='^(HexReader\.FilesFromStandardTools|FlashCli\.|FirmwareUpdate\.|FirmwareMenu\.|FlashOverPty\.|NameTableSearch\.UserFolder|PlotExport\.)'

lumo_windows_tests() {
  local dir="${LUMO_WINDOWS_BUILD_DIR:-build-windows}"
  local linux_dir="${LUMO_BUILD_DIR:-build}"
  case "$linux_dir" in /*) ;; *) linux_dir="$PWD/$linux_dir" ;; esac
  lumo_install_deps "${lumo_windows_packages[@]}" || return 1
  lumo_build --target lumo-cli lumo-sim || return 1
  if [ ! -f "$dir/build.ninja" ]; then
    local launcher=()
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # Release: no debug information, which the cross build would spend most of its
    # compile and link time on and nothing under Wine reads.
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
      -DLUMO_BUILD_GUI=OFF -DLUMO_BUILD_BENCH=OFF \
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
