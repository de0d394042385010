// The tokenizer and reader on arbitrary text: the fast skip and the exact skip
// agree on every value, and a value that skips is read through, every member
// name and string decoded, without a fault the skip did not see. The
// integer-array skip passes only an array the fast skip passes, to the same end.
#include <string>

#include "compressors/optimize/shared/fast_integer_array.hpp"
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/reader.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "fuzz_support.hpp"

using tovak::optimize::JsonReader;
using tovak::optimize::Result;
using tovak::optimize::Tokenizer;

namespace {

std::string outcome(const tovak::optimize::TokResult<void>& r, const Tokenizer& tok) {
    return r ? "end " + std::to_string(tok.position()) : r.error().message();
}

// Reads the value at the reader through, decoding what can be decoded.
Result<void> read_through(JsonReader& reader, int depth) {
    Tokenizer& tok = reader.tokenizer();
    TOVAK_TRY(tovak::optimize::from_token(tok.peek()));
    const char c = tok.text()[tok.position()];
    if (depth > Tokenizer::kMaxDepth || (c != '{' && c != '[' && c != '"')) {
        TOVAK_TRY(reader.skip_and_slice());
        return {};
    }
    if (c == '"') {
        TOVAK_TRY(tovak::optimize::from_token(tok.next_str()));
        return {};
    }
    if (c == '{') return reader.for_each_field([&](std::string_view, JsonReader& r) { return read_through(r, depth + 1); });
    return reader.for_each_element([&](std::string_view element) {
        JsonReader inner(element);
        return read_through(inner, depth + 1);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tovak::BytesView text = fuzz::as_view(data, size);
    Tokenizer fast(text);
    const auto skipped = fast.next_skip();
    Tokenizer exact(text);
    tovak::optimize::TokResult<void> exact_result;
    if (const auto first = exact.peek(); !first) exact_result = std::unexpected(first.error());
    else exact_result = exact.known_skip_exact();
    fuzz::check(outcome(skipped, fast) == outcome(exact_result, exact), "fast and exact skips disagree",
                outcome(skipped, fast) + " / " + outcome(exact_result, exact));
    if (!text.empty() && text.front() == '[') {
        const char* const end = text.data() + text.size();
        if (const char* const past = tovak::optimize::fast::skip_integer_array(text.data(), end))
            fuzz::check(past == tovak::optimize::fast::skip_value(text.data(), end, 1), "integer-array skip passes otherwise");
    }
    if (!skipped) return 0;
    JsonReader reader(text);
    (void)read_through(reader, 1);  // decoding may fail (UTF-8 of strings); it must not crash
    return 0;
}
