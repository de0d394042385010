// Temporal decoder: recognises the wrapper and reads its header, then restores the document in mode "kv" or "obj".
#include <algorithm>
#include <cstdint>
#include <string>

#include "compressors/optimize/shared/date_utils.hpp"
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/int_parse.hpp"
#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/name_table.hpp"
#include "compressors/optimize/shared/reader.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "compressors/optimize/strategies/temporal/mod.hpp"
#include "compressors/optimize/strategies/temporal/restore.hpp"
#include "compressors/optimize/strategies/temporal/types.hpp"
#include "huge_pages.hpp"
#include "try.hpp"

namespace tovak::optimize::temporal {

namespace {

// --- the header: any fault makes it unusable, and the text is then not a wrapper

// Calls `f(decoded string)` per element of an array of strings; false on anything else.
template <class F>
bool for_each_string(Tokenizer& tok, F&& f) {
    // The loop opens the array with next_array and moves on with array_step. Each result is a
    // fault, the end of the array, or the first byte of the next element. Only a quote is
    // accepted, so a number, null or nested value among the strings fails the whole header.
    for (auto next = tok.next_array();; next = tok.array_step()) {
        if (!next || (*next && **next != '"')) return false;
        if (!*next) return true;
        const auto text = tok.next_str();
        if (!text) return false;
        f(*text);
    }
}

// One row of a dictionary: null, or an integer summed onto the ones before it.
bool parse_dictionary(Tokenizer& tok, std::vector<std::optional<std::int64_t>>& row) {
    // Each integer is added onto a running sum, and the sum is what the row holds. For example,
    // [5, -2, null, 3] reads as 5, 3, null, 6. The sum is kept unsigned, so differences between
    // far-apart int64 values wrap back to the exact value rather than overflowing.
    std::uint64_t sum = 0;  // wraps, as unsigned arithmetic does
    for (auto next = tok.next_array();; next = tok.array_step()) {
        if (!next) return false;
        if (!*next) return true;
        // A null takes its position in the row but leaves the sum alone, so the integers after it
        // still add onto the last integer.
        if (**next == 'n') {
            if (!tok.next_null()) return false;
            row.emplace_back();
            continue;
        }
        // Only a minus sign or a digit may start an entry here. A string, boolean or nested array
        // fails the row, and with it the header.
        if (**next != '-' && (**next < '0' || **next > '9')) return false;
        const auto number = tok.next_number_bytes();
        if (!number) return false;
        const auto value = int_parse::parse_i64(*number);
        if (!value) return false;
        sum += static_cast<std::uint64_t>(*value);
        row.emplace_back(static_cast<std::int64_t>(sum));
    }
}

// The value of "_p": no packing for an empty object; false when malformed.
bool parse_packing_meta(Tokenizer& tok, std::optional<PackingMeta>& packing) {
    auto name = tok.next_object();
    if (!name) return false;
    // An empty "_p" object clears any packing read before it, so of two "_p" members the later one
    // decides.
    if (!*name) {
        packing.reset();
        return true;
    }
    PackingMeta meta;
    while (*name) {
        bool ok = true;
        // Keys, formats and rows may come in any order, and other members are skipped. The three
        // lists are matched by position: packed field i uses formats[i] and dictionaries[i].
        if (**name == kPackedKeys) {
            ok = for_each_string(tok, [&](std::string_view key) { meta.keys.emplace_back(key); });
        } else if (**name == kPackedFormats) {
            ok = for_each_string(tok, [&](std::string_view id) {
                if (auto format = date_utils::from_id(id)) meta.formats.push_back(*format);
            });
        } else if (**name == kPackedRows) {
            // Every element of the rows array must itself be an array. Each one becomes a new
            // dictionary row, in order, so row i belongs to key i.
            for (auto next = tok.next_array();; next = tok.array_step()) {
                if (!next) return false;
                if (!*next) break;
                meta.dictionaries.emplace_back();
                if (!parse_dictionary(tok, meta.dictionaries.back())) return false;
            }
        } else {
            ok = tok.next_skip().has_value();
        }
        if (!ok) return false;
        name = tok.next_key();
        if (!name) return false;
    }
    // The parsed lists are stored only once the whole object has been read.
    packing = std::move(meta);
    return true;
}

// KeyValue restores named members of leaf objects through InlineFields. Objects restores rows
// through the row names and their formats.
enum class Mode : std::uint8_t { KeyValue, Objects };

struct Header {
    ArrayDecompressMeta meta;
    Mode mode;
};

// The header object at the tokenizer's "{"; none when it is unusable.
std::optional<Header> read_header(Tokenizer& tok) {
    // Members may come in any order, and unknown ones are skipped with next_skip. Only the mode
    // has to be present, and it must be one of the two known strings.
    Header header;
    ArrayDecompressMeta& meta = header.meta;
    std::optional<std::string> mode;
    for (auto name = tok.known_object();; name = tok.next_key()) {
        if (!name) return std::nullopt;
        if (!*name) break;
        bool ok = true;
        if (**name == kRowNamesMember) {
            std::vector<std::string> names;
            ok = for_each_string(tok, [&](std::string_view n) { names.emplace_back(n); });
            meta.row_names = std::move(names);
        } else if (**name == kFormatsMember) {
            // Each "_f" entry maps a member name to a format id. A name given twice keeps its
            // later format. A name whose id from_id does not recognise is never interned, so its
            // values are later copied unchanged.
            for (auto field = tok.next_object();; field = tok.next_key()) {
                if (!field) return std::nullopt;
                if (!*field) break;
                const std::string field_name(**field);
                const auto id = tok.next_str();
                if (!id) return std::nullopt;
                if (const auto format = date_utils::from_id(*id)) {
                    const NameTable::Id at = meta.field_names.intern(field_name);
                    if (at == meta.field_formats.size()) meta.field_formats.push_back(*format);
                    else meta.field_formats[at] = *format;
                }
            }
        } else if (**name == kModeMember) {
            const auto text = tok.next_str();
            ok = text.has_value();
            if (ok) mode.emplace(*text);
        } else if (**name == kPackingMember) {
            ok = parse_packing_meta(tok, meta.packing);
        } else {
            ok = tok.next_skip().has_value();
        }
        if (!ok) return std::nullopt;
    }
    // A header that names no format and no packing has nothing to restore, so the text is taken as
    // not being a wrapper at all.
    if (meta.field_formats.empty() && !meta.packing) return std::nullopt;
    // A missing mode leaves `mode` empty, which matches neither constant, so the header is
    // unusable.
    if (mode == kModeKeyValue) header.mode = Mode::KeyValue;
    else if (mode == kModeObjects) header.mode = Mode::Objects;
    else return std::nullopt;
    return header;
}

// --- mode "kv": the members of leaf objects

OptimizeError failed(std::string_view message) { return OptimizeError::deserialization_failed(std::string(message)); }

// Builds one Field per distinct name, first from "_f" and then from the packed keys. A name can
// therefore carry both a format and a packed position, and wherever packed is tested first it
// decides. The per-field Rule table is filled once here, so the pointer-based restore only indexes
// it.
class InlineFields final : public LeafFields {
public:
    explicit InlineFields(const ArrayDecompressMeta& meta) : meta_(meta) {
        for (NameTable::Id id = 0; id < meta.field_names.size(); ++id)
            add_field(meta.field_names.name(id)).format = meta.field_formats[id];
        if (meta.packing) {
            const PackingMeta& packing = *meta.packing;
            for (std::size_t i = 0; i < packing.keys.size(); ++i) {
                Field& f = add_field(packing.keys[i]);
                // When a key repeats among the packed keys, it keeps its first position.
                if (!f.packed) f.packed = i;
            }
            texts_.resize(packing.dictionaries.size());
            // Each text slot starts at 0, meaning not yet formatted, and there is one slot per
            // dictionary entry.
            for (std::size_t i = 0; i < texts_.size(); ++i) texts_[i].assign(packing.dictionaries[i].size(), 0);
        }
        for (const Field& f : fields_) rules_.push_back(rule(f));
    }

