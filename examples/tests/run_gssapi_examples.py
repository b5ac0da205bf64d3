#!/usr/bin/env python3
"""qxserver and qxclient negotiating QXNEGO over loopback TCP with the
adapter's Kerberos and NTLM (and, in some cases, a test mechanism), in a
throwaway realm that this driver starts (scripts/test-realm.sh) and stops.
The realm's NTLM side is its users file: alice (also a Kerberos principal
with a ticket) and bob (NTLM only).

Kerberos and NTLM (--gssapi-config, --gssapi-policy-config):
  alice with a ticket    single sign-on: Kerberos, the ticket's principal
  bob with a password    logon data: Kerberos knows no bob, NTLM wins
  no keytab at server    Kerberos fails at the server's first accept; NTLM,
                         whose first token came in the same message, wins
  Kerberos-only policy   alice may use Kerberos only and has no ticket:
                         refused on both sides
  wrong password         bob's NTLM password is wrong: refused on both
                         sides, each with its reason on stderr

Kerberos and a test mechanism (--krb5-config, --rank-config, --policy-config):
  rank                   logon data, the test mechanism first by rank
  policy                 the same, but alice may use Kerberos only
  no Kerberos ticket     an empty cache: Kerberos leaves, the test mechanism wins
  nothing left           no ticket, no NTLM users, no logon: both sides fail

Failure texts are left to the programs; the cases look at exit status, the
success lines and the negotiation logs.
"""
import argparse
import os
import re
import subprocess
import sys

import run_examples as rx

ALICE = "alice@QXTEST.LOCAL"


def start_realm(script, folder):
    # A realm left by an interrupted run is stopped first.
    subprocess.run([script, "stop", folder], capture_output=True)
    out = subprocess.run([script, "start", folder], check=True, capture_output=True, text=True).stdout
    env = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    os.environ.update(env)
    return env


def programs(options, config, server_env=None):
    o = argparse.Namespace(**vars(options))
    o.config = config
    o.emulator = ""
    o.wineprefix = ""
    p = rx.Programs(o)
    p.server_env = server_env or {}
    return p


def negotiate(p, client_args, show_log=True):
    client_env = p.env
    p.env = dict(client_env, **p.server_env)
    try:
        server, port = p.start_server(["--once", "--show-log"] if show_log else ["--once"])
    finally:
        p.env = client_env
    client = p.run_client(port, client_args + (["--show-log"] if show_log else []))
    return client, rx.finish(server)


def expect_selected(name, client, served, mechanism, peer_name, message):
    rx.expect_success(name + " (client)", client)
    rx.expect_success(name + " (server)", served)
    c_out, s_out = client[1], served[1]
    line = "selected mechanism: %s\n" % mechanism
    rx.expect(c_out.startswith(line), "%s: client output %r" % (name, c_out[:200]))
    rx.expect(s_out.startswith(line), "%s: server output %r" % (name, s_out[:200]))
    rx.expect(("\nclient: %s\n" % peer_name) in s_out, "%s: server names the client wrongly: %r" % (name, s_out[:200]))
    rx.expect(("\nreceived: %s\n" % message) in s_out, "%s: the server did not receive the message" % name)
    rx.expect(("\nreply: reply to: %s\n" % message) in c_out, "%s: the client did not get the reply" % name)
    rx.expect(("\nMIC verified: %s\n" % message) in s_out, "%s: the server did not verify the MIC" % name)
    return c_out, s_out


def expect_refused(name, client, served):
    """Both sides fail cleanly, each saying something on stderr."""
    for side, result in (("client", client), ("server", served)):
        code, out, err = result
        rx.expect("Sanitizer" not in err and "runtime error" not in err, "%s (%s): sanitizer report" % (name, side))
        rx.expect(code == 1, "%s (%s): status %s, stdout %r" % (name, side, code, out[:300]))
        rx.expect(err.strip() != "", "%s (%s): failed without a reason on stderr" % (name, side))
        rx.expect("selected mechanism:" not in out, "%s (%s): selected something: %r" % (name, side, out[:200]))


def records(log):
    """The negotiation log's records as (call header, text, mechanism)."""
    found = []
    for block in re.split(r"\n(?=Record \d+: )", log):
        head = re.match(r"Record \d+: (.*)", block)
        text = re.search(r"^\s*Text:\s+(.*)$", block, re.M)
        mech = re.search(r"^\s*Mechanism:\s+(.*)$", block, re.M)
        if head and text:
            found.append((head.group(1), text.group(1), mech.group(1) if mech else None))
    return found


def expect_record(name, log, call, text, mechanism):
    rx.expect((call, text, mechanism) in records(log),
              "%s: no record %r for %s in %s" % (name, text, mechanism, call))


