#!/usr/bin/env bash
# Builds and installs the module (pip, through scikit-build-core) into the current Python.
# The CMake build directory is kept under build/ so that a rebuild is incremental.
# Extra arguments are CMake definitions, e.g. -DKOBRANT_TESTS=ON. The compiler's progress
# ("[n/N] Building ...") is shown.
set -euo pipefail
cd "$(dirname "$0")/.."
PY=${PYTHON:-python3}
export PIP_ROOT_USER_ACTION=ignore PIP_DISABLE_PIP_VERSION_CHECK=1
args=()
for d in "$@"; do args+=(-C "cmake.define.${d#-D}"); done
mkdir -p build
# The whole log is kept; the compiler's progress lines are shown as they come, and the log's end
# when the build fails.
if ! "$PY" -m pip install -v --no-build-isolation --force-reinstall --no-deps \
  -C build-dir=build/wheel -C cmake.build-type=Release ${args[@]+"${args[@]}"} . 2>&1 |
  tee build/pip.log | { grep --line-buffered -E '^ *(\[[0-9]+/[0-9]+\] |\*\*\* )' || true; }; then
  tail -n 60 build/pip.log
  echo "build failed; the whole log is build/pip.log" >&2
  exit 1
fi
