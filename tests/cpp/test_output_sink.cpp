// Copying a finished result into a sink while giving its pages back.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "output_sink.hpp"
#include "page_release.hpp"
#include "recording_sink.hpp"

using tovak::Bytes;

namespace {

Bytes pattern(std::size_t size) {
    Bytes bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('!' + (i * 131 + i / 4096) % 90);
    return bytes;
}

}  // namespace

// Sizes around the copy's steps (256 KiB) and pages, far beyond any first step.
TEST(OutputSinkTest, ConsumedResultArrivesWhole) {
    constexpr std::size_t kStep = std::size_t{256} << 10;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4097}, kStep - 1,
                                   kStep, kStep + 1, 3 * kStep + 4097, std::size_t{9} << 20}) {
        SCOPED_TRACE(size);
        const Bytes expected = pattern(size);
        Bytes given = expected;
        RecordingSink sink;
        tovak::put_consumed(sink, std::move(given));
        EXPECT_EQ(sink.bytes, expected);
        EXPECT_EQ(sink.sizes, std::vector<std::size_t>{size});
    }
}

// Only whole pages inside the range go; the bytes beside them, and the
// buffer's first and last bytes, stay as they were.
TEST(OutputSinkTest, ReleasedPagesLeaveTheRestAlone) {
    struct Case { std::size_t size, from, to; bool released; };
    const Case cases[] = {
        {std::size_t{1} << 20, 0, std::size_t{1} << 20, true},  // everything: the ends stay
        {std::size_t{1} << 20, 10000, 50000, true},
        {std::size_t{1} << 20, 4096, 4097, false},
        {100, 0, 100, false},
        {std::size_t{1} << 20, 50000, 10000, false},  // empty range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.from) + " " + std::to_string(c.to));
        const Bytes expected = pattern(c.size);
        Bytes buffer = expected;
        tovak::release_pages(buffer.data(), buffer.size(), c.from, c.to);
        std::size_t changed_first = buffer.size(), changed_last = 0;
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            if (buffer[i] == expected[i]) continue;
            EXPECT_EQ(buffer[i], '\0') << i;  // a released page reads as zeros
            changed_first = std::min(changed_first, i);
            changed_last = i;
        }
        EXPECT_EQ(changed_first != buffer.size(), c.released);
        if (changed_first == buffer.size()) continue;
        EXPECT_GE(changed_first, 64u);
        EXPECT_LT(changed_last, c.to);
        EXPECT_LT(changed_last + 64, buffer.size());
        // The page holding `from` may go (everything before `to` is dead), nothing earlier.
        EXPECT_GE(changed_first + 4096, c.from);
    }
}