def gssapi_cases(options, env):
    rx.case("alice with a ticket")
    p = programs(options, options.gssapi_config)
    c_out, _ = expect_selected("alice with a ticket", *negotiate(p, ["--message", "with a ticket"]),
                               "QXKRB5", ALICE, "with a ticket")
    expect_record("alice with a ticket", c_out, "QXNEGO_init_sec_context call 2",
                  "QXNEGO_INT_Mechs_Init_Contexts: Mechanism established context", "QXKRB5")

    rx.case("bob with a password")
    p = programs(options, options.gssapi_config)
    bob = "%s:%s" % (env["QX_NTLM_USER"], env["QX_NTLM_PASSWORD"])
    c_out, _ = expect_selected("bob with a password", *negotiate(p, ["--logon", bob, "--message", "by password"]),
                               "QXNTLM", env["QX_NTLM_USER"], "by password")
    expect_record("bob with a password", c_out, "QXNEGO_init_sec_context call 1",
                  "QXNEGO_INT_Mechs_Acquire_Creds: acquire_cred failed for mechanism", "QXKRB5")

    rx.case("no keytab at server")
    p = programs(options, options.gssapi_config,
                 {"KRB5_KTNAME": "FILE:" + os.path.join(os.path.abspath(options.work), "no-such-keytab")})
    _, s_out = expect_selected("no keytab", *negotiate(p, ["--message", "fallback"]),
                               "QXNTLM", "alice@" + env["QX_NTLM_DOMAIN"], "fallback")
    # The server's first call saw Kerberos fail and NTLM go on: both first
    # tokens came in the client's first message.
    first = "QXNEGO_accept_sec_context call 1"
    expect_record("no keytab", s_out, first, "QXNEGO_INT_Mechs_Accept_Contexts: accept_sec_context failed for mechanism",
                  "QXKRB5")
    expect_record("no keytab", s_out, first,
                  "QXNEGO_INT_Mechs_Accept_Contexts: Continue needed for mechanism to establish context", "QXNTLM")

    no_cache = "FILE:" + os.path.join(os.path.abspath(options.work), "realm", "no-such-cache")
    rx.case("Kerberos-only policy without a ticket")
    os.environ["KRB5CCNAME"] = no_cache
    try:
        p = programs(options, options.gssapi_policy_config)
        client, served = negotiate(p, [])
    finally:
        os.environ["KRB5CCNAME"] = env["KRB5CCNAME"]
    expect_refused("Kerberos-only policy", client, served)

    rx.case("wrong password")
    p = programs(options, options.gssapi_config)
    client, served = negotiate(p, ["--logon", "%s:wrong-password" % env["QX_NTLM_USER"]], show_log=False)
    expect_refused("wrong password", client, served)


def krb5_and_test_mechanism_cases(options, env):
    rx.case("rank")
    p = programs(options, options.rank_config)
    expect_selected("rank", *negotiate(p, ["--logon", ALICE, "--message", "by rank"]), "TESTA", ALICE, "by rank")

    rx.case("policy")
    p = programs(options, options.policy_config)
    _, s_out = expect_selected("policy", *negotiate(p, ["--logon", ALICE, "--message", "by policy"]),
                               "QXKRB5", ALICE, "by policy")
    problem = rx.in_order(s_out, ["QXNEGO_INT_Apply_Policy_Info: Mechanism disallowed due to policy",
                                  "QXNEGO_INT_Apply_Policy_Info: Mechanism Policy has been applied "
                                  "(non-empty policy)"])
    rx.expect(problem is None, "policy: server log: %s" % problem)

    os.environ["KRB5CCNAME"] = "FILE:" + os.path.join(os.path.abspath(options.work), "realm", "no-such-cache")
    try:
        rx.case("no Kerberos ticket")
        p = programs(options, options.rank_config)
        c_out, _ = expect_selected("no ticket", *negotiate(p, ["--logon", ALICE, "--message", "no ticket"]),
                                   "TESTA", ALICE, "no ticket")
        problem = rx.in_order(c_out, ["QXNEGO_INT_Mechs_Acquire_Creds: acquire_cred failed for mechanism"])
        rx.expect(problem is None, "no ticket: client log: %s" % problem)

        rx.case("nothing left")
        os.environ.pop("NTLM_USER_FILE", None)
        p = programs(options, options.krb5_config)
        client, served = negotiate(p, [], show_log=False)
        rx.expect_clean_failure("nothing left (client)", client, r"^qxclient: error: .*0xE3000406")
        rx.expect_clean_failure("nothing left (server)", served, r"^qxserver: error: ")
    finally:
        os.environ["KRB5CCNAME"] = env["KRB5CCNAME"]
        os.environ["NTLM_USER_FILE"] = env["NTLM_USER_FILE"]


def run(options):
    realm = os.path.join(os.path.abspath(options.work), "realm")
    env = start_realm(options.realm_script, realm)
    try:
        gssapi_cases(options, env)
        krb5_and_test_mechanism_cases(options, env)
    finally:
        subprocess.run([options.realm_script, "stop", realm])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for name in ("server", "client", "libs", "work", "realm-script", "gssapi-config", "gssapi-policy-config",
                 "krb5-config", "rank-config", "policy-config"):
        parser.add_argument("--" + name, required=True)
    options = parser.parse_args()
    try:
        run(options)
    except rx.Failure as e:
        print("FAILED: %s" % e, file=sys.stderr)
        return 1
    print("gssapi: all cases passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
