"""Shared by the property tests: a JSON model that can say what the standard library
cannot (repeated names, exact number texts, escapes and whitespace chosen per token),
the round trip through Optimize compared with its original, and generators of the
documents every stage rewrites."""

import json
import random
import struct

from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from tovak_codec import Compression, compress, decompress

SETTINGS = settings(
    max_examples=200,
    deadline=None,
    suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large, HealthCheck.large_base_example],
)


# --- The model -----------------------------------------------------------------


class Obj:
    """An object as its members in order; a name may repeat."""

    def __init__(self, members):
        self.members = list(members)


class Num:
    """A number kept as its exact text."""

    def __init__(self, text):
        self.text = text


class Spelled(str):
    """A string (a member name, mostly) that is always written as `written`, the
    text between its quotes, whatever the style: the same name can then stand
    in one document under several spellings."""

    def __new__(cls, text, written):
        spelled = super().__new__(cls, text)
        spelled.written = written
        return spelled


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
        if isinstance(text, Spelled):
            return '"' + text.written + '"'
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


COMPACT = Style(random.Random(0), 0.0, 0.0)


def u_escape(ch, rng):
    code = ord(ch)
    hex4 = "\\u%04X" if rng.random() < 0.5 else "\\u%04x"
    if code < 0x10000:
        return hex4 % code
    code -= 0x10000
    return hex4 % (0xD800 + (code >> 10)) + hex4 % (0xDC00 + (code & 0x3FF))


def emit(value, style=COMPACT):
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


# --- Member names ------------------------------------------------------------------

# Names written with escapes, decoding to "\n", '"', "a", "é", "😀" and 'a"b'.
ESCAPED_NAMES = [Spelled("\n", "\\n"), Spelled('"', '\\"'), Spelled("a", "\\u0061"), Spelled("é", "\\u00e9"),
                 Spelled("😀", "\\ud83d\\ude00"), Spelled('a"b', 'a\\"b')]
# The member names of the rewritten forms: wrapper, header and blocks.
FORMAT_NAMES = ["_t", "_a", "_f", "_m", "_p", "_k", "_y", "_e", "_s", "_r", "_n", "_c", "_d"]
# The shapes every generator of names must reach: the empty name, escaped names,
# one name spelled two ways ("a" beside "\u0061", "é" beside "\u00e9") and the
# lookalikes of the formats' own members. Repeated names come from the callers.
NAME_SHAPES = ["", "a", "é"] + ESCAPED_NAMES + FORMAT_NAMES
name_shapes = st.sampled_from(NAME_SHAPES)


def respelled(name):
    """The same name written another way: its first character as a \\u escape
    (the empty name has no other spelling)."""
    if not name:
        return name
    rest = COMPACT.string(str(name)[1:])[1:-1]
    return Spelled(str(name), u_escape(name[0], random.Random(len(name))) + rest)


@st.composite
def styles(draw):
    rng = random.Random(draw(st.integers(0, 2**32)))
    return Style(rng, draw(st.sampled_from([0.0, 0.1, 1.0])), draw(st.sampled_from([0.0, 0.3])))


# --- Comparison ------------------------------------------------------------------


class Pairs(list):
    pass


class NumText(str):
    pass


def parse(data):
    return json.loads(data, object_pairs_hook=Pairs, parse_int=NumText, parse_float=NumText)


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
    if isinstance(value, NumText):
        return "#" + value
    return json.dumps(value)


def strict(value):
    """A text equal for two values that are the same JSON up to the order of
    differently named members. Repeated names keep their relative order, which
    decides what a reader takes; numbers compare by their exact text."""
    if isinstance(value, Pairs):
        groups = {}
        for name, member in value:
            groups.setdefault(name, []).append(strict(member))
        return "{" + ",".join(sorted(json.dumps(k) + ":[" + ",".join(v) + "]" for k, v in groups.items())) + "}"
    if isinstance(value, list):
        return "[" + ",".join(strict(v) for v in value) + "]"
    if isinstance(value, NumText):
        return "#" + value
    return json.dumps(value)


