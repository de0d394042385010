// Temporal compressor: one scan of the first JSON value, the choice between inline counts and dictionaries, header and splice.
//
// Besides declining where there is nothing to rewrite, the strategy declines
// whenever the wrapper would not read back to the same JSON: a text it cannot
// read or with more than whitespace after its first value; a root that nests
// deeper than the decoder skips (200 levels for an array, whose wrapper holds it
// as one value; 201 for an object, whose members are skipped one by one); a root
// object that is itself a leaf (the decoder restores only nested leaves) or whose
// only member is "_a" (it would read as the array form); counted records that
// give one name two formats, or any patch whose format is not its name's; true
// or false under a rewritten name. Date strings that their count does not give
// back byte for byte (2024-02-30, 24:00:00) disqualify their name like any other
// string. Names are interned as wide ids, so any number of them stays distinct.
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "compressors/optimize/shared/date_utils.hpp"
#include "compressors/optimize/shared/decimal.hpp"
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/int_parse.hpp"
#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/name_table.hpp"
#include "compressors/optimize/shared/paged_list.hpp"
#include "compressors/optimize/shared/recent_names.hpp"
#include "compressors/optimize/shared/same_bytes.hpp"
#include "compressors/optimize/shared/scan.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "compressors/optimize/strategies/temporal/mod.hpp"
#include "compressors/optimize/strategies/temporal/screen.hpp"
#include "compressors/optimize/strategies/temporal/types.hpp"

namespace tovak::optimize {

namespace temporal {

namespace {

constexpr std::size_t kMaxArrayRootDepth = Tokenizer::kMaxDepth;
constexpr std::size_t kMaxObjectRootDepth = Tokenizer::kMaxDepth + 1;
constexpr std::size_t kHeaderCapacity = 256;

using Id = NameTable::Id;

constexpr std::uint32_t kNoValues = static_cast<std::uint32_t>(-1);

// What the scan learns about one member name. A text can hold a new name every
// few bytes, so its unit counts are listed apart, for the names that have any.
struct NameState {
    std::uint64_t local_object = 0;    // the object whose format local_format holds
    std::uint32_t values = kNoValues;  // its list in Scan::value_lists: every unit count seen under it, in any object
    TimeFormat local_format{};
    std::optional<TimeFormat> format;  // merged from counted records
    bool disqualified = false;
    bool holds_bool = false;
};

// scan_schema_recursive, done in one pass: the first value is stepped through
// once on pointers, with an explicit stack of open containers, checking the
// grammar as the tokenizer's skip does and decoding member names and the
// strings of members as its string reads do (escaped ones through the
// tokenizer itself); any fault declines. Only one object can still be a leaf at
// a time (the innermost open one, until a container turns up in it), so the
// per-object state exists once.
class Scan {
public:
    explicit Scan(BytesView text) : text_(text), begin_(text.data()), end_(text.data() + text.size()), tok_(text) {}

    // Scans the value starting at `first`; false to decline.
    bool run(std::size_t first);

    NameTable names;
    PagedList<NameState> state;
    std::vector<std::vector<std::int64_t>> value_lists;
    std::vector<TemporalPatch> patches;
    std::optional<std::vector<Id>> reference;
    std::uint64_t record_count = 0;

private:
    struct Frame {
        bool object;
        bool started = false;
        bool leaf = false;
        std::size_t members = 0;
    };

    bool read_string(std::string_view& decoded);
    bool read_escaped_string(std::string_view& decoded);
    bool member(Id id, std::string_view name);
    bool known_name(std::size_t position, Id& id, std::string_view& name);
    Id intern(std::string_view name, std::size_t position);
    RecentNames<Id>& recent() { return recent_names_[frames_.size() - 1]; }
    void open(bool object);
    bool close_object(const Frame& frame);
    bool end_leaf();
    void candidate(Id id, TimeFormat format, std::int64_t value, std::size_t start, bool leaf);
    std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }

    BytesView text_;
    const char* const begin_;
    const char* const end_;
    const char* p_ = nullptr;
    Tokenizer tok_;  // decodes strings with escapes
    std::vector<Frame> frames_;
    std::size_t max_depth_ = 0;
    bool root_first_member_is_a_ = false;  // the root object's first member is "_a"
    // The leaf candidate's own lists; its patches are the tail of `patches` from local_patches_.
    std::uint64_t object_serial_ = 0;
    std::vector<Id> local_names_;
    std::vector<Id> local_formats_;
    std::size_t local_patches_ = 0;
    // Names that are views of the text, by nesting and member position: the
    // records of a list, and the objects inside them, repeat their names.
    std::vector<RecentNames<Id>> recent_names_;  // grown with frames_, in open()
};

bool Scan::run(std::size_t first) {
    p_ = begin_ + first;
    const char root = *p_;
    if (root != '{' && root != '[') return true;  // a scalar: nothing to find
    max_depth_ = root == '{' ? kMaxObjectRootDepth : kMaxArrayRootDepth;
    open(root == '{');
    while (!frames_.empty()) {
        Frame& frame = frames_.back();
        const char close = frame.object ? '}' : ']';
        if (frame.started) {
            p_ = fast::skip_space(p_, end_);
            if (p_ == end_) return false;
            if (*p_ == ',') {
                p_ = fast::skip_space(p_ + 1, end_);
                if (p_ == end_ || *p_ == close) return false;
            } else if (*p_ != close) {
                return false;
            }
        } else if (p_ == end_) {
            return false;
        } else if (*p_ != close && frames_.size() > max_depth_) {
            return false;  // a non-empty container one level too deep
        }
        frame.started = true;
        if (*p_ == close) {
            ++p_;
            const Frame done = frame;
            frames_.pop_back();
            if (done.object && !close_object(done)) return false;
            continue;
        }
        if (frame.object) {
            std::string_view name;
            Id id = 0;
            if (!known_name(frame.members, id, name)) {
                if (*p_ != '"' || !read_string(name)) return false;
                id = intern(name, frame.members);
            }
            p_ = fast::skip_space(p_, end_);
            if (p_ == end_ || *p_ != ':') return false;
            p_ = fast::skip_space(p_ + 1, end_);
            if (p_ == end_ || !member(id, name)) return false;
        } else if (*p_ == '{' || *p_ == '[') {
            open(*p_ == '{');
        } else if (const char* const run = fast::skip_numbers_and_nulls(p_, end_); run != p_) {
            if (run == nullptr) return false;
            p_ = run;  // numbers and nulls in a row, at once
        } else if (!(p_ = fast::skip_scalar(p_, end_))) {
            return false;
        }
    }
    return fast::skip_space(p_, end_) == end_;
}

// At a string's opening quote: its decoded text (a view of the input when it
// has no escapes), or false where the tokenizer's string read would fail.
inline bool Scan::read_string(std::string_view& decoded) {
    bool non_ascii = false;
    const char* const quote = scan::find_string_special(p_ + 1, end_, non_ascii);
    if (quote == end_ || *quote != '"') [[unlikely]]
        return read_escaped_string(decoded);
    const auto length = static_cast<std::size_t>(quote - (p_ + 1));
    if (non_ascii && scan::find_invalid_utf8(p_ + 1, length) != length) return false;
    decoded = std::string_view(p_ + 1, length);
    p_ = quote + 1;
    return true;
}

// Escapes are decoded by the tokenizer, into its scratch buffer kept from one string to the next.
bool Scan::read_escaped_string(std::string_view& decoded) {
    tok_.set_position(offset());
    const auto text = tok_.next_str();
    if (!text) return false;
    decoded = *text;
    p_ = begin_ + tok_.position();
    return true;
}

// At a member name: true, with p_ past it, when its bytes are those of the
// name met last at this nesting and position (so it decodes to that name).
inline bool Scan::known_name(std::size_t position, Id& id, std::string_view& name) {
    std::string_view last;
    const Id* const known = recent().remembered(position, last);
    if (known == nullptr) return false;
    const std::size_t quoted = last.size() + 2;
    if (static_cast<std::size_t>(end_ - p_) < quoted || !same_bytes(p_, last.data() - 1, quoted)) return false;
    p_ += quoted;
    id = *known;
    name = last;
    return true;
}

// At the container's opener.
void Scan::open(bool object) {
    frames_.push_back(Frame{object});
    if (frames_.size() > recent_names_.size()) recent_names_.resize(frames_.size());
    p_ = fast::skip_space(p_ + 1, end_);
    if (object) {
        frames_.back().leaf = true;
        ++object_serial_;
        local_names_.clear();
        local_formats_.clear();
        local_patches_ = patches.size();
    }
}

// At the first byte of the member's value; `name` is decoded.
bool Scan::member(Id id, std::string_view name) {
    Frame& frame = frames_.back();
    if (frames_.size() == 1 && frame.members == 0) root_first_member_is_a_ = name == kArrayMember;
    ++frame.members;
    const char c = *p_;
    if (c == '{' || c == '[') {
        if (frame.leaf) patches.resize(local_patches_);  // its own lists are dropped: the new object reuses them
        frame.leaf = false;
        open(c == '{');
        return true;
    }
    if (frame.leaf) local_names_.push_back(id);
    if (!name.empty() && name.front() == '_') return (p_ = fast::skip_scalar(p_, end_)) != nullptr;
    const std::size_t start = offset();
    NameState& s = state[id];
    if (c == '"') {
        std::string_view text;
        if (!read_string(text)) return false;
        const std::optional<TimeFormat> format = date_utils::detect_string_format(text);
        if (!format || !date_utils::is_calendar_exact(text, *format)) {
            s.disqualified = true;
            return true;
        }
        candidate(id, *format, date_utils::shaped_units(text, *format), start, frame.leaf);
        return true;
    }
    if (c == '-' || fast::is_digit(c)) {
        const char* const number_end = fast::skip_number(p_, end_);
        if (number_end == nullptr) return false;
        const std::string_view number(p_, static_cast<std::size_t>(number_end - p_));
        p_ = number_end;
        const bool may_be_epoch = may_be_epoch_length(number.size()) && c != '-';
        const auto value = may_be_epoch ? int_parse::parse_i64(number) : std::unexpected(int_parse::IntError::Empty);
        const std::optional<TimeFormat> format = value ? epoch_format(*value) : std::nullopt;
        if (!format) {
            s.disqualified = true;
            return true;
        }
        candidate(id, *format, *value, start, frame.leaf);
        return true;
    }
    if (c == 't' || c == 'f') s.holds_bool = true;
    return (p_ = fast::skip_scalar(p_, end_)) != nullptr;
}

Id Scan::intern(std::string_view name, std::size_t position) {
    const std::less<const char*> before;
    const bool view_of_text = !before(name.data(), begin_) && !before(end_, name.data() + name.size());
    if (view_of_text)
        if (const Id* const known = recent().find(position, name)) return *known;
    const Id id = names.intern(name);
    if (id == state.size()) state.emplace_back();
    if (view_of_text) recent().remember(position, name, id);
    return id;
}

// The value just read spans `start` to the current position.
void Scan::candidate(Id id, TimeFormat format, std::int64_t value, std::size_t start, bool leaf) {
    NameState& s = state[id];
    if (s.values == kNoValues) {
        s.values = static_cast<std::uint32_t>(value_lists.size());
        value_lists.emplace_back();
    }
    value_lists[s.values].push_back(value);
    if (!leaf) return;
    if (s.local_object != object_serial_) {
        s.local_object = object_serial_;
        local_formats_.push_back(id);
    }
    s.local_format = format;  // a later member of the same name replaces it
    patches.push_back(TemporalPatch{start, value, id, static_cast<std::uint8_t>(offset() - start), format});
}

bool Scan::close_object(const Frame& frame) {
    const bool root = frames_.empty();
    // The decoder reads a root object whose only member is "_a" as the array form.
    if (root && frame.members == 1 && root_first_member_is_a_) return false;
    if (!frame.leaf || frame.members == 0) return true;
    // It restores only the leaves nested in the document, never the root's own members.
    if (root) return false;
    return end_leaf();
}

bool Scan::end_leaf() {
    if (!reference) {
        if (local_formats_.empty()) return true;
        reference = local_names_;
    } else if (local_names_ != *reference) {
        return true;
    }
    for (const Id id : local_formats_) {
        NameState& s = state[id];
        if (!s.format) s.format = s.local_format;
        else if (*s.format != s.local_format) return false;
    }
    ++record_count;
    return true;
}

constexpr std::size_t kNotField = static_cast<std::size_t>(-1);

// The analysis that the writer consumes: the header's names and formats, the
// dictionaries of the packing form, and which patches are written and how.
struct SchemaInfo {
    std::vector<Id> fields;  // the header's names, in ascending byte order
    std::vector<std::size_t> field_of;  // per name id, its position in `fields`, or kNotField
    bool packing = false;
    std::vector<std::vector<std::int64_t>> dictionaries;  // per field, packing form only
};

std::optional<SchemaInfo> decide(Scan& scan) {
    if (!scan.reference || scan.record_count == 0) return std::nullopt;
    SchemaInfo info;
    for (Id id = 0; id < scan.state.size(); ++id) {
        NameState& s = scan.state[id];
        if (!s.format || s.disqualified) continue;
        if (s.holds_bool) return std::nullopt;  // the decoder takes only numbers and null there
        info.fields.push_back(id);
    }
    if (info.fields.empty()) return std::nullopt;
    std::sort(info.fields.begin(), info.fields.end(),
              [&](Id a, Id b) { return scan.names.name(a) < scan.names.name(b); });

    // Position of each field in the header, per name id.
    std::vector<std::size_t>& field_of = info.field_of;
    field_of.assign(scan.state.size(), kNotField);
    for (std::size_t i = 0; i < info.fields.size(); ++i) field_of[info.fields[i]] = i;
    for (const TemporalPatch& p : scan.patches)
        if (field_of[p.name] != kNotField && p.format != *scan.state[p.name].format) return std::nullopt;

    info.packing = true;
    info.dictionaries.resize(info.fields.size());
    for (std::size_t i = 0; i < info.fields.size(); ++i) {
        std::vector<std::int64_t>& dict = info.dictionaries[i];
        dict = std::move(scan.value_lists[scan.state[info.fields[i]].values]);
        std::sort(dict.begin(), dict.end());
        dict.erase(std::unique(dict.begin(), dict.end()), dict.end());
        // A ratio of distinct values to records of 0.5 or more keeps the counts inline.
        if (2 * static_cast<std::uint64_t>(dict.size()) >= scan.record_count) info.packing = false;
    }
    if (!info.packing) info.dictionaries.clear();
    return info;
}

Bytes write_header(const SchemaInfo& info, const NameTable& names, const PagedList<NameState>& state) {
    JsonWriter w = JsonWriter::with_capacity(kHeaderCapacity);
    w.begin_object();
    w.key(kFormatsMember);
    w.begin_object();
    if (!info.packing) {
        for (const Id id : info.fields) {
            w.key(names.name(id));
            w.string(date_utils::id(*state[id].format));
        }
    }
    w.end_object();
    w.key(kModeMember);
    w.string(kModeKeyValue);
    if (info.packing) {
        w.key(kPackingMember);
        w.begin_object();
        w.key(kPackedKeys);
        w.begin_array();
        for (const Id id : info.fields) w.string(names.name(id));
        w.end_array();
        w.key(kPackedFormats);
        w.begin_array();
        for (const Id id : info.fields) w.string(date_utils::id(*state[id].format));
        w.end_array();
        w.key(kPackedRows);
        w.begin_array();
        for (const std::vector<std::int64_t>& dict : info.dictionaries) {
            w.begin_array();
            std::uint64_t previous = 0;
            for (const std::int64_t value : dict) {
                // The first value as it is, then differences; the reader sums them back wrapping.
                w.i64(static_cast<std::int64_t>(static_cast<std::uint64_t>(value) - previous));
                previous = static_cast<std::uint64_t>(value);
            }
            w.end_array();
        }
        w.end_array();
        w.end_object();
    }
    w.end_object();
    return std::move(w).into_bytes();
}

// Appends the input from `from` to its end with each patch of a header field
// replaced by its number: its dictionary position in the packing form, else
// its unit count (epoch values stay as they are).
void splice_into(Bytes& out, BytesView input, const std::vector<TemporalPatch>& patches, const SchemaInfo& info,
                 std::size_t from) {
    std::size_t copied = from;
    for (const TemporalPatch& p : patches) {
        const std::size_t field = info.field_of[p.name];
        if (field == kNotField) continue;
        char number[decimal::kMaxText];
        const char* end = number;
        if (info.packing) {
            const std::vector<std::int64_t>& dict = info.dictionaries[field];
            const auto at = std::lower_bound(dict.begin(), dict.end(), p.value);
            end = decimal::write_unsigned(number, static_cast<std::uint64_t>(at - dict.begin()));
        } else if (p.format != TimeFormat::EpochSeconds && p.format != TimeFormat::EpochMillis) {
            end = decimal::write_signed(number, p.value);
        } else {
            continue;
        }
        out.append(input.substr(copied, p.start - copied));
        out.append(number, static_cast<std::size_t>(end - number));
        copied = p.end();
    }
    out.append(input.substr(copied));
}

}  // namespace

bool is_leaf_object(BytesView text) {
    Tokenizer tok(text);
    auto name = tok.known_object();
    if (!name || !*name) return false;
    while (true) {
        const auto c = tok.peek();
        if (!c || *c == '{' || *c == '[' || !tok.known_skip()) return false;
        name = tok.next_key();
        if (!name) return false;
        if (!*name) return true;
    }
}

}  // namespace temporal

// Without a candidate value no name gets a format, and the scan declines.
std::unique_ptr<TextScreen> TemporalStrategy::screen(BytesView text) const {
    return temporal::candidate_screen(text);
}

Result<std::optional<Bytes>> TemporalStrategy::try_compress(BytesView text) const {
    using namespace temporal;
    const std::size_t first = skip_json_space(text, 0);
    if (first >= text.size()) return std::nullopt;
    Scan scan(text);
    if (!scan.run(first)) return std::nullopt;
    std::optional<SchemaInfo> info = decide(scan);
    if (!info) return std::nullopt;
    const Bytes header = write_header(*info, scan.names, scan.state);

    static constexpr std::string_view kOpen = "{\"_t\":";
    static constexpr std::string_view kArrayOpen = ",\"_a\":";
    Bytes out;
    out.reserve(text.size() + header.size() + 32);
    out.append(kOpen);
    out.append(header);
    if (text[first] == '{') {
        out.push_back(',');
        splice_into(out, text, scan.patches, *info, first + 1);
    } else {
        out.append(kArrayOpen);
        splice_into(out, text, scan.patches, *info, 0);
        out.push_back('}');
    }
    return out;
}

}  // namespace tovak::optimize