    // The tokenizer-based path. A null under a known name stays null. An unknown name, or a field
    // with neither a packed position nor a format, is copied byte for byte. Anything else must be
    // a number: a dictionary index, an epoch copied as is, or a unit count turned back into its
    // format.
    Result<void> write_value(std::string_view name, Tokenizer& tok, std::size_t base, JsonWriter& out) const override {
        const std::size_t start = tok.position();
        const char c = tok.text()[start];
        const auto id = names_.find(name);
        const Field* f = id ? &fields_[*id] : nullptr;
        // A null under a packed field is written without looking in the dictionary.
        if (c == 'n' && (f != nullptr)) {
            TOVAK_TRY(from_token(tok.next_null(), base));
            out.null();
            return {};
        }
        if (f == nullptr || (!f->packed && !f->format)) {
            TOVAK_TRY(from_token(tok.known_skip(), base));
            out.raw_value(tok.slice_to_current(start));
            return {};
        }
        // Under a rewritten field, any value other than a number fails here.
        TOVAK_TRY_ASSIGN(const std::string_view number, from_token(tok.next_number_bytes(), base));
        if (f->packed) return write_packed(*f->packed, number, out);
        if (*f->format == TimeFormat::EpochSeconds || *f->format == TimeFormat::EpochMillis) {
            out.raw_value(number);
            return {};
        }
        const auto count = int_parse::parse_i64(number);
        if (!count) return std::unexpected(failed(int_parse::message(count.error())));
        date_utils::write_format_units(out, *count, *f->format);
        return {};
    }

