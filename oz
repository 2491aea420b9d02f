#!/usr/bin/env bash
# The unit's two commands:  ./oz run   (set up, build, lay out the unit root, start the unit)
#                           ./oz test  (set up, build, run every test; GCC, then clang with sanitizers)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$top"
jobs="$(nproc 2>/dev/null || echo 2)"

configure() {   # dir, extra cmake args...
    local dir="$1"; shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$top" -B "$dir" -G Ninja "$@"
    fi
}

build_main() {   # [targets...]: everything when none is named
    # The same flags in and out of CI, so that the compile cache a developer's run warms also
    # serves CI's fresh clone (warnings are errors in both).
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOZ_WERROR=ON
    cmake --build build -j "$jobs" ${1:+--target "$@"}
}

run_tests() {   # dir tests-per-core
    # Most tests wait on other processes (a unit, a program, a media clock) more than they
    # compute, so several run on each core; the sanitizer tree's processes compute several times
    # more, so fewer of them share a core. Every test has its own time-out as well; this one only
    # guards against a forgotten one.
    (cd "$1" && ctest --output-on-failure --timeout 120 -j "$((jobs * $2))")
}

cmd="${1:-}"
case "$cmd" in
run)
    shift
    scripts/setup.sh
    # Only what the unit runs; tests, benchmarks and fuzz targets are built by ./oz test.
    build_main unit
    root="${OZ_UNIT_ROOT:-$top/build/unit}"
    sock="${OZ_UNIT_SOCKET:-$root/.board/unitd.sock}"
    # The build's own files into the root (build/unit is laid by the build already); a user's
    # files there are never touched.
    build/bin/ozlayout --manifest build/unit.ship --root "$root"
    mkdir -p "$root/.board"
    export OZ_UNIT_ROOT="$root" OZ_UNIT_SOCKET="$sock"
    headless=()
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        headless=(--headless)
    fi
    echo "oz: unit root $root"
    echo "oz: starting unitd (the unit's operating system and board) on $sock ${headless[*]}"
    echo "oz: it boots the shell, \\NAND Flash\\OzMain.exe, and starts it again whenever it ends"
    echo "oz: drive it with: build/bin/unitctl --socket $sock ..."
    exec build/bin/unitd --root "$root" --socket "$sock" --boot '\NAND Flash\OzMain.exe' "${headless[@]}" "$@"
    ;;
test)
    shift
    scripts/setup.sh
    build_main
    run_tests build 4
    # The second tree: clang with address and undefined-behaviour sanitizers, fuzz targets too.
    # It uses the data the GCC tree generated rather than building and running the generators.
    configure build-san -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 \
        -DCMAKE_CXX_COMPILER=clang++-14 -DOZ_SANITIZE=ON -DOZ_FUZZ=ON -DOZ_WERROR=ON \
        -DOZ_DATA_DIR="$top/build/data"
    cmake --build build-san -j "$jobs"
    run_tests build-san 2
    ;;
*)
    echo "usage: ./oz run | ./oz test" >&2
    exit 2
    ;;
esac
