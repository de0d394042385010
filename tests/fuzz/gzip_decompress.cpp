// Gzip decoding of arbitrary bytes, and the round trip of whatever decodes.
#include "codec_round_trip.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::decode_and_recode(data, size, tovak::compressors::Compression::Gzip);
}
