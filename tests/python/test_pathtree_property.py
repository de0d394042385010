"""Path-tree round trips: generated documents holding arrays of path-keyed records
come back from Optimize compression as the same JSON, records of a rewritten array
in any order and members in any order. Member names take every shape: empty,
escaped, one name spelled two ways (the path member too), the block's own."""

import json

from hypothesis import given, settings
from hypothesis import strategies as st

from json_model import (
    ESCAPED_NAMES,
    NAME_SHAPES,
    SETTINGS,
    TEXT_ALPHABET,
    Num,
    Obj,
    Spelled,
    applied_strategies,
    check_round_trips,
    emit,
    looks_like_path,
    manifests,
    parse,
    respelled,
    round_trip,
    same_json,
    styles,
    texts,
)
from tovak_codec import Compression, compress, decompress


# --- Generators ----------------------------------------------------------------

NAMES = ["size", "mode", "tags", "mtime", "x y", 'q"', "\u0001"] + NAME_SHAPES
PATH_MEMBERS = ["path", "file", "p", "_e", "_y", "_p", "ü\"", "name", "", Spelled("p", "\\u0070")] + ESCAPED_NAMES
SEGMENTS = ["usr", "lib", "src", "data", "logs", "a", "_e", "", "node_modules", "path_tree", "C:", ".."]

numbers = st.from_regex(r"-?(0|[1-9][0-9]{0,25})(\.[0-9]{1,6})?([eE][+-]?[0-9]{1,3})?", fullmatch=True).map(Num)
scalars = st.one_of(st.none(), st.booleans(), numbers, texts)
names = st.one_of(st.sampled_from(NAMES), st.text(TEXT_ALPHABET, max_size=4))


def objects(children):
    return st.lists(st.tuples(names, children), max_size=4).map(Obj)


values = st.recursive(scalars, lambda children: st.one_of(st.lists(children, max_size=4), objects(children)),
                      max_leaves=8)
# Now and then a copy of the block marker, which the decoder would take for a block.
marker_like = st.sampled_from([
    Obj([("_y", "path_tree")]),
    Obj([("_y", "path_tree"), ("_s", "/"), ("_p", "p"), ("_r", Obj([]))]),
    Obj([("k", 1), ("_y", "path_tree")]),
])
fillers = st.one_of(values, values, values, values, marker_like)
segments = st.one_of(st.sampled_from(SEGMENTS), st.text(TEXT_ALPHABET + "xyz019", max_size=6))


def words(separator):
    """Segment names: anything but the separator, unicode, quotes and control characters included."""
    other = "\\" if separator == "/" else "/"
    return st.text("abcxyz019._- é日😀\"\n\x01\t:" + other, min_size=2, max_size=10)


@st.composite
def paths(draw, separator, directories):
    prefix = draw(st.sampled_from(["", separator, "C:" + separator, separator * 2, "x:" + separator]))
    directory = draw(st.sampled_from(directories))
    name = draw(st.one_of(segments, st.integers(0, 50).map(lambda i: "file_%d.txt" % i)))
    return prefix + separator.join(directory + [name])


@st.composite
def wild_records(draw, path_member, separator, directories):
    """Records that a tree may not carry: odd paths, repeated or missing members, objects only."""
    attributes = draw(st.lists(st.tuples(names, values), max_size=4))
    position = draw(st.integers(0, len(attributes)))
    path = draw(st.one_of(paths(separator, directories), texts, values))
    members = attributes[:position] + [(path_member, path)] + attributes[position:]
    if draw(st.booleans()):
        repeated = draw(st.sampled_from([path_member, respelled(path_member)]))
        members.append((repeated, draw(st.one_of(paths(separator, directories), values))))
    return Obj(members)


@st.composite
def clean_records(draw, index, path_member, prefix, separator, directories):
    """Records a tree carries: a unique path, distinct member names and a first
    member that does not hold an object."""
    directory = draw(st.sampled_from(directories))
    path = prefix + separator.join(directory + [draw(words(separator)) + "_%d" % index])
    first = (draw(st.sampled_from(["size", "mode", 'q"'] + NAME_SHAPES)), draw(scalars))
    others = draw(st.lists(st.tuples(names, values), max_size=3))
    attributes, seen = [], {path_member}
    for name, value in [first] + others:
        if name not in seen:
            seen.add(name)
            attributes.append((name, value))
    position = draw(st.integers(0, len(attributes)))
    # The path member under either spelling: records still carry one path each.
    path_member = draw(st.sampled_from([path_member, respelled(path_member)]))
    return Obj(attributes[:position] + [(path_member, path)] + attributes[position:])


