#!/usr/bin/env bash
# The main job, end to end: set up and build (output to build/demo/setup.log),
# compile the shipped configuration and show what the framework and dirscout
# read from it, then run qxserver and qxclient through five scenarios over
# Kerberos and NTLM in a throwaway realm, one line each, and end with the
# verdict "demo: N scenarios passed" (or "demo: ... failed", exit status 1).
# Every program's full output stays in build/demo/ for a closer look.
set -uo pipefail
cd "$(dirname "$0")/.."

out=build/demo
# A realm left by an interrupted run is stopped before its folder goes.
[ -x scripts/test-realm.sh ] && scripts/test-realm.sh stop "$PWD/$out/realm" >/dev/null 2>&1
rm -rf "$out" && mkdir -p "$out"
echo "Setting up the machine and building (first run: several minutes; output in $out/setup.log) ..."
if ! { scripts/setup.sh && cmake --preset native && cmake --build --preset native -j "$(nproc)"; } >"$out/setup.log" 2>&1
then
  tail -n 20 "$out/setup.log"
  echo "demo: set-up failed (see $out/setup.log)"
  exit 1
fi

B=build/native
compile() {  # LIBRARY-FILE USER-FILE OUTPUT
  echo "\$ qxgssconfig $1 $2 $3"
  if ! "$B/qxgssconfig/qxgssconfig" "$1" "$2" "$3" >"$3.log" 2>&1; then
    cat "$3.log"
    echo "demo: qxgssconfig failed on $2"
    exit 1
  fi
  echo "  $(grep -v '^ *$' "$3.log" | sed 's/^ *//') ($(wc -c <"$3") bytes)"
}

echo
echo "== Compile the shipped configuration"
compile config/QxgssLibConfigFile.xml config/QxgssUserConfigFile.xml "$out/qxgssconfig.bin"

echo
echo "== What the framework reads from it (all of it: $out/qxgssdump.xml)"
"$B/framework/config/qxgssdump" "$out/qxgssconfig.bin" >"$out/qxgssdump.xml"
# One line per mechanism: name, library, enabled, rank.
awk 'match($0, /<Mechanism .*LibName="[^"]*" Name="[^"]*"/) {
       split($0, a, "\""); for (i = 1; i < length(a); i++) { if (a[i] ~ /LibName=$/) lib = a[i+1]; if (a[i] ~ / Name=$/) name = a[i+1] }
       pending = 1; next }
     pending && /<MechanismProperties/ {
       enabled = $0; sub(/.*MechanismEnabled="/, "", enabled); sub(/".*/, "", enabled)
       rank = $0; sub(/.* Rank="/, "", rank); sub(/".*/, "", rank)
       printf "  %-8s library %-14s enabled %-3s rank %s\n", name, lib, enabled, rank; pending = 0 }' "$out/qxgssdump.xml"

echo
echo "== What dirscout answers for a sample installation (scripts/demo-dirscout.sh)"
scripts/demo-dirscout.sh "$B/tools/dirscout/dirscout" "$out/qxgssconfig.bin" >"$out/dirscout.log" 2>&1
sed -n '/(-[csvelyzb]):/p; /up to date\|newer than/p' "$out/dirscout.log"

echo
echo "== Negotiations between qxserver and qxclient over loopback TCP"
echo "The demo site negotiates Kerberos (QXKRB5) and NTLM (QXNTLM) only; the second file adds a"
echo "policy that lets alice use Kerberos only."
compile config/QxgssLibConfigFile.xml scripts/demo/site.xml "$out/site.bin"
compile config/QxgssLibConfigFile.xml scripts/demo/site-policy.xml "$out/site-policy.bin"

realm=$PWD/$out/realm
if ! env_lines=$(scripts/test-realm.sh start "$realm" 2>"$out/realm.log"); then
  cat "$out/realm.log"
  echo "demo: the throwaway realm did not start"
  exit 1
fi
trap 'scripts/test-realm.sh stop "$realm" >/dev/null 2>&1 || true' EXIT
while IFS= read -r line; do export "${line?}"; done <<<"$env_lines"
echo "(realm QXTEST.LOCAL in $realm: alice has a Kerberos ticket and an NTLM password, bob an NTLM password only)"
echo

