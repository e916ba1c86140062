#!/usr/bin/env bash
# Installs what is missing: `setup.sh build` what the module's build needs, `setup.sh test` (the
# default) that and what the tests and benchmarks need too.
set -euo pipefail
for_what=${1:-test}

need_apt=()
command -v g++ >/dev/null || need_apt+=(g++)
command -v git >/dev/null || need_apt+=(git)
if [ "$for_what" = test ]; then
  [ -f /usr/include/gtest/gtest.h ] || need_apt+=(libgtest-dev)
  [ -f /usr/include/benchmark/benchmark.h ] || need_apt+=(libbenchmark-dev)
fi
if [ ${#need_apt[@]} -gt 0 ]; then
  echo "setup: installing ${need_apt[*]} from Debian"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need_apt[@]}" >/dev/null
fi

PY=${PYTHON:-python3}
need_pip=()
mods=(scikit_build_core cmake ninja)
[ "$for_what" = test ] && mods+=(pytest hypothesis pytest_benchmark atheris)
for mod in "${mods[@]}"; do
  "$PY" -c "import $mod" 2>/dev/null || need_pip+=("${mod//_/-}")
done
# pytest spreads over the cores with pytest-xdist, whose module is named apart from it.
[ "$for_what" = test ] && { "$PY" -c "import xdist" 2>/dev/null || need_pip+=(pytest-xdist); }
if [ ${#need_pip[@]} -gt 0 ]; then
  echo "setup: installing ${need_pip[*]} from PyPI"
  "$PY" -m pip install -q "${need_pip[@]}"
fi
