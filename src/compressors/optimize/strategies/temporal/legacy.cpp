// Older temporal form: reading the per-field entries, recognising the two shapes, restoring dictionary positions.
#include "compressors/optimize/strategies/temporal/legacy.hpp"

#include <algorithm>
#include <string>

#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/int_parse.hpp"
#include "compressors/optimize/shared/reader.hpp"
#include "compressors/optimize/strategies/temporal/mod.hpp"
#include "compressors/optimize/strategies/temporal/restore.hpp"
#include "compressors/optimize/strategies/temporal/types.hpp"
#include "try.hpp"

namespace tovak::optimize::temporal::legacy {

namespace {

// The three member names an entry is read for; members under any other name are skipped and have
// no effect on the entry.
constexpr std::string_view kFormatMember = "_f";
constexpr std::string_view kBaseMember = "_b";
constexpr std::string_view kDeltasMember = "_d";

// A JSON number can only begin with '-' or a digit, so strings, literals and containers fail this
// test and are skipped instead of being read as number bytes.
bool starts_number(char c) { return c == '-' || (c >= '0' && c <= '9'); }

// One entry's members as read; the later occurrence of a member counts.
struct Entry {
    // A member stays Missing until it is seen; each later occurrence sets the state again, so the
    // last occurrence decides whether the entry can be used.
    enum class State : std::uint8_t { Missing, Usable, Unusable };
    State format_state = State::Missing;
    TimeFormat format{};
    State base_state = State::Missing;
    std::string base;
    State deltas_state = State::Missing;
    std::vector<std::int64_t> deltas;
};

// The entry object at the tokenizer's "{"; false on a tokenizer error.
bool read_entry(Tokenizer& tok, Entry& entry) {
    using State = Entry::State;
    // The outer optional is empty on a tokenizer error, and the inner one is empty at the closing
    // "}".
    for (auto member = tok.known_object();; member = tok.next_key()) {
        if (!member) return false;
        if (!*member) return true;
        const std::string_view name = **member;
        const int which = name == kFormatMember ? 0 : name == kBaseMember ? 1 : name == kDeltasMember ? 2 : -1;
        const auto c = tok.peek();
        if (!c) return false;
        if (which == 0 || which == 1) {
            State& state = which == 0 ? entry.format_state : entry.base_state;
            // A format or base that is not a string makes the entry unusable, but it is still
            // skipped so the tokenizer stays in step; only tokenizer errors end the read.
            if (*c != '"') {
                state = State::Unusable;
                if (!tok.known_skip()) return false;
                continue;
            }
            const auto text = tok.next_str();
            if (!text) return false;
            if (which == 1) {
                entry.base.assign(*text);
                state = State::Usable;
            } else {
                const auto format = date_utils::from_id(*text);
                // An unknown format id leaves `format` holding whatever it held before; that is
                // harmless because usable() rejects any state other than Usable.
                state = format ? State::Usable : State::Unusable;
                if (format) entry.format = *format;
            }
        } else if (which == 2 && *c == '[') {
            // Clearing the deltas makes a repeated "_d" array replace the earlier one instead of
            // appending to it.
            entry.deltas.clear();
            entry.deltas_state = State::Usable;
            for (auto next = tok.known_array();; next = tok.array_step()) {
                if (!next) return false;
                if (!*next) break;
                // One non-number element spoils the whole deltas list, but the loop goes on to the
                // closing "]" so reading stays in sync.
                if (!starts_number(**next)) {
                    entry.deltas_state = State::Unusable;
                    if (!tok.known_skip()) return false;
                    continue;
                }
                const auto number = tok.next_number_bytes();
                if (!number) return false;
                const auto delta = int_parse::parse_i64(*number);
                if (delta) entry.deltas.push_back(*delta);
                else entry.deltas_state = State::Unusable;
            }
        } else {
            // A "_d" that is not an array makes the deltas unusable; members with other names are
            // skipped with no effect.
            if (which == 2) entry.deltas_state = State::Unusable;
            if (!tok.known_skip()) return false;
        }
    }
}

// Date-times become seconds, dates become days, and epoch formats parse the base as a plain
// integer; an unparsable base gives no value.
std::optional<std::int64_t> parse_base(const Entry& entry) {
    switch (entry.format) {
    case TimeFormat::DateTimeSpace:
    case TimeFormat::DateTimeIso: return date_utils::parse_datetime_to_seconds(entry.base);
    case TimeFormat::DateOnly: return date_utils::parse_date_to_days(entry.base);
    case TimeFormat::EpochSeconds:
    case TimeFormat::EpochMillis: {
        const auto value = int_parse::parse_i64(entry.base);
        return value ? std::optional(*value) : std::nullopt;
    }
    }
    // Reached only for a format value outside the enumerators listed in the switch.
    return std::nullopt;
}

// A Missing member fails this test as well, so an entry needs all three members present and
// usable.
std::optional<LegacyFieldMeta> usable(const Entry& entry) {
    using State = Entry::State;
    if (entry.format_state != State::Usable || entry.base_state != State::Usable ||
        entry.deltas_state != State::Usable)
        return std::nullopt;
    const std::optional<std::int64_t> base = parse_base(entry);
    if (!base) return std::nullopt;
    LegacyFieldMeta meta{entry.format, {}};
    meta.dictionary.reserve(entry.deltas.size());
    // Position i holds base plus the deltas up to i, so the base itself is in the dictionary only
    // when d[0] is 0. For example, base 100 and deltas [5, -2, 10] give [105, 103, 113].
    std::uint64_t sum = static_cast<std::uint64_t>(*base);  // wraps, as unsigned arithmetic does
    for (const std::int64_t delta : entry.deltas) {
        sum += static_cast<std::uint64_t>(delta);
        meta.dictionary.push_back(static_cast<std::int64_t>(sum));
    }
    return meta;
}

// Leaf members: an integer under a field with an entry that names a position
// of its dictionary becomes that entry; anything else stays as it is.
class DictionaryFields final : public LeafFields {
public:
    // Bit n is set when some name has n bytes, and lengths of 63 or more share bit 63. For
    // example, "ts" and "created_at" set bits 2 and 10.
    explicit DictionaryFields(const MetaMap& metas) : metas_(metas) {
        for (NameTable::Id id = 0; id < metas.names.size(); ++id)
            name_lengths_ |= std::uint64_t{1} << std::min<std::size_t>(metas.names.name(id).size(), 63);
    }

