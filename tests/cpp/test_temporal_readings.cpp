// The temporal decoder's one-pass reading against its exact reading, on generated and mutated wrappers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "compressors/optimize/strategies/temporal/mod.hpp"
#include "exact_buffer.hpp"
#include "name_shapes.hpp"

using namespace tovak::optimize;

namespace {

std::string outcome(std::string_view input, temporal::Reading reading) {
    const ExactBuffer text(input);
    auto result = temporal::decompress_segment(text.view(), reading);
    if (!result) return "error: " + result.error().display();
    if (!*result) return "not a wrapper";
    return std::move(**result);
}

// Random wrappers: headers naming fields inline or packed, documents of records
// whose values fit those fields or not, nested containers now and then. Records
// mostly share one shape, some of whose names change from record to record, so
// that names meet each other at one member position; names run from empty to
// longer than two blocks of 16 bytes, and some records are wider than the
// positions whose names are remembered. Now and then a long run of records,
// restored to many times the wrapper's length, or a record nested about as
// deep as the skip's limit allows.
class WrapperGenerator {
public:
    explicit WrapperGenerator(unsigned seed) : rng_(seed) {}

    std::string wrapper() {
        shape_.clear();
        for (int i = 1 + pick(4); i > 0; --i) shape_.push_back(name());
        if (pick(60) == 0) return long_run();
        if (pick(60) == 0) return deep();
        std::string out = "{\"_t\":" + header() + ",";
        if (pick(3) == 0) return out + "\"x\":" + value(0) + ",\"meta\":" + record() + "}";
        out += "\"_a\":[";
        const int n = pick(6);
        for (int i = 0; i < n; ++i) out += std::string(i ? "," : "") + (pick(8) == 0 ? value(1) : record());
        return out + "]}";
    }

