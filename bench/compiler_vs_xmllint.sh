#!/usr/bin/env bash
# Times the whole compiler run on the shipped pair against xmllint validating
# the same two files against the same schema, side by side (hyperfine, three
# interleaved rounds), and prints the ratio (goal: no slower than xmllint).
# The program's start-up alone (the usage line) is timed beside them, and the
# whole run once more with the output on a memory file system (/dev/shm),
# where the flush to disk that makes the output file safe costs nothing.
# A second build of the compiler (say, one linked against another Xerces-C)
# may be named to be timed in the same rounds. Where valgrind is installed,
# the instructions of one run of each are counted too (callgrind): unlike the
# times, they do not depend on what else the machine is doing.
#   bench/compiler_vs_xmllint.sh [QXGSSCONFIG] [RUNS_PER_ROUND] [OTHER_QXGSSCONFIG]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/native/qxgssconfig/qxgssconfig}
runs=${2:-100}
other=${3:-}
lib=config/QxgssLibConfigFile.xml
user=config/QxgssUserConfigFile.xml
schema=config/QxgssConfigFile.xsd
out=$(mktemp -d)
shm=$(mktemp -d -p /dev/shm)
trap 'rm -rf "$out" "$shm"' EXIT

command -v hyperfine >/dev/null || { echo "hyperfine is missing: run scripts/setup.sh" >&2; exit 1; }
# Both tools must accept the files.
"$program" "$lib" "$user" "$out/q.bin" >/dev/null
xmllint --noout --schema "$schema" "$lib" "$user" 2>/dev/null

extra=()
[ -z "$other" ] || extra=(-n other "$other $lib $user $out/o.bin")
for round in 1 2 3; do
  hyperfine -N -i --style none --warmup 10 --runs "$runs" --export-json "$out/round$round.json" \
    -n qxgssconfig "$program $lib $user $out/q.bin" \
    -n xmllint "xmllint --noout --schema $schema $lib $user" \
    -n tmpfs "$program $lib $user $shm/q.bin" \
    "${extra[@]}" \
    -n start-up "$program" >/dev/null 2>>"$out/hyperfine.log"
done

python3 - "$out"/round*.json "$program" <<'PY'
import json, statistics, subprocess, sys
*files, program = sys.argv[1:]
times = {}
for f in files:
    for r in json.load(open(f))["results"]:
        t = times.setdefault(r["command"], {"all": [], "user": [], "system": []})
        t["all"] += r["times"]
        t["user"].append(r["user"])
        t["system"].append(r["system"])
ms = lambda s: s * 1000
libraries = len(subprocess.run(["ldd", program], capture_output=True, text=True).stdout.splitlines())
label = {"qxgssconfig": "qxgssconfig, whole run", "tmpfs": "qxgssconfig, whole run, output on tmpfs", "xmllint": "xmllint --noout --schema",
         "start-up": "qxgssconfig start-up only (%d libraries)" % libraries,
         "other": "the other build, whole run"}
med = {}
for name, t in times.items():
    med[name] = statistics.median(t["all"])
    print("%-48s median %6.2f ms  mean %6.2f ms  user %5.2f ms  system %5.2f ms  (%d runs)" % (
        label[name], ms(med[name]), ms(statistics.mean(t["all"])), ms(statistics.mean(t["user"])),
        ms(statistics.mean(t["system"])), len(t["all"])))
print("ratio qxgssconfig / xmllint (medians): %.2f" % (med["qxgssconfig"] / med["xmllint"]))
print("ratio without the start-up:            %.2f" % ((med["qxgssconfig"] - med["start-up"]) / med["xmllint"]))
print("ratio with the output on tmpfs:        %.2f" % (med["tmpfs"] / med["xmllint"]))
if "other" in med:
    print("ratio the other build / xmllint:       %.2f" % (med["other"] / med["xmllint"]))
PY

if command -v valgrind >/dev/null; then
  count() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | sed -n 's/.*Collected : //p'; }
  echo "instructions (callgrind, one run):"
  printf '  %-40s %12s\n' "qxgssconfig, whole run" "$(count "$program" "$lib" "$user" "$out/q.bin")"
  printf '  %-40s %12s\n' "xmllint --noout --schema" "$(count xmllint --noout --schema "$schema" "$lib" "$user")"
  printf '  %-40s %12s\n' "qxgssconfig start-up only" "$(count "$program")"
  [ -z "$other" ] || printf '  %-40s %12s\n' "the other build, whole run" "$(count "$other" "$lib" "$user" "$out/o.bin")"
fi
