#!/usr/bin/env bash
# Builds a fuzz target with clang, the fuzzing engine, AddressSanitizer and
# UndefinedBehaviorSanitizer, and fuzzes it from a working copy of its seed
# corpus in build/fuzz/corpus-work/TARGET.
#   scripts/fuzz.sh [TARGET] [SECONDS] [ENGINE-OPTION...]
# TARGET is a fuzz target under fuzz/ without its _fuzz suffix (qxgssconfig,
# der_decoder, binary_config, logon_parser, property_records, negotiation);
# it defaults to qxgssconfig. SECONDS (default 600) bounds the run; 0 runs
# until an ENGINE-OPTION such as -runs=N ends it. A first argument made only
# of digits is SECONDS for qxgssconfig. Every run has an RSS limit; the
# negotiation target a tighter one and a limit on any single allocation.
set -euo pipefail
cd "$(dirname "$0")/.."
target=qxgssconfig
if [[ $# -gt 0 && ! $1 =~ ^[0-9]+$ ]]; then
  target=$1
  shift
fi
seconds=600
if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
if [[ ! -f fuzz/${target}_fuzz.cpp ]]; then
  echo "fuzz.sh: no fuzz target '$target' (see fuzz/README.md)" >&2
  exit 2
fi
case $target in
  negotiation)
    # A smaller quarantine keeps the RSS well below half the limit, where
    # the engine would otherwise purge the allocator every second.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64}
    limits=(-rss_limit_mb=512 -malloc_limit_mb=64) ;;
  *) limits=(-rss_limit_mb=2048) ;;
esac
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQX_FUZZ=ON -DQX_SANITIZE="address;undefined" -DBUILD_TESTING=OFF -DQX_SKIP="${QX_SKIP:-}" >/dev/null
cmake --build "$build" --target "${target}_fuzz"
work=$build/corpus-work/$target
mkdir -p "$work"
cp -n "fuzz/corpus/$target/"* "$work/" 2>/dev/null || true
"$build/fuzz/${target}_fuzz" "$work" -max_total_time="$seconds" -close_fd_mask=3 \
  -timeout=10 "${limits[@]}" -print_final_stats=1 "$@"
