// OptimizeError display texts.
#include "compressors/optimize/error.hpp"

namespace tovak::optimize {

// Each kind's prefix is followed by message_, except for UnsupportedVersion, which prints its
// number instead: version 7 gives "Unsupported version: 7".
std::string OptimizeError::display() const {
    switch (kind_) {
    case Kind::CompressionFailed: return "Compression failed: " + message_;
    case Kind::DecompressionFailed: return "Decompression failed: " + message_;
    case Kind::DeserializationFailed: return "Deserialization failed: " + message_;
    case Kind::InvalidFormat: return "Invalid format: " + message_;
    case Kind::UnsupportedVersion: return "Unsupported version: " + std::to_string(version_);
    }
    // Reached only for a kind value outside the five members, and yields an empty text.
    return {};
}

}  // namespace tovak::optimize
