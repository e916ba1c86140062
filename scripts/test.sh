#!/usr/bin/env bash
# Builds everything and runs every test: the C++ units under CTest, then pytest on the module.
# KOBRANT_SANITIZE=1 runs the C++ tests in an AddressSanitizer + UBSan build instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
PY=${PYTHON:-python3}
jobs=$(nproc 2>/dev/null || echo 2)

if [ "${KOBRANT_SANITIZE:-0}" = 1 ]; then
  cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOBRANT_SANITIZE=ON \
    -DKOBRANT_TESTS=ON -DKOBRANT_MODULE=OFF >/dev/null
  cmake --build build/sanitize -j "$jobs"
  ctest --test-dir build/sanitize -j "$jobs" --output-on-failure
  exit 0
fi

bash scripts/build.sh -DKOBRANT_TESTS=ON -DKOBRANT_BENCH=ON
# Each test is its own CTest entry; keep the log and show the failures and the summary.
if ! ctest --test-dir build/wheel -j "$jobs" --output-on-failure >build/ctest.log 2>&1; then
  grep -v -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' build/ctest.log
  exit 1
fi
grep -E 'tests passed|Total Test time' build/ctest.log
"$PY" -m pytest -q tests/py
