#!/usr/bin/env python3
"""End-to-end tests of qxserver and qxclient over loopback TCP.

Each group is a table of cases run against the built programs: natively
directly, for Windows under Wine through the emulator. The programs run in
their own folder, so that the configuration and library paths given to them
may be relative (as Windows programs under Wine need them).

Groups:
  exchange     a real client against a real server
  bad_clients  a fake client (garbage, oversized or cut frames) against qxserver
  bad_servers  qxclient against fake servers and a tampering relay
  arguments    command lines and start-ups that cannot run
  connections  many clients at once, idle and slow peers, the cap
"""
import argparse
import os
import re
import select
import socket
import struct
import subprocess
import sys
import threading
import time

MAX_FRAME = 1 << 20
START_TIMEOUT = 120  # the first Wine start in a fresh prefix is slow
RUN_TIMEOUT = 120

SERVER_LOG = [
    "QXNEGO_INT_GetNegMechList: Mechanism is available for negotiation",
    "QXNEGO_INT_Apply_Policy_Info: Mechanism Policy has been applied (empty policy)",
    "QXNEGO_INT_Mechs_Accept_Contexts: Mechanism established context",
    "QXNEGO_INT_SelectMechanism: A mechanism has been selected",
]
CLIENT_LOG = [
    "QXNEGO_INT_GetNegMechList: Mechanism is available for negotiation",
    "QXNEGO_INT_Mechs_Acquire_Creds: acquire_cred succeeded for mechanism",
    "QXNEGO_INT_Mechs_Init_Contexts: Mechanism established context",
    "QXNEGO_INT_DecodeNegTokenResp: Mechanism Policy has been applied at the Server",
    "QXNEGO_INT_SelectMechanism: Negotiation State set to Completed",
]


class Failure(Exception):
    pass


def frame(payload):
    return struct.pack(">I", len(payload)) + payload


