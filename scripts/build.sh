#!/usr/bin/env bash
# Configures and builds La Sorel into build/ (Ninja, ccache).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# The compiler cache takes a file built with a precompiled header only when told that the header's macros and the
# include files' times may be left out of its key; without this every such step is built again.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# The program and the benchmarks are built at -O2 unless the caller asks otherwise (the test script does).
# SOREL_BUILD_JOBS caps the parallel compile jobs (default: one per core); SOREL_BUILD_TARGETS names the targets
# to build, separated by spaces (default: all of them, tests and benchmarks included).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOREL_LIGHT_OPTIMISATION=OFF "$@"
targets=()
for target in ${SOREL_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build build --parallel "${SOREL_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
