#!/usr/bin/env bash
# Runs the compiler on every hostile input of its case table (each built by
# the fixture's own setup script), on the issue-sized 160,000 distinct names,
# and, side by side, on the shipped pair. Every run is capped at 1 GB of
# address space; each line prints the elapsed and processor time and the
# peak resident memory, and a hostile input that takes 1 s of processor time
# or more, 100 MB or more, or compiles fails the benchmark. (Processor time,
# because elapsed time on a machine shared with other builds mostly measures
# the wait for a core.)
#   bench/compiler_hostile_inputs.sh [QXGSSCONFIG]
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/native/qxgssconfig/qxgssconfig}")
fixtures=$PWD/qxgssconfig/tests/fixtures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cap=$((1024 * 1024 * 1024))

# run NAME DIR LIB USER: one capped run; prints a line, returns 1 when over.
run() {
  local name=$1 dir=$2 lib=$3 user=$4 status figures
  (cd "$dir" && /usr/bin/time -f '%e %U %S %M' -o .time prlimit --as=$cap "$program" "$lib" "$user" out.bin \
     >/dev/null 2>.stderr) && status=0 || status=$?
  read -r secs user sys kb < <(tail -1 "$dir/.time")
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
  printf '%-24s %5s s elapsed %5s s cpu %7s KB  status %s  %s\n' "$name" "$secs" "$cpu" "$kb" "$status" \
    "$(grep -v '^Error at\|^   MESSAGE' "$dir/.stderr" | head -1 | cut -c1-70)"
  [ "$name" = shipped-pair ] && return 0
  awk -v s="$cpu" -v k="$kb" -v st="$status" 'BEGIN { exit !(s < 1 && k < 100 * 1024 && st == 1) }'
}

over=0
mkdir "$work/shipped" && cp config/*.xml config/QxgssConfigFile.xsd "$work/shipped/"
run shipped-pair "$work/shipped" QxgssLibConfigFile.xml QxgssUserConfigFile.xml || over=1

for f in "$fixtures"/hostile-*/ "$fixtures"/input-nul-trailer/; do
  name=$(basename "$f"); dir=$work/$name
  mkdir "$dir" && cp "$fixtures/base/lib.xml" config/QxgssConfigFile.xsd "$dir/" && cp -r "$f/." "$dir/"
  [ -f "$dir/setup.sh" ] && (cd "$dir" && bash ./setup.sh && rm setup.sh)
  run "$name" "$dir" lib.xml user.xml || over=1
done

# The issue's third file: 160,000 distinct names under LegalValues (1.6 MB).
dir=$work/names-160000; mkdir "$dir" && cp "$fixtures/base/lib.xml" config/QxgssConfigFile.xsd "$dir/"
perl -e 'print "<QxgssConfig><Header ConfigFileType=\"user\"/><LegalValues>";
  printf "<N%06d/>", $_ for 1 .. 160000; print "</LegalValues></QxgssConfig>"' >"$dir/user.xml"
run names-160000 "$dir" lib.xml user.xml || over=1

# The worst that fits under the size limit: 1 MiB of attributes on one
# element, all scanned before the first element event.
dir=$work/attributes-1mib; mkdir "$dir" && cp "$fixtures/base/lib.xml" config/QxgssConfigFile.xsd "$dir/"
perl -e 'print "<QxgssConfig><Header ConfigFileType=\"user\"/><LegalValues><E"; my $n = 0;
  for my $x (1 .. 1000000) { my $a = sprintf(" %s=\"\"", join("", map { chr(97 + $_) } split //, sprintf("%o", $x)));
    last if $n + length($a) > 1048000; print $a; $n += length($a) }
  print "/></LegalValues></QxgssConfig>"' >"$dir/user.xml"
run attributes-1mib "$dir" lib.xml user.xml || over=1

[ "$over" = 0 ] && echo "every hostile input refused in under 1 s and 100 MB" || { echo "LIMIT BROKEN"; exit 1; }
