#!/usr/bin/env bash
# Installs what is missing, builds, and starts Lumo Tester. Arguments go to the program
# (for example --simulate for the built-in configurator, -d 120 for the density).
set -e
cd "$(dirname "$0")"
. scripts/deps.sh
lumo_install_deps
lumo_build --target lumo-tester lumo-cli
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: running the headless monitor (lumo-cli --simulate monitor) instead."
  exec "${LUMO_BUILD_DIR:-build}"/lumo-cli --simulate monitor
fi
cd "${LUMO_BUILD_DIR:-build}"
exec ./lumo-tester "$@"
