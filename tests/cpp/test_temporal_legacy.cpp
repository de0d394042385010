// The older temporal form through TemporalStrategy::decompress: entries, both shapes, restoring, and its errors.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "compressors/optimize/strategies/temporal/legacy.hpp"
#include "compressors/optimize/strategies/temporal/mod.hpp"
#include "exact_buffer.hpp"
#include "legacy_reference.hpp"
#include "name_shapes.hpp"
#include "strategy_outcome.hpp"
#include "text_case.hpp"

namespace {

using Case = TextCase;

// One shared const strategy, as in the current-form tests.
const tovak::optimize::TemporalStrategy kStrategy;

// The same text-outcome helper as for the current form; legacy wrappers are recognised by the same
// decompress call.
std::string decompressed(std::string_view input) { return decompress_outcome(kStrategy, input); }

// An older-form header: an entry per field with a format, a base string and a delta list. The
// outer object is left open for the caller's members.
const std::string kCreated = R"({"_t":{"created":{"_f":"d","_b":"2024-01-01","_d":[0,1,5]}})";
// Each "created" value is a position in the delta list. The nested "_t" member in the second
// record and the out-of-range 7 in the third exercise dropping and copying.
const std::string kRecords = R"([{"created":0,"n":1},{"created":2,"_t":9},{"created":7}])";
// Position 0 gives the base plus 0, which is "2024-01-01". Position 2 sums the deltas 0+1+5 = 6
// days, giving "2024-01-07". The nested "_t" is removed, and 7, which is past the three deltas, is
// copied as it was.
const std::string kRestored = R"([{"created":"2024-01-01","n":1},{"created":"2024-01-07"},{"created":7}])";
// An entry for field x.
std::string with_entry(std::string_view entry, std::string_view rest) {
    // Closes "_t" after the single entry for x; rest must supply any further members and the outer
    // closing brace.
    return R"({"_t":{"x":)" + std::string(entry) + "}" + std::string(rest);
}

}  // namespace

// Shares the TextCase shape with the current-form tests.
class TemporalLegacyTest : public testing::TestWithParam<Case> {};

// Every table below runs through the same decompress-and-compare body.
TEST_P(TemporalLegacyTest, Restores) { EXPECT_EQ(decompressed(GetParam().input), GetParam().expected); }

// Older-form inputs that are restored. When "_a" is the last member its value is returned alone;
// otherwise the root keeps its other members without "_t". Signed bases, repeated entries (the
// later usable one wins) and wrapping sums are covered.
INSTANTIATE_TEST_SUITE_P(
    Restored, TemporalLegacyTest,
    testing::Values(
        Case{"a_shape", kCreated + R"(,"_a":)" + kRecords + "}", kRestored},
        Case{"member_shape_after_a", kCreated + R"(,"_a":)" + kRecords + R"(,"z":1})",
             R"({"_a":)" + kRestored + R"(,"z":1})"},
        Case{"member_shape", R"({"_t":{"x":{"_f":"ts","_b":"1700000000","_d":[0]}},"k":[{"x":0}]})",
             R"({"k":[{"x":1700000000}]})"},
        Case{"only_header_member", kCreated + "}", "{}"},
        Case{"non_leaf_indices_copied", with_entry(R"({"_f":"ts","_b":"5","_d":[0]})", R"(,"_a":[{"x":0,"o":{}},{"x":0,"_t":[]}]})"),
             R"([{"x":0,"o":{}},{"x":0}])"},
        Case{"root_scalars_never_restored", with_entry(R"({"_f":"ts","_b":"5","_d":[0]})", R"(,"x":0})"), R"({"x":0})"},
        Case{"nested_t_dropped", with_entry(R"({"_f":"ts","_b":"5","_d":[0]})", R"(,"o":[{"_t":1,"a":2}]})"),
             R"({"o":[{"a":2}]})"},
        Case{"empty_leaf", with_entry(R"({"_f":"ts","_b":"5","_d":[0]})", R"(,"_a":[{},{"x":0}]})"), R"([{},{"x":5}])"},
        Case{"numbers_that_are_no_position",
             with_entry(R"({"_f":"ts","_b":"5","_d":[0,1]})", R"(,"_a":[{"x":-1},{"x":1.0},{"x":1e0},{"x":2},{"x":18446744073709551616},{"x":"1"}]})"),
             R"([{"x":-1},{"x":1.0},{"x":1e0},{"x":2},{"x":18446744073709551616},{"x":"1"}])"},
        Case{"date_times_and_signed_base",
             R"({"_t":{"s":{"_f":"dts","_b":"1970-01-01 00:00:00","_d":[-1]},"i":{"_f":"dti","_b":"1970-01-01T00:00:00","_d":[60]},)"
             R"("m":{"_f":"tm","_b":"+7","_d":[0]},"n":{"_f":"tm","_b":"-7","_d":[0]}},"_a":[{"s":0,"i":0,"m":0,"n":0}]})",
             R"([{"s":"1969-12-31 23:59:59","i":"1970-01-01T00:01:00","m":7,"n":-7}])"},
        Case{"sums_wrap", with_entry(R"({"_f":"ts","_b":"9223372036854775807","_d":[0,1]})", R"(,"_a":[{"x":1}]})"),
             R"([{"x":-9223372036854775808}])"},
        Case{"later_entry_and_member_win",
             R"({"_t":{"x":{"_f":"d","_b":"1970-01-01","_d":[0]},"x":{"_f":"ts","_f":"d","_b":"x","_b":"1970-01-02","_d":[1],"_d":[0],"q":[]}},)"
             R"("_a":[{"x":0}]})",
             R"([{"x":"1970-01-02"}])"},
        Case{"unusable_entry_keeps_earlier",
             R"({"_t":{"x":{"_f":"d","_b":"1970-01-01","_d":[0]},"x":{"_f":"zz","_b":"1","_d":[]}},"_a":[{"x":0}]})",
             R"([{"x":"1970-01-01"}])"},
        Case{"names_rewritten_whitespace_dropped", with_entry(R"({"_f":"ts","_b":"5","_d":[0]})", " , \"_a\" : [ { \"\\u0078\" : 0 , \"y\" : [ 1 ] } ] }"),
             R"([{"x":0,"y":[1]}])"},
        Case{"scalar_document_keeps_whitespace", with_entry(R"({"_f":"ts","_b":"5","_d":[0]})", R"(,"_a":  7})"), "  7"}),
    case_name<Case>);

