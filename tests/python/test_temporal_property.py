"""Temporal round trips: generated documents holding records with dates, date-times
and epoch numbers (real and impossible ones, mixed formats, booleans, repeated and
underscored names, escapes, nested leaves, path-keyed arrays for the path tree to
take first) come back from Optimize compression as the same JSON. Names vary from
record to record: the empty name, escaped names and one name spelled two ways
stand at one member position in some records and not in others."""

import calendar
import random

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from json_model import (
    NAME_SHAPES,
    SETTINGS,
    Num,
    Obj,
    Spelled,
    Style,
    applied_strategies,
    check_round_trips,
    emit,
    name_shapes,
    respelled,
    round_trip,
)
from tovak_codec import Compression, compress, decompress

# --- Values --------------------------------------------------------------------

IMPOSSIBLE = ["2024-02-30", "2023-02-29", "2023-13-01", "0000-00-00", "9999-99-99", "2024-01-01 24:00:00",
              "2024-01-01T23:59:60", "2024-01-01 12:60:00", "1900-02-29T00:00:00"]
EPOCH_EDGES = [946684800, 946684801, 4102444799, 4102444800, 946684800000, 946684800001, 4102444799999,
               4102444800000]


@st.composite
def dates(draw, shape):
    """A real date (years 0000 to 9999) in one of the three string shapes."""
    year = draw(st.one_of(st.integers(1990, 2030), st.integers(0, 9999)))
    month = draw(st.integers(1, 12))
    day = draw(st.integers(1, calendar.monthrange(year or 2000, month)[1]))  # 0000 leaps like 2000
    text = "%04d-%02d-%02d" % (year, month, day)
    if shape == "d":
        return text
    hms = (draw(st.integers(0, 23)), draw(st.integers(0, 59)), draw(st.integers(0, 59)))
    return text + (" " if shape == "dts" else "T") + "%02d:%02d:%02d" % hms


def epochs(shape):
    if shape == "ts":
        return st.one_of(st.integers(946684801, 4102444799), st.integers(1700000000, 1700000100))
    return st.integers(946684800001, 4102444799999)


def temporal(shape):
    """Values of one format: strings for the date shapes, numbers for the epoch ones."""
    if shape in ("ts", "tm"):
        return epochs(shape).map(lambda v: Num(str(v)))
    return dates(shape)


SHAPES = ["d", "dts", "dti", "ts", "tm"]
TEXT_ALPHABET = "ab-:T 09é\"\\\n"
wild_values = st.one_of(
    st.sampled_from(IMPOSSIBLE),
    st.sampled_from(EPOCH_EDGES).map(lambda v: Num(str(v))),
    st.sampled_from(SHAPES).flatmap(temporal),  # another field's format
    st.booleans(),
    st.none(),
    st.integers(-10**6, 10**6).map(lambda v: Num(str(v))),
    st.sampled_from(["1.5e3", "-0", "1700000000.0", "-1700000000"]).map(Num),
    st.text(TEXT_ALPHABET, max_size=12),
)
NAMES = ["at", "day", "ts", "created", "t", "_x", 'q"', "a\\b", "updated_at"] + NAME_SHAPES
names = st.one_of(st.sampled_from(NAMES), st.text("abt_é\"", min_size=1, max_size=5))
# Names a rewrite pays for, one of them always written with an escape.
PAYING_NAMES = ["at", "day", "updated_at", Spelled("day", "d\\u0061y")]


@st.composite
def schemas(draw):
    """Member names with a format each (None: an ordinary member) and, per
    temporal member, a small pool of values or none (then every record draws its own)."""
    fields = draw(st.lists(st.tuples(names, st.one_of(st.none(), st.sampled_from(SHAPES))), min_size=1, max_size=5))
    # At least one member that a rewrite pays for: a date or date-time under a plain name.
    fields.insert(draw(st.integers(0, len(fields))),
                  (draw(st.sampled_from(PAYING_NAMES)), draw(st.sampled_from(["d", "dts", "dti"]))))
    pools = {}
    for name, shape in fields:
        if shape is not None and draw(st.booleans()):
            pools[name] = draw(st.lists(temporal(shape), min_size=1, max_size=3))
    return fields, pools


ordinary = st.one_of(st.integers(0, 10**4).map(lambda v: Num(str(v))), st.text(TEXT_ALPHABET, max_size=8), st.none())


@st.composite
def records(draw, schema, wild, renamed):
    """One record of `schema`; when `wild`, some break its pattern; when
    `renamed`, some have a member under another name or spelling."""
    fields, pools = schema
    members = []
    for name, shape in fields:
        if wild and draw(st.integers(0, 9)) == 0:
            value = draw(wild_values)
        elif shape is None:
            value = draw(ordinary)
        elif name in pools:
            value = draw(st.sampled_from(pools[name]))
        else:
            value = draw(temporal(shape))
        members.append((name, value))
    if wild and draw(st.integers(0, 5)) == 0:
        # A repeated name, a missing member, or a nested container that makes the record no leaf.
        choice = draw(st.integers(0, 2))
        if choice == 0:
            name = draw(st.sampled_from([n for n, _ in fields]))
            members.append((draw(st.sampled_from([name, respelled(name)])), draw(wild_values)))
        elif choice == 1 and len(members) > 1:
            members.pop(draw(st.integers(0, len(members) - 1)))
        else:
            members.append(("meta", draw(st.sampled_from([Obj([("at", "2024-01-15")]), [1, "2024-01-15"], Obj([])]))))
    if renamed and draw(st.integers(0, 2)) == 0:
        # The value stays: the new name meets a date where another name stood before.
        at = draw(st.one_of(st.just(0), st.integers(0, len(members) - 1)))
        name, value = members[at]
        members[at] = (draw(st.one_of(st.sampled_from(["", respelled(name)]), name_shapes)), value)
    return Obj(members)


