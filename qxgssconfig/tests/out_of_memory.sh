#!/usr/bin/env bash
# The compiler out of memory: a user file of 1 MiB of attributes on one
# element (the worst under the size limit, some 66 MB to parse) compiled with
# the address space capped at 24 MiB, where the shipped pair still compiles.
# The run must end with the out-of-memory message and status 1, and leave
# the previous output file as it was, with no temporary file beside it.
#   out_of_memory.sh PRLIMIT QXGSSCONFIG FIXTURES SCHEMA
set -u
prlimit=$1; program=$2; fixtures=$3; schema=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cap=$((24 * 1024 * 1024))
fail() { echo "FAIL: $*"; exit 1; }
cp "$fixtures/base/lib.xml" "$schema" "$work/"
cp "$(dirname "$schema")"/QxgssLibConfigFile.xml "$(dirname "$schema")"/QxgssUserConfigFile.xml "$work/"
cd "$work"

# Under the same cap the shipped pair compiles: the cap is not what fails.
"$prlimit" --as=$cap "$program" QxgssLibConfigFile.xml QxgssUserConfigFile.xml out.bin >/dev/null 2>stderr ||
  fail "the shipped pair does not compile under the cap: $(cat stderr)"
cp out.bin previous.bin

perl -e 'print "<QxgssConfig><Header ConfigFileType=\"user\"/><LegalValues><E"; my $n = 0;
  for my $x (1 .. 1000000) { my $a = sprintf(" %s=\"\"", join("", map { chr(97 + $_) } split //, sprintf("%o", $x)));
    last if $n + length($a) > 1048000; print $a; $n += length($a) }
  print "/></LegalValues></QxgssConfig>"' >user.xml
"$prlimit" --as=$cap "$program" lib.xml user.xml out.bin >stdout 2>stderr
status=$?
[ "$status" = 1 ] || fail "status $status, expected 1"
[ ! -s stdout ] || fail "standard output: $(cat stdout)"
[ "$(cat stderr)" = "OutOfMemoryException" ] || fail "standard error: $(cat stderr)"
cmp -s out.bin previous.bin || fail "the previous output file changed"
left=$(ls -A | grep -v -x -e lib.xml -e user.xml -e QxgssConfigFile.xsd -e QxgssLibConfigFile.xml \
  -e QxgssUserConfigFile.xml -e out.bin -e previous.bin -e stdout -e stderr)
[ -z "$left" ] || fail "files left behind: $left"
echo "out of memory: refused with its message, the previous output kept"