// An unknown format, a missing or malformed delta list, a base of the wrong shape, or a malformed
// header makes the whole input come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Unchanged, TemporalLegacyTest,
    testing::Values(
        Case{"unknown_format", with_entry(R"({"_f":"x","_b":"5","_d":[0]})", R"(,"_a":[{"x":0}]})"),
             with_entry(R"({"_f":"x","_b":"5","_d":[0]})", R"(,"_a":[{"x":0}]})")},
        Case{"no_deltas", with_entry(R"({"_f":"ts","_b":"5"})", R"(,"_a":[{"x":0}]})"),
             with_entry(R"({"_f":"ts","_b":"5"})", R"(,"_a":[{"x":0}]})")},
        Case{"base_wrong_length", with_entry(R"({"_f":"dts","_b":"2024-13-45 99:99","_d":[0]})", R"(,"_a":[{"x":0}]})"),
             with_entry(R"({"_f":"dts","_b":"2024-13-45 99:99","_d":[0]})", R"(,"_a":[{"x":0}]})")},
        Case{"base_not_string", with_entry(R"({"_f":"ts","_b":5,"_d":[0]})", "}"), with_entry(R"({"_f":"ts","_b":5,"_d":[0]})", "}")},
        Case{"delta_fraction", with_entry(R"({"_f":"ts","_b":"5","_d":[0.5]})", "}"),
             with_entry(R"({"_f":"ts","_b":"5","_d":[0.5]})", "}")},
        Case{"delta_string", with_entry(R"({"_f":"ts","_b":"5","_d":["0"]})", "}"),
             with_entry(R"({"_f":"ts","_b":"5","_d":["0"]})", "}")},
        Case{"delta_too_large", with_entry(R"({"_f":"ts","_b":"5","_d":[9223372036854775808]})", "}"),
             with_entry(R"({"_f":"ts","_b":"5","_d":[9223372036854775808]})", "}")},
        Case{"entry_not_object", R"({"_t":{"x":1},"a":1})", R"({"_t":{"x":1},"a":1})"},
        Case{"empty_entries", R"({"_t":{}})", R"({"_t":{}})"},
        Case{"header_not_object", R"({"_t":5,"a":1})", R"({"_t":5,"a":1})"},
        Case{"header_second", R"({"a":1,"_t":{"x":{"_f":"ts","_b":"5","_d":[0]}}})",
             R"({"a":1,"_t":{"x":{"_f":"ts","_b":"5","_d":[0]}}})"},
        Case{"entries_malformed", R"({"_t":{"x":{"_f":"ts","_b":"5","_d":[0]},}})", R"({"_t":{"x":{"_f":"ts","_b":"5","_d":[0]},}})"},
        Case{"a_then_garbage", with_entry(R"({"_f":"ts","_b":"5","_d":[0]})", R"(,"_a":[1] x})"),
             with_entry(R"({"_f":"ts","_b":"5","_d":[0]})", R"(,"_a":[1] x})")}),
    case_name<Case>);