    std::size_t field(std::string_view name) const override {
        const auto id = names_.find(name);
        return id ? *id : kNoField;
    }

    std::uint64_t name_lengths() const override { return name_lengths_; }

    // Fast path for packed fields. For example, "12," reads index 12 and is plain. "012", "5.0",
    // "1e3" and an empty run are not plain. Those, and any index at or past the row's size, go to
    // restore_other_value, which rejects out-of-range indexes by returning nullptr.
    const char* restore_value(std::size_t id, const char* p, const char* end, char (&buf)[date_utils::kMaxUnitsText],
                              std::string_view& text) const override {
        const Rule& rule = rules_[id];
        if (rule.kind == Rule::Kind::Packed) {
            // The common case read inline: a dictionary index of a few plain digits.
            std::uint64_t index = 0;
            const char* q = p;
            while (q != end && q - p < 10 && fast::is_digit(*q)) index = 10 * index + static_cast<unsigned char>(*q++ - '0');
            const bool plain = q != p && (*p != '0' || q - p == 1) &&
                               (q == end || (!fast::is_digit(*q) && *q != '.' && (*q | 0x20) != 'e'));
            if (plain && index < rule.entries) {
                const std::optional<std::int64_t>& entry = rule.row[index];
                text = entry ? entry_text(rule.packed, index, *entry) : std::string_view("null");
                return q;
            }
        }
        return restore_other_value(id, p, end, buf, text);
    }

    // restore_value for every value but a plain dictionary index.
    [[gnu::noinline]] const char* restore_other_value(std::size_t id, const char* p, const char* end,
                                                      char (&buf)[date_utils::kMaxUnitsText], std::string_view& text) const {
        const Rule& rule = rules_[id];
        text = {};
        // A null, or any value under a Copy field, is only stepped over and `text` stays empty. A
        // nullptr return means the value failed.
        if (*p == 'n' || rule.kind == Rule::Kind::Copy) return fast::skip_scalar(p, end);
        if (*p != '-' && !fast::is_digit(*p)) return nullptr;
        // Epoch integers keep their own bytes. They are checked with skip_number and `text` stays
        // empty.
        if (rule.kind == Rule::Kind::Epoch) return fast::skip_number(p, end);
        const NumberText number = read_number(p, end);
        if (number.end == nullptr) return nullptr;
        const std::string_view digits(p, static_cast<std::size_t>(number.end - p));
        if (rule.kind == Rule::Kind::Count) {
            // When read_number marks the number as small, its magnitude and sign give the count
            // directly. Otherwise the digits are parsed again with parse_i64, and a failure there
            // rejects the value.
            std::int64_t count = number.negative ? -static_cast<std::int64_t>(number.magnitude) : static_cast<std::int64_t>(number.magnitude);
            if (!number.small) {
                const auto parsed = int_parse::parse_i64(digits);
                if (!parsed) return nullptr;
                count = *parsed;
            }
            text = std::string_view(buf, date_utils::format_units_json(buf, count, rule.format, memo_));
            return number.end;
        }
        std::uint64_t index = number.magnitude;
        // A negative or non-small index is parsed again with parse_u64, and only its result is
        // compared with the row size.
        if (!number.small || number.negative) {
            const auto parsed = int_parse::parse_u64(digits);
            if (!parsed) return nullptr;
            index = *parsed;
        }
        // A field without a row has 0 entries, so every index it is given fails here.
        if (index >= rule.entries) return nullptr;
        const std::optional<std::int64_t>& entry = rule.row[index];
        text = entry ? entry_text(rule.packed, index, *entry) : std::string_view("null");
        return number.end;
    }

private:
    struct Field {
        std::optional<std::size_t> packed;  // first position among the packed names
        std::optional<TimeFormat> format;   // from "_f"
    };

