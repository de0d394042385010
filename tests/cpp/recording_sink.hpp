// An output sink that keeps its result as Bytes and records the size of every
// reservation it was asked for.
#pragma once

#include <vector>

#include "output_sink.hpp"

class RecordingSink final : public tovak::OutputSink {
public:
    char* reserve(std::size_t size) override {
        sizes.push_back(size);
        bytes.clear();
        return tovak::append_uninitialized(bytes, size);
    }

    tovak::Bytes bytes;
    std::vector<std::size_t> sizes;
};