@st.composite
def record_arrays(draw):
    separator = draw(st.sampled_from(["/", "\\"]))
    path_member = draw(st.sampled_from(PATH_MEMBERS))
    directories = draw(st.lists(st.lists(words(separator), min_size=1, max_size=5), min_size=1, max_size=3))
    prefix = draw(st.sampled_from([separator, "C:" + separator, separator * 2]))
    wild = draw(st.booleans())
    count = draw(st.integers(1, 20))
    entries = []
    for i in range(count):
        if wild and draw(st.integers(0, 4)) == 0:
            entries.append(draw(wild_records(path_member, separator, directories)))
        else:
            entries.append(draw(clean_records(i, path_member, prefix, separator, directories)))
    # The first record decides the path member: give it a path-like one.
    first = Obj([(path_member, draw(paths(separator, directories).filter(looks_like_path)))] +
                draw(st.lists(st.tuples(names, values), max_size=3)))
    return ([first] if wild else []) + entries


@st.composite
def documents(draw):
    arrays = draw(st.lists(record_arrays(), min_size=1, max_size=3))
    filler = draw(fillers)
    shape = draw(st.sampled_from(["bare", "object", "nested", "list"]))
    if shape == "bare":
        return arrays[0]
    if shape == "object":
        members = [("files%d" % i, a) for i, a in enumerate(arrays)] + [("meta", filler)]
        return Obj(draw(st.permutations(members)))
    if shape == "nested":
        return Obj([("a", Obj([("b", [filler] + arrays)])), ("n", Num("1"))])
    return draw(st.permutations([filler] + arrays))


@st.composite
def deep_listings(draw):
    """Listings whose records repeat long, deep paths: the restored array is many
    times the size of its block, past every first reservation of the decoder."""
    words = st.from_regex(r"[a-z][a-z0-9_]{10,40}", fullmatch=True)
    base = "/".join(draw(st.lists(words, min_size=6, max_size=20)))
    branches = draw(st.lists(words, min_size=1, max_size=5))
    count = draw(st.integers(100, 2500))
    return [
        {"path": "/%s/%s/file_%d.txt" % (base, branches[i % len(branches)], i), "size": i, "owner": "", "": i % 3,
         "\u00e9": None}  # written "\u00e9" by json.dumps
        for i in range(count)
    ]


# --- Properties ----------------------------------------------------------------


def test_long_listing_comes_back_whole():
    # Once came back with a run of stale heap bytes where the output buffer grew.
    base = "/home/user/" + "/".join("directory_level_%d" % i for i in range(8))
    data = json.dumps([{"path": "%s/file_%d.txt" % (base, i), "size": i, "owner": ""} for i in range(8)]).encode()
    assert "path_tree" in round_trip(data)


@settings(SETTINGS, max_examples=40)
@given(deep_listings())
def test_deep_listings_outgrow_every_buffer_and_come_back(records):
    data = json.dumps(records).encode()
    blob = compress(data, Compression.Optimize)
    assert "path_tree" in applied_strategies(blob)
    restored = decompress(blob, Compression.Optimize)
    assert same_json(parse(data), parse(restored))


def test_generated_documents_round_trip():
    check_round_trips(documents(), styles(), "path_tree", 0.1)


@settings(SETTINGS, max_examples=100)
@given(manifests(), styles())
def test_typical_manifests_are_rewritten_and_restored(document, style):
    data = emit(document, style).encode("utf-8")
    assert "path_tree" in round_trip(data)


@settings(SETTINGS, max_examples=60)
@given(documents(), styles(), st.sampled_from([" tail", " {}", " [1]", ' {"_y":"path_tree"}']))
def test_text_after_the_first_value_is_never_lost(document, style, tail):
    data = (emit(document, style) + tail).encode("utf-8")
    blob = compress(data, Compression.Optimize)
    restored = decompress(blob, Compression.Optimize)
    strategies = applied_strategies(blob)
    assert "path_tree" not in strategies
    if not strategies:
        assert restored == data
