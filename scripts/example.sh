#!/usr/bin/env bash
# Builds the module and runs the example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
bash scripts/build.sh
"${PYTHON:-python3}" examples/battle.py
