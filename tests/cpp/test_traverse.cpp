// traverse::walk: copy on change, member-name bytes kept, errors passed through,
// and the one-pass walk against the step-by-step one on generated documents.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "compressors/optimize/shared/traverse.hpp"
#include "exact_buffer.hpp"
#include "name_shapes.hpp"
#include "reference_walk.hpp"
#include "text_case.hpp"
#include "walk_test_hook.hpp"

using tovak::Bytes;
using tovak::BytesView;
using tovak::optimize::OptimizeError;
using tovak::optimize::Result;
namespace traverse = tovak::optimize::traverse;

namespace {

using Case = TextCase;

// "=" and the text when unchanged, "~" and the text when rebuilt, or the error.
std::string outcome(const traverse::WalkResult& r, BytesView text) {
    // A WalkResult holds an error, no text when nothing changed, or the rebuilt text; the prefixes
    // keep the three apart in one comparable string.
    if (!r) return r.error().display();
    return *r ? "~" + **r : "=" + std::string(text);
}

// Every reading of the walk, each with the hook taking every road it may
// offer, against the step-by-step walk: the readings that answer agree with
// it, and walk() always answers. Returns the reference outcome.
std::string walked_every_way(BytesView text) {
    // The reference uses the plain hook only, so the filtering and handing-over variants must give
    // every outcome the plain hook gives. walk_fast may return nothing, and is then left out of
    // the comparison.
    const std::string reference = outcome(tovak::optimize::reference::walk(text, tovak::optimize::reference::offer(TestHook{})), text);
    const auto check = [&](const char* reading, const auto& hook) {
        EXPECT_EQ(outcome(traverse::walk(text, hook), text), reference) << reading;
        EXPECT_EQ(outcome(traverse::walk_exact(text, hook), text), reference) << reading << ", exact";
        if (const auto fast = traverse::walk_fast(text, hook)) EXPECT_EQ(outcome(*fast, text), reference) << reading << ", fast";
    };
    check("plain", TestHook{});
    check("filtering", TestHookOf<true, false>{});
    check("handing over", TestHookOf<false, true>{});
    check("filtering, handing over", TestHookOf<true, true>{});
    return reference;
}

}  // namespace

class TraverseTest : public testing::TestWithParam<Case> {};

TEST_P(TraverseTest, Walks) {
    const ExactBuffer text(GetParam().input);
    EXPECT_EQ(walked_every_way(text.view()), GetParam().expected);
}

