"""The extension module's Python face: names, documentation, argument rules, the
Compression and Compressor classes, thread binding, reference balance and memory."""

import ctypes
import gc
import subprocess
import sys
import textwrap
import threading
import tracemalloc
import weakref
import zlib

import pytest

import tovak_codec
from tovak_codec import (
    CodecError,
    Compression,
    Compressor,
    OptimizeError,
    _tovak_codec,
    compress,
    decompress,
)

PUBLIC_NAMES = ["CodecError", "OptimizeError", "Compression", "Compressor", "compress", "decompress"]
MEMBERS = [("Gzip", 0), ("Brotli", 1), ("Deflate", 2), ("Optimize", 3)]
JSON = b'{"name": "tovak", "values": [1, 2, 3], "nested": {"ok": true}}'


class BytesSubclass(bytes):
    pass


# --- Module surface ---------------------------------------------------------


def test_all_lists_the_six_names_in_start_up_order():
    assert _tovak_codec.__all__ == PUBLIC_NAMES
    assert tovak_codec.__all__ == PUBLIC_NAMES
    for name in PUBLIC_NAMES:
        assert getattr(tovak_codec, name) is getattr(_tovak_codec, name)


def test_module_docstring_is_empty():
    assert _tovak_codec.__doc__ == ""


def test_entry_point_refuses_a_second_initialisation():
    entry_point = ctypes.PyDLL(_tovak_codec.__file__).PyInit__tovak_codec
    entry_point.restype = ctypes.py_object
    with pytest.raises(ImportError):
        entry_point()


@pytest.mark.parametrize(
    "obj, doc, signature",
    [
        pytest.param(compress, "Compress data using the specified algorithm.", "(data, compression)", id="compress"),
        pytest.param(
            decompress, "Decompress data using the specified algorithm.", "(data, compression)", id="decompress"
        ),
        pytest.param(
            Compressor.compress_to_bytes,
            "Compress JSON bytes \u2192 serialized binary (with zstd + XKQB header).",
            "($self, json)",
            id="compress_to_bytes",
        ),
        pytest.param(
            Compressor.decompress_from_bytes,
            "Decompress serialized binary \u2192 original JSON bytes.",
            "($self, data)",
            id="decompress_from_bytes",
        ),
    ],
)
def test_function_documentation_and_signature(obj, doc, signature):
    assert obj.__doc__ == doc
    assert obj.__text_signature__ == signature


def test_compressor_class_documentation():
    assert Compressor.__doc__ == "Optimize pipeline compressor for JSON data."
    assert Compressor().__doc__ == "Optimize pipeline compressor for JSON data."


@pytest.mark.skipif(
    sys.version_info < (3, 10), reason="before 3.10 PyType_FromSpec drops a class's signature line"
)
def test_compressor_class_signature():
    assert Compressor.__text_signature__ == "()"


@pytest.mark.parametrize("cls", [Compression, Compressor], ids=lambda c: c.__name__)
def test_classes_are_created_under_builtins(cls):
    assert cls.__module__ == "builtins"
    assert cls.__qualname__ == cls.__name__


def test_compression_has_no_docstring():
    assert Compression.__doc__ is None
    assert Compression.Gzip.__doc__ is None


@pytest.mark.parametrize("exc", [CodecError, OptimizeError], ids=lambda e: e.__name__)
def test_exception_types(exc):
    assert exc.__module__ == "tovak_codec"
    assert exc.__bases__ == (Exception,)
    assert exc.__doc__ is None


def test_exception_types_are_unrelated():
    assert not issubclass(CodecError, OptimizeError)
    assert not issubclass(OptimizeError, CodecError)


@pytest.mark.parametrize(
    "call, exc, message",
    [
        pytest.param(
            lambda: decompress(b"", Compression.Optimize),
            CodecError,
            "Decompression error: Invalid format: Data too short",
            id="front-end",
        ),
        pytest.param(
            lambda: Compressor().decompress_from_bytes(b""),
            OptimizeError,
            "Invalid format: Data too short",
            id="pipeline-without-codec-prefix",
        ),
    ],
)
def test_library_errors_carry_their_display_text_as_only_argument(call, exc, message):
    with pytest.raises(exc) as info:
        call()
    assert info.value.args == (message,)
    assert str(info.value) == message


