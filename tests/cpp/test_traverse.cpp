// traverse::walk: copy on change, member-name bytes kept, errors passed through.
#include <gtest/gtest.h>

#include <string>

#include "compressors/optimize/shared/traverse.hpp"
#include "exact_buffer.hpp"
#include "text_case.hpp"

using tovak::Bytes;
using tovak::BytesView;
using tovak::optimize::OptimizeError;
using tovak::optimize::Result;
namespace traverse = tovak::optimize::traverse;

namespace {

using Case = TextCase;

// Replaces every object whose first member is "r" with the text of its value;
// fails on an object whose first member is "fail".
Result<std::optional<Bytes>> test_hook(BytesView object) {
    tovak::optimize::Tokenizer tok(object);
    auto name = tok.next_object();
    if (!name || !*name) return std::nullopt;
    if (**name == "fail") return std::unexpected(OptimizeError::invalid_format("hook failed"));
    if (**name != "r") return std::nullopt;
    const std::size_t start = tovak::optimize::skip_json_space(object, tok.position());
    tok.set_position(start);
    if (!tok.known_skip()) return std::nullopt;
    return Bytes(tok.slice_to_current(start));
}

// "=" and the text when unchanged, "~" and the text when rebuilt, or the error.
std::string walked(std::string_view input) {
    const ExactBuffer text(input);
    auto r = traverse::walk(text.view(), test_hook);
    if (!r) return r.error().display();
    return *r ? "~" + **r : "=" + std::string(text.view());
}

}  // namespace

class TraverseTest : public testing::TestWithParam<Case> {};

TEST_P(TraverseTest, Walks) { EXPECT_EQ(walked(GetParam().input), GetParam().expected); }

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

TEST(TraverseTest, HookSeesOuterTextWholeAndNestedObjectsExactly) {
    std::vector<std::string> offered;
    auto hook = [&](BytesView object) -> Result<std::optional<Bytes>> {
        offered.emplace_back(object);
        return std::nullopt;
    };
    ASSERT_TRUE(traverse::walk(" {\"a\": {\"b\": [ {} ]}} x", hook));
    EXPECT_EQ(offered, (std::vector<std::string>{" {\"a\": {\"b\": [ {} ]}} x", "{\"b\": [ {} ]}", "{}"}));
}