    Result<void> write_value(std::string_view name, Tokenizer& tok, std::size_t base, JsonWriter& out) const override {
        const std::size_t start = tok.position();
        // The tokenizer stands on the value's first byte, so this checks for a number before it
        // looks up the field.
        const auto id = starts_number(tok.text()[start]) ? metas_.names.find(name) : std::nullopt;
        if (!id) {
            TOVAK_TRY(from_token(tok.known_skip(), base));
            out.raw_value(tok.slice_to_current(start));
            return {};
        }
        TOVAK_TRY_ASSIGN(const std::string_view number, from_token(tok.next_number_bytes(), base));
        const LegacyFieldMeta& field = metas_.fields[*id];
        // A negative, fractional, oversized or out-of-range index fails this test and is written
        // unchanged.
        const auto index = int_parse::parse_u64(number);
        if (index && *index < field.dictionary.size()) date_utils::write_format_units(out, field.dictionary[*index], field.format);
        else out.raw_value(number);
        return {};
    }

    std::size_t field(std::string_view name) const override {
        const auto id = metas_.names.find(name);
        return id ? *id : kNoField;
    }

    std::uint64_t name_lengths() const override { return name_lengths_; }

    // An empty `text` on return tells the caller to keep the original bytes. The result is the
    // pointer just past the value, or null when the number cannot be read.
    const char* restore_value(std::size_t id, const char* p, const char* end, char (&buf)[date_utils::kMaxUnitsText],
                              std::string_view& text) const override {
        text = {};
        if (!starts_number(*p)) return fast::skip_scalar(p, end);
        const NumberText number = read_number(p, end);
        if (number.end == nullptr) return nullptr;
        const LegacyFieldMeta& field = metas_.fields[id];
        std::optional<std::uint64_t> index;
        // Small non-negative numbers use the magnitude that was already read. Everything else is
        // parsed again as unsigned, so negatives and fractions get no index.
        if (number.small && !number.negative) {
            index = number.magnitude;
        } else if (const auto parsed = int_parse::parse_u64(std::string_view(p, static_cast<std::size_t>(number.end - p)))) {
            index = *parsed;
        }
        if (index && *index < field.dictionary.size())
            text = std::string_view(buf, date_utils::format_units_json(buf, field.dictionary[*index], field.format));
        return number.end;
    }

private:
    const MetaMap& metas_;
    std::uint64_t name_lengths_ = 0;
};

}  // namespace

// Non-object entries are skipped. An unusable entry is left out, and it does not remove an earlier
// usable entry of the same name.
std::optional<MetaMap> parse_temporal_metas(Tokenizer& tok) {
    MetaMap map;
    for (auto name = tok.known_object();; name = tok.next_key()) {
        if (!name) return std::nullopt;
        if (!*name) return map;
        const std::string field(**name);
        const auto c = tok.peek();
        if (!c) return std::nullopt;
        if (*c != '{') {
            if (!tok.known_skip()) return std::nullopt;
            continue;
        }
        Entry entry;
        if (!read_entry(tok, entry)) return std::nullopt;
        if (std::optional<LegacyFieldMeta> meta = usable(entry)) {
            const NameTable::Id id = map.names.intern(field);
            // intern gives a new name the next id, which equals fields.size(). A name that is
            // already known gets its old id, and its meta is replaced.
            if (id == map.fields.size()) map.fields.push_back(std::move(*meta));
            else map.fields[id] = std::move(*meta);
        }
    }
}

Result<void> rewrite_decompressed(BytesView text, const MetaMap& metas, JsonWriter& writer) {
    const std::size_t first = skip_json_space(text, 0);
    // A text that is empty or holds only whitespace has no value; the error index is the text's
    // length.
    if (first == text.size())
        return std::unexpected(reader::jerr(TokenError{TokenErrorKind::EofWhileParsingValue, text.size()}));
    const char c = text[first];
    if (c != '{' && c != '[') {
        writer.raw_value(text);
        return {};
    }
    const DictionaryFields fields(metas);
    RestoreRules rules;
    rules.leaf = &fields;
    rules.older_form = true;
    DocumentRestorer restorer(text, rules, writer);
    // When the pointer path declines, it has already cut the output back, so the exact pass below
    // starts from the same writer state.
    if (restorer.restore_on_pointers(first)) return {};
    // The value is read once first: an object's leaf test reads all of its own
    // names and skips its values, so faults anywhere in it are found there.
    Tokenizer tok(text, first);
    // An array is skipped whole. For an object, its own names are decoded and its values skipped,
    // so errors show up in the order the older reading finds them.
    if (c == '[') {
        TOVAK_TRY(from_token(tok.known_skip()));
    } else {
        for (auto name = tok.known_object();; name = tok.next_key()) {
            TOVAK_TRY_ASSIGN(const std::optional<std::string_view> member, from_token(name));
            if (!member) break;
            TOVAK_TRY(from_token(tok.next_skip()));
        }
    }
    TOVAK_TRY(restorer.restore_exactly(0));
    return {};
}

Result<std::optional<Bytes>> decompress(BytesView text) {
    Tokenizer tok(text);
    if (!opens_with_header(tok)) return std::nullopt;
    const std::optional<MetaMap> metas = parse_temporal_metas(tok);
    // A header with no usable entry is not treated as this form.
    if (!metas || metas->fields.empty()) return std::nullopt;

    // "_a" as the last member holds the document; otherwise the wrapper is the document.
    BytesView document = text;
    // The member after the "_t" object decides which text holds the document.
    const auto second = tok.next_key();
    if (!second) return std::nullopt;
    if (*second && **second == kArrayMember) {
        const std::size_t start = tok.position();
        if (!tok.next_skip()) return std::nullopt;
        const std::size_t end = tok.position();
        const auto third = tok.next_key();
        if (!third) return std::nullopt;
        // "_a" is taken only when it is the last member. If any member follows it, or the second
        // member has another name, the whole wrapper is restored and its "_t" members are dropped.
        if (!*third) document = text.substr(start, end - start);
    }
    // The output buffer is reserved at twice the input size.
    JsonWriter out = JsonWriter::over(output_buffer(2 * text.size(), text.size()), 0);
    TOVAK_TRY(rewrite_decompressed(document, *metas, out));
    return std::move(out).into_bytes();
}

}  // namespace tovak::optimize::temporal::legacy