# --- Arguments --------------------------------------------------------------


@pytest.mark.parametrize("function", [compress, decompress], ids=lambda f: f.__name__)
@pytest.mark.parametrize(
    "args, kwargs",
    [
        pytest.param((), {}, id="no-arguments"),
        pytest.param((b"x",), {}, id="data-only"),
        pytest.param((), {"compression": Compression.Gzip}, id="compression-only"),
        pytest.param((b"x", Compression.Gzip, None), {}, id="third-positional"),
        pytest.param((b"x", Compression.Gzip), {"level": 6}, id="unknown-keyword"),
        pytest.param((b"x",), {"data": b"x", "compression": Compression.Gzip}, id="data-twice"),
        pytest.param((b"x", Compression.Gzip), {"compression": Compression.Gzip}, id="compression-twice"),
    ],
)
def test_wrong_arity_or_names_raise_type_error(function, args, kwargs):
    with pytest.raises(TypeError):
        function(*args, **kwargs)


@pytest.mark.parametrize(
    "args, kwargs",
    [
        pytest.param((JSON, Compression.Deflate), {}, id="positional"),
        pytest.param((), {"data": JSON, "compression": Compression.Deflate}, id="keywords"),
        pytest.param((), {"compression": Compression.Deflate, "data": JSON}, id="keywords-reversed"),
        pytest.param((JSON,), {"compression": Compression.Deflate}, id="mixed"),
        pytest.param((BytesSubclass(JSON), Compression.Deflate), {}, id="bytes-subclass"),
    ],
)
def test_every_accepted_call_form_gives_the_same_result(args, kwargs):
    expected = compress(JSON, Compression.Deflate)
    assert compress(*args, **kwargs) == expected
    assert decompress(BytesSubclass(expected), compression=Compression.Deflate) == JSON


NOT_BYTES = [
    pytest.param(bytearray(b"x"), id="bytearray"),
    pytest.param(memoryview(b"x"), id="memoryview"),
    pytest.param("x", id="str"),
    pytest.param(None, id="None"),
    pytest.param([120], id="list"),
]


@pytest.mark.parametrize("function", [compress, decompress], ids=lambda f: f.__name__)
@pytest.mark.parametrize("data", NOT_BYTES)
def test_data_must_be_bytes(function, data):
    with pytest.raises(TypeError, match="'data'"):
        function(data, Compression.Gzip)


@pytest.mark.parametrize("function", [compress, decompress], ids=lambda f: f.__name__)
@pytest.mark.parametrize(
    "compression",
    [
        pytest.param(0, id="int-0"),
        pytest.param(3, id="int-3"),
        pytest.param(True, id="bool"),
        pytest.param("Gzip", id="member-name"),
        pytest.param(None, id="None"),
        pytest.param(Compression, id="the-class"),
    ],
)
def test_compression_must_be_a_member(function, compression):
    with pytest.raises(TypeError, match="'compression'"):
        function(b"x", compression)


def test_data_is_checked_before_compression():
    with pytest.raises(TypeError, match="'data'"):
        compress(bytearray(b"x"), 0)


def _is_raw_deflate(blob, expected):
    inflater = zlib.decompressobj(-15)
    try:
        return inflater.decompress(blob) == expected and inflater.eof
    except zlib.error:
        return False


# Each member must reach its own codec: recognise each output by its framing.
@pytest.mark.parametrize(
    "member, looks_right",
    [
        pytest.param(Compression.Gzip, lambda out: out[:4] == b"\x1f\x8b\x08\x00", id="Gzip"),
        pytest.param(
            Compression.Brotli,
            lambda out: out[:2] != b"\x1f\x8b" and out[:4] != b"XKQB" and not _is_raw_deflate(out, JSON),
            id="Brotli",
        ),
        pytest.param(Compression.Deflate, lambda out: _is_raw_deflate(out, JSON), id="Deflate"),
        pytest.param(Compression.Optimize, lambda out: out[:4] == b"XKQB", id="Optimize"),
    ],
)
def test_each_member_reaches_its_own_codec(member, looks_right):
    out = compress(JSON, member)
    assert looks_right(out)
    assert decompress(out, member) == JSON


def test_compressor_takes_no_arguments():
    with pytest.raises(TypeError):
        Compressor(1)
    with pytest.raises(TypeError):
        Compressor(json=JSON)


