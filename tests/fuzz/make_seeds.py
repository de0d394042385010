"""Seeds for the fuzz targets.

    python tests/fuzz/make_seeds.py small DIR   # the small seeds kept in tests/fuzz/corpus
    python tests/fuzz/make_seeds.py large DIR   # megabyte seeds, made at run time (not kept)

Each writes DIR/<target>/<name>. Needs the installed package and the zstandard and
brotli packages. Fixed random seeds: the same files on every run.
"""

import gzip
import json
import os
import random
import struct
import sys
import time
import zlib

import brotli
import zstandard

import tovak_codec as tc


# Leaves written compactly under a two-byte separator, a name that ends as it begins, names like the
# block's own members, integers around the lengths read in one or two words.
COMPACT_LEAVES = (b'{"_y":"path_tree","_s":"::","_p":"_e","_r":{"":{"k:":{"a":{"n":1234567,"m":12345678},'
                  b'"":{"_y":1234567890123456,"s":"x"},"\\u0061":{"_f":12345678901234567}},"_e":{"_r":0,"t":-0},'
                  b'"_s":{"_p":0.5,"e":10E2}}}}')

# Coverage counts: integers and nulls over several 64-byte blocks.
INTEGER_ARRAY = b"[" + b",".join(b"null" if i % 3 else str((i * 7919) % 1000 - 400 * (i % 2)).encode()
                                 for i in range(90)) + b",-0,0,18446744073709551616]"


