"""A relay between qxclient and qxserver that passes, edits, drops or slows
frames (4-byte big-endian length, then the bytes; a length word with its top
bit set is a refusal, whose reason the relay passes on untouched), and the
DER surgery a
relay needs to edit a negotiation token: split an element into its
children, drop or replace one, and wrap them again with fresh lengths.

    relay = FrameRelay(server_port, edit)   # listens on relay.port
    ...client connects to relay.port...
    relay.close()

`edit(direction, index, payload)` sees every frame ("up": client to
server, "down": server to client; index counted from 0 per direction) and
returns the payload to pass on, or None to drop the frame. `delay` seconds
are waited before each frame is passed on.
"""
import socket
import struct
import threading
import time

from run_examples import frame, read_exactly, refusal

TIMEOUT = 120


def read_any_frame(conn):
    """(is_refusal, payload) of the next frame, or (False, None) at the end."""
    header = read_exactly(conn, 4)
    if header is None:
        return False, None
    (word,) = struct.unpack(">I", header)
    size = word & 0x7FFFFFFF
    payload = read_exactly(conn, size) if size else b""
    return bool(word & 0x80000000), payload


def pass_all(direction, index, payload):
    return payload


class FrameRelay:
    def __init__(self, server_port, edit=pass_all, delay=0.0):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.server_port, self.edit, self.delay = server_port, edit, delay
        self.seen = {"up": [], "down": []}  # the frames as they arrived
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _pump(self, source, sink, direction):
        try:
            while True:
                is_refusal, payload = read_any_frame(source)
                if payload is None:
                    break
                if is_refusal:
                    sink.sendall(refusal(payload))
                    continue
                index = len(self.seen[direction])
                self.seen[direction].append(payload)
                payload = self.edit(direction, index, payload)
                if payload is None:
                    continue
                if self.delay:
                    time.sleep(self.delay)
                sink.sendall(frame(payload))
        except OSError:
            pass
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def _run(self):
        self.listener.settimeout(TIMEOUT)
        try:
            client, _ = self.listener.accept()
        except OSError:
            return
        server = socket.create_connection(("127.0.0.1", self.server_port))
        up = threading.Thread(target=self._pump, args=(client, server, "up"), daemon=True)
        up.start()
        self._pump(server, client, "down")
        up.join(TIMEOUT)
        client.close()
        server.close()

    def close(self):
        self.thread.join(TIMEOUT)
        self.listener.close()


# ---- DER ----------------------------------------------------------------------

def der_encode(tag, content):
    n = len(content)
    if n < 0x80:
        length = bytes([n])
    else:
        digits = n.to_bytes((n.bit_length() + 7) // 8, "big")
        length = bytes([0x80 | len(digits)]) + digits
    return bytes([tag]) + length + content


def der_split(data):
    """[(tag, content)] of the elements that follow one another in data."""
    out, at = [], 0
    while at < len(data):
        if at + 2 > len(data):
            raise ValueError("element cut short at %d" % at)
        tag, n = data[at], data[at + 1]
        at += 2
        if n & 0x80:
            count = n & 0x7F
            n = int.from_bytes(data[at:at + count], "big")
            at += count
        if at + n > len(data):
            raise ValueError("element at %d runs past the end" % at)
        out.append((tag, data[at:at + n]))
        at += n
    return out


def edit_top(token, new_top_tag, change):
    """The token's one top element with its items passed through
    change(items) -> items, encoded again under new_top_tag."""
    (top,) = der_split(token)
    items = change(list(der_split(top[1])))
    return der_encode(new_top_tag, b"".join(der_encode(t, c) for t, c in items))


def without(tag):
    return lambda items: [(t, c) for t, c in items if t != tag]


def replacing(tag, content):
    return lambda items: [(t, content if t == tag else c) for t, c in items]


# A NegTokenInit is [0] { [0] NegMechs, [1] NegState, [2] authentication ID,
# ... }; its authentication ID is the item 0x82.
NEG_TOKEN_INIT = 0xA0
AUTH_ID = 0x82


def first_token_edit(change):
    """An edit that changes the client's first token (its NegTokenInit)."""
    def edit(direction, index, payload):
        if direction == "up" and index == 0:
            return edit_top(payload, NEG_TOKEN_INIT, change)
        return payload
    return edit