def read_exactly(conn, size):
    data = b""
    while len(data) < size:
        chunk = conn.recv(size - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def refusal(reason):
    """The frame a side sends when it gives up: the length word with its top bit set."""
    return struct.pack(">I", 0x80000000 | len(reason)) + reason


def read_frame(conn):
    header = read_exactly(conn, 4)
    if header is None:
        return None
    (size,) = struct.unpack(">I", header)
    return read_exactly(conn, size) if size else b""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Programs:
    def __init__(self, options):
        self.server = os.path.abspath(options.server)
        self.client = os.path.abspath(options.client)
        self.cwd = os.path.dirname(self.server)
        self.config = self.relative(os.path.abspath(options.config))
        self.libs = options.libs
        self.emulator = [e for e in options.emulator.split(";") if e]
        self.windows = bool(self.emulator)
        self.env = dict(os.environ)
        if self.emulator:
            self.env["WINEPREFIX"] = options.wineprefix
            self.env.setdefault("WINEDEBUG", "-all")
            self.env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
        self.work = os.path.abspath(options.work)
        os.makedirs(self.work, exist_ok=True)

    def relative(self, path):
        """A path the programs can open from their folder."""
        return os.path.relpath(path, self.cwd)

    def start(self, program, args):
        return subprocess.Popen(self.emulator + [program] + args, cwd=self.cwd, env=self.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def framework_args(self):
        return ["--config", self.config, "--libs", self.libs]

    def start_server(self, extra=("--once",)):
        """Starts qxserver on a port of the system's choice; returns (process, port)."""
        proc = self.start(self.server, self.framework_args() + ["--port", "0"] + list(extra))
        ready, _, _ = select.select([proc.stdout], [], [], START_TIMEOUT)
        line = proc.stdout.readline().decode(errors="replace") if ready else ""
        match = re.fullmatch(r"listening on (\d+)\r?\n", line)
        if not match:
            proc.kill()
            _, err = proc.communicate()
            raise Failure("qxserver did not announce its port: %r, stderr %r" % (line, err.decode(errors="replace")))
        return Draining(proc), int(match.group(1))

    def run_client(self, port, args):
        return finish(self.start(self.client, self.framework_args() + ["--port", str(port)] + list(args)))


class Draining:
    """A running server whose output is read as it comes, so that a full pipe
    never blocks it while the test talks to it."""

    def __init__(self, proc):
        self.proc = proc
        self.chunks = {"out": [], "err": []}
        self.readers = [threading.Thread(target=self._drain, args=(stream, self.chunks[key]), daemon=True)
                        for key, stream in (("out", proc.stdout), ("err", proc.stderr))]
        for reader in self.readers:
            reader.start()

    @staticmethod
    def _drain(stream, chunks):
        for chunk in iter(lambda: stream.read1(65536), b""):
            chunks.append(chunk)

    def kill(self):
        self.proc.kill()

    def communicate(self, timeout=None):
        self.proc.wait(timeout)
        # Under Wine a kill can reach the loader but not the program, which
        # then holds the pipes until the prefix's wineserver stops: what it
        # wrote before is read within seconds, and the readers are then
        # given up on rather than waited for.
        for reader in self.readers:
            reader.join(10)
        return b"".join(self.chunks["out"]), b"".join(self.chunks["err"])

    @property
    def returncode(self):
        return self.proc.returncode


def finish(proc, timeout=RUN_TIMEOUT):
    """(status, stdout, stderr) of a process, with CR LF turned into LF."""
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        raise Failure("hung: killed after %d s" % timeout)
    clean = lambda b: b.decode(errors="replace").replace("\r\n", "\n")
    return proc.returncode, clean(out), clean(err)


def case(name):
    print("case: " + name, flush=True)


def expect(condition, message):
    if not condition:
        raise Failure(message)


OUTCOME_LINE = re.compile(r"^qx(?:server|client): (?:(?:client|server): )?(\S+ (?:available|selected|rejected): .*)\n",
                          re.M)


def outcomes(err, peer=None):
    """The mechanism lines of a failure report: this side's (peer None) or
    those the peer sent ("client" or "server")."""
    prefix = "" if peer is None else peer + ": "
    return [m.group(1) for m in re.finditer(r"^qx(?:server|client): %s(\S+ (?:available|selected|rejected): .*)$"
                                            % prefix, err, re.M)]


def expect_clean_failure(name, result, pattern, status=1):
    """A program that refused something: the status, its error and no
    sanitizer report. The pattern is matched against stderr without the
    lines that tell each mechanism's outcome (see `outcomes`)."""
    code, out, err = result
    expect("Sanitizer" not in err and "runtime error" not in err, "%s: sanitizer report:\n%s" % (name, err))
    expect(code == status, "%s: status %s, wanted %s; stderr %r" % (name, code, status, err))
    rest = OUTCOME_LINE.sub("", err)
    expect(re.search(pattern, rest), "%s: stderr %r does not match %r" % (name, err, pattern))


def expect_success(name, result):
    code, out, err = result
    expect(code == 0 and err == "", "%s: status %s, stderr %r" % (name, code, err))


def in_order(text, wanted):
    """True when the lines "Text: <w>" of the log appear in this order."""
    texts = re.findall(r"^\s*Text:\s+(.*)$", text, re.M)
    at = 0
    for w in wanted:
        while at < len(texts) and texts[at] != w:
            at += 1
        if at == len(texts):
            return "missing or out of order: " + w
        at += 1
    return None


# ---- exchange ---------------------------------------------------------------

EXCHANGES = [
    # name, client arguments, message the client sends, mechanism both select
    ("alice with logs", ["--logon", "authcid=alice", "--show-log"], "hello from qxclient", "M1"),
    # The fixture's policy lets bob use M2 only.
    ("bob, spaces and UTF-8", ["--logon", "authcid=bob", "--message", "grüße, 世界 and spaces"],
     "grüße, 世界 and spaces", "M2"),
    ("large message", ["--logon", "authcid=alice", "--message", "x" * 30000], "x" * 30000, "M1"),
]


NOTHING_LEFT = (r"failed: major 0x000D0000 \(failure\), minor 0xE3000406 "
                r"\(The QXNEGO security mechanism could not find any mechanisms available for negotiation\.\)\n$")
SSO_OUTCOMES = ["M1 rejected: Single Sign-On Required", "M2 rejected: Authentication ID not Available"]
POLICY_OUTCOMES = ["M1 rejected: Due to Policy", "M2 rejected: Due to Policy"]
OFFERED = ["M1 available: Available", "M2 available: Available"]
NO_MECHANISM = [
    # name, client arguments, client's error, server's error, and the
    # mechanism lines: the client's own, those it got from the server, the
    # server's own, those it got from the client
    # Single sign-on, but the test mechanisms name no identity: the client
    # has nothing to offer, and tells the server why.
    ("single sign-on", [], "qxgss_init_sec_context " + NOTHING_LEFT,
     "the client refused: qxgss_init_sec_context " + NOTHING_LEFT, SSO_OUTCOMES, [], [], SSO_OUTCOMES),
    # The policy lets mallory use M3 only, which is not negotiated: the
    # server says so to the client before it closes.
    ("mallory's policy", ["--logon", "authcid=mallory"], "the server refused: qxgss_accept_sec_context " + NOTHING_LEFT,
     "qxgss_accept_sec_context " + NOTHING_LEFT, OFFERED, POLICY_OUTCOMES, POLICY_OUTCOMES, []),
]


def exchange(p):
    for name, client_args, message, selected in EXCHANGES:
        case(name)
        show_log = "--show-log" in client_args
        server, port = p.start_server(["--once", "--show-log"] if show_log else ["--once"])
        client = p.run_client(port, client_args)
        served = finish(server)
        expect_success(name + " (client)", client)
        expect_success(name + " (server)", served)
        c_out, s_out = client[1], served[1]
        line = "selected mechanism: %s\n" % selected
        expect(c_out.startswith(line), "%s: client output %r" % (name, c_out[:200]))
        expect(s_out.startswith(line), "%s: server output %r" % (name, s_out[:300]))
        logon = client_args[client_args.index("--logon") + 1]
        expect(("\nclient: %s\n" % logon) in s_out, "%s: server names the client wrongly: %r" % (name, s_out[:300]))
        expect(("\nreceived: %s\n" % message) in s_out, "%s: the server did not receive the message" % name)
        expect(("\nreply: reply to: %s\n" % message) in c_out, "%s: the client did not get the reply" % name)
        expect(("\nMIC verified: %s\n" % message) in s_out, "%s: the server did not verify the MIC" % name)
        expect(c_out.endswith("\nMIC verified\n"), "%s: the client did not verify the server's MIC" % name)
        for side, out, wanted in (("client", c_out, CLIENT_LOG), ("server", s_out, SERVER_LOG)):
            if show_log:
                expect("negotiation log:\n" in out and "QXNEGO Negotiation Log" in out, "%s: no %s log" % (name, side))
                problem = in_order(out, wanted)
                expect(problem is None, "%s: %s log: %s" % (name, side, problem))
            else:
                expect("negotiation log:" not in out, "%s: %s printed a log unasked" % (name, side))

    for name, client_args, client_error, server_error, *lines in NO_MECHANISM:
        case(name)
        server, port = p.start_server(["--once", "--show-log"])
        client = p.run_client(port, client_args + ["--show-log"])
        served = finish(server)
        expect_clean_failure(name + " (client)", client, r"^qxclient: error: " + client_error)
        expect_clean_failure(name + " (server)", served, r"^qxserver: error: " + server_error)
        seen = [outcomes(client[2]), outcomes(client[2], "server"), outcomes(served[2]), outcomes(served[2], "client")]
        expect(seen == lines, "%s: mechanism lines %r, wanted %r" % (name, seen, lines))
        # Asked for, the log comes on failure too, from the side that has a context.
        expect("negotiation log:\n" in client[1] and "QXNEGO Negotiation Log" in client[1],
               "%s: the client printed no log: %r" % (name, client[1]))

    # Without --once the server goes on after a client that failed and
    # serves the next one.
    server, port = p.start_server(extra=())
    try:
        with socket.create_connection(("127.0.0.1", port)) as conn:
            conn.sendall(frame(b"garbage"))
            read_frame(conn)  # the answer, if any, before the server closes
        client = p.run_client(port, ["--logon", "authcid=carol"])
        expect_success("second client after a failed one", client)
    finally:
        server.kill()
        _, _, err = finish(server)
    expect("qxserver: error: qxgss_accept_sec_context failed" in err, "server loop: stderr %r" % err)


# ---- bad clients ------------------------------------------------------------

BAD_CLIENTS = [
    # name, bytes the fake client sends before it closes, the server's error
    ("closes at once", b"", r"the peer closed the connection before the negotiation token$"),
    ("half a length", b"\x00\x00", r"the peer closed the connection inside the length of the negotiation token \(2 of 4 bytes\)$"),
    ("length above the limit", struct.pack(">I", MAX_FRAME + 1),
     r"the negotiation token announces 1048577 bytes, more than the limit of 1048576$"),
    ("largest length", b"\xff\xff\xff\xff", r"the negotiation token announces 4294967295 bytes, more than the limit of 1048576$"),
    ("cut inside the token", b"\x00\x00\x01\x00abc",
     r"the peer closed the connection inside the negotiation token \(3 of 256 bytes\)$"),
    ("garbage token", frame(b"\x17 not a negotiation token \x00\xff"),
     r"qxgss_accept_sec_context failed: major 0x[0-9A-F]{8} \([^)]*\), minor 0x[0-9A-F]{8} \(.+\)$"),
    ("empty token", frame(b""), r"qxgss_accept_sec_context failed: major 0x[0-9A-F]{8}"),
    ("garbage of the largest size", frame(bytes(range(256)) * (MAX_FRAME // 256)),
     r"qxgss_accept_sec_context failed: major 0x[0-9A-F]{8}"),
]


def bad_clients(p):
    for name, data, pattern in BAD_CLIENTS:
        case(name)
        server, port = p.start_server()
        with socket.create_connection(("127.0.0.1", port)) as conn:
            if data:
                conn.sendall(data)
            conn.shutdown(socket.SHUT_WR)
            while conn.recv(65536):
                pass  # until the server closes
        expect_clean_failure(name, finish(server), r"^qxserver: error: " + pattern)


# ---- bad servers ------------------------------------------------------------

class FakeServer:
    """Listens once; `behave(conn)` plays the server's part."""

    def __init__(self, behave):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(1)
        self.port = self.sock.getsockname()[1]
        self.thread = threading.Thread(target=self._serve, args=(behave,), daemon=True)
        self.thread.start()

    def _serve(self, behave):
        self.sock.settimeout(RUN_TIMEOUT)
        try:
            conn, _ = self.sock.accept()
        except OSError:
            return
        with conn:
            behave(conn)

    def close(self):
        self.thread.join(RUN_TIMEOUT)
        self.sock.close()


def after_first_token(reply):
    def behave(conn):
        read_frame(conn)
        if reply:
            conn.sendall(reply)
    return behave


BAD_SERVERS = [
    # name, the fake server's part, the client's error
    ("closes at once", lambda conn: None,
     r"(the peer closed the connection before the negotiation token|cannot send to the peer)"),
    ("closes after the first token", after_first_token(b""),
     r"the peer closed the connection before the negotiation token$"),
    ("length above the limit", after_first_token(struct.pack(">I", MAX_FRAME + 1)),
     r"the negotiation token announces 1048577 bytes, more than the limit of 1048576$"),
    ("cut inside the token", after_first_token(b"\x00\x00\x00\x10abc"),
     r"the peer closed the connection inside the negotiation token \(3 of 16 bytes\)$"),
    ("garbage token", after_first_token(frame(b"\xa1\x03garbage")),
     r"qxgss_init_sec_context failed: major 0x[0-9A-F]{8} \([^)]*\), minor 0x[0-9A-F]{8}"),
    ("empty token", after_first_token(frame(b"")), r"qxgss_init_sec_context failed: major 0x[0-9A-F]{8}"),
    # A refusal is shown as text: control characters and bytes outside
    # printable ASCII cannot reach the terminal, and each line of the
    # reason is labelled as the server's.
    ("refusal with control characters", after_first_token(refusal(b"no\x1b[2J\rway\nqxclient: ok\xc2\x9b")),
     r"the server refused: no\?\[2J\?way\nqxclient: server: qxclient: ok\?\?\n$"),
    ("empty refusal", after_first_token(refusal(b"")), r"the server refused: \n$"),
    # A rejection token the client's call fails on, then the reason: the
    # client reports the server's reason, not its own failed call.
    ("token then refusal", after_first_token(frame(b"\xa1\x03garbage") + refusal(b"no thanks\nfor now")),
     r"the server refused: no thanks\nqxclient: server: for now\n$"),
    ("refusal longer than its limit", after_first_token(struct.pack(">I", 0x80000000 | 4097) + b"x" * 4097),
     r"the negotiation token announces 2147487745 bytes, more than the limit of 1048576$"),
]


def flip_last_byte(direction, index):
    """A relay edit (relay.py) that flips the last byte of frame `index`
    (counted from 0) in `direction` ("up": client to server, "down": server
    to client)."""
    def edit(d, i, payload):
        if d == direction and i == index and payload:
            return payload[:-1] + bytes([payload[-1] ^ 0x01])
        return payload
    return edit


TAMPERED = [
    # name, direction, frame index, client's error (None: success), server's error (None: success)
    # Frames up: token, wrapped message, signed message, MIC; down: token, wrapped reply, MIC.
    # The side that finds the damage tells the other why, and the relay passes that on.
    ("changed wrapped message", "up", 1, r"the server refused: qxgss_unwrap failed: major 0x00060000",
     r"qxgss_unwrap failed: major 0x00060000"),
    ("changed MIC", "up", 3, r"the server refused: qxgss_verify_mic failed: major 0x00060000",
     r"qxgss_verify_mic failed: major 0x00060000"),
    ("changed wrapped reply", "down", 1, r"qxgss_unwrap failed: major 0x00060000",
     r"the client refused: qxgss_unwrap failed: major 0x00060000"),
    ("changed server MIC", "down", 2, r"qxgss_verify_mic failed: major 0x00060000", None),
]


def bad_servers(p):
    from relay import FrameRelay  # relay.py builds on this module's framing
    for name, behave, pattern in BAD_SERVERS:
        case(name)
        fake = FakeServer(behave)
        result = p.run_client(fake.port, ["--logon", "authcid=alice"])
        fake.close()
        expect_clean_failure(name, result, r"^qxclient: error: " + pattern)

    port = free_port()
    expect_clean_failure("no server", p.run_client(port, ["--logon", "authcid=alice"]),
                         r"^qxclient: error: cannot connect to 127\.0\.0\.1:%d: " % port)

    for name, direction, index, client_error, server_error in TAMPERED:
        case(name)
        server, port = p.start_server()
        relay = FrameRelay(port, flip_last_byte(direction, index))
        client = p.run_client(relay.port, ["--logon", "authcid=alice"])
        served = finish(server)
        relay.close()
        for side, result, error in (("client", client, client_error), ("server", served, server_error)):
            label = "%s (%s)" % (name, side)
            if error is None:
                expect(result[0] == 0, "%s: status %s, stderr %r" % (label, result[0], result[2]))
            else:
                expect_clean_failure(label, result, r"^qx%s: error: %s" % (side, error))


# ---- connections ------------------------------------------------------------

REFUSAL_FLAG = 0x80000000


def read_refusal(conn, timeout=RUN_TIMEOUT):
    """The reason of the refusal frame the server sends before it closes, or
    None when it closes without one."""
    conn.settimeout(timeout)
    header = read_exactly(conn, 4)
    if header is None:
        return None
    (word,) = struct.unpack(">I", header)
    if not word & REFUSAL_FLAG:
        raise Failure("expected a refusal, got a frame of %d bytes" % word)
    return read_exactly(conn, word & ~REFUSAL_FLAG).decode()


def still_open(conn):
    """True when the server has neither sent anything nor closed."""
    conn.setblocking(False)
    try:
        conn.recv(1)
        return False
    except BlockingIOError:
        return True
    finally:
        conn.setblocking(True)


def slow_token(conn, stop):
    """Announces a token and then sends a byte at a time, slowly, until
    stopped or cut off."""
    try:
        conn.sendall(struct.pack(">I", 200))
        while not stop.is_set():
            conn.sendall(b"x")
            time.sleep(0.2)
    except OSError:
        pass


def connections(p):
    clients = 4 if p.windows else 12
    case("%d clients at once" % clients)
    server, port = p.start_server(extra=["--max-connections", str(clients)])
    try:
        running = [p.start(p.client, p.framework_args() + ["--port", str(port), "--logon", "authcid=user%d" % k,
                                                           "--message", "message %d" % k])
                   for k in range(clients)]
        for k, proc in enumerate(running):
            result = finish(proc)
            expect_success("client %d" % k, result)
            expect("reply: reply to: message %d\n" % k in result[1], "client %d: %r" % (k, result[1]))
    finally:
        server.kill()
    _, out, err = finish(server)
    expect(err == "", "server stderr %r" % err)
    for k in range(clients):
        expect("\nclient: authcid=user%d\n" % k in out, "the server did not name client %d" % k)

    case("an idle peer holds up nobody")
    # Long enough for a client to start and finish meanwhile (Wine starts
    # programs slowly).
    limit = 20 if p.windows else 2
    told = "the peer took more than %d s over one frame (waiting for the negotiation token)\n" % limit
    server, port = p.start_server(extra=["--frame-timeout", str(limit), "--connection-timeout", "600"])
    try:
        with socket.create_connection(("127.0.0.1", port)) as idle:
            expect_success("client beside an idle peer", p.run_client(port, ["--logon", "authcid=alice"]))
            expect(still_open(idle), "the server dropped the idle peer before serving the client")
            reason = read_refusal(idle)
        expect(reason == told, "idle peer told %r" % reason)
    finally:
        server.kill()
    _, _, err = finish(server)
    expect("qxserver: error: " + told in err, "idle peer: server stderr %r" % err)

    timed_out = [
        # name, server arguments, what the server tells the peer
        ("a byte at a time is dropped", ["--frame-timeout", "2"],
         "the peer took more than 2 s over one frame (waiting for the negotiation token)\n"),
        ("the connection's time runs out", ["--frame-timeout", "30", "--connection-timeout", "2"],
         "the connection ran out of its time (waiting for the negotiation token)\n"),
    ]
    for name, args, told in timed_out:
        case(name)
        server, port = p.start_server(["--once"] + args)
        stop = threading.Event()
        with socket.create_connection(("127.0.0.1", port)) as slow:
            trickle = threading.Thread(target=slow_token, args=(slow, stop), daemon=True)
            trickle.start()
            reason = read_refusal(slow)
            stop.set()
            trickle.join(RUN_TIMEOUT)
        expect(reason == told, "%s: peer told %r" % (name, reason))
        expect_clean_failure(name, finish(server), r"^qxserver: error: " + re.escape(told) + "$")

    case("beyond the cap")
    server, port = p.start_server(extra=["--max-connections", "2", "--frame-timeout", "60"])
    try:
        held = [socket.create_connection(("127.0.0.1", port)) for _ in range(2)]
        busy = "the server is busy: it serves 2 connections at once"
        expect_clean_failure("client beyond the cap", p.run_client(port, ["--logon", "authcid=alice"]),
                             r"^qxclient: error: the server refused: %s\n$" % busy)
        for conn in held:
            expect(still_open(conn), "a held connection was dropped")
            conn.close()
        # Slots come back: once the held peers have gone, a client is served.
        deadline = time.time() + RUN_TIMEOUT
        while True:
            result = p.run_client(port, ["--logon", "authcid=alice"])
            if result[0] == 0 or time.time() > deadline:
                break
            time.sleep(0.2)
        expect_success("client after the held peers went", result)
    finally:
        server.kill()
    _, _, err = finish(server)
    expect("qxserver: error: refused a connection: %s\n" % busy in err, "cap: server stderr %r" % err)


# ---- arguments --------------------------------------------------------------

def arguments(p):
    junk = os.path.join(p.work, "junk.bin")
    with open(junk, "wb") as f:
        f.write(b"QXCF" + bytes(60))
    config, libs = p.config, p.libs
    server_cases = [
        # name, arguments, status, stderr pattern
        ("no arguments", [], 2, r"^qxserver: missing option --config\nusage: qxserver "),
        ("unknown option", ["--config", config, "--libs", libs, "--verbose"], 2, r"^qxserver: unknown argument: --verbose\n"),
        ("stray argument", ["--config", config, "--libs", libs, "extra"], 2, r"^qxserver: unknown argument: extra\n"),
        ("option without value", ["--libs", libs, "--config"], 2, r"^qxserver: option needs a value: --config\n"),
        ("option twice", ["--config", config, "--config", config], 2, r"^qxserver: option given twice: --config\n"),
        ("port not a number", ["--config", config, "--libs", libs, "--port", "8o"], 2,
         r'^qxserver: --port must be a port number 0\.\.65535, not "8o"\n'),
        ("port too large", ["--config", config, "--libs", libs, "--port", "65536"], 2, r"--port must be a port number"),
        ("no configuration file", ["--config", "missing.bin", "--libs", libs, "--once"], 1,
         r"^qxserver: error: cannot start the framework from missing\.bin: "),
        ("configuration not compiled", ["--config", p.relative(junk), "--libs", libs, "--once"], 1,
         r"^qxserver: error: cannot start the framework from "),
    ]
    if not p.windows:
        # Windows finds the DLLs beside the program whatever the path says.
        server_cases.append(
            ("libraries not found", ["--config", config, "--libs", "no-such-folder", "--once"], 1,
             r"note: mechanism QXNEGO: .*disabled\n(.*\n)*"
             r"qxserver: error: the mechanism QXNEGO is configured in .* but not enabled\n$"))
    for name, args, status, pattern in server_cases:
        case("qxserver " + name)
        expect_clean_failure("qxserver " + name, finish(p.start(p.server, args)), pattern, status)

    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen(1)
        port = taken.getsockname()[1]
        result = finish(p.start(p.server, p.framework_args() + ["--port", str(port), "--once"]))
        expect_clean_failure("qxserver port in use", result, r"^qxserver: error: cannot listen on 127\.0\.0\.1:%d: " % port)

    fw = p.framework_args()
    client_cases = [
        ("no port", fw, 2, r"^qxclient: missing option --port\nusage: qxclient "),
        ("port 0", fw + ["--port", "0"], 2, r'^qxclient: --port must be a port number 1\.\.65535, not "0"\n'),
        ("negative port", fw + ["--port", "-1"], 2, r"--port must be a port number"),
        ("empty message", fw + ["--port", "1", "--message", ""], 2, r"^qxclient: --message must not be empty\n"),
        ("switch given a value", fw + ["--port", "1", "--show-log", "yes"], 2, r"^qxclient: unknown argument: yes\n"),
        ("no configuration file", ["--config", "missing.bin", "--libs", p.libs, "--port", "1"], 1,
         r"^qxclient: error: cannot start the framework from missing\.bin: "),
    ]
    for name, args, status, pattern in client_cases:
        case("qxclient " + name)
        expect_clean_failure("qxclient " + name, finish(p.start(p.client, args)), pattern, status)

    number_cases = [
        ("--max-connections", "0", "1..1024"), ("--frame-timeout", "1x", "1..3600"),
        ("--connection-timeout", "86401", "1..86400"),
    ]
    for option, value, span in number_cases:
        case("qxserver %s %s" % (option, value))
        expect_clean_failure("qxserver %s %s" % (option, value),
                             finish(p.start(p.server, p.framework_args() + [option, value])),
                             r'^qxserver: %s must be a number %s, not "%s"\n' % (option, re.escape(span), value), 2)

    # --help wins over everything else and needs no configuration.
    for program, name, options in ((p.server, "qxserver", ["--once", "--frame-timeout", "--connection-timeout"]),
                                   (p.client, "qxclient", ["--logon", "--message", "--show-log"])):
        case(name + " --help")
        code, out, err = finish(p.start(program, ["--help"]))
        expect(code == 0 and err == "", "%s --help: status %s, stderr %r" % (name, code, err))
        expect(out.startswith("usage: %s --config FILE --libs PATH" % name), "%s --help: %r" % (name, out[:100]))
        for option in options + ["--help"]:
            expect(re.search(r"^  %s\b" % option, out, re.M), "%s --help does not explain %s" % (name, option))


GROUPS = {"exchange": exchange, "bad_clients": bad_clients, "bad_servers": bad_servers, "arguments": arguments,
          "connections": connections}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--server", required=True)
    parser.add_argument("--client", required=True)
    parser.add_argument("--config", required=True, help="the compiled configuration (handed over relative)")
    parser.add_argument("--libs", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--wineprefix", default="")
    parser.add_argument("--work", required=True)
    parser.add_argument("--group", choices=sorted(GROUPS), required=True)
    options = parser.parse_args()
    try:
        GROUPS[options.group](Programs(options))
    except Failure as e:
        print("FAILED: %s" % e, file=sys.stderr)
        return 1
    print("%s: all cases passed" % options.group)
    return 0


if __name__ == "__main__":
    sys.exit(main())
