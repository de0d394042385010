// Keyed hash: the reference SipHash values, and the (number, bytes) form agreeing with its message.
#include <gtest/gtest.h>

#include <string>

#include "compressors/optimize/shared/keyed_hash.hpp"

namespace tovak::optimize::keyed_hash {
namespace {

constexpr Key kReferenceKey{0x0706050403020100ULL, 0x0F0E0D0C0B0A0908ULL};

std::string counting_bytes(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(i));
    return s;
}

TEST(KeyedHash, MatchesSipHash24ReferenceVectors) {
    EXPECT_EQ((siphash<2, 4>(counting_bytes(0), kReferenceKey)), 0x726FDB47DD0E0E31ULL);
    EXPECT_EQ((siphash<2, 4>(counting_bytes(15), kReferenceKey)), 0xA129CA6149BE45E5ULL);
    EXPECT_EQ((siphash<2, 4>(counting_bytes(63), kReferenceKey)), 0x958A324CEB064572ULL);
}

TEST(KeyedHash, NumberPrefixIsHashedAsItsEightBytes) {
    for (std::size_t n : {0, 1, 7, 8, 9, 31}) {
        const std::string tail = counting_bytes(n);
        const std::uint64_t word = 0x1122334455667788ULL;
        std::string message;
        for (int i = 0; i < 8; ++i) message.push_back(static_cast<char>(word >> (8 * i)));
        message += tail;
        EXPECT_EQ((siphash<1, 3>(word, tail, kReferenceKey)), (siphash<1, 3>(message, kReferenceKey))) << n;
    }
}

TEST(KeyedHash, ProcessKeyIsStableWithinTheProcess) {
    EXPECT_EQ(hash("segment"), hash("segment"));
    EXPECT_NE(hash("segment"), hash("segmenu"));
    EXPECT_NE(hash(1, "segment"), hash(2, "segment"));
}

}  // namespace
}  // namespace tovak::optimize::keyed_hash
