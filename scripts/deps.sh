#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when some are missing.
# Sourced by run.sh and test.sh.
lumo_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl1-mesa-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  libqcustomplot-dev
  # Qt's own dialogs and buttons in Czech
  qt6-translations-l10n
  # HEX files for the tests: written by the standard tools, and the reader checked
  # against the Intel HEX library of python3-intelhex
  binutils srecord python3-intelhex
  # manual pages, the Debian package's dependencies, checks of its desktop files
  help2man dpkg-dev file desktop-file-utils appstream
  # the Wireshark dissector and extcap checked with a real reader of pcapng
  tshark
)
# For fuzzing (scripts/fuzz.sh): clang and its libFuzzer run-time.
lumo_fuzz_packages=(clang libclang-rt-14-dev)

# Extra package names may follow (the Windows cross build adds its own).
lumo_install_deps() {
  local missing=()
  for p in "${lumo_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q || return 1
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" || return 1
}

lumo_build() {
  local dir="${LUMO_BUILD_DIR:-build}"
  if [ ! -f "$dir/build.ninja" ]; then
    local launcher=()
    # Rebuilds of several checkouts share compiled objects when ccache is there.
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # LUMO_CMAKE_ARGS: further options of a build of its own (sanitizers, fuzzing).
    # shellcheck disable=SC2086
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" ${LUMO_CMAKE_ARGS:-} || return 1
  fi
  cmake --build "$dir" "$@"
}

# How sanitized programs report: undefined behaviour and leaks end the run with a stack;
# the leak suppressions name only what libraries below us keep on purpose.
lumo_sanitizer_environment() {
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}"
}
