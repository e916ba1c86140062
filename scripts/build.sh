#!/usr/bin/env bash
# Builds and installs the module (pip, through scikit-build-core) into the current Python.
# The CMake build directory is kept under build/ so that a rebuild is incremental.
# Extra arguments are CMake definitions, e.g. -DKOBRANT_TESTS=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
PY=${PYTHON:-python3}
export PIP_ROOT_USER_ACTION=ignore PIP_DISABLE_PIP_VERSION_CHECK=1
args=()
for d in "$@"; do args+=(-C "cmake.define.${d#-D}"); done
"$PY" -m pip install -q --no-build-isolation --force-reinstall --no-deps \
  -C build-dir=build/wheel -C cmake.build-type=Release ${args[@]+"${args[@]}"} .
