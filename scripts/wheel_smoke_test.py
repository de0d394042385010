"""Smoke test of an installed wheel: python wheel_smoke_test.py SITE_DIR; prints the Python version.

Runs under every CPython the abi3 wheel serves, so it keeps to the oldest one's syntax.
"""
import json
import platform
import sys

import tovak_codec as tc

assert tc.__file__.startswith(sys.argv[1]), tc.__file__
records = [{"path": "/srv/app/module%d.py" % i, "size": i * 7, "kind": "file"} for i in range(300)]
data = json.dumps(records).encode()
for method in (tc.Compression.Gzip, tc.Compression.Brotli, tc.Compression.Deflate):
    assert tc.decompress(tc.compress(data, method), method) == data, method
big = data * 400  # grows every decoder's output buffer several times
for method in (tc.Compression.Gzip, tc.Compression.Deflate):
    assert tc.decompress(tc.compress(big, method), method) == big, method


# The path tree returns records in the order of its tree.
def by_path(items):
    return sorted(items, key=lambda record: record["path"])


restored = tc.decompress(tc.compress(data, tc.Compression.Optimize), tc.Compression.Optimize)
assert by_path(json.loads(restored.decode())) == by_path(records)
pipeline = tc.Compressor()
restored = pipeline.decompress_from_bytes(pipeline.compress_to_bytes(data))
assert by_path(json.loads(restored.decode())) == by_path(records)
try:
    tc.decompress(b"", tc.Compression.Optimize)
    raise AssertionError("no CodecError")
except tc.CodecError as error:
    assert error.args == ("Decompression error: Invalid format: Data too short",), error.args
# The class is frozen where the interpreter can enforce it; it has no docstring anywhere.
assert tc.Compression.Gzip.__doc__ is None and tc.Compression.__doc__ is None
if sys.version_info >= (3, 10):
    try:
        tc.Compression.Gzip = tc.Compression.Brotli
        raise AssertionError("Compression.Gzip was rebound")
    except TypeError:
        pass
print(platform.python_version())