// As the cases show, the test hook replaces an object holding a member named r, also when the name
// is escaped, by that member's value text, and fails on a member named fail. A rebuilt result
// keeps only the outermost value, dropping leading whitespace and any tail, while an unchanged
// walk returns the whole text. Errors after a replacement are still reported, so the walk reads on
// past each replacement.
INSTANTIATE_TEST_SUITE_P(
    Cases, TraverseTest,
    testing::Values(
        Case{"empty", "", "Deserialization failed: EOF while parsing a value at index 0"},
        Case{"whitespace", " \n ", "Deserialization failed: EOF while parsing a value at index 3"},
        Case{"scalar_untouched", " 12 garbage", "= 12 garbage"},
        Case{"closing_brace_untouched", "}{", "=}{"},
        Case{"empty_containers", " {} ", "= {} "},
        Case{"no_change_keeps_everything", " { \"a\" : [ 1 , {\"b\" : 2} ] } tail", "= { \"a\" : [ 1 , {\"b\" : 2} ] } tail"},
        Case{"outermost_replaced", "  {\"r\": [1, 2]} tail", "~[1, 2]"},
        Case{"replacement_not_walked_again", "{\"r\":{\"r\":1}}", "~{\"r\":1}"},
        Case{"rebuild_path_only", " { \"a\" : { \"b\" : [ 0 , { \"r\" : 7 } ] } , \"c\" : { \"d\" : 1 } } x",
             "~{ \"a\" :{ \"b\" :[0,7]}, \"c\" :{ \"d\" : 1 }}"},
        Case{"escaped_names_kept", "{\"\\u0061\\n\" :{\"r\":1},\"z\":2}", "~{\"\\u0061\\n\" :1,\"z\":2}"},
        Case{"escaped_claimed_name", "[{\"\\u0072\":1}]", "~[1]"},
        // Whitespace before names and colons stays; a frame without other whitespace is copied as it stands.
        Case{"space_before_names_only", "{ \"a\":1, \"b\" :[0,{\"r\":2}], \"c\":3}", "~{ \"a\":1, \"b\" :[0,2], \"c\":3}"},
        Case{"space_after_values_dropped", "{\"a\":1 ,\"b\":[0 , {\"r\":2}] }", "~{\"a\":1,\"b\":[0,2]}"},
        Case{"replacements_in_rebuilt_frames", "[[{\"r\":1},{\"r\":2}], [3, {\"x\":{\"r\":4}}], 5]",
             "~[[1,2],[3,{\"x\":4}],5]"},
        Case{"claimed_but_unreadable", "[{\"r\":[1,}]", "Deserialization failed: expected value at index 9"},
        Case{"fault_after_replacement", "[{\"r\":1}, tru]", "Deserialization failed: expected ident at index 13"},
        Case{"array_of_blocks", "[ {\"r\":1} ,2, {\"r\":3} ]", "~[1,2,3]"},
        Case{"hook_error_deep", "[{\"a\":[{\"fail\":1}]}]", "Invalid format: hook failed"},
        Case{"bad_separator_after_replacement", "{\"a\":{\"r\":1} \"b\":2}",
             "Deserialization failed: expected `,` or `}` at index 13"},
        Case{"nested_error", "{\"a\":{\"b\":1,}}",
             "Deserialization failed: trailing comma at index 12"},
        Case{"missing_value", "{\"a\": ", "Deserialization failed: EOF while parsing a value at index 6"},
        Case{"invalid_utf8_names_pass", "{\"\xFF\":{\"r\":1}}", "~{\"\xFF\":1}"},
        // The outermost container is read, not skipped: its children get the full limit.
        Case{"too_deep", std::string(202, '[') + "1" + std::string(202, ']'),
             "Deserialization failed: recursion limit exceeded at index 202"}),
    case_name<Case>);

// Claims every object and changes none, recording what it was offered. The outermost object
// arrives with its surrounding text, leading space and tail included, while nested objects arrive
// as exactly their own bytes. The array here is not offered, only the object inside it.
TEST(TraverseTest, HookSeesOuterTextWholeAndNestedObjectsExactly) {
    struct Recorder {
        std::vector<std::string>* offered;
        bool claims(BytesView) const { return true; }
        Result<std::optional<Bytes>> operator()(BytesView object) const {
            offered->emplace_back(object);
            return std::nullopt;
        }
    };
    std::vector<std::string> offered;
    ASSERT_TRUE(traverse::walk(" {\"a\": {\"b\": [ {} ]}} x", Recorder{&offered}));
    EXPECT_EQ(offered, (std::vector<std::string>{" {\"a\": {\"b\": [ {} ]}} x", "{\"b\": [ {} ]}", "{}"}));
}

namespace {

// Documents for the differential test: nested objects and arrays with
// whitespace anywhere, replaced and failing objects at any depth, long arrays
// and deep nesting near the limit; some then damaged by a few byte edits.
class DocumentGenerator {
public:
    explicit DocumentGenerator(unsigned seed) : rng_(seed) {}

    std::string document() {
        // Most documents stay shallow; the depths from 198 to 202 put leaves on both sides of the
        // nesting limit that the too_deep case probes.
        static const int kMaxDepths[] = {3, 12, 12, 12, 198, 199, 200, 201, 202};
        std::string out;
        space(out);
        value(out, 0, kMaxDepths[pick(std::size(kMaxDepths))]);
        space(out);
        // A tail after the value, as in the fixed cases, is kept when the walk changes nothing and
        // dropped when it rebuilds.
        if (pick(4) == 0) out += "tail";
        return out;
    }

