// The older form read as plainly as it is described: every value from its own
// slice, each object's leaf test reading all of it first. Quadratic in the
// nesting; the strategy's restore must give the same bytes and errors.
#pragma once

#include <string_view>

#include "compressors/optimize/shared/date_utils.hpp"
#include "compressors/optimize/shared/int_parse.hpp"
#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/reader.hpp"
#include "compressors/optimize/strategies/temporal/legacy.hpp"
#include "try.hpp"

namespace legacy_reference {

using namespace tovak::optimize;
using tovak::BytesView;

// Rewrites the older temporal form into w by recursion over slices: arrays go element by element,
// any other non-object slice is copied whole, and each object is read in two passes over its own
// bytes. The first pass only decides whether the object is a leaf. The second writes its members,
// decoding numbers through metas only in leaf objects and recursing into nested values only in
// non-leaf ones. An empty or all-space slice gives an end-of-input error at the slice's end.
inline Result<void> reference_rewrite(BytesView text, const temporal::legacy::MetaMap& metas, JsonWriter& w) {
    const std::size_t first = skip_json_space(text, 0);
    if (first == text.size()) return std::unexpected(reader::jerr(TokenError{TokenErrorKind::EofWhileParsingValue, text.size()}));
    if (text[first] == '[') {
        w.begin_array();
        JsonReader r(text, first);
        TOVAK_TRY(r.for_each_element([&](BytesView element) { return reference_rewrite(element, metas, w); }));
        w.end_array();
        return {};
    }
    if (text[first] != '{') {
        w.raw_value(text);
        return {};
    }
    // A leaf has no member whose value starts with '{' or '['; the loop ends at the last member or
    // on the first token error.
    bool leaf = true;
    Tokenizer t(text, first);
    for (auto name = t.known_object();; name = t.next_key()) {
        TOVAK_TRY_ASSIGN(const std::optional<std::string_view> member, from_token(name));
        if (!member) break;
        TOVAK_TRY_ASSIGN(const char c, from_token(t.peek()));
        leaf = leaf && c != '{' && c != '[';
        TOVAK_TRY(from_token(t.known_skip()));
    }
    w.begin_object();
    JsonReader r(text, first);
    TOVAK_TRY(r.for_each_field([&](std::string_view name, JsonReader& rd) -> Result<void> {
        Tokenizer& tk = rd.tokenizer();
        // A "_t" member is read past and left out of the output.
        if (name == "_t") return from_token(tk.next_skip());
        w.key(name);
        const std::size_t after_colon = tk.position();
        TOVAK_TRY_ASSIGN(const char c, from_token(tk.peek()));
        const auto id = metas.names.find(name);
        // In a leaf, a number under a known name is a dictionary index: 2 with three entries
        // writes the third in the field's format, while "-1" or an index past the end is copied as
        // written.
        if (leaf && id && (c == '-' || (c >= '0' && c <= '9'))) {
            TOVAK_TRY_ASSIGN(const std::string_view number, from_token(tk.next_number_bytes()));
            const auto& field = metas.fields[*id];
            const auto index = int_parse::parse_u64(number);
            if (index && *index < field.dictionary.size()) date_utils::write_format_units(w, field.dictionary[*index], field.format);
            else w.raw_value(number);
            return {};
        }
        if (!leaf && (c == '{' || c == '[')) {
            // Back to just after the colon, so the whole value is sliced and handed to a fresh
            // call, which reads it again from its start.
            tk.set_position(after_colon);
            TOVAK_TRY_ASSIGN(const BytesView value, rd.skip_and_slice());
            return reference_rewrite(value, metas, w);
        }
        const std::size_t start = tk.position();
        TOVAK_TRY(from_token(tk.known_skip()));
        w.raw_value(tk.slice_to_current(start));
        return {};
    }));
    w.end_object();
    return {};
}

}  // namespace legacy_reference
