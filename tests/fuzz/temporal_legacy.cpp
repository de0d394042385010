// The older temporal form on arbitrary text: recognised or returned unchanged,
// and once recognised restored exactly as the plain reading of the form does.
#include <string>

#include "compressors/optimize/strategies/temporal/legacy.hpp"
#include "compressors/optimize/strategies/temporal/mod.hpp"
#include "fuzz_support.hpp"
#include "legacy_reference.hpp"

namespace legacy = tovak::optimize::temporal::legacy;
using tovak::optimize::JsonWriter;
using tovak::optimize::Result;
using tovak::optimize::Tokenizer;

namespace {

std::string rendered(const Result<void>& result, const JsonWriter& w) {
    return result ? "ok: " + w.buffer() : "error: " + result.error().display();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tovak::BytesView text = fuzz::as_view(data, size);
    const auto restored = legacy::decompress(text);
    // The entries and the document as the fallback road finds them, read by both.
    Tokenizer tok(text);
    if (!tovak::optimize::temporal::opens_with_header(tok)) return 0;
    const auto metas = legacy::parse_temporal_metas(tok);
    // Passing this check needs decompress to succeed yet give back no value, which is its answer
    // for a text it does not recognise.
    const auto unchanged = [&restored] { fuzz::check(restored && !*restored, "an unrecognised text was restored"); };
    if (!metas || metas->fields.empty()) {
        unchanged();
        return 0;
    }
    // An error from next_key counts as unrecognised, the same as empty metas.
    const auto second = tok.next_key();
    if (!second) {
        unchanged();
        return 0;
    }
    tovak::BytesView document = text;
    // Only a second key "_a" whose value skips and which no further key follows narrows the
    // document to that value's bytes; otherwise the whole text is read.
    if (*second && **second == "_a") {
        const std::size_t start = tok.position();
        if (!tok.next_skip()) {
            unchanged();
            return 0;
        }
        const std::size_t end = tok.position();
        const auto third = tok.next_key();
        if (!third) {
            unchanged();
            return 0;
        }
        if (!*third) document = text.substr(start, end - start);
    }
    // Every early exit above is passed, so decompress must have produced a value or reported an
    // error.
    fuzz::check(!restored || *restored, "a recognised text came back unchanged");
    JsonWriter ours = JsonWriter::with_capacity(0), plain = JsonWriter::with_capacity(0);
    // Both readings get the same document and metas and are rendered the same way, so any
    // difference in output or error text fails the check.
    const std::string a = rendered(legacy::rewrite_decompressed(document, *metas, ours), ours);
    const std::string b = rendered(legacy_reference::reference_rewrite(document, *metas, plain), plain);
    fuzz::check(a == b, "older-form readings disagree", a.substr(0, 1000) + "\n---\n" + b.substr(0, 1000));
    return 0;
}
