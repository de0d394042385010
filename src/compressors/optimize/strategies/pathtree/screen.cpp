// The path-tree screen: 64 bytes at a time, the slashes and backslashes
// located, and the quotes just before each read on their own.
#include "compressors/optimize/strategies/pathtree/screen.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovak::optimize::pathtree {

namespace {

bool slash_byte(char c) { return c == '/' || c == '\\'; }

class Screen final : public TextScreen {
public:
    explicit Screen(BytesView text) : p_(text.data()), n_(text.size()) {}

    // A quote that opens a path has a slash or a backslash one to three bytes
    // after it: each of those is looked back from.
    bool clear(std::size_t from, std::size_t to) override {
        std::size_t i = from;
#if defined(__SSE2__)
        for (; to - i >= 64; i += 64) {
            __m128i slash[4];
            __m128i any = _mm_setzero_si128();
            for (int k = 0; k < 4; ++k) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_ + i + 16 * static_cast<std::size_t>(k)));
                slash[k] = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
                any = _mm_or_si128(any, slash[k]);
            }
            if (_mm_movemask_epi8(any) == 0) continue;
            std::uint64_t bits = 0;
            for (int k = 0; k < 4; ++k)
                bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(slash[k]))) << (16 * k);
            for (; bits != 0; bits &= bits - 1)
                if (opened_before(i + static_cast<std::size_t>(std::countr_zero(bits)))) return false;
        }
#endif
        for (; i < to; ++i)
            if (slash_byte(p_[i]) && opened_before(i)) return false;
        return true;
    }

private:
    // The slash or backslash at s: a quote one to three bytes before it that opens a path.
    bool opened_before(std::size_t s) const {
        for (std::size_t back = 1; back <= 3 && back <= s; ++back)
            if (p_[s - back] == '"' && !escaped(s - back) && opens_path(s - back)) return true;
        return false;
    }

    // A quote after an odd run of backslashes stands inside a string: no
    // backslash stands outside one in a text that reads.
    bool escaped(std::size_t q) const {
        std::size_t run = 0;
        while (run < q && p_[q - 1 - run] == '\\') ++run;
        return run % 2 == 1;
    }

    // The bytes after the quote at q.
    bool opens_path(std::size_t q) const {
        const auto at = [this, q](std::size_t k) { return q + k < n_ ? p_[q + k] : '\0'; };
        if (at(1) == '/') return true;
        if (at(1) == '\\') return at(2) != 'u' || (at(3) == '0' && at(4) == '0' && at(5) >= '0' && at(5) <= '7');
        if (at(2) == ':') return slash_byte(at(3));
        if (at(2) == '\\') return q + 8 <= n_ && (std::memcmp(p_ + q + 3, "u003a", 5) == 0 || std::memcmp(p_ + q + 3, "u003A", 5) == 0);
        return false;
    }

    const char* p_;
    std::size_t n_;
};

}  // namespace

std::unique_ptr<TextScreen> path_screen(BytesView text) { return std::make_unique<Screen>(text); }

}  // namespace tovak::optimize::pathtree
