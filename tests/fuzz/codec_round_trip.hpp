// Decoding of arbitrary bytes by one front-end method; whatever decodes must
// encode and decode back to itself.
#pragma once

#include "compressors/mod.hpp"
#include "fuzz_support.hpp"

namespace fuzz {

inline int decode_and_recode(const std::uint8_t* data, std::size_t size, tovak::compressors::Compression method) {
    using tovak::compressors::compress;
    using tovak::compressors::decompress;
    const auto decoded = decompress(as_view(data, size), method);
    if (!decoded || decoded->size() > kMaxCheckedOutput) return 0;
    const auto encoded = compress(*decoded, method);
    check(encoded.has_value(), "compression failed", encoded ? "" : encoded.error().display());
    const auto again = decompress(*encoded, method);
    check(again && *again == *decoded, "round trip changed the data");
    return 0;
}

}  // namespace fuzz
