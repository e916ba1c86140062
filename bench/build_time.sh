#!/usr/bin/env bash
# Measures a clean build of the test configuration (engine, module, C++ tests, benchmarks):
# the CPU time of every compile and link, summed, and the slowest units. CPU time, not wall
# time, so the figure holds on a busy machine.
# Usage: bash bench/build_time.sh [top-N [extra CMake definitions...]]
set -euo pipefail
cd "$(dirname "$0")/.."
top=${1:-15}
shift || true
dir=$(mktemp -d /tmp/kobrant-build-time.XXXXXX)
trap 'rm -rf "$dir"' EXIT
log="$dir/times.log"
# Each compiler run is timed by the launcher; its CPU seconds go to the log beside its output.
cat >"$dir/launch.sh" <<'LAUNCH'
#!/usr/bin/env bash
out=unknown
prev=
for a in "$@"; do [ "$prev" = -o ] && out=$a; prev=$a; done
exec 3>&2 4>&1
TIMEFORMAT='%U %S'
t=$( { time "$@" 2>&3 1>&4; } 2>&1 ) || exit $?
echo "$t $out" | awk '{ print $1 + $2, $3 }' >>"$KOBRANT_TIME_LOG"
LAUNCH
chmod +x "$dir/launch.sh"
PY=${PYTHON:-python3}
cmake -S . -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOBRANT_TESTS=ON -DKOBRANT_BENCH=ON \
  -DPython_EXECUTABLE="$(command -v "$PY")" \
  -DCMAKE_CXX_COMPILER_LAUNCHER="$dir/launch.sh" -DCMAKE_CXX_LINKER_LAUNCHER="$dir/launch.sh" "$@" >/dev/null
start=$(date +%s)
KOBRANT_TIME_LOG=$log cmake --build "$dir/build" -j "$(nproc)" >/dev/null
end=$(date +%s)
awk -v wall=$((end - start)) -v jobs="$(nproc)" '
  { cpu += $1; n++ }
  END { printf "units: %d\ncpu: %.1f s (%.1f min)\nwall: %d s on %d cores\n", n, cpu, cpu / 60, wall, jobs }' "$log"
echo "by target:"
awk '{ t = $2; if (t ~ /CMakeFiles\//) { sub(".*CMakeFiles/", "", t); sub("\\.dir/.*", "", t) } else t = "link " t
       cpu[t] += $1 }
     END { for (t in cpu) printf "  %6.1f s  %s\n", cpu[t], t }' "$log" | sort -rn
echo "slowest:"
sort -rn "$log" | head -n "$top" | awk '{ sub(".*/CMakeFiles/[^/]*/", "", $2); printf "  %6.1f s  %s\n", $1, $2 }'
