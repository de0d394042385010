// The string scan against a byte-by-byte reading: the first special byte, and whether a byte before it is not ASCII.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "compressors/optimize/shared/scan.hpp"
#include "exact_buffer.hpp"

using namespace tovak::optimize;

// Each text is 0 to 50 bytes of 'x', and about one byte in six is swapped for a byte from the
// pool. The pool holds 0x7F and 0x80 on either side of the ASCII limit, lead and high bytes, the
// quote, the backslash, control bytes and a space.
TEST(ScanTest, SpecialByteAndNonAsciiBeforeIt) {
    std::mt19937 rng(5);
    const std::string bytes = std::string("ab\x7F\x80\xC3\xFF\"\\\x1F\x01 ", 11);
    for (int i = 0; i < 20000; ++i) {
        std::string text(std::uniform_int_distribution<std::size_t>(0, 50)(rng), 'x');
        for (char& c : text)
            if (rng() % 6 == 0) c = bytes[rng() % bytes.size()];
        const ExactBuffer exact(text);
        const char* const begin = exact.view().data();
        const char* const end = begin + text.size();
        std::size_t special = 0;
        bool non_ascii = false;
        // The reference walks byte by byte to the first special byte and ORs in whether any byte
        // it passed is 0x80 or above. Bytes at or after the special byte are not counted. With no
        // special byte, special equals the size and the scan must return end.
        while (special < text.size() && !scan::is_string_special(static_cast<unsigned char>(text[special])))
            non_ascii |= static_cast<unsigned char>(text[special++]) >= 0x80;
        bool found_non_ascii = false;
        ASSERT_EQ(scan::find_string_special(begin, end, found_non_ascii) - begin, static_cast<std::ptrdiff_t>(special)) << text;
        EXPECT_EQ(found_non_ascii, non_ascii) << text;
        // The overload without the flag must stop at the same byte.
        EXPECT_EQ(scan::find_string_special(begin, end) - begin, static_cast<std::ptrdiff_t>(special)) << text;
    }
}
