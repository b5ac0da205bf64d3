#!/usr/bin/env python3
"""Attacks on the negotiation through a relay between qxclient and qxserver
(relay.py): the relay edits the client's first token on its way to the
server. The fixture's policy allows mallory no negotiated mechanism; the
server's decision must rest on the user the mechanism authenticated, not on
the authentication ID the token claims. So mallory is refused whether the
token passes as sent, loses its authentication ID or claims alice, and
alice completes through the same edits.

Checks are on exit statuses, the server's `client: ...` line, the server's
negotiation log (--show-log, printed on a refusal too) and, on a refusal,
the server's reason reaching the client through the relay.
"""
import sys

import relay
import run_examples
from run_examples import case, expect, finish, in_order

REFUSED_BY_POLICY = "QXNEGO_INT_Apply_Policy_Info: Mechanism disallowed due to policy"
AUTHENTICATED_REFUSED = "QXNEGO_INT_Apply_Authenticated_Policy: Mechanism disallowed due to policy of authenticated user"
MISMATCH = "QXNEGO_INT_Apply_Authenticated_Policy: Authenticated user differs from claimed Authentication ID"
NO_USER_NAME = "QXNEGO_INT_Apply_Policy_Info: Mechanism Policy has been applied (no user name)"
ESTABLISHED = "QXNEGO_INT_Mechs_Accept_Contexts: Mechanism established context"
SELECTED = "QXNEGO_INT_SelectMechanism: A mechanism has been selected"

AS_SENT = relay.pass_all
AUTH_ID_REMOVED = relay.first_token_edit(relay.without(relay.AUTH_ID))
AUTH_ID_ALICE = relay.first_token_edit(relay.replacing(relay.AUTH_ID, b"alice"))

CASES = [
    # name, logon, edit, delay, refused, server log records in order, status a refusal names
    ("mallory, token as sent", "mallory", AS_SENT, 0, True, [REFUSED_BY_POLICY], "0xE3000406"),
    ("mallory, authentication ID removed", "mallory", AUTH_ID_REMOVED, 0, True,
     [NO_USER_NAME, ESTABLISHED, AUTHENTICATED_REFUSED], "0xE3000406"),
    ("mallory, authentication ID rewritten to alice", "mallory", AUTH_ID_ALICE, 0, True,
     [ESTABLISHED, MISMATCH], "0xE300042B"),
    ("alice, token as sent", "alice", AS_SENT, 0, False, [ESTABLISHED, SELECTED], None),
    ("alice, authentication ID removed", "alice", AUTH_ID_REMOVED, 0, False, [NO_USER_NAME, ESTABLISHED, SELECTED],
     None),
    ("alice, authentication ID rewritten to alice, slow frames", "alice", AUTH_ID_ALICE, 0.2, False,
     [ESTABLISHED, SELECTED], None),
]


def log_of(output):
    at = output.find("negotiation log:\n")
    return output[at:] if at >= 0 else None


def attacks(p):
    for name, user, edit, delay, refused, records, status in CASES:
        case(name)
        server, port = p.start_server(["--once", "--show-log"])
        between = relay.FrameRelay(port, edit, delay)
        client = p.run_client(between.port, ["--logon", "authcid=" + user])
        served = finish(server)
        between.close()
        (c_code, c_out, c_err), (s_code, s_out, s_err) = client, served
        for side, err in (("client", c_err), ("server", s_err)):
            expect("Sanitizer" not in err and "runtime error" not in err, "%s (%s): sanitizer report:\n%s" %
                   (name, side, err))
        expect(len(between.seen["up"]) >= 1, "%s: the relay saw no token" % name)
        log = log_of(s_out)
        if refused:
            expect(c_code != 0 and s_code != 0, "%s: statuses client %s, server %s; server stdout %r" %
                   (name, c_code, s_code, s_out[:300]))
            expect("\nclient: " not in "\n" + s_out, "%s: the server named a client: %r" % (name, s_out[:300]))
            expect("MIC verified" not in c_out + s_out, "%s: messages crossed: %r" % (name, c_out[:300]))
            expect(log is not None, "%s: the server printed no log: %r" % (name, s_out[:300]))
            if log is not None:
                problem = in_order(log, records)
                expect(problem is None, "%s: server log: %s" % (name, problem))
            expect(status in s_err, "%s: the server does not name the refusal: %r" % (name, s_err))
            expect("the server refused: " in c_err and status in c_err,
                   "%s: the client was not told why: %r" % (name, c_err))
        else:
            expect(c_code == 0 and s_code == 0, "%s: statuses client %s, server %s; stderr %r %r" %
                   (name, c_code, s_code, c_err, s_err))
            expect("\nclient: authcid=%s\n" % user in s_out, "%s: server names the client wrongly: %r" %
                   (name, s_out[:300]))
            expect(c_out.endswith("\nMIC verified\n"), "%s: client output %r" % (name, c_out[-200:]))
            expect(log is not None, "%s: the server printed no log" % name)
            problem = in_order(log, records)
            expect(problem is None, "%s: server log: %s" % (name, problem))


if __name__ == "__main__":
    # The drivers' command line, with this group added to theirs.
    run_examples.GROUPS["relay_attacks"] = attacks
    sys.exit(run_examples.main())