def listing(rng, count, depth=6):
    dirs = ["/".join(rng.choice(["usr", "lib", "src", "share", "python3", "site-packages", "app", "data"])
                     for _ in range(rng.randint(2, depth))) for _ in range(max(1, count // 40))]
    return [{"path": "/%s/file_%d.%s" % (rng.choice(dirs), i, rng.choice(["py", "c", "txt"])),
             "size": rng.randint(0, 10**7), "mode": rng.choice(["r", "rw"]),
             "mtime": "2024-%02d-%02d %02d:%02d:%02d" % (rng.randint(1, 12), rng.randint(1, 28), rng.randint(0, 23),
                                                          rng.randint(0, 59), rng.randint(0, 59))}
            for i in range(count)]


def records(rng, count):
    return [{"id": i, "name": "user%d" % rng.randint(0, 50), "active": rng.random() < 0.5,
             "joined": "2023-%02d-%02d" % (rng.randint(1, 12), rng.randint(1, 28)),
             "seen": 1700000000 + rng.randint(0, 10**6),
             "address": {"city": rng.choice(["Oslo", "Lima", "Pune"]), "zip": str(rng.randint(1000, 9999))},
             "tags": rng.sample(["a", "b", "c", "d"], rng.randint(0, 3))}
            for i in range(count)]


def orders(rng, count):
    """Records with nested objects, optional members and arrays of objects inside."""
    return [{"id": "ord-%d" % i, "status": rng.choice(["open", "paid", "shipped"]),
             "customer": {"name": "user%d" % rng.randint(0, 200), "tier": rng.choice(["gold", "basic"]),
                          "address": {"city": rng.choice(["Oslo", "Lima", "Pune"]), "zip": str(rng.randint(1000, 9999))}},
             "items": [{"sku": "sku-%d" % rng.randint(0, 40), "qty": rng.randint(1, 5),
                        "price": round(rng.uniform(1, 99), 2)} for _ in range(rng.randint(2, 4))],
             **({"note": "fragile"} if rng.random() < 0.2 else {}),
             "empty": {}}
            for i in range(count)]


def late_decline(rng, count):
    """Records whose member "image" turns from an object into a string near the end."""
    return [{"id": i, "title": "t%d" % rng.randint(0, 30), "tags": ["a", "b"][: rng.randint(0, 2)],
             "image": "p/%d.jpg" % i if i >= count * 9 // 10 else {"src": "p/%d.jpg" % i, "width": 64},
             "variants": [{"sku": "s%d" % j, "qty": rng.randint(0, 9)} for j in range(rng.randint(1, 3))]}
            for i in range(count)]


def sparse_rows(rng, count):
    """Records whose nested objects are keyed by names that differ from row to row."""
    return [{"name": "n%d" % i, "native": {"l%d" % rng.randint(0, 300): {"official": "x", "common": "y"}
                                           for _ in range(rng.randint(1, 4))}, "area": rng.randint(1, 10**6)}
            for i in range(count)]


def mixed(rng, size):
    """A document of nested values of every kind, about `size` bytes."""
    def value(depth):
        kind = rng.randint(0, 9 if depth < 6 else 5)
        if kind == 0:
            return None
        if kind == 1:
            return rng.random() < 0.5
        if kind == 2:
            return rng.randint(-10**12, 10**12)
        if kind == 3:
            return rng.uniform(-1e6, 1e6)
        if kind <= 5:
            return "".join(rng.choice("abc \"\\\n\u00e9\u65e5") for _ in range(rng.randint(0, 12)))
        if kind <= 7:
            return [value(depth + 1) for _ in range(rng.randint(0, 6))]
        return {rng.choice(["a", "b", "_y", "k\u00e9", "x y"]) + str(i): value(depth + 1) for i in range(rng.randint(0, 6))}
    items = []
    total = 0
    while total < size:
        item = value(0)
        items.append(item)
        total += len(json.dumps(item))
    return json.dumps(items).encode()


def payload_of(container):
    """The pipeline text inside an Optimize container (after its rewrites)."""
    (header_len,) = struct.unpack(">I", container[5:9])
    return zstandard.ZstdDecompressor().decompressobj().decompress(container[9 + header_len:])


def raw_container(names, frames):
    """An Optimize container naming `names` over zstd `frames` as they are."""
    header = json.dumps({"version": 3, "strategies": names}, separators=(",", ":")).encode()
    return b"XKQB\x03" + struct.pack(">I", len(header)) + header + frames


def container(names, payload):
    """An Optimize container naming `names` over `payload`, whatever they hold."""
    return raw_container(names, zstandard.ZstdCompressor(level=9).compress(payload))


def temporal_chain(depth, inner):
    """`depth` array-form temporal wrappers around `inner`, each peeled by one "temporal"."""
    for i in range(depth):
        inner = b'{"_t":{"_f":{"z%d":"d"},"_m":"kv"},"_a":' % i + inner + b"}"
    return inner


def optimize(data):
    return tc.compress(data, tc.Compression.Optimize)


def gzip_with_every_header_field(data):
    flags = 0x02 | 0x04 | 0x08 | 0x10
    header = b"\x1f\x8b\x08" + bytes([flags]) + b"\0\0\0\0\0\xff"
    header += struct.pack("<H", 4) + b"abcd" + b"name.json\0" + b"a comment\0"
    header += struct.pack("<H", zlib.crc32(header) & 0xFFFF)
    body = zlib.compressobj(6, zlib.DEFLATED, -15)
    raw = body.compress(data) + body.flush()
    return header + raw + struct.pack("<II", zlib.crc32(data), len(data))


def raw_deflate(data, level, strategy=zlib.Z_DEFAULT_STRATEGY):
    c = zlib.compressobj(level, zlib.DEFLATED, -15, 8, strategy)
    return c.compress(data) + c.flush()


# Expands some 500 times: outgrows every first guess of an output buffer.
REPETITIVE = b'{"beat":"ok","node":7},' * 250_000


def events(rng, count, distinct):
    """Records with a date-time, a date and epoch seconds and milliseconds, `distinct` values of each."""
    times = [1704067200 + rng.randint(0, 10**7) for _ in range(distinct)]
    def at(t, shape):
        return time.strftime(shape, time.gmtime(t))
    return [{"id": i, "at": at(t, "%Y-%m-%d %H:%M:%S"), "iso": at(t, "%Y-%m-%dT%H:%M:%S"), "day": at(t, "%Y-%m-%d"),
             "ts": t, "ms": t * 1000 + 7, "n": None if i % 7 == 0 else i}
            for i, t in ((i, rng.choice(times)) for i in range(count))]


def temporal_payload(data):
    """The temporal wrapper of a document (the pipeline keeps it only when shorter)."""
    payload = payload_of(optimize(data))
    assert payload.startswith(b'{"_t":'), payload[:40]
    return payload


OLDER_FORM = (b'{"_t":{"created":{"_f":"d","_b":"2024-01-01","_d":[0,1,5]},"x":{"_f":"ts","_b":"1700000000","_d":[0,60]}},'
              b'"_a":[{"created":0,"n":1},{"created":2,"_t":9},{"created":7,"x":1},{"o":{"x":0,"k":[{"x":1}]}}]}')


def older_form(rng, count):
    entries = {"at": {"_f": "dts", "_b": "2024-01-01 00:00:00", "_d": [0] + [rng.randint(1, 999) for _ in range(40)]},
               "day": {"_f": "d", "_b": "2023-12-31", "_d": [0, 1, 1, 1]}}
    rows = [{"at": rng.randint(0, 45), "day": rng.randint(0, 4), "k": i, "_t": 0} for i in range(count)]
    return json.dumps({"_t": entries, "_a": rows}, separators=(",", ":")).encode()


# Member names of every shape, as written between the quotes: the empty name,
# escaped names, one name spelled two ways, the rewritten forms' own members.
NAME_SHAPES = ["", "a", "\\u0061", "\u00e9", "\\u00e9", "\\n", '\\"', 'a\\"b', "\\ud83d\\ude00", "_t", "\\u005ft",
               "_a", "_f", "_m", "_p", "_k", "_y", "_e", "_s", "_r", "_n", "_c", "_d"]


def written(members):
    """An object from (name as written, value text) pairs: names keep their escapes."""
    return "{" + ",".join('"%s":%s' % (name, value) for name, value in members) + "}"


def shifting_names(rng, count):
    """Records whose names change from record to record at one member position:
    an escaped name first, then the empty name and the other shapes, a name
    twice in one record, dates, epochs, paths and repeated texts as values."""
    days = ['"2024-01-%02d"' % d for d in (1, 2, 5)]
    values = days + ['"2024-01-02 08:30:00"', "1700000000", '"/srv/app/lib/x.py"', '"same text"', "0", "null"]
    rows = [written([("\\n", days[0]), ("c", "0")]), written([('a\\"b', days[2]), ("c", '""')])]
    for i in range(count):
        names = [rng.choice(NAME_SHAPES) for _ in range(rng.randint(1, 4))]
        if rng.random() < 0.3:
            names.append(names[0])  # the same name twice
        rows.append(written([(name, rng.choice(values)) for name in names]))
    return ("[" + ",".join(rows) + "]").encode()


# The empty name where only an escaped name stood before at its member position,
# once taken for that name: its dates came back as numbers.
EMPTY_AFTER_ESCAPED = (b'[{"\\n":"2024-01-01","c":0}' + b',{"":"2024-01-01"}' * 5 +
                       b',{"":"2024-01-01","":"2024-01-02"}' * 7 + b',{"a\\"b":"2024-01-05","c":""},{"":"2024-01-01"}]')


def named_listing(rng, count):
    """Path-keyed records, the path member spelled two ways, one member under every name shape."""
    dirs = ["srv/app/releases/current/lib/module_%d" % k for k in range(4)]
    rows = []
    for i in range(count):
        path = '"/%s/file_%d.py"' % (rng.choice(dirs), i)
        members = [(rng.choice(["path", "\\u0070ath"]), path), ("size", str(rng.randint(0, 10**6)))]
        members.append((NAME_SHAPES[i % len(NAME_SHAPES)], '"x"'))
        rows.append(written(members))
    return ("[" + ",".join(rows) + "]").encode()


def named_rows(rng, count):
    """Rows for the columnar form: every name shape as a member, some spelled two ways, repeated values."""
    shapes = ["", "\\u00e9", "\\n", '\\"', "\\ud83d\\ude00", "_t", "_k", "_c"]
    rows = []
    for i in range(count):
        members = [(name, '"%s"' % rng.choice(["open", "paid", "shipped"])) for name in shapes]
        members.append((rng.choice(["a", "\\u0061"]), str(i)))
        rows.append(written(members))
    return ("[" + ",".join(rows) + "]").encode()


def named_events(rng, count):
    """Dated records under names of every shape, few distinct values: the temporal form packs them."""
    names = ["", "\\u00e9", "\\n", '\\"', "\\ud83d\\ude00"]
    days = ['"2024-03-%02d"' % d for d in (1, 2, 3)]
    rows = []
    for i in range(count):
        members = [(name, rng.choice(days)) for name in names]
        members.append((rng.choice(["a", "\\u0061"]), '"2024-03-04 10:00:00"'))
        members.append(("_t", str(i)))
        rows.append(written(members))
    return ("[" + ",".join(rows) + "]").encode()


def support_table(rng, features):
    """Objects of objects whose leaves are short arrays of dated entries, under clients named in every shape:
    many small columnar blocks inside a temporal wrapper."""
    clients = ["web", "", "_t", "_a", "_y", "_k", 'q"x', "\u00e9"]
    def entries():
        return [{"since": time.strftime("%Y-%m-%d", time.gmtime(1262304000 + 86400 * rng.randint(0, 4000))),
                 "version": "%d.0" % v, "status": rng.choice("yanp")}
                for v in range(rng.randint(1, 6))]
    return {"title": "support", "data": {"f%d" % i: {c: entries() for c in clients} for i in range(features)}}


def joint_payload(data):
    """The text the columnar decoder receives when the pipeline keeps the temporal and the columnar rewrites."""
    packed = optimize(data)
    (header_len,) = struct.unpack(">I", packed[5:9])
    assert json.loads(packed[9:9 + header_len])["strategies"] == ["temporal", "columnar"], packed[:80]
    return payload_of(packed)


OLDER_FORM_NAMES = (b'{"_t":{"":{"_f":"d","_b":"2024-01-01","_d":[0,1]},"\\u0061":{"_f":"ts","_b":"1700000000","_d":[0,60]}},'
                    b'"_a":[{"":1,"a":0},{"\\u0061":1,"":0},{"\\n":0,"":1,"":0},{"_t":0,"\\u005ft":1}]}')


def span_shapes(older):
    """A wrapper for the span restore: wide records with long names past the
    remembered positions, whitespace of every kind, a restored leaf that turns
    out to hold a container, escaped names, records twenty levels deep; the
    older form drops "_t" members among them."""
    long_names = ["a_name_longer_than_two_blocks_of_sixteen_bytes", "fifteen_bytes_x", "a_name_of_thirty_bytes_exactly"]
    wide = written([(long_names[i % 3] + str(i), str(i)) for i in range(40)] + [("at", "1")])
    records = [wide, '{ "at" :\t2 ,\n  "n": "x" }', '{"at":0,"then":{"at":1},"at":2}',
               '{"\\u0061t":1,"\\n":"y"}', "[" * 20 + '{"at":1}' + "]" * 20]
    if older:
        entries = '{"at":{"_f":"d","_b":"2024-01-01","_d":[0,1,1]}}'
        records += ['{"_t":1,"at":0}', '{"at":0 , "_t" : [1] , "b":2}', '{ "_t":{"x":1}, "_t":2, "at":1}']
        return ('{"_t":%s,"_a":[%s]}' % (entries, ",".join(records))).encode()
    header = '{"_f":{},"_m":"kv","_p":{"k":["at"],"f":["dts"],"d":[[1704184200,60,3600]]}}'
    return ('{"_t":%s,"_a":[%s]}' % (header, ",".join(records))).encode()


def small_seeds():
    rng = random.Random(7)
    # Its own generator, so that the seeds made before it stay as they were.
    names_rng = random.Random(13)
    shifting = shifting_names(names_rng, 60)
    listing_named = named_listing(names_rng, 60)
    rows_named = named_rows(names_rng, 30)
    events_named = named_events(names_rng, 40)
    doc = json.dumps({"a": [1, 2.5, "x", None, True], "b": {"c": {}}}).encode()
    paths = json.dumps(listing(rng, 60)).encode()
    recs = json.dumps(records(rng, 30)).encode()
    nested_paths = json.dumps({"version": 2, "files": listing(rng, 40), "meta": {"files": listing(rng, 25)}}).encode()
    oracle_rng = random.Random(19)
    return {
        "gzip_decompress": {
            "empty": gzip.compress(b"", mtime=0),
            "doc": tc.compress(doc, tc.Compression.Gzip),
            "every_header_field": gzip_with_every_header_field(doc),
            "two_members": gzip.compress(b"one", mtime=0) + gzip.compress(b"two", mtime=0),
        },
        "deflate_decompress": {
            "stored": raw_deflate(doc, 0),
            "fixed": raw_deflate(b"abcabcabc", 1),
            "dynamic": raw_deflate(paths, 9),
            "empty": raw_deflate(b"", 6),
        },
        "deflate_against_zlib": {
            "stored": raw_deflate(doc, 0),
            "fixed": raw_deflate(paths, 6, zlib.Z_FIXED),
            "huffman_only": raw_deflate(recs, 6, zlib.Z_HUFFMAN_ONLY),
            "run_lengths": raw_deflate(paths, 6, zlib.Z_RLE),
            "dynamic": tc.compress(recs, tc.Compression.Deflate),
            "empty": raw_deflate(b"", 6),
        },
        "brotli_decompress": {
            "doc": brotli.compress(doc),
            "paths": tc.compress(paths, tc.Compression.Brotli),
            "empty": brotli.compress(b""),
        },
        "container": {
            "plain": optimize(doc),
            "path_tree": optimize(paths),
            "records": optimize(recs),
            "empty": optimize(b""),
            # Payloads that the direct decoder hands over, or decodes past its first multiple.
            "outgrown": container([], b"ab" * 150000),
            "two_frames": raw_container([], zstandard.ZstdCompressor().compress(b"one") +
                                        zstandard.ZstdCompressor().compress(b"two")),
            "no_size": raw_container([], zstandard.ZstdCompressor(write_content_size=False).compress(doc)),
        },
        # Flags, size exponent, four bytes for the lie, then the unit the content repeats.
        "zstd_payload": {
            "declared": bytes([1, 0, 0, 0, 0, 0]) + doc[:200],
            "outgrown": bytes([1, 16, 0, 0, 0, 0]) + b"abc",
            "no_size": bytes([0, 4, 0, 0, 0, 0]) + doc[:200],
            "lying_more": bytes([1 | 8, 2, 0, 1, 0, 0]) + doc[:300],
            "outgrown_lying": bytes([1 | 8, 16, 1, 3, 0, 0]) + b"abc",
            "two_frames_checksum": bytes([1 | 2 | 4, 3, 0, 0, 0, 0]) + doc[:100],
            "cut_small_window": bytes([1 | 16 | 64, 12, 0, 0, 0, 2]) + b"xyz",
            "skippable_trailing": bytes([1 | 32 | 128, 1, 0, 0, 7, 0]) + b"hello",
        },
        # Repeated and alternating names: each repeat that changes nothing is skipped.
        "container_decompress": {
            "records": optimize(recs),
            "columnar_repeated": container(["columnar"] * 1000, payload_of(optimize(recs))),
            "alternating": container(["path_tree", "temporal", "columnar"] * 300, payload_of(optimize(paths))),
            "temporal_chain": container(["temporal"] * 40, temporal_chain(40, b'[{"z0":1,"z39":2}]')),
            "unknown_after_repeats": container(["bogus"] + ["temporal"] * 50, b"[1]"),
            "named_listing": optimize(listing_named),
            "named_rows": optimize(rows_named),
            "named_events": optimize(events_named),
        },
        "header_parser": {
            "plain": b'{"version":3,"strategies":["path_tree","temporal"]}',
            "pretty": b'\n { "x" : [ {}, "\\u00e9" ] ,\n "version" : 3 , "strategies" : [ "a\\u0062", 1, null ] } \n',
            "escapes": b'{"v\\u0065rsion":3,"strategies":["\\ud83d\\ude00","\\"\\\\\\/\\b\\f\\n\\r\\t"]}',
        },
        "tokenizer": {
            "doc": doc,
            "numbers": b"[0,-0,1.5e-3,-12E+2,123456789012345678901234567890,0.0]",
            "strings": json.dumps(["a\u00e9\u65e5\U0001f600", "\"\\/\b\f\n\r\t\u0001", "\ud7ff"]).encode(),
            "escaped_names": b'{"\\u0061\\u00e9":{"\\ud83d\\ude00":[{}]}}',
            "deep": b"[" * 200 + b"]" * 200,
            "integer_array": INTEGER_ARRAY,
        },
        "walker": {
            "name_shapes": shifting,
            "replaced": b' { "a" : [ 1 , {"r": {"b": 2}} ] , "c": {"d": [{"r":1}]} } tail',
            "failing": b'[{"a":[{"fail":1}]}, {"r": 2}]',
            "deep": b'{"a":' + b"[" * 199 + b'{"r":1}' + b"]" * 199 + b"}",
            "outermost": b'{"r":[1,2,3]}',
            "compact_frames": b'{"a":{"b":[1,{"r":{"c":3}},{"\\u0072":4}],"d":5},"e":[{"grow":[1]},{"x":{}}]}',
            "loose_frames": b'{"a" : [ 1 ,{"r":2} ] ,"b":{ "c" :{"fail":1} } }',
        },
        "pathtree_decompress": {
            "name_shapes": payload_of(optimize(listing_named)),
            "array": payload_of(optimize(paths)),
            "nested": payload_of(optimize(nested_paths)),
            "doc": doc,
        },
        "pathtree_one_pass": {
            "name_shapes": payload_of(optimize(listing_named)),
            "block": payload_of(optimize(paths)),
            "windows": payload_of(optimize(json.dumps(
                [{"file": "C:\\Users\\me\\dir%d\\f%d.txt" % (i % 5, i), "n": i} for i in range(60)]).encode())),
            "own_records": b'{"_y":"path_tree","_s":"/","_p":"p","_r":{"a":{"_e":{"k":1},"b":{"k":2}}}}',
            "counts": b'{"_y":"path_tree","_s":"/","_p":"p","_r":{"a":{"c":[1,null,0,-2,3.5e1,null]},'
                      b'"b":{"c":[7],"d":[null,1],"e":[1, 2]}}}',
            "compact_leaves": COMPACT_LEAVES,
            "long_counts": b'{"_y":"path_tree","_s":"/","_p":"p","_r":{"a":{"c":' + INTEGER_ARRAY + b',"n":1},'
                           b'"b":{"c":' + INTEGER_ARRAY.replace(b"-0", b"0.5") + b'}}}',
        },
        "temporal_decompress": {
            "name_shapes": temporal_payload(events_named),
            "inline": temporal_payload(json.dumps(events(rng, 12, 12)).encode()),
            "packed": temporal_payload(json.dumps(events(rng, 40, 3)).encode()),
            "object_form": b'{"_t":{"_f":{"at":"dts"},"_m":"kv"},"x": 1,"meta": {"at": 1704184200},"l":[{"at":-1}]}',
            "rows": b'{"_t":{"_k":["t","v"],"_f":{"t":"d"},"_m":"obj"},"_a":[[19724,5],[19725,6],[1,{"x":1}]]}',
            "composed": b'#2{"_f":{},"_m":"kv","_p":{"k":["at"],"f":["dts"],"d":[[1704184200,60,null]]}}\n'
                        b'{"at":1,"n":"x","m":null}',
            "older_form": OLDER_FORM,
            "span_shapes": span_shapes(False),
            # "_a" restored, then again as a member: the last record's name is remembered from near the end.
            "restored_again": b'{"_t":{"_f":{"at":"d"},"_m":"kv"},"_a":[{"at":1},{"at":1},{"at":1},{"b":1}],"":0}',
        },
        "temporal_legacy": {
            "name_shapes": OLDER_FORM_NAMES,
            "example": OLDER_FORM,
            "member_shape": b'{"_t":{"x":{"_f":"ts","_b":"1700000000","_d":[0]}},"k":[{"x":0}],"z":{"x":0}}',
            "rows": older_form(rng, 20),
            "span_shapes": span_shapes(True),
        },
        "temporal_roundtrip": {
            "name_shapes": shifting,
            "named_events": events_named,
            "empty_after_escaped": EMPTY_AFTER_ESCAPED,
            "inline": json.dumps(events(rng, 12, 12)).encode(),
            "packed": json.dumps({"events": events(rng, 30, 2), "n": 1}).encode(),
            "records": recs,
            "impossible": b'[{"d":"2024-02-30"},{"d":"2024-01-15","b":true},{"d":"2024-01-15 24:00:00"}]',
        },
        "roundtrip": {
            "name_shapes": shifting,
            "named_listing": listing_named,
            "named_rows": rows_named,
            "empty_after_escaped": EMPTY_AFTER_ESCAPED,
            "events": json.dumps(events(rng, 30, 4)).encode(),
            "orders": json.dumps(orders(rng, 12)).encode(),
            "paths": paths,
            "records": recs,
            "nested_paths": nested_paths,
            "doc": doc,
            "not_json": b"hello, world",
        },
        "columnar_decompress": {
            "name_shapes": payload_of(optimize(rows_named)),
            "array": payload_of(optimize(recs)),
            "nested": b'{"orders":' + payload_of(optimize(json.dumps(orders(rng, 12)).encode())) + b',"n":1}',
            "object_form": payload_of(optimize(json.dumps({"u%d" % i: r for i, r in enumerate(records(rng, 12))}).encode())),
            "doc": doc,
        },
        "candidate_scan": {
            "name_shapes": shifting,
            "named_listing": listing_named,
        },
        "joint_undo": {
            "events": joint_payload(json.dumps(events(rng, 40, 3)).encode()),
            "support": joint_payload(json.dumps(support_table(random.Random(23), 12)).encode()),
            "composed": b'#2{"_f":{},"_m":"kv","_p":{"k":["at"],"f":["dts"],"d":[[1704184200,60,null]]}}\n1',
            "composed_inline": b'#1{"_f":{"at":"d","n":"ts"},"_m":"kv"}\n19724',
            "unfit": b'#1{"_f":{"at":"d"},"_m":"kv"}\n"2024-01-01"',
            "container": b'#0{"_f":{"at":"d"},"_m":"kv"}\n{"at":1}',
            "paths": b'{"_t":{"_f":{"at":"d"},"_m":"kv"},"_a":{"_y":"columnar","_k":["at",["o","at"],"_t"],'
                     b'"_c":[[1,2],[3,4],[5,null]]}}',
            "names": b'{"_t":{"_f":{"at":"d","":"ts","\\"":"d"},"_m":"kv"},"x":{"_y":"columnar","_n":["_y","\\u0061"],'
                     b'"_k":["","\\"","at","_y"],"_a":[[],[],[1]],"_c":[[1700000000,null],[1,2],[3,4],[5,6]]},"y":[1]}',
        },
        "columnar_block": {
            "name_shapes": payload_of(optimize(rows_named)),
            "array": payload_of(optimize(recs)),
            "nested": payload_of(optimize(json.dumps(orders(rng, 12)).encode())),
            "handmade": b'{"_y":"columnar","_n":["p","q"],"_k":["a",["o"],["o","b"]],"_d":{"a":["x",{"k":[1]}]},'
                        b'"_a":[[1],[],[0]],"_c":[[0,1],[1,null],[2,3]]}',
        },
        "compress_oracle": {
            "name_shapes": shifting,
            "named_listing": listing_named,
            "named_rows": rows_named,
            "named_events": events_named,
            "events": json.dumps(events(oracle_rng, 30, 4)).encode(),
            "orders": json.dumps(orders(oracle_rng, 12)).encode(),
            "paths": paths,
            "records": recs,
            "nested_paths": nested_paths,
            "object_of_objects": json.dumps({"u%d" % i: r for i, r in enumerate(records(oracle_rng, 12))}).encode(),
            "late_decline": json.dumps(late_decline(oracle_rng, 40)).encode(),
            "sparse": json.dumps(sparse_rows(oracle_rng, 40)).encode(),
            "doc": doc,
        },
    }


def large_seeds():
    rng = random.Random(11)
    big_paths = json.dumps(listing(rng, 30000, depth=12)).encode()
    big_records = json.dumps(records(rng, 15000)).encode()
    big_mixed = mixed(rng, 2_000_000)
    big_orders = json.dumps(orders(rng, 8000)).encode()
    walker_doc = json.dumps([{"r": item} if i % 3 == 0 else item
                             for i, item in enumerate(json.loads(big_mixed))]).encode()
    block = payload_of(optimize(big_paths))
    names_rng = random.Random(17)
    big_shifting = shifting_names(names_rng, 20000)
    big_named_rows = named_rows(names_rng, 8000)
    big_named_listing = named_listing(names_rng, 20000)
    return {
        "gzip_decompress": {"large": tc.compress(big_mixed, tc.Compression.Gzip),
                            "repetitive": tc.compress(REPETITIVE, tc.Compression.Gzip)},
        "deflate_decompress": {"large": tc.compress(big_paths, tc.Compression.Deflate),
                               "repetitive": tc.compress(REPETITIVE, tc.Compression.Deflate)},
        "deflate_against_zlib": {"large": raw_deflate(big_mixed, 6),
                                 "repetitive": raw_deflate(REPETITIVE, 9)},
        "brotli_decompress": {"large": tc.compress(big_records, tc.Compression.Brotli)},
        "container": {"large": optimize(big_paths)},
        "container_decompress": {"repeated_names": container(["columnar"] * 1000, b"[" + b"1," * 2_000_000 + b"1]")},
        "tokenizer": {"large": big_mixed},
        "walker": {"large": walker_doc},
        "pathtree_decompress": {"large": b'{"files":' + block + b"}"},
        "pathtree_one_pass": {"large": block, "large_name_shapes": payload_of(optimize(big_named_listing))},
        "roundtrip": {"large_paths": big_paths, "large_records": big_records,
                      "large_events": json.dumps(events(rng, 20000, 50)).encode(),
                      "large_orders": big_orders, "large_name_shapes": big_shifting},
        # Few distinct values: the restored document is many times its wrapper.
        "temporal_decompress": {"large_packed": temporal_payload(json.dumps(events(rng, 30000, 20)).encode()),
                                "large_inline": temporal_payload(json.dumps(events(rng, 20000, 20000)).encode())},
        "temporal_legacy": {"large": older_form(rng, 40000)},
        "temporal_roundtrip": {"large_events": json.dumps(events(rng, 20000, 30)).encode(),
                               "large_records": big_records, "large_name_shapes": big_shifting},
        "columnar_decompress": {"large": b'{"orders":' + payload_of(optimize(big_orders)) + b"}"},
        "joint_undo": {"large_support": joint_payload(json.dumps(support_table(rng, 600)).encode()),
                       "large_events": joint_payload(json.dumps(events(rng, 20000, 50)).encode())},
        "columnar_block": {"large": payload_of(optimize(big_records)),
                           "large_name_shapes": payload_of(optimize(big_named_rows))},
        "candidate_scan": {"large": b'{"a":' + big_orders + b',"b":[' + big_mixed + b"]}"},
        "compress_oracle": {"large_paths": big_paths, "large_orders": big_orders, "large_name_shapes": big_shifting,
                            "large_named_rows": big_named_rows,
                            "large_object_of_objects": json.dumps({"o%d" % i: {"k%d" % i: orders(rng, 1)[0]}
                                                                   for i in range(3000)}).encode(),
                            "large_late_decline": json.dumps(late_decline(rng, 6000)).encode(),
                            "large_sparse": json.dumps(sparse_rows(rng, 3000)).encode()},
    }


def main():
    kind, out = sys.argv[1], sys.argv[2]
    seeds = small_seeds() if kind == "small" else large_seeds()
    for target, files in seeds.items():
        os.makedirs(os.path.join(out, target), exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(out, target, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