// Error positions depend on which text each reading was handed, as the comments on the cases say.
INSTANTIATE_TEST_SUITE_P(
    Errors, TemporalLegacyTest,
    testing::Values(
        // Member shape: the root's leaf test reads the whole wrapper first, so indices count from its start.
        Case{"grammar_in_member_shape", with_entry(R"({"_f":"ts","_b":"5","_d":[0]})", R"(,"a":[{"x":0},{"y":01}]})"),
             error_at("invalid number", 61)},
        Case{"root_name_not_utf8", with_entry(R"({"_f":"ts","_b":"5","_d":[0]})", ",\"a\":[{\"\xff\":0}],\"\xfe\":1}"),
             error_at("invalid unicode code point", 57)},
        // An object's own names fail before anything nested in it, whatever comes first in the text.
        Case{"own_names_first", with_entry(R"({"_f":"ts","_b":"5","_d":[0]})", ",\"_a\":[{\"a\":{\"b\xff\":1},\"c\xfe\":2}]}"),
             error_at("invalid unicode code point", 16)},
        Case{"nested_name", with_entry(R"({"_f":"ts","_b":"5","_d":[0]})", ",\"_a\":[{\"a\":{\"b\xff\":1},\"c\":2}]}"),
             error_at("invalid unicode code point", 3)},
        Case{"first_bad_name_of_the_leaf", with_entry(R"({"_f":"ts","_b":"5","_d":[0]})", ",\"_a\":[{\"\xff\":1,\"o\":[],\"\xfe\":2}]}"),
             error_at("invalid unicode code point", 2)}),
    case_name<Case>);

// Calls the older-form rewrite directly, with no entries, on text that holds only spaces.
TEST(TemporalLegacyTest, RewriteOfAnEmptyTextFails) {
    using namespace tovak::optimize;
    // A writer that starts with no reserved capacity.
    JsonWriter out = JsonWriter::with_capacity(0);
    // An empty entry map is enough here, because reading the value fails before any entry is
    // consulted.
    const auto result = temporal::legacy::rewrite_decompressed("  ", temporal::legacy::MetaMap{}, out);
    // The result must report failure rather than write an empty document.
    ASSERT_FALSE(result);
    // The reported index 2 is the end of the two spaces, where a value was expected.
    EXPECT_EQ(result.error().display(), "Deserialization failed: EOF while parsing a value at index 2");
}

// --- The restore against the plain reading of the older form.

namespace {

using namespace tovak::optimize;
using tovak::BytesView;

// Renders a result the way decompression outcomes look, so both rewriters can be compared as plain
// strings, error text included.
std::string rendered(Result<void> result, const JsonWriter& w) {
    // On success this is the writer's buffer; on failure it is the error's display text after
    // "error: ".
    return result ? w.buffer() : "error: " + result.error().display();
}

// Produces random texts in the older form's document shape from a fixed seed, so every run repeats
// the same sequence.
class OlderFormGenerator {
public:
    // The seed fully determines every text produced.
    explicit OlderFormGenerator(unsigned seed) : rng_(seed) {}

    // Depth counts container levels. At depth 1 there is a one-in-a-hundred chance of a deeply
    // nested value. Above depth 3 only the six scalar cases can be picked, which keeps texts
    // bounded.
    std::string value(int depth) {
        // deep() nests arrays around the limit, so both rewriters meet the recursion error near
        // its edge.
        if (depth == 1 && pick(100) == 0) return deep();
        // Picking from nine gives two chances in nine for an object and one for an array; picking
        // from six excludes containers.
        switch (pick(depth > 3 ? 6 : 9)) {
        // Integers from -1 to 4. Against three deltas, some are valid positions, some are past the
        // end and one is negative.
        case 0: return std::to_string(pick(6) - 1);
        case 1: return "null";
        case 2: return "\"2024-01-15\"";
        case 3: return "1.0";
        case 4: return "true";
        case 5: return "18446744073709551616";
        // Objects take the next depth, so their members are generated one level deeper.
        case 6: case 7: return object(depth + 1);
        // An array of zero to three generated values.
        default: {
            // Elements are separated by ", ", so whitespace appears inside arrays as well.
            std::string out = "[";
            // Each element is generated one level deeper.
            for (int i = 0, n = pick(4); i < n; ++i) out += std::string(i ? ", " : "") + value(depth + 1);
            // Closes the array after its elements.
            return out + "]";
        }
        }
    }

