#!/usr/bin/env bash
# Builds everything and runs every test: the C++ units under CTest, pytest on the module, then a
# short fixed-seed fuzz run of every public entry (tests/fuzz).
# KOBRANT_SANITIZE=1 runs the C++ tests and pytest in an AddressSanitizer + UBSan build instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
PY=${PYTHON:-python3}
jobs=$(nproc 2>/dev/null || echo 2)

if [ "${KOBRANT_SANITIZE:-0}" = 1 ]; then
  cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOBRANT_SANITIZE=ON \
    -DKOBRANT_TESTS=ON -DKOBRANT_MODULE=ON -DPython_EXECUTABLE="$(command -v "$PY")" >/dev/null
  cmake --build build/sanitize -j "$jobs"
  ctest --test-dir build/sanitize -j "$jobs" --output-on-failure
  # The interpreter is not built with the sanitizers, so their runtimes are loaded before it;
  # the interpreter's own allocations are not ours to report as leaks.
  preload="$(g++ -print-file-name=libasan.so):$(g++ -print-file-name=libubsan.so)"
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    LD_PRELOAD="$preload" PYTHONPATH="$PWD/build/sanitize" "$PY" -m pytest -q -p no:cacheprovider tests/py
  exit 0
fi

bash scripts/build.sh -DKOBRANT_TESTS=ON -DKOBRANT_BENCH=ON
# Each test is its own CTest entry; keep the log and show the failures and the summary.
if ! ctest --test-dir build/wheel -j "$jobs" --output-on-failure >build/ctest.log 2>&1; then
  grep -v -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' build/ctest.log
  exit 1
fi
grep -E 'tests passed|Total Test time' build/ctest.log
"$PY" tests/fuzz/run.py --jobs "$jobs"
# Spread over the cores; the benchmark plugin has nothing to time here and only warns under xdist.
"$PY" -m pytest -q -p no:benchmark -n "$jobs" tests/py
