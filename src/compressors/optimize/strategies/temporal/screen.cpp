// The temporal screen: 64 bytes at a time, the digits, dashes and backslashes
// located, and each place that might begin a candidate read on its own.
#include "compressors/optimize/strategies/temporal/screen.hpp"

#include <bit>
#include <cstdint>

#include "compressors/optimize/shared/byte_screen.hpp"
#include "compressors/optimize/shared/date_utils.hpp"
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/strategies/temporal/types.hpp"

namespace tovak::optimize::temporal {

namespace {

using fast::is_digit;
using fast::is_space;

class Screen final : public TextScreen {
public:
    explicit Screen(BytesView text) : p_(text.data()), n_(text.size()) {}

    bool clear(std::size_t from, std::size_t to) override { return !run(from, to); }

    // The backslash at i: an escape \u00 then 2 to 5 decodes to a byte a date
    // or a date-time may hold (a digit, '-', ':', ' ' or 'T').
    bool escape(std::size_t i) const {
        return i + 4 < n_ && p_[i + 1] == 'u' && p_[i + 2] == '0' && p_[i + 3] == '0' && p_[i + 4] >= '2' &&
               p_[i + 4] <= '5';
    }

    // The '-' at i, after a digit: four digits after a quote, and a closing
    // quote where a date or a date-time of that shape ends.
    bool date(std::size_t i) const {
        if (i < 5 || p_[i - 5] != '"') return false;
        for (std::size_t k = i - 4; k < i; ++k)
            if (!is_digit(p_[k])) return false;
        const std::size_t start = i - 4;
        for (const std::size_t length : {std::size_t{10}, std::size_t{19}})
            if (start + length < n_ && p_[start + length] == '"' &&
                date_utils::detect_string_format(BytesView(p_ + start, length)))
                return true;
        return false;
    }

    // The digit at i: the whole run of digits around it, when it is a member
    // value of epoch length and range. Runs already read are passed by.
    bool digits(std::size_t i) {
        if (i < read_to_) return false;
        std::size_t start = i;
        while (start > 0 && is_digit(p_[start - 1])) --start;
        std::size_t end = i + 1;
        while (end < n_ && is_digit(p_[end])) ++end;
        read_to_ = end;
        const std::size_t length = end - start;
        if (!may_be_epoch_length(length)) return false;
        if (end < n_ && p_[end] != ',' && p_[end] != '}' && !is_space(p_[end])) return false;
        std::size_t before = start;
        while (before > 0 && is_space(p_[before - 1])) --before;
        if (before == 0 || p_[before - 1] != ':') return false;
        std::int64_t value = 0;
        for (std::size_t k = start; k < end; ++k) value = value * 10 + (p_[k] - '0');
        return epoch_format(value).has_value();
    }

    // Whether [from, to) holds a candidate.
    bool run(std::size_t from, std::size_t to) {
        std::size_t i = from;
#if defined(__SSE2__)
        for (; to - i >= 64; i += 64) {
            const byte_screen::Masks m = byte_screen::masks64(p_ + i);
            // Ends of 9 digits in a row, the digits before these 64 bytes counted.
            const std::uint64_t two = m.digit & (m.digit << 1);
            const std::uint64_t four = two & (two << 2);
            const std::uint64_t eight = four & (four << 4);
            std::uint64_t nine = eight & (m.digit << 8);
            const auto lead = static_cast<std::size_t>(std::countr_one(m.digit));
            if (lead != 0 && run_ + lead >= 9) nine |= 1;
            const std::uint64_t dates = m.dash & ((m.digit << 1) | (run_ != 0 ? 1 : 0));
            run_ = m.digit == ~std::uint64_t{0} ? run_ + 64 : static_cast<std::size_t>(std::countl_one(m.digit));
            if ((nine | dates | m.backslash) == 0) continue;
            for (std::uint64_t b = m.backslash; b != 0; b &= b - 1)
                if (escape(i + static_cast<std::size_t>(std::countr_zero(b)))) return true;
            for (std::uint64_t b = dates; b != 0; b &= b - 1)
                if (date(i + static_cast<std::size_t>(std::countr_zero(b)))) return true;
            for (std::uint64_t b = nine; b != 0; b &= b - 1)
                if (digits(i + static_cast<std::size_t>(std::countr_zero(b)))) return true;
        }
#endif
        for (; i < to; ++i) {
            const char c = p_[i];
            if (c == '\\' && escape(i)) return true;
            if (c == '-' && run_ != 0 && date(i)) return true;
            run_ = is_digit(c) ? run_ + 1 : 0;
            if (run_ >= 9 && digits(i)) return true;
        }
        return false;
    }

private:
    const char* p_;
    std::size_t n_;
    std::size_t read_to_ = 0;  // runs of digits before this are read
    std::size_t run_ = 0;      // digits right before the range read next
};

}  // namespace

std::unique_ptr<TextScreen> candidate_screen(BytesView text) { return std::make_unique<Screen>(text); }

bool may_hold_candidate(BytesView text) { return Screen(text).run(0, text.size()); }

}  // namespace tovak::optimize::temporal
