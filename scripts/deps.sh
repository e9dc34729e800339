#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when some are missing.
# Sourced by run.sh and test.sh.
lumo_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl1-mesa-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  libqcustomplot-dev
  binutils srecord
  # manual pages, the Debian package's dependencies, checks of its desktop files
  help2man dpkg-dev file desktop-file-utils appstream
)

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
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" || return 1
  fi
  cmake --build "$dir" "$@"
}
