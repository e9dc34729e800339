#!/usr/bin/env bash
# A fuzzing campaign on one harness:
#   scripts/fuzz.sh NAME SECONDS [libFuzzer options]
# builds tests/fuzz/NAME.cpp with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ and runs it for SECONDS, starting from the
# checked-in seeds and findings (tests/fuzz/corpus/NAME/) and from the inputs earlier
# campaigns kept (build-fuzz/corpus/NAME/, not checked in). A finding is written to
# build-fuzz/findings/NAME/; once fixed, check it in under tests/fuzz/corpus/NAME/ so that
# every test run replays it. Prints libFuzzer's final statistics (executions, coverage).
set -e
cd "$(dirname "$0")/.."
name="${1:-}"
seconds="${2:-}"
if [ -z "$name" ] || [ -z "$seconds" ] || [ ! -f "tests/fuzz/$name.cpp" ]; then
  echo "usage: scripts/fuzz.sh NAME SECONDS [libFuzzer options]" >&2
  echo "harnesses:" $(cd tests/fuzz && ls *.cpp | grep -v ReplayMain | sed 's/\.cpp$//') >&2
  exit 2
fi
shift 2
. scripts/deps.sh
lumo_install_deps "${lumo_fuzz_packages[@]}"
dir="${LUMO_FUZZ_BUILD_DIR:-build-fuzz}"
if [ ! -f "$dir/build.ninja" ]; then
  launcher=()
  command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_FUZZ=ON \
    -DLUMO_BUILD_BENCH=OFF "${launcher[@]}"
fi
cmake --build "$dir" --target "fuzz_$name"
mkdir -p "$dir/corpus/$name" "$dir/findings/$name"
lumo_sanitizer_environment
# Inputs up to 8 KiB (larger checked-in findings are cut to it), 10 s per input at most.
exec "$dir/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$dir/findings/$name/" "$@" "$dir/corpus/$name" "tests/fuzz/corpus/$name"
