#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test.
#   ./test.sh [ctest options]
#   ./test.sh --windows [ctest options]   the Windows cross build under Wine (build-windows/)
set -e
cd "$(dirname "$0")"
. scripts/deps.sh
case "${1:-}" in
  # The core, lumo-cli and the Qt-free tests cross-built for Windows, run under Wine.
  --windows) shift; . scripts/windows.sh; lumo_windows_tests "$@"; exit ;;
esac
lumo_install_deps
lumo_build
ctest --test-dir "${LUMO_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" "$@"