@pytest.mark.parametrize(
    "method, parameter",
    [
        pytest.param("compress_to_bytes", "json", id="compress_to_bytes"),
        pytest.param("decompress_from_bytes", "data", id="decompress_from_bytes"),
    ],
)
def test_compressor_method_arguments(method, parameter):
    bound = getattr(Compressor(), method)
    for wrong in (bytearray(b"{}"), "{}", None):
        with pytest.raises(TypeError, match="'%s'" % parameter):
            bound(wrong)
    with pytest.raises(TypeError):
        bound()
    with pytest.raises(TypeError):
        bound(b"{}", b"{}")
    with pytest.raises(TypeError):
        bound(b"{}", **{parameter: b"{}"})
    with pytest.raises(TypeError):
        bound(other=b"{}")


def test_compressor_round_trip_by_keyword_and_bytes_subclass():
    compressor = Compressor()
    container = compressor.compress_to_bytes(json=BytesSubclass(JSON))
    assert type(container) is bytes and container[:4] == b"XKQB"
    assert compressor.decompress_from_bytes(data=BytesSubclass(container)) == JSON


# --- The Compression class --------------------------------------------------


def test_members_in_order_with_their_values():
    declared = [name for name in vars(Compression) if not name.startswith("_")]
    assert declared == [name for name, _ in MEMBERS]
    for name, value in MEMBERS:
        member = getattr(Compression, name)
        assert type(member) is Compression
        assert int(member) == value
        assert repr(member) == str(member) == "Compression." + name
    assert Compression.Gzip is Compression.Gzip


EQUAL = [
    pytest.param(Compression.Gzip, 0, id="Gzip-int-0"),
    pytest.param(0, Compression.Gzip, id="int-0-Gzip"),
    pytest.param(Compression.Optimize, 3, id="Optimize-int-3"),
    pytest.param(Compression.Brotli, True, id="Brotli-True"),
    pytest.param(Compression.Gzip, False, id="Gzip-False"),
    pytest.param(Compression.Deflate, Compression.Deflate, id="member-itself"),
]
NOT_EQUAL = [
    pytest.param(Compression.Gzip, Compression.Brotli, id="Gzip-Brotli"),
    pytest.param(Compression.Gzip, True, id="Gzip-True"),
    pytest.param(True, Compression.Gzip, id="True-Gzip"),
    pytest.param(Compression.Gzip, 1, id="Gzip-int-1"),
    pytest.param(Compression.Optimize, 3.0, id="Optimize-float-3.0"),
    pytest.param(Compression.Gzip, "Gzip", id="member-name-string"),
    pytest.param(Compression.Gzip, "Compression.Gzip", id="member-repr-string"),
    pytest.param(Compression.Gzip, 2**64, id="Gzip-2**64"),
    pytest.param(Compression.Gzip, -(2**64), id="Gzip-minus-2**64"),
    pytest.param(Compression.Gzip, None, id="Gzip-None"),
]


