"""The system zstd and brotli libraries that the extension links, called one-shot through ctypes: a floor for our call overhead.

The Python packages used as references bundle their own, newer copies of these libraries, so a
gap against them can be the library version rather than our wrapper. These functions call the
very libraries the extension uses (Debian's libzstd.so.1, libbrotlienc.so.1, libbrotlidec.so.1)
with the same settings, into an output buffer allocated once per input and reused: pure library
time, with no result object and no copy.
"""
from __future__ import annotations

import ctypes
from ctypes import POINTER, byref, c_char_p, c_int, c_size_t, c_void_p

ZSTD_LEVEL = 9
BROTLI_QUALITY, BROTLI_LGWIN, BROTLI_MODE_GENERIC = 4, 22, 0


def _load(name: str):
    try:
        return ctypes.CDLL(name)
    except OSError:
        return None


_zstd = _load("libzstd.so.1")
_benc = _load("libbrotlienc.so.1")
_bdec = _load("libbrotlidec.so.1")

if _zstd is not None:
    _zstd.ZSTD_versionString.restype = c_char_p
    _zstd.ZSTD_createCCtx.restype = c_void_p
    _zstd.ZSTD_createDCtx.restype = c_void_p
    _zstd.ZSTD_compressBound.restype = c_size_t
    _zstd.ZSTD_compressBound.argtypes = [c_size_t]
    _zstd.ZSTD_compressCCtx.restype = c_size_t
    _zstd.ZSTD_compressCCtx.argtypes = [c_void_p, c_void_p, c_size_t, c_char_p, c_size_t, c_int]
    _zstd.ZSTD_decompressDCtx.restype = c_size_t
    _zstd.ZSTD_decompressDCtx.argtypes = [c_void_p, c_void_p, c_size_t, c_char_p, c_size_t]
    _zstd.ZSTD_isError.restype = ctypes.c_uint
    _zstd.ZSTD_isError.argtypes = [c_size_t]
if _benc is not None and _bdec is not None:
    _benc.BrotliEncoderMaxCompressedSize.restype = c_size_t
    _benc.BrotliEncoderMaxCompressedSize.argtypes = [c_size_t]
    _benc.BrotliEncoderCompress.restype = c_int
    _benc.BrotliEncoderCompress.argtypes = [c_int, c_int, c_int, c_size_t, c_char_p, POINTER(c_size_t), c_void_p]
    _benc.BrotliEncoderVersion.restype = ctypes.c_uint32
    _bdec.BrotliDecoderDecompress.restype = c_int
    _bdec.BrotliDecoderDecompress.argtypes = [c_size_t, c_char_p, POINTER(c_size_t), c_void_p]


def versions() -> str:
    parts = []
    if _zstd is not None:
        parts.append("libzstd " + _zstd.ZSTD_versionString().decode())
    if _benc is not None:
        v = _benc.BrotliEncoderVersion()
        parts.append(f"libbrotli {v >> 24}.{(v >> 12) & 0xFFF}.{v & 0xFFF}")
    return ", ".join(parts) or "none found"


class ZstdFloor:
    """One-shot level-9 compression and decompression of one input, buffers reused."""

    available = _zstd is not None

    def __init__(self, data: bytes):
        self.cctx, self.dctx = _zstd.ZSTD_createCCtx(), _zstd.ZSTD_createDCtx()
        self.size = len(data)
        self.cbuf = ctypes.create_string_buffer(_zstd.ZSTD_compressBound(len(data)))
        self.dbuf = ctypes.create_string_buffer(max(1, len(data)))
        self.frame = ctypes.string_at(self.cbuf, self.compress(data))

    def compress(self, data: bytes) -> int:
        n = _zstd.ZSTD_compressCCtx(self.cctx, self.cbuf, len(self.cbuf), data, len(data), ZSTD_LEVEL)
        if _zstd.ZSTD_isError(n):
            raise RuntimeError("ZSTD_compressCCtx failed")
        return n

    def decompress(self, frame: bytes) -> int:
        n = _zstd.ZSTD_decompressDCtx(self.dctx, self.dbuf, len(self.dbuf), frame, len(frame))
        if _zstd.ZSTD_isError(n) or n != self.size:
            raise RuntimeError("ZSTD_decompressDCtx failed")
        return n


class BrotliFloor:
    """One-shot quality-4, lgwin-22 compression and decompression of one input, buffers reused."""

    available = _benc is not None and _bdec is not None

    def __init__(self, data: bytes):
        self.size = len(data)
        self.cbuf = ctypes.create_string_buffer(_benc.BrotliEncoderMaxCompressedSize(len(data)) or len(data) + 1024)
        self.dbuf = ctypes.create_string_buffer(max(1, len(data)))
        self.frame = ctypes.string_at(self.cbuf, self.compress(data))

    def compress(self, data: bytes) -> int:
        n = c_size_t(len(self.cbuf))
        if not _benc.BrotliEncoderCompress(BROTLI_QUALITY, BROTLI_LGWIN, BROTLI_MODE_GENERIC, len(data), data,
                                           byref(n), self.cbuf):
            raise RuntimeError("BrotliEncoderCompress failed")
        return n.value

    def decompress(self, frame: bytes) -> int:
        n = c_size_t(len(self.dbuf))
        if _bdec.BrotliDecoderDecompress(len(frame), frame, byref(n), self.dbuf) != 1 or n.value != self.size:
            raise RuntimeError("BrotliDecoderDecompress failed")
        return n.value
