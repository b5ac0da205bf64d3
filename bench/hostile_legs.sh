#!/usr/bin/env bash
# A hostile peer sending 100 legs of 256 unknown mechanisms to one server
# context: time per leg and memory held, against an honest negotiation in the
# same run. Run from scripts/bench.sh (native preset built).
set -euo pipefail
cd "$(dirname "$0")/.."
build/native/bench/hostile_legs_bench
