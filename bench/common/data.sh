# Sourced by the benchmarks of big folders: where those folders are kept.
# TV_BENCH_DATA, else /work/bench-data where /work is writable, else
# /tmp/tv-bench-data; made once (a million files take about a minute) and kept.
if [ -z "${TV_BENCH_DATA:-}" ]; then
    if [ -w /work ]; then TV_BENCH_DATA=/work/bench-data; else TV_BENCH_DATA=/tmp/tv-bench-data; fi
fi
mkdir -p "$TV_BENCH_DATA"
export TV_BENCH_DATA
