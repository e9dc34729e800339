#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test.
set -e
cd "$(dirname "$0")"
. scripts/deps.sh
lumo_install_deps
lumo_build
ctest --test-dir "${LUMO_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" "$@"
