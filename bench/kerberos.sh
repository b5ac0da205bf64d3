#!/usr/bin/env bash
# Establishment with Kerberos underneath: QXNEGO over the GSS-API adapter
# against the Kerberos mechanism and the library's own negotiation, in a
# throwaway realm (stopped whatever happens), with default credentials and
# with credentials acquired once and reused; then the fallback to NTLM when
# Kerberos fails at the acceptor. Run from scripts/bench.sh (native preset
# built).
#   bench/kerberos.sh [ITERATIONS]
set -euo pipefail
cd "$(dirname "$0")/.."
bench=build/native/bench/kerberos_bench
[ -x "$bench" ] || { echo "kerberos.sh: $bench not built (Linux with Kerberos only)"; exit 0; }
realm=$(mktemp -d)
rmdir "$realm"
trap 'scripts/test-realm.sh stop "$realm" >/dev/null 2>&1 || true' EXIT
while IFS= read -r line; do export "$line"; done < <(scripts/test-realm.sh start "$realm")
# The same replay cache setting for all: none, so that no disk write is
# timed.
export KRB5RCACHENAME=none:
libs=build/native/gssp2qxnego:build/native/mechanisms:build/native/mechanisms/gssapi
n=${1:-2000}
for mode in default held; do
  echo "== $mode credentials: QXNEGO negotiating Kerberos alone (bench/kerberos/kerberos.bin)"
  "$bench" bench/kerberos/kerberos.bin "$libs" "$n" "$mode"
  echo "== $mode credentials: QXNEGO negotiating Kerberos, NTLM and a test mechanism (mechanisms/gssapi/tests/fixtures/gssapi.bin)"
  "$bench" mechanisms/gssapi/tests/fixtures/gssapi.bin "$libs" "$n" "$mode"
done
echo "== fallback: Kerberos fails at the acceptor (no keytab), NTLM carries it (bench/kerberos/fallback.bin)"
KRB5_KTNAME=FILE:$realm/no-such.keytab "$bench" bench/kerberos/fallback.bin "$libs" "$n" fallback
