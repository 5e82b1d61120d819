#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: once in a normal build and once
# under AddressSanitizer and UndefinedBehaviorSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

jobs=$(nproc)
werror=OFF
[[ -n "${CI:-}" ]] && werror=ON

run_suite() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DPACKHOUND_WERROR="$werror" "$@"
    cmake --build "$dir" -j "$jobs"
    # A private session bus for the tests that talk over it; widgets draw off screen.
    QT_QPA_PLATFORM=offscreen dbus-run-session -- \
        ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== Tests"
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== The programs as ./run.sh builds them"
# Compiled as one source file per target, which names in two files of a target can break.
cmake --preset run -B build-run-check -DPACKHOUND_WERROR="$werror"
cmake --build build-run-check --target packhound clientsim packhound-irc -j "$jobs"

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DPACKHOUND_SANITIZE=ON -DPACKHOUND_BENCHMARKS=OFF
