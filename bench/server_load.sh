#!/usr/bin/env bash
# The example server under load: 16 clients at once over loopback, 10,000
# exchanges, first with the test mechanisms, then with Kerberos in a
# throwaway realm (stopped whatever happens). Run from scripts/bench.sh
# (native preset built). Arguments: [CLIENTS [EXCHANGES]].
set -euo pipefail
cd "$(dirname "$0")/.."
B=build/native
bench=$B/bench/server_load_bench
[ -x "$bench" ] || { echo "server_load.sh: $bench not built"; exit 1; }
clients=${1:-16}
exchanges=${2:-10000}

echo "== test mechanisms (gssp2qxnego/tests/fixtures/pair.bin, alice by logon data: M1)"
"$bench" "$B/examples/bin/qxserver" gssp2qxnego/tests/fixtures/pair.bin "$B/gssp2qxnego:$B/mechanisms" \
  "$clients" "$exchanges" authcid=alice

if [ -e "$B/mechanisms/gssapi/libgssp2qxgssapi.so" ]; then
  work=$(mktemp -d)
  trap 'scripts/test-realm.sh stop "$work/realm" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
  while IFS= read -r line; do export "${line?}"; done < <(scripts/test-realm.sh start "$work/realm")
  "$B/qxgssconfig/qxgssconfig" config/QxgssLibConfigFile.xml scripts/demo/site.xml "$work/site.bin" >/dev/null
  echo "== Kerberos (the demo site, alice's ticket by single sign-on: QXKRB5; replay cache ${KRB5RCACHENAME})"
  "$bench" "$B/examples/bin/qxserver" "$work/site.bin" "$B/gssp2qxnego:$B/mechanisms:$B/mechanisms/gssapi" \
    "$clients" "$exchanges"
fi
