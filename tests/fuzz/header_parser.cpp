// The container header parser on arbitrary text: whatever it accepts is one
// JSON value with only whitespace after it, as the tokenizer's skip sees it.
#include "compressors/optimize/header_parser.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tovak::BytesView text = fuzz::as_view(data, size);
    if (!tovak::optimize::parse_header(text)) return 0;
    tovak::optimize::Tokenizer tok(text);
    fuzz::check(tok.next_skip().has_value(), "header accepted that the tokenizer rejects");
    fuzz::check(tovak::optimize::skip_json_space(text, tok.position()) == text.size(), "header accepted with text after it");
    return 0;
}