libs=$B/gssp2qxnego:$B/mechanisms:$B/mechanisms/gssapi
passed=0
failed=0
number=0

# scenario NAME CONFIG EXPECTED WHY [SERVER-ENV...] -- [CLIENT-ARGS...]
# EXPECTED is the mechanism both sides must select, or "refused" (both fail).
scenario() {
  local name=$1 config=$2 expected=$3 why=$4
  shift 4
  local server_env=()
  while [ "$1" != "--" ]; do server_env+=("$1"); shift; done
  shift
  number=$((number + 1))
  local at=$out/scenario-$number
  env "${server_env[@]}" "$B/examples/bin/qxserver" --config "$config" --libs "$libs" --port 0 --once --show-log \
    >"$at.server.out" 2>"$at.server.err" &
  local server_pid=$! port=
  for _ in $(seq 100); do
    port=$(sed -n 's/^listening on \([0-9]*\)$/\1/p' "$at.server.out" 2>/dev/null)
    [ -n "$port" ] && break
    sleep 0.05
  done
  local client_status=0 server_status=0
  if [ -n "$port" ]; then
    timeout 60 "$B/examples/bin/qxclient" --config "$config" --libs "$libs" --port "$port" --show-log \
      --message "hello from scenario $number" "$@" >"$at.client.out" 2>"$at.client.err" || client_status=$?
  else
    client_status=none
  fi
  wait "$server_pid" || server_status=$?
  local client_mech server_mech verdict
  client_mech=$(sed -n 's/^selected mechanism: //p' "$at.client.out" 2>/dev/null)
  server_mech=$(sed -n 's/^selected mechanism: //p' "$at.server.out")
  if [ "$expected" = refused ]; then
    # Both sides fail, and the client says why the server refused.
    local told
    told=$(sed -n 's/^qxclient: server: //p' "$at.client.err" | paste -sd';' | sed 's/;/; /g')
    [ -z "$told" ] && told=$(sed -n 's/^qxclient: error: //p' "$at.client.err" | head -n 1)
    if [ "$client_status" = 1 ] && [ "$server_status" = 1 ] && [ -z "$client_mech$server_mech" ] && [ -n "$told" ]; then
      verdict="refused, as expected: $why. The server said: $told"
    fi
  elif [ "$client_status" = 0 ] && [ "$server_status" = 0 ] && [ "$client_mech" = "$expected" ] &&
       [ "$server_mech" = "$expected" ]; then
    verdict="$expected selected: $why"
  fi
  if [ -n "${verdict:-}" ]; then
    passed=$((passed + 1))
    echo "[$number] $name: $verdict"
  else
    failed=$((failed + 1))
    echo "[$number] $name: FAILED (wanted $expected; client status $client_status selected '${client_mech}'," \
         "server status $server_status selected '${server_mech}'; see $at.*)"
    sed 's/^/      /' "$at.client.err" "$at.server.err" | head -n 12
  fi
}

scenario "alice with a ticket" "$out/site.bin" QXKRB5 \
  "single sign-on with alice's Kerberos ticket; Kerberos ranks first" --
scenario "bob with only a password" "$out/site.bin" QXNTLM \
  "Kerberos knows no bob and leaves the race; NTLM takes bob's password" \
  -- --logon "$QX_NTLM_USER:$QX_NTLM_PASSWORD"
scenario "a server without the Kerberos keytab" "$out/site.bin" QXNTLM \
  "Kerberos fails at the server; NTLM's first token came in the same message, so NTLM wins in that round trip" \
  KRB5_KTNAME="FILE:$realm/no-such-keytab" --
KRB5CCNAME="FILE:$realm/no-ticket" scenario "alice allowed Kerberos only, without a ticket" "$out/site-policy.bin" \
  refused "the policy rules out NTLM and there is no ticket for Kerberos" --
scenario "bob with a wrong password" "$out/site.bin" refused "NTLM cannot verify bob" \
  -- --logon "$QX_NTLM_USER:wrong-password"

echo
if [ "$failed" -eq 0 ]; then
  echo "demo: $passed scenarios passed"
else
  echo "demo: $failed of $number scenarios failed"
  exit 1
fi
