// The optimized container reader (header parser and zstd payload) on arbitrary
// bytes; a container it reads is written and read back to the same record, and
// its payload decodes into the result as the streaming path decodes it.
#include "compressors/optimize/container.hpp"
#include "fuzz_support.hpp"
#include "payload_oracle.hpp"

using tovak::optimize::CompressedOutput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const auto parts = CompressedOutput::read_parts(fuzz::as_view(data, size)); parts && !parts->payload.empty())
        fuzz::check_payload_paths(parts->payload);
    const auto read = CompressedOutput::deserialize(fuzz::as_view(data, size));
    if (!read || read->data.size() > fuzz::kMaxCheckedOutput) return 0;
    const auto written = CompressedOutput::serialize(*read);
    fuzz::check(written.has_value(), "serialize failed");
    const auto again = CompressedOutput::deserialize(*written);
    fuzz::check(again && *again == *read, "container changed on a round trip");
    return 0;
}
