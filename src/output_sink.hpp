// OutputSink: the owner of a call's result, which the core fills in place once it
// knows the result's final size (a Python bytes object cannot be resized).
#pragma once

#include <cstddef>
#include <cstring>

#include "bytes.hpp"

namespace tovak {

class OutputSink {
public:
    // A buffer of exactly `size` bytes for the caller to fill, owned by the sink;
    // it replaces any buffer reserved before. Throws std::bad_alloc when none can
    // be had, like any allocation of the core; never returns null.
    virtual char* reserve(std::size_t size) = 0;

protected:
    ~OutputSink() = default;
};

// A finished result copied in.
inline void put(OutputSink& sink, BytesView bytes) {
    char* out = sink.reserve(bytes.size());
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
}

// A sink over a Bytes of the caller's, for callers that want the result as Bytes.
class BytesSink final : public OutputSink {
public:
    explicit BytesSink(Bytes& out) : out_(out) {}

    char* reserve(std::size_t size) override {
        out_.clear();  // nothing to carry over when the buffer grows
        return append_uninitialized(out_, size);
    }

private:
    Bytes& out_;
};

}  // namespace tovak