@st.composite
def record_lists(draw, max_size=40, renamed=None):
    schema = draw(schemas())
    wild = draw(st.integers(0, 4)) == 0
    if renamed is None:
        renamed = draw(st.integers(0, 2)) == 0
    return draw(st.lists(records(schema, wild, renamed), min_size=6, max_size=max_size))


@st.composite
def path_records(draw):
    """Path-keyed records with temporal members: the path tree takes the array
    first, and its leaves still hold the dates."""
    prefix = draw(st.sampled_from(["/usr/lib/", "/srv/app/src/", "C:\\Program Files\\x\\"]))
    day = draw(dates("dts"))
    count = draw(st.integers(5, 30))
    return [Obj([("path", prefix + "dir%d%sfile_%d.py" % (i % 3, prefix[-1], i)),
                 ("mtime", day if draw(st.booleans()) else draw(dates("dts"))),
                 ("size", Num(str(draw(st.integers(0, 10**6))))),
                 ("created", Num(str(draw(epochs("ts")))))]) for i in range(count)]


@st.composite
def documents(draw):
    lists = draw(st.lists(record_lists(), min_size=1, max_size=3))
    shape = draw(st.sampled_from(["bare", "object", "nested", "paths", "leaf_root", "only_a", "mixed"]))
    if shape == "bare":
        return lists[0]
    if shape == "object":
        members = [("items%d" % i, items) for i, items in enumerate(lists)]
        members.append(("generated", draw(dates("dti"))))
        return Obj(draw(st.permutations(members)))
    if shape == "nested":
        return Obj([("a", Obj([("b", lists)])), ("n", Num("1"))])
    if shape == "paths":
        return Obj([("files", draw(path_records())), ("items", lists[0])])
    if shape == "leaf_root":
        return lists[0][0]
    if shape == "only_a":
        return Obj([("_a", lists[0])])
    return [lists[0], draw(path_records()), Obj([("k", lists[-1])]), 5, "2024-01-15"]


@st.composite
def styles(draw):
    rng = random.Random(draw(st.integers(0, 2**32)))
    return Style(rng, draw(st.sampled_from([0.0, 0.0, 0.1, 1.0])), draw(st.sampled_from([0.0, 0.3])))


# --- Properties ----------------------------------------------------------------


@pytest.mark.parametrize(
    "data",
    [
        pytest.param(b'[{"\\n":"2024-01-01","c":0}' + b',{"":"2024-01-01"}' * 5 + b"]", id="after-escaped-name"),
        pytest.param(b'[{"\\n":"x","c":0}' + b',{"":"2024-01-01","":"2024-01-02"}' * 7 + b"]", id="twice"),
        pytest.param(b'[{"a\\"b":"2024-01-05","c":""},{"":"2024-01-01"}]', id="after-escaped-quote"),
    ],
)
def test_empty_name_where_only_escaped_names_stood(data):
    # The empty name was once taken for the escaped name met first at its position.
    round_trip(data)


def test_generated_documents_round_trip():
    check_round_trips(documents(), styles(), "temporal", 0.25)


@settings(SETTINGS, max_examples=150)
@given(record_lists(renamed=True), styles())
def test_records_whose_names_change_round_trip(records, style):
    # A name met at one member position must never be taken for the one met there before.
    round_trip(emit(records, style).encode("utf-8"))


@settings(SETTINGS, max_examples=60)
@given(documents(), styles(), st.sampled_from([" tail", " {}", " [1]", '\n{"_t":{}}']))
def test_text_after_the_first_value_is_never_lost(document, style, tail):
    data = (emit(document, style) + tail).encode("utf-8")
    blob = compress(data, Compression.Optimize)
    assert applied_strategies(blob) == []
    assert decompress(blob, Compression.Optimize) == data


@st.composite
def large_documents(draw):
    """Far beyond every first reservation: thousands of records, few distinct
    values (dictionary indices expand many times over when restored), hundreds
    of member names, the name shapes among them."""
    width = draw(st.sampled_from([4, 300]))
    count = draw(st.integers(2000, 6000) if width == 4 else st.integers(40, 120))
    shapes = [SHAPES[i % len(SHAPES)] for i in range(width)]
    pools = [draw(st.lists(temporal(shape), min_size=1, max_size=4)) for shape in shapes]
    # The name shapes first (one spelling each: a name twice would take two formats), then plain names.
    distinct = list({str(name): name for name in NAME_SHAPES}.values())
    field_names = (distinct + ["f%d" % k for k in range(width)])[:width]
    rng = random.Random(draw(st.integers(0, 2**32)))
    rows = []
    for i in range(count):
        members = [(field_names[k], rng.choice(pools[k])) for k in range(width)]
        members.append(("id", Num(str(i))))
        rows.append(Obj(members))
    return Obj([("rows", rows)]) if draw(st.booleans()) else rows


@settings(SETTINGS, max_examples=8)
@given(large_documents(), styles())
def test_large_documents_round_trip(document, style):
    data = emit(document, style).encode("utf-8")
    assert "temporal" in round_trip(data)
