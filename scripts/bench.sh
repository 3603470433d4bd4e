#!/usr/bin/env bash
# Builds everything and runs every benchmark that has a run.sh under bench/
# (each prints its figures against a baseline measured in the same run).
# Optional arguments name the benchmarks to run, e.g. `startup idle`.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/setup.sh"
"$repo/scripts/build.sh"
status=0
for script in "$repo"/bench/*/run.sh; do
    name=$(basename "$(dirname "$script")")
    if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then continue; fi
    echo "== bench/$name"
    bash "$script" "$repo/build" || status=1
done
exit $status
