"""The four methods from Python: round trips, exact error texts, and streams read and written by
independent implementations (gzip, zlib, brotli, zstandard)."""

import gzip
import io
import json
import random
import struct
import time
import zlib

import brotli
import pytest
import zstandard

from tovak_codec import CodecError, Compression, compress, decompress

GZIP_HEADER = bytes.fromhex("1f8b08000000000000ff")


# --- Inputs -----------------------------------------------------------------


def random_bytes(size, seed):
    return random.Random(seed).getrandbits(8 * size).to_bytes(size, "little")


def text(size):
    rng = random.Random(7)
    words = "alpha bravo charlie delta echo foxtrot golf hotel india juliett kilo lima".split()
    out = " ".join(rng.choice(words) for _ in range(size // 4 + 1)).encode()
    return out[:size]


def json_document(count):
    rng = random.Random(11)
    records = [
        {
            "id": rng.randrange(100000),
            "path": "/srv/data/%d/file%d.bin" % (rng.randrange(40), rng.randrange(1000)),
            "created": "2024-03-%02dT08:15:00Z" % rng.randrange(10, 28),
            "ok": rng.random() < 0.5,
        }
        for _ in range(count)
    ]
    return json.dumps(records).encode()


def json_number_rows(count):
    """JSON that no Optimize rewrite targets, so it comes back byte for byte."""
    rng = random.Random(13)
    return json.dumps([[rng.randrange(1000), rng.randrange(100000), rng.randrange(10)] for _ in range(count)]).encode()


TEXT = text(100 * 1024)
JSON_DOC = json_document(3000)

STREAM_METHODS = [
    pytest.param(Compression.Gzip, id="gzip"),
    pytest.param(Compression.Brotli, id="brotli"),
    pytest.param(Compression.Deflate, id="deflate"),
]

# Empty, tiny, and larger than the codecs' 32 KiB and 4 KiB buffers; the last one
# expands far beyond any first output buffer sized from the input.
EXACT_SAMPLES = [
    pytest.param(b"", id="empty"),
    pytest.param(b"x", id="one-byte"),
    pytest.param(TEXT, id="text-100k"),
    pytest.param(random_bytes(100 * 1024, 1), id="random-100k"),
    pytest.param(json_number_rows(10000), id="json-number-rows-200k"),
    pytest.param(bytes(2 * 1024 * 1024), id="zeros-2m"),
]
# Optimize may restore this document as an equivalent but different text.
SAMPLES = EXACT_SAMPLES + [pytest.param(JSON_DOC, id="json-records-300k")]


def raw_deflate(data, level=6):
    encoder = zlib.compressobj(level, zlib.DEFLATED, -15)
    return encoder.compress(data) + encoder.flush()


def gzip_member_by_hand(data, flags=0, fields=b""):
    """A gzip member around zlib's raw deflate body, with the given flag byte and optional fields."""
    header = b"\x1f\x8b\x08" + bytes([flags]) + b"\0\0\0\0\0\xff" + fields
    return header + raw_deflate(data) + struct.pack("<II", zlib.crc32(data), len(data))


def split_container(container):
    """The Optimize container: "XKQB", version 3, big-endian header length, JSON header, zstd payload."""
    assert container[:4] == b"XKQB"
    assert container[4] == 3
    (header_size,) = struct.unpack(">I", container[5:9])
    header = json.loads(container[9 : 9 + header_size])
    return header, container[9 + header_size :]


def zstd_decode(payload):
    return zstandard.ZstdDecompressor().decompressobj().decompress(payload)


# --- Round trips ------------------------------------------------------------


def assert_round_trip(data, method):
    packed = compress(data, method)
    assert type(packed) is bytes
    restored = decompress(packed, method)
    assert type(restored) is bytes
    assert restored == data


@pytest.mark.parametrize("method", STREAM_METHODS)
@pytest.mark.parametrize("data", SAMPLES)
def test_round_trip_restores_the_input(method, data):
    assert_round_trip(data, method)


@pytest.mark.parametrize("data", EXACT_SAMPLES)
def test_optimize_round_trip_restores_the_input(data):
    assert_round_trip(data, Compression.Optimize)


@pytest.mark.parametrize("data", SAMPLES)
def test_gzip_output_starts_with_the_fixed_header(data):
    assert compress(data, Compression.Gzip)[:10] == GZIP_HEADER


def test_gzip_of_empty_input_ends_with_a_zero_trailer():
    member = compress(b"", Compression.Gzip)
    assert member[-8:] == bytes(8)
    assert gzip.decompress(member) == b""


# --- Error texts ------------------------------------------------------------


def truncated(data, keep):
    return data[:keep]


def with_byte(data, index, value):
    out = bytearray(data)
    out[index] = value
    return bytes(out)


PY_GZIP = gzip.compress(TEXT, compresslevel=6, mtime=0)
PY_BROTLI = brotli.compress(TEXT, quality=4, lgwin=22)
PY_DEFLATE = raw_deflate(TEXT)

GZ = "Decompression error: gzip decompression failed: "
DF = "Decompression error: deflate decompression failed: "
BR = "Decompression error: brotli decompression failed: "


@pytest.mark.parametrize(
    "method, data, message",
    [
        pytest.param(Compression.Gzip, b"", GZ + "unexpected end of file", id="gzip-empty"),
        pytest.param(Compression.Gzip, b"\x1f\x8b\x08", GZ + "unexpected end of file", id="gzip-shorter-than-header"),
        pytest.param(Compression.Gzip, b"abc", GZ + "unexpected end of file", id="gzip-short-not-gzip"),
        pytest.param(Compression.Gzip, b"this is no gzip member", GZ + "invalid gzip header", id="gzip-not-gzip"),
        pytest.param(Compression.Gzip, with_byte(PY_GZIP, 2, 7), GZ + "invalid gzip header", id="gzip-method-7"),
        pytest.param(Compression.Gzip, with_byte(PY_GZIP, 3, 0x20), GZ + "invalid gzip header", id="gzip-reserved-flag"),
        pytest.param(Compression.Gzip, truncated(PY_GZIP, 200), GZ + "unexpected end of file", id="gzip-cut-in-body"),
        pytest.param(Compression.Gzip, PY_GZIP[:-3], GZ + "unexpected end of file", id="gzip-cut-in-trailer"),
        pytest.param(
            Compression.Gzip,
            GZIP_HEADER + b"\x07" + bytes(20),
            GZ + "corrupt deflate stream",
            id="gzip-reserved-block-type",
        ),
        pytest.param(
            Compression.Gzip,
            with_byte(PY_GZIP, len(PY_GZIP) - 8, PY_GZIP[-8] ^ 1),
            GZ + "corrupt gzip stream does not have a matching checksum",
            id="gzip-crc-altered",
        ),
        pytest.param(
            Compression.Gzip,
            with_byte(PY_GZIP, len(PY_GZIP) - 1, PY_GZIP[-1] ^ 1),
            GZ + "corrupt gzip stream does not have a matching checksum",
            id="gzip-size-altered",
        ),
        pytest.param(
            Compression.Gzip,
            gzip_member_by_hand(b"x", flags=0x08, fields=b"n" * 70000 + b"\0"),
            GZ + "gzip header field too long",
            id="gzip-name-too-long",
        ),
        pytest.param(Compression.Deflate, b"", DF + "unexpected end of file", id="deflate-empty"),
        pytest.param(Compression.Deflate, PY_DEFLATE[:-1], DF + "unexpected end of file", id="deflate-cut-short"),
        pytest.param(Compression.Deflate, PY_GZIP, DF + "corrupt deflate stream", id="deflate-gzip-member"),
        pytest.param(Compression.Deflate, b"\xff" * 8, DF + "corrupt deflate stream", id="deflate-not-deflate"),
        pytest.param(Compression.Brotli, b"", BR + "unexpected end of file", id="brotli-empty"),
        pytest.param(Compression.Brotli, PY_BROTLI[:-1], BR + "unexpected end of file", id="brotli-cut-short"),
        pytest.param(Compression.Brotli, PY_GZIP, BR + "Invalid Data", id="brotli-gzip-member"),
        pytest.param(
            Compression.Optimize,
            b"12345678",
            "Decompression error: Invalid format: Data too short",
            id="optimize-too-short",
        ),
    ],
)
def test_decompression_faults_raise_codec_error_with_the_exact_text(method, data, message):
    with pytest.raises(CodecError) as caught:
        decompress(data, method)
    assert type(caught.value) is CodecError
    assert caught.value.args == (message,)
    assert str(caught.value) == message


# --- Gzip and raw deflate against Python's gzip and zlib --------------------


@pytest.mark.parametrize("data", SAMPLES)
def test_python_reads_our_gzip_and_deflate(data):
    assert gzip.decompress(compress(data, Compression.Gzip)) == data
    assert zlib.decompress(compress(data, Compression.Gzip), wbits=31) == data
    assert zlib.decompress(compress(data, Compression.Deflate), wbits=-15) == data


@pytest.mark.parametrize("level", [0, 1, 6, 9])
@pytest.mark.parametrize("data", SAMPLES)
def test_we_read_pythons_gzip_and_deflate(data, level):
    assert decompress(gzip.compress(data, compresslevel=level), Compression.Gzip) == data
    assert decompress(raw_deflate(data, level), Compression.Deflate) == data


def test_we_read_a_gzip_member_with_a_file_name_and_modification_time():
    buffer = io.BytesIO()
    with gzip.GzipFile(filename="report.json", mode="wb", fileobj=buffer, mtime=1700000000) as writer:
        writer.write(JSON_DOC)
    member = buffer.getvalue()
    assert member[3] & 0x08  # the name field is really there
    assert decompress(member, Compression.Gzip) == JSON_DOC


def test_we_read_every_optional_header_field():
    header_crc_flag, extra_flag, name_flag, comment_flag = 0x02, 0x04, 0x08, 0x10
    fields = struct.pack("<H", 4) + b"ab\0c" + b"name.txt\0" + b"a comment\0"
    flags = header_crc_flag | extra_flag | name_flag | comment_flag
    header = b"\x1f\x8b\x08" + bytes([flags]) + b"\0\0\0\0\0\xff" + fields
    fields += struct.pack("<H", zlib.crc32(header) & 0xFFFF)
    member = gzip_member_by_hand(TEXT, flags, fields)
    assert gzip.decompress(member) == TEXT
    assert decompress(member, Compression.Gzip) == TEXT


def test_only_the_first_gzip_member_is_read():
    first, second = b"first member " * 1000, b"second member"
    members = gzip.compress(first) + gzip.compress(second)
    assert gzip.decompress(members) == first + second
    assert decompress(members, Compression.Gzip) == first


@pytest.mark.parametrize(
    "trailer",
    [pytest.param(b"\0", id="zero-byte"), pytest.param(b"garbage" * 40, id="garbage")],
)
def test_bytes_after_a_complete_stream_are_ignored(trailer):
    assert decompress(PY_GZIP + trailer, Compression.Gzip) == TEXT
    assert decompress(PY_DEFLATE + trailer, Compression.Deflate) == TEXT


def test_a_lying_size_trailer_is_caught_by_the_checksum():
    member = PY_GZIP[:-4] + struct.pack("<I", 0xFFFFFFFF)
    with pytest.raises(CodecError, match="does not have a matching checksum"):
        decompress(member, Compression.Gzip)


# --- Brotli against the brotli package --------------------------------------


@pytest.mark.parametrize("data", SAMPLES)
def test_brotli_package_reads_our_brotli(data):
    assert brotli.decompress(compress(data, Compression.Brotli)) == data


@pytest.mark.parametrize(
    "options",
    [
        pytest.param({"quality": 0}, id="quality-0"),
        pytest.param({"quality": 4, "lgwin": 22}, id="quality-4"),
        pytest.param({"quality": 9, "lgwin": 24, "mode": brotli.MODE_TEXT}, id="quality-9-text"),
        pytest.param({"quality": 11, "lgwin": 10}, id="quality-11-small-window"),
    ],
)
@pytest.mark.parametrize("data", [b"", TEXT, JSON_DOC[:50000], random_bytes(40000, 2)], ids=["empty", "text", "json", "random"])
def test_we_read_the_brotli_packages_brotli(data, options):
    assert decompress(brotli.compress(data, **options), Compression.Brotli) == data


# --- Optimize container against zstandard -----------------------------------


def test_zstandard_reads_the_container_payload():
    header, payload = split_container(compress(TEXT, Compression.Optimize))
    # Plain text is no JSON: every rewrite declines, so the payload is the input.
    assert header == {"version": 3, "strategies": []}
    assert zstd_decode(payload) == TEXT


def test_zstandard_reads_the_payload_of_a_json_document():
    header, payload = split_container(compress(JSON_DOC, Compression.Optimize))
    assert header["version"] == 3
    assert set(header["strategies"]) <= {"path_tree", "temporal", "columnar"}
    json.loads(zstd_decode(payload))


def container_over(payload, names=()):
    header = json.dumps({"version": 3, "strategies": list(names)}, separators=(",", ":")).encode()
    return b"XKQB\x03" + struct.pack(">I", len(header)) + header + payload


def declaring(frame, size):
    """`frame` with its four-byte declared content size replaced by `size`."""
    descriptor = frame[4]
    single_segment = (descriptor >> 5) & 1
    assert descriptor >> 6 == 2 and descriptor & 3 == 0, "a four-byte size field and no dictionary"
    at = 5 + (0 if single_segment else 1)
    return frame[:at] + struct.pack("<I", size) + frame[at + 4 :]


# Expands over a thousand times: outgrows every first reservation by far.
REPETITIVE = b'{"status":"ok","latency_ms":12},' * (1 << 19)
ZSTD_TEXT = zstandard.ZstdCompressor(level=3).compress(TEXT)
ZSTD_REPETITIVE = zstandard.ZstdCompressor(level=9).compress(REPETITIVE)


@pytest.mark.parametrize(
    "payload, restored",
    [
        pytest.param(ZSTD_TEXT, TEXT, id="one-frame"),
        pytest.param(
            b"".join(zstandard.ZstdCompressor(level=3).compress(part) for part in (TEXT[:5000], TEXT[5000:])),
            TEXT,
            id="two-frames",
        ),
        pytest.param(zstandard.ZstdCompressor(write_content_size=False).compress(TEXT), TEXT, id="no-declared-size"),
        pytest.param(b"", b"", id="empty-payload"),
        pytest.param(zstandard.ZstdCompressor(level=3).compress(b""), b"", id="empty-frame"),
        pytest.param(ZSTD_REPETITIVE, REPETITIVE, id="outgrows-every-first-reservation"),
        pytest.param(
            zstandard.ZstdCompressor(write_content_size=False).compress(REPETITIVE),
            REPETITIVE,
            id="outgrows-without-declared-size",
        ),
    ],
)
def test_we_read_a_container_whose_payload_zstandard_wrote(payload, restored):
    # A named rewrite finds no block of its own in a text and leaves it as it is; an
    # empty text is no JSON for it to read.
    for names in [(), ("columnar",)] if restored else [()]:
        result = decompress(container_over(payload, names), Compression.Optimize)
        assert type(result) is bytes
        assert result == restored


ZSTD_FAILED = "Decompression error: Decompression failed: zstd: "


@pytest.mark.parametrize(
    "payload, message",
    [
        pytest.param(declaring(ZSTD_TEXT, len(TEXT) + 1), "Data corruption detected", id="declares-one-more"),
        pytest.param(declaring(ZSTD_TEXT, len(TEXT) - 1), "Destination buffer is too small", id="declares-one-less"),
        # A single segment's declared size is its window too: far past what a streaming decoder allows.
        pytest.param(
            declaring(ZSTD_TEXT, 0xFFFFFFFF), "Frame requires too much memory for decoding", id="declares-4-gib"
        ),
        pytest.param(
            declaring(ZSTD_REPETITIVE, 2 * len(REPETITIVE)), "Data corruption detected", id="outgrown-declares-double"
        ),
        pytest.param(
            declaring(ZSTD_REPETITIVE, len(REPETITIVE) - 1), "Data corruption detected", id="outgrown-declares-less"
        ),
        pytest.param(declaring(ZSTD_REPETITIVE, 0xFFFFFFFF), "Data corruption detected", id="outgrown-declares-4-gib"),
        pytest.param(ZSTD_REPETITIVE[:-1], "incomplete frame", id="outgrown-cut"),
    ],
)
def test_a_payload_whose_declared_size_lies_fails_with_the_decoders_text(payload, message):
    with pytest.raises(CodecError) as caught:
        decompress(container_over(payload), Compression.Optimize)
    assert caught.value.args == (ZSTD_FAILED + message,)


def container_naming(names, payload):
    header = json.dumps({"version": 3, "strategies": names}, separators=(",", ":")).encode()
    return b"XKQB\x03" + struct.pack(">I", len(header)) + header + zstandard.ZstdCompressor(level=9).compress(payload)


def best_cpu_seconds(calls, runs=5):
    """The least CPU time each of `calls` took in `runs` rounds; the calls take
    turns, so that a busy spell of the machine slows them alike."""
    best = [float("inf")] * len(calls)
    for _ in range(runs):
        for i, call in enumerate(calls):
            start = time.process_time()
            call()
            best[i] = min(best[i], time.process_time() - start)
    return best


# A name repeated in the header is undone as many times, but a repeat that
# would change nothing is skipped: the cost is that of listing each name once.
# Before, a thousand names cost a thousand decodes of the payload; the limit
# of ten times leaves room for any noise of a busy machine.
@pytest.mark.parametrize(
    "names",
    [["columnar"], ["path_tree"], ["temporal"], ["path_tree", "temporal", "columnar"]],
    ids=["columnar", "path_tree", "temporal", "alternating"],
)
def test_a_thousand_repeated_names_cost_what_one_costs(names):
    payload = b"[" + b"1," * (2 * 1024 * 1024) + b"1]"
    once = container_naming(names, payload)
    repeated = container_naming(names * (1000 // len(names)), payload)
    assert len(repeated) < 16 * 1024
    assert decompress(repeated, Compression.Optimize) == payload
    one, many = best_cpu_seconds(
        [lambda: decompress(once, Compression.Optimize), lambda: decompress(repeated, Compression.Optimize)]
    )
    assert many < 10 * max(one, 0.001)