    // Builds an object with zero to four members. The members' values share this object's depth,
    // because value() raises the depth only for the containers it creates.
    std::string object(int depth) {
        // Names that match entries, a nested "_t", an escaped spelling of x, names with bytes that
        // are not UTF-8, and a lone surrogate escape.
        static const char* kNames[] = {"x", "y", "_t", "\\u0078", "b\xff", "c\xfe\xfe", "\\ud800"};
        // Opens the object; members are added in the loop below.
        std::string out = "{";
        // n is drawn once, so the loop runs zero to four times.
        for (int i = 0, n = pick(5); i < n; ++i) {
            // Three names in four come from the fixed list; the rest come from name_shapes.
            const std::string name = pick(4) ? kNames[pick(7)] : std::string(name_shapes::pick(rng_));
            // After each colon there is, in one case in three, either a space or a newline and
            // tab, so whitespace dropping is compared as well.
            out += std::string(i ? "," : "") + "\"" + name + "\":" + (pick(3) ? "" : pick(2) ? " " : "\n\t") + value(depth);
        }
        // Closes the object after its members.
        return out + "}";
    }

    // An object under 197 to 202 levels of arrays, about the nesting limit.
    std::string deep() {
        // 197 plus zero to five gives 197 to 202 levels.
        const int levels = 197 + pick(6);
        // object(4) yields only scalar member values, since value() above depth 3 picks no
        // containers.
        return std::string(static_cast<std::size_t>(levels), '[') + object(4) + std::string(static_cast<std::size_t>(levels), ']');
    }

    // Inserts one byte at a random position before the last character, so a quarter of the texts
    // are likely malformed.
    std::string mutate(std::string text) {
        // Structural characters, a digit, a minus sign, a byte that is not UTF-8 and a space.
        static const std::string kBytes = "\"{}[],:0-\xff ";
        // Positions run from 0 to size-1, so the byte is never appended at the very end.
        const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(text.size())));
        // Inserts the chosen byte at the chosen position.
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), kBytes[static_cast<std::size_t>(pick(static_cast<int>(kBytes.size())))]);
        // Returns the mutated copy; the caller's text is taken by value.
        return text;
    }

private:
    // Uniform over 0 to n-1, with a new distribution on every call drawing from the shared engine.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // The single engine behind every choice; its state advances across all texts.
    std::mt19937 rng_;
};

}  // namespace

// Compares the older-form rewrite with the reference reading on generated texts, success and
// failure alike.
TEST(TemporalLegacyTest, RestoreMatchesThePlainReading) {
    // Entries for x, y, an empty name and an escaped a; each one exercises a different format.
    Tokenizer entries(R"({"x":{"_f":"ts","_b":"100","_d":[0,1,1]},"y":{"_f":"d","_b":"2024-01-01","_d":[0]},)"
                      R"("":{"_f":"dts","_b":"2024-01-01 10:00:00","_d":[0,60]},"\u0061":{"_f":"d","_b":"1999-12-31","_d":[0]}})");
    // The entries are parsed once and shared by every iteration.
    const auto metas = temporal::legacy::parse_temporal_metas(entries);
    // Without parsed entries the comparison cannot run.
    ASSERT_TRUE(metas);
    // A fixed seed makes any failure reproducible.
    OlderFormGenerator gen(7);
    // Counts the cases in which the reference reading failed.
    int errors = 0;
    // 20,000 generated texts.
    for (int i = 0; i < 20000; ++i) {
        // Odd iterations start from an object; even ones start from any value.
        std::string text = i % 2 ? gen.object(0) : gen.value(0);
        // Every fourth text is mutated.
        if (i % 4 == 0) text = gen.mutate(text);
        // The road hands over an array only after skipping it; an object's own first reading checks it.
        if (Tokenizer probe(text); skip_json_space(text, 0) < text.size() && text[skip_json_space(text, 0)] != '{' &&
                                   !probe.next_skip())
            continue;
        // Both rewriters read from the same buffer.
        const ExactBuffer exact(text);
        // Separate writers, so one rewriter's output cannot affect the other's.
        JsonWriter ours = JsonWriter::with_capacity(0), plain = JsonWriter::with_capacity(0);
        // The expected rendering comes from the reference rewrite.
        const std::string expected = rendered(legacy_reference::reference_rewrite(exact, *metas, plain), plain);
        // The older-form rewrite must match exactly; on mismatch the generated text is printed.
        ASSERT_EQ(rendered(temporal::legacy::rewrite_decompressed(exact, *metas, ours), ours), expected) << text;
        // Counts the cases whose expected rendering starts with "error: ".
        errors += expected.rfind("error: ", 0) == 0;
    }
    // Requires more than a thousand failures among the texts, so error paths are compared, not
    // just successful restores.
    EXPECT_GT(errors, 1000);
}
