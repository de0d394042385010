"""tovak_codec: the Python face of the codec library, re-exporting the extension module."""

from ._tovak_codec import CodecError, Compression, Compressor, OptimizeError, compress, decompress

__all__ = ["CodecError", "OptimizeError", "Compression", "Compressor", "compress", "decompress"]