    // One to three edits: delete, insert or overwrite a byte from a set of grammar bytes, a digit,
    // a letter and a backslash. sizeof - 1 leaves out the array's terminating zero.
    std::string damaged(std::string text) {
        const char bytes[] = "{}[],:\" 0x1\\";
        for (int edits = 1 + pick(3); edits > 0 && !text.empty(); --edits) {
            const std::size_t at = pick(text.size());
            switch (pick(3)) {
            case 0: text.erase(at, 1); break;
            case 1: text.insert(at, 1, bytes[pick(sizeof bytes - 1)]); break;
            default: text[at] = bytes[pick(sizeof bytes - 1)];
            }
        }
        return text;
    }

private:
    // Uniform in 0 to n - 1; n must be positive.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

    void space(std::string& out) {
        static const char* const kSpaces[] = {"", "", "", " ", "\n  ", "\t"};
        out += kSpaces[pick(6)];
    }

    // Emits one value; at max_depth it is a leaf, among them an object the hook fails on and one
    // it replaces.
    void value(std::string& out, int depth, int max_depth) {
        if (depth >= max_depth) {
            static const char* const kLeaves[] = {"{\"fail\":1}", "{\"r\":1}", "[]", "{}", "\"s\\n\"", "12.5e3", "1", "null"};
            out += kLeaves[pick(std::size(kLeaves))];
            return;
        }
        // Past depth 20 only objects, arrays and claimed objects are chosen, so deep documents
        // keep nesting until max_depth; shallower ones end in a leaf two times in five.
        switch (pick(depth > 20 ? 3 : 5)) {
        case 0: object(out, depth, max_depth); break;
        case 1: array(out, depth, max_depth); break;
        case 2: {
            // A claimed object wraps a value one level deeper, so replacements can nest, and the
            // claiming name appears plain, spaced or escaped.
            static const char* const kClaimed[] = {"{\"grow\":", "{\"r\":", "{\"r\":", "{ \"r\" :", "{\"\\u0072\":"};
            out += kClaimed[pick(std::size(kClaimed))];
            value(out, depth + 1, max_depth);
            out += "}";
            break;
        }
        default: value(out, max_depth, max_depth);
        }
    }

    void object(std::string& out, int depth, int max_depth) {
        out += "{";
        // Past depth 20 an object has exactly one member, keeping deep documents a single chain;
        // otherwise it has zero to four members.
        const std::size_t n = depth > 20 ? 1 : pick(5);
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) out += ",";
            space(out);
            const std::size_t kind = pick(6);
            // Names are "k" half the time, an escaped name a third of the time, and a shape from
            // name_shapes a sixth of the time.
            out += kind < 3 ? "\"k\"" : kind < 5 ? "\"\\u0061\"" : "\"" + std::string(name_shapes::pick(rng_)) + "\"";
            space(out);
            out += ":";
            space(out);
            value(out, depth + 1, max_depth);
            space(out);
        }
        out += "}";
    }

    void array(std::string& out, int depth, int max_depth) {
        out += "[";
        // Now and then a long run of elements, far past any first reservation.
        const bool long_run = depth < 3 && pick(20) == 0;
        // A long run has 2000 to 4999 elements, each a leaf since its max_depth is the next level.
        const std::size_t n = depth > 20 ? 1 : long_run ? 2000 + pick(3000) : pick(5);
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) out += ",";
            space(out);
            value(out, depth + 1, long_run ? depth + 1 : max_depth);
            space(out);
        }
        out += "]";
    }

    std::mt19937 rng_;
};

}  // namespace

TEST(TraverseTest, EveryReadingAgreesWithStepByStepWalk) {
    DocumentGenerator generator(20260101);
    int changed = 0, failed = 0;
    for (int i = 0; i < 6000; ++i) {
        std::string doc = generator.document();
        // Odd rounds are damaged, so about half the documents probe the error paths.
        if (i % 2) doc = generator.damaged(std::move(doc));
        const ExactBuffer text(doc);
        const std::string reference = walked_every_way(text.view());
        // walked_every_way records failures with EXPECT. Stopping at the first failing document
        // prints it and keeps later rounds from repeating the failure.
        if (testing::Test::HasFailure()) FAIL() << doc;
        // An outcome that starts with neither prefix is an error message.
        changed += reference.starts_with("~");
        failed += !reference.starts_with("~") && !reference.starts_with("=");
    }
    // Both outcomes must be common, or the comparison says little.
    EXPECT_GT(changed, 600);
    EXPECT_GT(failed, 600);
}