    // A field as the reading on pointers applies it: values copied, epoch
    // integers checked and copied, counts formatted, or dictionary positions
    // (none to name when the field has no format or no row: `entries` 0).
    struct Rule {
        enum class Kind : std::uint8_t { Copy, Epoch, Count, Packed };
        Kind kind;
        TimeFormat format;
        std::size_t packed;
        const std::optional<std::int64_t>* row;
        std::size_t entries;
    };

    Rule rule(const Field& f) const {
        if (f.packed) {
            const PackingMeta& packing = *meta_.packing;
            const std::size_t i = *f.packed;
            // A packed position with no format or no row gets a null row and 0 entries. No index
            // passes the range check, so the row is never read.
            if (i >= packing.formats.size() || i >= packing.dictionaries.size()) return Rule{Rule::Kind::Packed, {}, i, nullptr, 0};
            return Rule{Rule::Kind::Packed, packing.formats[i], i, packing.dictionaries[i].data(), packing.dictionaries[i].size()};
        }
        if (!f.format) return Rule{Rule::Kind::Copy, {}, 0, nullptr, 0};
        const bool epoch = *f.format == TimeFormat::EpochSeconds || *f.format == TimeFormat::EpochMillis;
        return Rule{epoch ? Rule::Kind::Epoch : Rule::Kind::Count, *f.format, 0, nullptr, 0};
    }

    Field& add_field(std::string_view name) {
        const NameTable::Id id = names_.intern(name);
        if (id == fields_.size()) fields_.emplace_back();
        // Records one bit per name length, with lengths of 63 or more sharing bit 63. For example,
        // the names "ts" and "created_at" set bits 2 and 10.
        name_lengths_ |= std::uint64_t{1} << std::min<std::size_t>(name.size(), 63);
        return fields_[id];
    }

    Result<void> write_packed(std::size_t field, std::string_view number, JsonWriter& out) const {
        const auto index = int_parse::parse_u64(number);
        if (!index) return std::unexpected(failed(int_parse::message(index.error())));
        const PackingMeta& packing = *meta_.packing;
        // A field without its format or its row has nothing an index could name.
        if (field >= packing.formats.size() || field >= packing.dictionaries.size() ||
            *index >= packing.dictionaries[field].size())
            return std::unexpected(failed("index out of range"));
        const std::optional<std::int64_t>& entry = packing.dictionaries[field][*index];
        if (!entry) {
            out.null();
            return {};
        }
        out.raw_value(entry_text(field, *index, *entry));
        return {};
    }

    // Each dictionary entry is formatted once, on first use, and copied after.
    std::string_view entry_text(std::size_t field, std::uint64_t index, std::int64_t value) const {
        std::uint64_t& slot = texts_[field][index];
        // The slot packs the arena offset shifted left by 8 with the length in the low byte. For
        // example, a 12-byte text appended when the arena holds 30 bytes gives 30 << 8 | 12 =
        // 7692. A length is never 0, so a slot of 0 still means unformatted.
        if (slot == 0) {
            char buf[date_utils::kMaxUnitsText];
            const std::size_t n = date_utils::format_units_json(buf, value, meta_.packing->formats[field]);
            slot = (static_cast<std::uint64_t>(arena_.size()) << 8) | n;
            arena_.append(buf, n);
        }
        return std::string_view(arena_).substr(slot >> 8, slot & 0xFF);
    }

