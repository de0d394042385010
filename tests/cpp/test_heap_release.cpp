// put_releasing: the result arrives whole, in one reservation of its exact size,
// whatever its size against the pages and copy steps it is handed back in, and
// from any start within it.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "heap_release.hpp"
#include "recording_sink.hpp"

TEST(HeapReleaseTest, PutReleasingCopiesEveryByteOnce) {
    constexpr std::size_t kStep = std::size_t{1} << 18;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, kStep, kStep + 1,
                                   4 * kStep - 1, (std::size_t{3} << 20) + 4097}) {
        for (const std::size_t begin : {std::size_t{0}, size / 3}) {
            std::string bytes(size, '\0');
            for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + i / 4096);
            const std::string expected = bytes.substr(begin);
            RecordingSink sink;
            // A thread of its own: pages are handed back only past the thread's
            // largest result so far, and every case should take that path.
            std::thread([&] { tovak::put_releasing(sink, std::move(bytes), begin); }).join();
            EXPECT_EQ(sink.sizes, std::vector<std::size_t>{size - begin}) << size << " from " << begin;
            EXPECT_TRUE(sink.bytes == expected) << size << " from " << begin;
            EXPECT_TRUE(bytes.empty()) << size;
        }
    }
}

TEST(HeapReleaseTest, GrowsOnlyPastTheLargestSoFar) {
    std::size_t largest = 0;
    EXPECT_FALSE(tovak::grows(largest, 0));
    EXPECT_TRUE(tovak::grows(largest, 10));
    EXPECT_FALSE(tovak::grows(largest, 10));
    EXPECT_FALSE(tovak::grows(largest, 9));
    EXPECT_TRUE(tovak::grows(largest, 11));
    EXPECT_EQ(largest, 11u);
}