    // Records of the shape whose first member is packed: small indices,
    // restored to date-times many times their length.
    std::string long_run() {
        std::string out = R"({"_t":{"_f":{},"_m":"kv","_p":{"k":[")" + shape_[0] +
                          R"("],"f":["dts"],"d":[[1704184200,60,3600]]}},"_a":[)";
        for (int i = 800 + pick(1200); i > 0; --i) {
            out += "{\"" + shape_[0] + "\":" + std::to_string(pick(3));
            for (std::size_t k = 1; k < shape_.size(); ++k) out += ",\"" + shape_[k] + "\":" + value(3);
            out += i > 1 ? "}," : "}";
        }
        return out + "]}";
    }

    // A record under 197 to 202 levels of objects and arrays.
    std::string deep() {
        const int levels = 197 + pick(6);
        std::string open, close;
        for (int i = 0; i < levels; ++i) {
            if (pick(2) == 0) {
                open += "{\"" + name() + "\":";
                close += "}";
            } else {
                open += "[";
                close += "]";
            }
        }
        std::reverse(close.begin(), close.end());
        return "{\"_t\":" + header() + ",\"_a\":" + open + record() + close + "}";
    }

    // A few bytes changed, inserted or removed.
    std::string mutate(std::string text) {
        static const std::string kBytes = "\"{}[],:-.e0123456789ntf\\ \xff\xc3u";
        const int edits = 1 + pick(3);
        for (int i = 0; i < edits && !text.empty(); ++i) {
            const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(text.size())));
            const char byte = kBytes[static_cast<std::size_t>(pick(static_cast<int>(kBytes.size())))];
            switch (pick(3)) {
            case 0: text[at] = byte; break;
            case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte); break;
            default: text.erase(at, 1);
            }
        }
        return text;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::string name() {
        static constexpr std::string_view kNames[] = {"a", "b", "d", "t", "_t", "\\u0061", "x",
                                                      "fifteen_bytes_x", "a_name_of_thirty_bytes_exactly",
                                                      "a_name_longer_than_two_blocks_of_sixteen_bytes",
                                                      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"};
        if (pick(3) == 0) return std::string(name_shapes::pick(rng_));
        return std::string(kNames[pick(static_cast<int>(std::size(kNames)))]);
    }

    // A header's name: one of the records' shape, mostly.
    std::string field_name() { return pick(3) ? shape_[static_cast<std::size_t>(pick(static_cast<int>(shape_.size())))] : name(); }

    std::string header() {
        static const char* kIds[] = {"d", "dts", "dti", "ts", "tm", "zz"};
        std::string formats = "{";
        for (int i = 0, n = pick(3); i < n; ++i)
            formats += std::string(i ? "," : "") + "\"" + field_name() + "\":\"" + kIds[pick(6)] + "\"";
        formats += "}";
        std::string out = "{\"_f\":" + formats + ",\"_m\":\"kv\"";
        if (pick(2) == 0) {
            out += ",\"_p\":{\"k\":[\"" + field_name() + "\",\"" + field_name() + "\"],\"f\":[\"" + kIds[pick(6)] + "\",\"" +
                   kIds[pick(6)] + "\"],\"d\":[[";
            for (int i = 0, n = pick(4); i < n; ++i) out += std::string(i ? "," : "") + (pick(5) ? std::to_string(pick(1000) - 10) : "null");
            out += "]";
            if (pick(2)) out += ",[19724,1,3]";
            out += "]}";
        }
        return out + "}";
    }

    std::string value(int depth) {
        switch (pick(depth > 2 ? 8 : 10)) {
        case 0: return std::to_string(pick(30000) - 100);
        case 1: return "null";
        case 2: return pick(2) ? "true" : "false";
        case 3: return "\"2024-01-15\"";
        case 4: return "1.5e3";
        case 5: return "-9223372036854775809";
        case 6: return "\"s\\n\"";
        case 7: return std::to_string(pick(3));
        case 8: return record();
        default: return "[" + value(depth + 1) + "," + value(depth + 1) + "]";
        }
    }

    std::string record() {
        const bool shaped = pick(2) == 0;
        const int n = shaped ? static_cast<int>(shape_.size()) : pick(30) == 0 ? 40 : pick(5);
        std::string out = "{";
        for (int i = 0; i < n; ++i)
            out += std::string(i ? "," : "") + (pick(4) == 0 ? space() : "") + "\"" +
                   (shaped && pick(5) ? shape_[static_cast<std::size_t>(i)] : name()) + "\":" + (pick(4) ? space() : "") +
                   (pick(6) == 0 ? value(2) : value(3));
        return out + "}";
    }

    std::string space() {
        static constexpr std::string_view kSpaces[] = {" ", " ", "\n  ", "\t", "\r\n"};
        return std::string(kSpaces[pick(static_cast<int>(std::size(kSpaces)))]);
    }

    std::mt19937 rng_;
    std::vector<std::string> shape_;  // the names of most records of a wrapper
};

}  // namespace

TEST(TemporalReadingsTest, OnePassMatchesExact) {
    WrapperGenerator gen(20240115);
    int restored = 0, failed = 0, outgrown = 0;
    for (int i = 0; i < 30000; ++i) {
        const std::string wrapper = gen.wrapper();
        const std::string input = i % 3 == 0 ? wrapper : gen.mutate(wrapper);
        const std::string exact = outcome(input, temporal::Reading::Exact);
        ASSERT_EQ(outcome(input, temporal::Reading::OnePass), exact) << input;
        restored += exact.rfind("error: ", 0) != 0 && exact != "not a wrapper";
        failed += exact.rfind("error: ", 0) == 0;
        // Past the decoder's first reservation of twice the wrapper.
        outgrown += exact.size() > 2 * input.size();
    }
    // Both outcomes must be common, or the comparison says little.
    EXPECT_GT(restored, 5000);
    EXPECT_GT(failed, 2000);
    EXPECT_GT(outgrown, 20);
}