def looks_like_path(text):
    """The path tree's test for the member that carries the path."""
    raw = text.encode("utf-8")
    if raw[:1] == b"/":
        return True
    if raw[:1] == b"\\" and raw[1:2].isalnum():
        return True
    return len(raw) >= 3 and ((raw[1:2] == b":" and raw[2:3] in (b"/", b"\\")) or raw[:2] == b"\\\\")


def path_keyed(array):
    """Whether the path tree may rewrite this array, and so return its records in another order."""
    first = array[0] if array else None
    return isinstance(first, Pairs) and any(isinstance(v, str) and looks_like_path(v) for _, v in first)


def same_json(original, restored):
    """Equal as JSON up to member order, and up to record order in the arrays that
    the path tree may rewrite (those are compared as multisets)."""
    if isinstance(original, Pairs):
        if not isinstance(restored, Pairs):
            return False
        groups = {}
        for name, member in original:
            groups.setdefault(name, [[], []])[0].append(member)
        for name, member in restored:
            if name not in groups:
                return False
            groups[name][1].append(member)
        return all(len(a) == len(b) and all(map(same_json, a, b)) for a, b in groups.values())
    if isinstance(original, list):
        if not isinstance(restored, list) or len(original) != len(restored):
            return False
        if path_keyed(original):
            return sorted(map(strict, original)) == sorted(map(strict, restored))
        return all(map(same_json, original, restored))
    return strict(original) == strict(restored)


def applied_strategies(blob):
    assert blob[:4] == b"XKQB" and blob[4] == 3
    (header_len,) = struct.unpack(">I", blob[5 : 9])
    return json.loads(blob[9 : 9 + header_len])["strategies"]


def round_trip(data):
    """Compresses and restores `data`, checks the result, returns the rewrites applied."""
    blob = compress(data, Compression.Optimize)
    restored = decompress(blob, Compression.Optimize)
    assert same_json(parse(data), parse(restored)), (data, restored)
    return applied_strategies(blob)


# --- Path-keyed documents ----------------------------------------------------------

TEXT_ALPHABET = "ab/\\:.-_ é日😀\"\n\x01\t\u2028"
texts = st.one_of(st.text(TEXT_ALPHABET, max_size=8), st.sampled_from(["path_tree", "/x", "C:\\x"]))


@st.composite
def manifests(draw):
    """What path-keyed data usually looks like: deep shared directories, unique
    paths, scalar attributes, enough records for the tree to pay; the path member
    spelled two ways and one member under a name shape."""
    separator = draw(st.sampled_from(["/", "\\"]))
    words = st.from_regex(r"[a-z][a-z0-9_.é-]{3,11}", fullmatch=True)
    directories = draw(st.lists(st.lists(words, min_size=3, max_size=6), min_size=1, max_size=4))
    prefix = draw(st.sampled_from([separator, "C:" + separator, "D:" + separator]))
    count = draw(st.integers(12, 60))
    # A name shape in every record ("_e" aside: a tree cannot carry a record that begins with it).
    extra = draw(st.sampled_from([name for name in NAME_SHAPES if name != "_e"]))
    entries = []
    for i in range(count):
        directory = directories[i % len(directories)]
        path = prefix + separator.join(directory + ["file_%d.%s" % (i, draw(st.sampled_from(["py", "c", "txt"])))])
        attributes = [("size", Num(str(draw(st.integers(0, 10**9))))), ("mode", draw(st.sampled_from(["r", "rw"]))),
                      (extra, Num("1"))]
        if draw(st.booleans()):
            attributes.append(("tags", draw(st.lists(texts, max_size=2))))
        if draw(st.booleans()):
            attributes.append(("meta", Obj([("owner", "root"), ("n", Num("1"))])))
        attributes = draw(st.permutations(attributes))
        entries.append(Obj([(draw(st.sampled_from(["path", respelled("path")])), path)] + attributes))
    if draw(st.booleans()):
        return entries
    return Obj([("version", Num("2")), ("files", entries), ("note", draw(texts))])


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