class IndexOnly:
    """An integer only through __index__, as numpy scalars are."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class IntOnly:
    """Convertible with int() but not an index: must not compare equal."""

    def __int__(self):
        return 2


EQUAL.append(pytest.param(Compression.Deflate, IndexOnly(2), id="Deflate-__index__-2"))
NOT_EQUAL.append(pytest.param(Compression.Deflate, IndexOnly(3), id="Deflate-__index__-3"))
NOT_EQUAL.append(pytest.param(Compression.Deflate, IntOnly(), id="Deflate-__int__-only"))


@pytest.mark.parametrize("left, right", EQUAL)
def test_equal(left, right):
    assert (left == right) is True
    assert (left != right) is False


@pytest.mark.parametrize("left, right", NOT_EQUAL)
def test_not_equal(left, right):
    assert (left == right) is False
    assert (left != right) is True


@pytest.mark.parametrize(
    "operation",
    [
        pytest.param(lambda: Compression.Gzip < Compression.Brotli, id="less"),
        pytest.param(lambda: Compression.Gzip <= Compression.Gzip, id="less-equal"),
        pytest.param(lambda: Compression.Optimize > 0, id="greater-than-int"),
        pytest.param(lambda: 0 >= Compression.Gzip, id="int-greater-equal"),
        pytest.param(lambda: hash(Compression.Gzip), id="hash"),
        pytest.param(lambda: {Compression.Gzip}, id="set-element"),
        pytest.param(lambda: {Compression.Gzip: 1}, id="dict-key"),
        pytest.param(lambda: Compression(), id="construct"),
        pytest.param(lambda: Compression(0), id="construct-from-value"),
    ],
)
def test_unsupported_operations_raise_type_error(operation):
    with pytest.raises(TypeError):
        operation()


def test_hash_is_none():
    assert Compression.__hash__ is None


def test_construction_message():
    with pytest.raises(TypeError) as info:
        Compression()
    assert str(info.value) == "No constructor defined for Compression"


@pytest.mark.parametrize("member", [Compression.Gzip, Compression.Optimize], ids=repr)
def test_member_is_always_true(member):
    assert bool(member) is True


@pytest.mark.parametrize("cls", [Compression, Compressor], ids=lambda c: c.__name__)
def test_classes_cannot_be_subclassed(cls):
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})


@pytest.mark.parametrize("make", [lambda: Compression.Gzip, Compressor], ids=["Compression", "Compressor"])
def test_instances_have_no_attribute_dictionary_or_weak_references(make):
    instance = make()
    with pytest.raises(AttributeError):
        instance.extra = 1
    assert not hasattr(instance, "__dict__")
    with pytest.raises(TypeError):
        weakref.ref(instance)


@pytest.mark.skipif(sys.version_info < (3, 10), reason="the limited API cannot freeze a class before 3.10")
@pytest.mark.parametrize(
    "change",
    [
        pytest.param(lambda: setattr(Compression, "Gzip", Compression.Brotli), id="rebind-member"),
        pytest.param(lambda: delattr(Compression, "Optimize"), id="delete-member"),
        pytest.param(lambda: setattr(Compression, "Zstd", 4), id="add-member"),
        pytest.param(lambda: setattr(Compressor, "compress_to_bytes", None), id="rebind-method"),
    ],
)
def test_classes_cannot_be_changed(change):
    with pytest.raises(TypeError):
        change()
    assert [int(m) for m in (Compression.Gzip, Compression.Brotli, Compression.Deflate, Compression.Optimize)] == [0, 1, 2, 3]
    assert not hasattr(Compression, "Zstd")


def test_member_docstring_is_none():
    assert Compression.Gzip.__doc__ is None


def test_compressor_has_default_repr():
    assert repr(Compressor()).startswith("<builtins.Compressor object at 0x")


# --- Thread binding ---------------------------------------------------------

SENT_MESSAGE = "_tovak_codec::Compressor is unsendable, but sent to another thread"
DROPPED_SUFFIX = " is unsendable, but is being dropped on another thread"


def run_in_thread(work):
    """Runs `work` on a new thread; returns its result or the exception it raised."""
    outcome = []

    def target():
        try:
            outcome.append(work())
        except BaseException as exc:  # handed back to the test thread
            # Without its traceback: the frames it holds would keep objects of
            # the test alive in a cycle, for a collection that may then run on
            # another thread and report them dropped there.
            outcome.append(exc.with_traceback(None))

    thread = threading.Thread(target=target)
    thread.start()
    thread.join()
    return outcome[0]


@pytest.mark.parametrize(
    "method, argument",
    [
        pytest.param("compress_to_bytes", JSON, id="compress_to_bytes"),
        # Would raise OptimizeError if the pipeline ran.
        pytest.param("decompress_from_bytes", b"", id="decompress_from_bytes"),
    ],
)
def test_compressor_used_on_another_thread_fails_without_running(method, argument):
    compressor = Compressor()
    error = run_in_thread(lambda: getattr(compressor, method)(argument))
    assert type(error) is RuntimeError
    assert SENT_MESSAGE in str(error)
    assert compressor.decompress_from_bytes(compressor.compress_to_bytes(JSON)) == JSON


@pytest.fixture
def unraisable(monkeypatch):
    # Garbage an earlier test left is collected now, before the watch starts: a
    # collection that a worker thread ran later would report its Compressors.
    gc.collect()
    seen = []
    monkeypatch.setattr(sys, "unraisablehook", lambda report: seen.append((report.exc_type, str(report.exc_value))))
    return seen


def assert_reported_dropped_on_another_thread(unraisable):
    assert len(unraisable) == 1
    exc_type, message = unraisable[0]
    assert exc_type is RuntimeError
    assert message.endswith(DROPPED_SUFFIX)


def test_compressor_made_on_a_worker_thread_belongs_to_it(unraisable):
    compressor = run_in_thread(Compressor)
    with pytest.raises(RuntimeError, match="unsendable, but sent to another thread"):
        compressor.compress_to_bytes(JSON)
    del compressor
    gc.collect()
    assert_reported_dropped_on_another_thread(unraisable)


def test_compressor_stays_bound_when_its_thread_ident_is_reused(unraisable):
    # Thread idents are reused once a thread ends: an object made on a finished
    # thread must not run on a new thread that inherits its ident.
    creator, compressor = run_in_thread(lambda: (threading.get_ident(), Compressor()))
    idents = []
    for _ in range(20):
        error = run_in_thread(lambda: idents.append(threading.get_ident()) or compressor.compress_to_bytes(JSON))
        assert type(error) is RuntimeError and SENT_MESSAGE in str(error)
    del compressor
    gc.collect()
    assert_reported_dropped_on_another_thread(unraisable)
    if creator not in idents:
        pytest.skip("this platform gave no thread the ident of an ended one")


def test_compressor_dropped_on_another_thread_is_reported(unraisable):
    holder = [Compressor()]
    run_in_thread(holder.clear)
    assert_reported_dropped_on_another_thread(unraisable)


def test_compressor_dropped_on_its_own_thread_is_silent(unraisable):
    run_in_thread(lambda: Compressor().compress_to_bytes(JSON))
    holder = [Compressor()]
    holder.pop()
    gc.collect()
    assert unraisable == []


# --- Reference balance and memory -------------------------------------------

ERROR_PATH_CALLS = [
    pytest.param(lambda: compress(bytearray(b"x"), Compression.Gzip), id="data-wrong-type"),
    pytest.param(lambda: compress(b"x", 0), id="compression-wrong-type"),
    pytest.param(lambda: compress(b"x", Compression.Gzip, unknown=1), id="unknown-keyword"),
    pytest.param(lambda: compress(JSON, compression=Compression.Gzip, data=JSON), id="repeated-argument"),
    pytest.param(lambda: decompress(JSON, Compression.Gzip), id="codec-error"),
    pytest.param(lambda: decompress(b"", Compression.Optimize), id="optimize-codec-error"),
    pytest.param(lambda: Compressor().decompress_from_bytes(JSON), id="optimize-error"),
    pytest.param(lambda: Compressor(1), id="compressor-argument"),
    pytest.param(lambda: Compression(), id="compression-construction"),
]


class _MallInfo2(ctypes.Structure):
    _fields_ = [
        (name, ctypes.c_size_t)
        for name in ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks", "keepcost")
    ]


def _malloc_counter():
    """A function giving the bytes malloc has handed out and not had back, or None
    where the C library cannot say (glibc before 2.33, or not glibc)."""
    try:
        mallinfo2 = ctypes.CDLL(None).mallinfo2
    except (OSError, AttributeError):
        return None
    mallinfo2.restype = _MallInfo2

    def in_use():
        info = mallinfo2()
        return info.uordblks + info.hblkhd

    return in_use


_malloc_in_use = _malloc_counter()

# What is allocated, counted three ways: bytes of Python's allocations (as
# tracemalloc sees them), blocks of Python's small-object allocator, and bytes
# from malloc, where the C++ side's allocations show. One allocation leaked per
# call adds at least this much per call to each: an object() is 16 bytes, any
# small allocation is a block, the least malloc chunk is 32 bytes.
COUNTS = ("Python bytes", "Python blocks", "malloc bytes")
SMALLEST_LEAK = (16, 1, 32)
# Growth per call below this share of the smallest leak is no leak.
NO_LEAK_BELOW = 0.5


def _held():
    return tracemalloc.get_traced_memory()[0], sys.getallocatedblocks(), _malloc_in_use() if _malloc_in_use else 0


def _growth_per_call(call, rounds=2000):
    """What each call of `call` leaves behind, in each count as a share of the
    smallest leak: the growth from `rounds` to ten times `rounds` calls, divided
    by the calls between.

    A leak grows with the number of calls. Everything else that holds memory for
    a while (free lists and caches filling up, garbage awaiting the collector) is
    bounded: it shows in the first calls, which the slope leaves out, or at worst
    once in a while, so of three tries the least is kept; a leak shows in all three.
    """
    for _ in range(rounds):
        call()  # fills the free lists and caches the call uses
    tries = []
    for _ in range(3):
        gc.collect()
        tracemalloc.start()
        try:
            for _ in range(rounds):
                call()
            gc.collect()
            at_first = _held()
            for _ in range(9 * rounds):
                call()
            gc.collect()
            at_last = _held()
        finally:
            tracemalloc.stop()
        per_call = [(last - first) / (9 * rounds) for first, last in zip(at_first, at_last)]
        tries.append([growth / least for growth, least in zip(per_call, SMALLEST_LEAK)])
        if max(tries[-1]) < NO_LEAK_BELOW:
            break
    return min(tries, key=max)


def assert_leaves_nothing_behind(call):
    growth = _growth_per_call(call)
    assert max(growth) < NO_LEAK_BELOW, "left behind per call, as shares of the smallest leak: " + ", ".join(
        "%s %.2f" % pair for pair in zip(COUNTS, growth)
    )


def _swallow(call):
    def run():
        try:
            call()
        except Exception:
            pass

    return run


@pytest.mark.parametrize("call", ERROR_PATH_CALLS)
def test_error_paths_release_what_they_take(call):
    watched = [JSON, Compression.Gzip, Compression.Optimize, Compression, Compressor, CodecError, OptimizeError]
    gc.collect()  # an earlier failure's traceback may still hold references
    counts = [sys.getrefcount(obj) for obj in watched]
    assert_leaves_nothing_behind(_swallow(call))
    assert [sys.getrefcount(obj) for obj in watched] == counts


@pytest.mark.parametrize(
    "call",
    [
        pytest.param(lambda: decompress(compress(JSON, Compression.Gzip), Compression.Gzip), id="codec-round-trip"),
        pytest.param(
            lambda: Compressor().decompress_from_bytes(Compressor().compress_to_bytes(JSON)), id="compressor-round-trip"
        ),
    ],
)
def test_success_paths_release_what_they_take(call):
    watched = [JSON, Compression.Gzip, Compressor]
    gc.collect()
    counts = [sys.getrefcount(obj) for obj in watched]
    assert_leaves_nothing_behind(call)
    assert [sys.getrefcount(obj) for obj in watched] == counts


@pytest.mark.skipif(_malloc_in_use is None, reason="needs glibc's mallinfo2")
def test_compressor_frees_its_pipeline():
    # The pipeline lives in C++ memory, which only malloc's count sees.
    assert_leaves_nothing_behind(Compressor)


@pytest.mark.parametrize(
    "setup, call",
    [
        pytest.param(
            "data = bytes(range(256)) * (64 * 1024 * 4)  # 64 MiB of poorly compressible data",
            "compress(data, Compression.Gzip)",
            id="codec-buffer",
        ),
        # A small container whose result is 256 MiB: the result object itself cannot be had.
        pytest.param(
            "data = compress(b'a' * (256 << 20), Compression.Optimize)",
            "decompress(data, Compression.Optimize)",
            id="result-object",
        ),
    ],
)
def test_out_of_memory_becomes_memory_error(tmp_path, setup, call):
    # Under a tight address-space limit the codec's allocations fail; the module must
    # turn that into MemoryError rather than let it take the interpreter down.
    script = textwrap.dedent(
        f"""
        import resource
        # A spinning hang ends here: the limit is on CPU time, which a busy machine does not stretch.
        resource.setrlimit(resource.RLIMIT_CPU, (60, 60))
        from tovak_codec import Compression, compress, decompress
        {setup}
        with open("/proc/self/statm") as statm:
            used = int(statm.read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (used + 16 * 1024 * 1024,) * 2)
        try:
            {call}
        except MemoryError:
            print("MemoryError")
        """
    )
    # Run outside the source tree, whose tovak_codec/ has no built module.
    # A blocked hang uses no CPU: the wall-clock limit is far past any busy machine's time, for hangs only.
    result = subprocess.run(
        [sys.executable, "-c", script], cwd=tmp_path, capture_output=True, text=True, timeout=1800
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "MemoryError"