    const ArrayDecompressMeta& meta_;
    NameTable names_;
    std::vector<Field> fields_;
    std::vector<Rule> rules_;  // by field id
    std::uint64_t name_lengths_ = 0;
    // Per packed field and entry: the text's offset in arena_ (shifted by 8)
    // and its length (low byte, never 0); 0 until formatted.
    mutable std::vector<std::vector<std::uint64_t>> texts_;
    mutable std::string arena_;
    mutable date_utils::DateMemo memo_;
};

// InlineFields with the header it reads, for a decoder before this one.
class OwnedInlineFields final : public LeafValues {
public:
    // meta_ is declared before fields_, so it is built first and fields_ keeps its reference to
    // this object's own copy of the header. Reordering the two members would break that.
    explicit OwnedInlineFields(ArrayDecompressMeta meta) : meta_(std::move(meta)), fields_(meta_) {}

    std::size_t field(std::string_view name) const override { return fields_.field(name); }
    std::uint64_t name_lengths() const override { return fields_.name_lengths(); }
    const char* restore_value(std::size_t id, const char* p, const char* end, char (&buf)[date_utils::kMaxUnitsText],
                              std::string_view& text) const override {
        return fields_.restore_value(id, p, end, buf, text);
    }

private:
    ArrayDecompressMeta meta_;
    InlineFields fields_;
};

// For each row name, in order, gives its format from "_f", or none when the name has no usable
// format. It dereferences row_names, so it must be called only once row_names is known to be set.
RowFields row_fields(const ArrayDecompressMeta& meta) {
    RowFields rows;
    rows.names = *meta.row_names;
    for (const std::string& name : rows.names) {
        const auto id = meta.field_names.find(name);
        rows.formats.push_back(id ? std::optional(meta.field_formats[*id]) : std::nullopt);
    }
    return rows;
}

}  // namespace

Bytes output_buffer(std::size_t capacity, std::size_t input) {
    Bytes buffer;
    buffer.reserve(capacity);
    // Huge pages only under what a restore of `input` bytes most likely fills:
    // the last huge page it touches is held whole, written or not.
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    // Example: a 5 MiB input with a 10 MiB capacity advises the first 3 MiB, that is 5 − 2. An
    // input of 2 MiB or less gets no advice.
    if (input > kHugePage) advise_huge_pages(buffer.data(), std::min(capacity, input - kHugePage));
    return buffer;
}

// Accepts only an object whose first member is the header name and whose value opens with '{'. The
// tokenizer is left at that brace, where read_header's known_object expects it.
bool opens_with_header(Tokenizer& tok) {
    const auto open = tok.peek();
    if (!open || *open != '{') return false;
    const auto first = tok.known_object();
    if (!first || !*first || **first != kHeaderMember) return false;
    const auto header_open = tok.peek();
    return header_open && *header_open == '{';
}

std::optional<KeyValueLeaves> key_value_leaves(BytesView text) {
    Tokenizer tok(text);
    if (!opens_with_header(tok)) return std::nullopt;
    std::optional<Header> header = read_header(tok);
    if (!header || header->mode != Mode::KeyValue) return std::nullopt;
    // The returned position is just past the header, where the document's own members begin.
    return KeyValueLeaves{std::make_unique<OwnedInlineFields>(std::move(header->meta)), tok.position()};
}

Result<std::optional<Bytes>> decompress_segment(BytesView text, Reading reading, std::span<const TextRange> prerestored) {
    Tokenizer tok(text);
    if (!opens_with_header(tok)) return std::nullopt;
    const std::optional<Header> header = read_header(tok);
    if (!header) return std::nullopt;

    std::optional<InlineFields> inline_fields;
    std::optional<RowFields> rows;
    RestoreRules rules;
    // One-pass reading restores directly. The exact reading skips each value first so that grammar
    // faults are found before anything is written.
    rules.one_pass = reading == Reading::OnePass;
    rules.restored = prerestored;
    if (header->mode == Mode::KeyValue) {
        rules.leaf = &inline_fields.emplace(header->meta);
    } else if (header->meta.row_names && !header->meta.row_names->empty()) {
        rules.rows = &rows.emplace(row_fields(header->meta));
    }
    // The output is reserved at twice the wrapper's size, with the input size guiding the
    // huge-page advice.
    JsonWriter out = JsonWriter::over(output_buffer(2 * text.size(), text.size()), 0);
    DocumentRestorer restorer(text, rules, out);
    // A value is restored before it is known to skip: the restore checks what
    // it reads as the skip would, so only a value it fails on is skipped, to
    // tell whether a fault of its grammar (found by the skip) comes first.
    const auto restore_checked = [&](std::size_t value) -> std::pair<Result<std::size_t>, TokResult<void>> {
        if (!rules.one_pass) {
            tok.set_position(value);
            TokResult<void> skipped = tok.next_skip();
            // A value the skip rejects is never restored. The skip's error is carried alongside a
            // failed restore.
            if (!skipped) return {std::unexpected(OptimizeError::deserialization_failed({})), std::move(skipped)};
            return {restorer.restore(value), {}};
        }
        Result<std::size_t> restored = restorer.restore(value);
        // A one-pass restore is kept only when it succeeded and nested no deeper than the
        // tokenizer allows. Otherwise the value is skipped to find which fault comes first.
        if (restored && restorer.nesting() <= Tokenizer::kMaxDepth) return {std::move(restored), {}};
        // A text restored in part cannot be skipped as the exact reading would skip it.
        if (!prerestored.empty())
            return {std::unexpected(failed("restored in part")), std::unexpected(TokenError{TokenErrorKind::ExpectedValue, value})};
        tok.set_position(value);
        TokResult<void> skipped = tok.next_skip();
        return {std::move(restored), std::move(skipped)};
    };

    // The form: "_a" as the last member holds the document, else the members do.
    const std::size_t after_header = tok.position();
    // If the second member is "_a", its value may be the whole document (the array form).
    const auto second = tok.next_key();
    if (!second) return std::nullopt;
    if (*second && **second == kArrayMember) {
        auto [restored, skipped] = restore_checked(tok.position());
        // A grammar fault inside "_a" means the text is not this format, so the result is none
        // rather than an error.
        if (!skipped) return std::nullopt;  // not this format
        if (restored) tok.set_position(*restored);
        const auto third = tok.next_key();
        if (!third) return std::nullopt;
        if (!*third) {
            TOVAK_TRY(std::move(restored));
            // Every prerestored range must have been met during the restore. Otherwise the text is
            // not read as this format.
            if (restorer.restored_met() != prerestored.size()) return std::nullopt;
            return std::move(out).into_bytes();
        }
        // Members after "_a" make this the object form instead. That is refused when ranges were
        // prerestored, and otherwise the output is cleared and restoring starts again after the
        // header.
        if (!prerestored.empty()) return std::nullopt;
        out.clear();  // the restore may have stopped inside the value
    }

    out.begin_object();
    tok.set_position(after_header);
    for (auto name = tok.next_key();; name = tok.next_key()) {
        // From here on, a fault in a member name is an error, not a decline.
        TOVAK_TRY_ASSIGN(const std::optional<std::string_view> member, from_token(name));
        if (!member) break;
        out.key(*member);
        auto [restored, skipped] = restore_checked(tok.position());
        // Faults of the grammar count from the wrapper's start.
        TOVAK_TRY(from_token(std::move(skipped)));
        TOVAK_TRY_ASSIGN(const std::size_t after, std::move(restored));
        tok.set_position(after);
    }
    out.end_object();
    // Every prerestored range must have been met during the restore, or the text is not read as
    // this format.
    if (restorer.restored_met() != prerestored.size()) return std::nullopt;
    return std::move(out).into_bytes();
}

}  // namespace tovak::optimize::temporal
