#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test.
#   ./test.sh [ctest options]
#   ./test.sh --windows [ctest options]    the Windows cross build under Wine (build-windows/)
#   ./test.sh --sanitize [ctest options]   the same with AddressSanitizer and
#                                          UndefinedBehaviorSanitizer, in build-sanitize/
set -e
cd "$(dirname "$0")"
. scripts/deps.sh
case "${1:-}" in
  # The core, lumo-cli and the Qt-free tests cross-built for Windows, run under Wine.
  --windows) shift; . scripts/windows.sh; lumo_windows_tests "$@"; exit ;;
  --sanitize)
    shift
    export LUMO_BUILD_DIR="${LUMO_SANITIZE_BUILD_DIR:-build-sanitize}"
    export LUMO_CMAKE_ARGS="-DLUMO_SANITIZE=ON -DLUMO_BUILD_BENCH=OFF"
    lumo_sanitizer_environment
    ;;
esac
lumo_install_deps
lumo_build
ctest --test-dir "${LUMO_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" "$@"
