"""Columnar round trips: generated documents holding arrays of similar objects (and
objects of objects), mixed with path-keyed arrays and dated records so that every
stage of the pipeline runs, come back from Optimize compression as the same JSON:
member order aside, and record order aside only in the arrays the path tree rewrites."""

from hypothesis import given, settings
from hypothesis import strategies as st

from json_model import (
    NAME_SHAPES,
    SETTINGS,
    Num,
    Obj,
    applied_strategies,
    check_round_trips,
    emit,
    manifests,
    respelled,
    round_trip,
    styles,
)
from tovak_codec import Compression, compress, decompress

# Names a row may use: dots (which join path segments), escapes, the block's own
# member names, the empty name, names written with escapes.
NAMES = ["id", "name", "b", "a.b", "x.y.z", 'q"', "\\", "\u0001", "\n", "日本", "😀"] + NAME_SHAPES
WORDS = ["alpha", "beta", "gamma", "delta", "", "x", "some longer text value", "é\"\\", "2024-01-02", "columnar"]

names = st.one_of(st.sampled_from(NAMES), st.text("ab.é\"\\_\n", min_size=1, max_size=4))
numbers = st.one_of(
    st.integers(-(10**20), 10**20).map(lambda i: Num(str(i))),
    st.from_regex(r"-?(0|[1-9][0-9]{0,8})\.[0-9]{1,4}([eE][+-]?[0-9]{1,2})?", fullmatch=True).map(Num),
    st.sampled_from([Num("1"), Num("1.0"), Num("0"), Num("-0"), Num("1e2")]),
)
scalars = st.one_of(st.none(), st.booleans(), numbers, st.sampled_from(WORDS), st.text(max_size=6))
free_values = st.recursive(
    scalars, lambda c: st.one_of(st.lists(c, max_size=3), st.lists(st.tuples(names, c), max_size=3).map(Obj)),
    max_leaves=6)


# --- Schemas: what the rows of one array have in common ----------------------------


@st.composite
def schemas(draw, depth=0):
    """A list of (name, kind, pool): kinds are "scalar", "object" (a nested schema),
    "empty" (an empty object), "rows" (an array of similar objects), "list"
    (an array of scalars); the pool gives repeated values for dictionaries."""
    fields = []
    for name in draw(st.lists(names, min_size=1, max_size=6, unique=True)):
        kinds = ["scalar", "scalar", "scalar", "list", "empty"]
        if depth < 3:
            kinds += ["object", "object", "rows"]
        kind = draw(st.sampled_from(kinds))
        if kind == "object":
            fields.append((name, kind, draw(schemas(depth + 1))))
        elif kind == "rows":
            fields.append((name, kind, draw(schemas(depth + 2))))
        else:
            fields.append((name, kind, draw(st.lists(scalars, min_size=1, max_size=4))))
    return fields


@st.composite
def rows(draw, schema, count, wild):
    """`count` rows following `schema`: members optional or null now and then;
    when `wild`, also rows that break the pattern (other kinds under a name,
    repeated names, extra members)."""
    out = []
    for _ in range(count):
        members = []
        for name, kind, detail in schema:
            roll = draw(st.integers(0, 9))
            if roll == 0:
                continue  # absent
            if roll == 1:
                members.append((name, None))
                continue
            if wild and roll == 2:
                members.append((name, draw(free_values)))
                continue
            # Now and then the same name spelled another way: the same column.
            spelled = respelled(name) if draw(st.integers(0, 9)) == 0 else name
            members.append((spelled, draw(value_of(kind, detail))))
        if wild and draw(st.integers(0, 5)) == 0:
            members.append(draw(st.tuples(names, free_values)))  # maybe a repeated name
        if wild and members and draw(st.integers(0, 9)) == 0:
            members.append((respelled(draw(st.sampled_from(members))[0]), draw(free_values)))  # repeated, spelled anew
        if draw(st.booleans()):
            members = draw(st.permutations(members))
        out.append(Obj(members))
    return out


