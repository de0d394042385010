"""Helpers shared by the property tests: a JSON model that writes documents with
chosen escapes and whitespace (repeated names, exact number texts), and the round
trip through Optimize compared as JSON, up to member order and the order of
records in arrays of objects (a path tree returns them in tree order)."""

import json
import struct

from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from tovak_codec import Compression, compress, decompress

SETTINGS = settings(
    max_examples=200,
    deadline=None,
    suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large, HealthCheck.large_base_example],
)


# --- A JSON model that can say what the standard library cannot ---------------


class Obj:
    """An object as its members in order; a name may repeat."""

    def __init__(self, members):
        self.members = list(members)


class Num:
    """A number kept as its exact text."""

    def __init__(self, text):
        self.text = text


class Style:
    """How a document is written: escapes and whitespace, drawn per token."""

    WHITESPACE = [" ", "\n", "\t", "\r\n  ", "   "]
    SHORT_ESCAPES = {"\b": "\\b", "\f": "\\f", "\n": "\\n", "\r": "\\r", "\t": "\\t"}

    def __init__(self, rng, escape_rate, space_rate):
        self.rng = rng
        self.escape_rate = escape_rate
        self.space_rate = space_rate

    def space(self):
        return self.rng.choice(self.WHITESPACE) if self.rng.random() < self.space_rate else ""

    def string(self, text):
        out = ['"']
        for ch in text:
            code = ord(ch)
            if ch == '"':
                out.append('\\"')
            elif ch == "\\":
                out.append("\\\\")
            elif code < 0x20:
                out.append(self.SHORT_ESCAPES.get(ch) or "\\u%04x" % code)
            elif self.rng.random() < self.escape_rate:
                out.append("\\/" if ch == "/" and self.rng.random() < 0.5 else u_escape(ch, self.rng))
            else:
                out.append(ch)
        out.append('"')
        return "".join(out)


def u_escape(ch, rng):
    code = ord(ch)
    hex4 = "\\u%04X" if rng.random() < 0.5 else "\\u%04x"
    if code < 0x10000:
        return hex4 % code
    code -= 0x10000
    return hex4 % (0xD800 + (code >> 10)) + hex4 % (0xDC00 + (code & 0x3FF))


def emit(value, style):
    s = style.space
    if isinstance(value, Obj):
        members = [s() + style.string(k) + s() + ":" + s() + emit(v, style) + s() for k, v in value.members]
        return "{" + ",".join(members) + s() + "}" if members else "{" + s() + "}"
    if isinstance(value, list):
        items = [s() + emit(v, style) + s() for v in value]
        return "[" + ",".join(items) + "]" if items else "[" + s() + "]"
    if isinstance(value, Num):
        return value.text
    if isinstance(value, str):
        return style.string(value)
    return json.dumps(value)  # None, True, False


# --- Comparison: JSON equality up to member order and path-tree record order ----


class Pairs(list):
    pass


def parse(data):
    return json.loads(data, object_pairs_hook=Pairs)


def canon(value):
    """A text equal for two values that are the same JSON, ignoring the order of
    differently named members and the order of the elements of arrays of objects
    (a path tree returns its records in tree order). Repeated names keep their
    relative order, which decides what a reader takes."""
    if isinstance(value, Pairs):
        groups = {}
        for name, member in value:
            groups.setdefault(name, []).append(canon(member))
        return "{" + ",".join(sorted(json.dumps(k) + ":[" + ",".join(v) + "]" for k, v in groups.items())) + "}"
    if isinstance(value, list):
        items = [canon(v) for v in value]
        if items and all(isinstance(v, Pairs) for v in value):
            items.sort()
        return "[" + ",".join(items) + "]"
    return json.dumps(value)


def applied_strategies(blob):
    assert blob[:4] == b"XKQB" and blob[4] == 3
    (header_len,) = struct.unpack(">I", blob[5:9])
    return json.loads(blob[9 : 9 + header_len])["strategies"]


def round_trip(data):
    blob = compress(data, Compression.Optimize)
    restored = decompress(blob, Compression.Optimize)
    assert canon(parse(restored)) == canon(parse(data)), (data, restored)
    return applied_strategies(blob)


def check_round_trips(documents, styles, strategy, min_share):
    """Generated documents, written in generated styles with or without trailing
    whitespace, round-trip; `strategy` must be applied to at least `min_share`
    of them, or the property says nothing."""
    applied = []

    @SETTINGS
    @given(documents, styles, st.sampled_from(["", "\n", " \r\n"]))
    def check(document, style, trailing):
        data = (style.space() + emit(document, style) + trailing).encode("utf-8")
        applied.append(strategy in round_trip(data))

    check()
    assert sum(applied) >= len(applied) * min_share, (sum(applied), len(applied))
