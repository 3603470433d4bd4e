# Sourced first by each benchmark's run.sh, with its BUILD_DIR argument and,
# where it has one, its binary under the build:
#   source "$(dirname "$0")/../common/prologue.sh" "${1:-}" [bench/NAME/BINARY]
# Sets here (the benchmark's folder), repo, build (BUILD_DIR, else build/) and
# bin, which must have been built.
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
if [ -n "${2:-}" ]; then
    bin=$build/$2
    [ -x "$bin" ] || { echo "not built: $bin (cmake --build $build)" >&2; exit 2; }
fi