@st.composite
def value_of(draw, kind, detail):
    if kind == "scalar":
        return draw(st.one_of(st.sampled_from(detail), scalars))
    if kind == "list":
        return draw(st.lists(st.sampled_from(detail), max_size=3))
    if kind == "empty":
        return Obj([])
    if kind == "object":
        return draw(rows(detail, 1, False))[0]
    return draw(rows(detail, draw(st.integers(0, 4)), False))


@st.composite
def record_arrays(draw, min_rows=2, max_rows=30):
    schema = draw(schemas())
    return draw(rows(schema, draw(st.integers(min_rows, max_rows)), draw(st.booleans())))


@st.composite
def objects_of_objects(draw):
    schema = draw(schemas())
    members = draw(st.lists(names, min_size=2, max_size=12))  # repeated names allowed
    return Obj(zip(members, draw(rows(schema, len(members), draw(st.booleans())))))


@st.composite
def dated_records(draw):
    """Leaf records with dates, date-times and epoch numbers, for the temporal stage."""
    count = draw(st.integers(2, 20))
    out = []
    for i in range(count):
        day = draw(st.integers(1, 28))
        out.append(Obj([
            ("at", "2024-01-%02d" % day),
            ("seen", "2024-02-%02d 10:%02d:00" % (day, i % 60)),
            ("ts", Num(str(1700000000 + draw(st.integers(0, 10**6))))),
            ("n", Num(str(i))),
        ]))
    return out


@st.composite
def large_arrays(draw):
    """Far more rows than any first reservation: long repeated values make the
    rows many times longer than their block."""
    schema = [("id", "scalar", [Num("1")]), ("kind", "scalar", ["a long repeated value " * 8, "another one " * 6]),
              ("", "scalar", [Num("0"), Num("1")]),
              ("meta", "object", [("tag", "scalar", ["x", "y"]), (respelled("é"), "scalar", [True]),
                                  ("deep", "object", [("v", "scalar", ["q" * 40])])]),
              ("items", "rows", [("sku", "scalar", ["sku-%d" % i for i in range(4)])])]
    return draw(rows(schema, draw(st.integers(300, 1500)), False))


# Objects that the decoder would take for a block, now and then.
lookalikes = st.sampled_from([
    Obj([("_y", "columnar")]),
    Obj([("_y", "columnar"), ("_k", ["a"]), ("_c", [[Num("1"), Num("2")]])]),
    Obj([("_y", "path_tree"), ("_s", "/"), ("_p", "p"), ("_r", Obj([]))]),
])


@st.composite
def documents(draw):
    parts = draw(st.lists(st.one_of(record_arrays(), record_arrays(), dated_records(), manifests(),
                                    st.lists(free_values, max_size=3)), min_size=1, max_size=4))
    if draw(st.integers(0, 9)) == 0:
        parts.append(draw(lookalikes))
    if draw(st.integers(0, 14)) == 0:
        parts.append(draw(large_arrays()))
    shape = draw(st.sampled_from(["bare", "object", "nested", "list", "object_of_objects"]))
    if shape == "bare":
        return parts[0]
    if shape == "object_of_objects":
        return draw(objects_of_objects())
    if shape == "object":
        return Obj([("part%d" % i, p) for i, p in enumerate(parts)])
    if shape == "nested":
        return Obj([("data", Obj([("rows", parts), ("n", Num("1"))]))])
    return parts


def test_generated_documents_round_trip():
    check_round_trips(documents(), styles(), "columnar", 0.25)


@settings(SETTINGS, max_examples=100)
@given(record_arrays(min_rows=8, max_rows=60), styles())
def test_arrays_of_records_round_trip(document, style):
    round_trip(emit(document, style).encode("utf-8"))


@settings(SETTINGS, max_examples=60)
@given(documents(), styles(), st.sampled_from([" tail", " {}", " [1]", ' {"_y":"columnar"}']))
def test_text_after_the_first_value_is_never_lost(document, style, tail):
    data = (emit(document, style) + tail).encode("utf-8")
    blob = compress(data, Compression.Optimize)
    strategies = applied_strategies(blob)
    assert "columnar" not in strategies
    if not strategies:
        assert decompress(blob, Compression.Optimize) == data
