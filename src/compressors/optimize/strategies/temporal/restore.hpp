// DocumentRestorer: rewrites the document of a temporal wrapper (modes "kv" and "obj") or of the older form in one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/date_utils.hpp"
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/leaf_values.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"

namespace tovak::optimize::temporal {

// A JSON number at `p` (at '-' or a digit) read as it is skipped: its end
// (nullptr on a fault of its grammar) and, for an integer of at most 18
// digits, its sign and magnitude (`small`). Anything else leaves `small`
// false, for int_parse to settle what the text says.
struct NumberText {
    const char* end;
    bool small;
    bool negative;
    std::uint64_t magnitude;
};
inline NumberText read_number(const char* p, const char* end) {
    NumberText number{nullptr, false, *p == '-', 0};
    const char* const digits = p + number.negative;
    const char* const after = fast::skip_digits(digits, end);
    const auto count = static_cast<std::size_t>(after - digits);
    const bool integer = after == end || (*after != '.' && (*after | 0x20) != 'e');
    if (count != 0 && count <= 18 && integer && (*digits != '0' || count == 1)) {
        for (const char* d = digits; d != after; ++d) number.magnitude = number.magnitude * 10 + static_cast<std::uint64_t>(*d - '0');
        number.end = after;
        number.small = true;
    } else {
        number.end = fast::skip_number(p, end);
    }
    return number;
}

// How the members of a leaf object are restored (mode "kv", the older form):
// on pointers (LeafValues), or through the tokenizer.
class LeafFields : public LeafValues {
public:
    // The tokenizer stands on the first byte of the value of member `name`, a
    // scalar; writes the value restored, or as it is, and leaves the tokenizer
    // after it. Tokenizer errors count their index from `base`.
    [[nodiscard]] virtual Result<void> write_value(std::string_view name, Tokenizer& tok, std::size_t base,
                                                   JsonWriter& out) const = 0;
};

// Mode "obj": arrays of exactly one scalar per name are rows of an object.
struct RowFields {
    std::vector<std::string> names;                  // at least one
    std::vector<std::optional<TimeFormat>> formats;  // each name's "_f" format, if any
};

struct RestoreRules {
    const LeafFields* leaf = nullptr;  // restores leaf members; none: objects are copied member by member
    const RowFields* rows = nullptr;   // turns value rows into objects
    // The older form: members named "_t" are dropped everywhere, and an
    // object's own member names are read (and fail) before anything nested in it.
    bool older_form = false;
    // Values first restored on pointers (see SpanRestorer), read through the
    // tokenizer only when that gives up.
    bool one_pass = true;
    // Containers of the text (in order, none inside another) that a decoder
    // before this one wrote already restored by the same leaf rules: copied as
    // they stand. Their text is no longer what the exact reading would read:
    // with any, a container that gives up on pointers fails instead.
    std::span<const TextRange> restored;
};

class SpanRestorer;

// Restores values of `text`: a container first on pointers (SpanRestorer)
// when the rules allow it, else, and whenever that gives up, in one pass with
// one tokenizer, recursing once per level of nesting, which reads the value
// exactly and names its faults: nothing is read twice there except the scalar
// members of an object before its first container (read as a leaf's first)
// and the scalars of an array tested for a value row.
class DocumentRestorer {
public:
    DocumentRestorer(BytesView text, const RestoreRules& rules, JsonWriter& out);
    ~DocumentRestorer();

    // Writes the value whose text starts at `base` (whitespace first allowed:
    // a scalar is copied from `base` on); errors count their index from `base`.
    // Returns the position just after the value. Everything read is checked as
    // a skip would check it, except the nesting, which nesting() reports: a
    // value restored without error, nesting at most the skip's limit, is one
    // that a skip accepts. On a value that a skip rejects, the error is not the
    // skip's: callers skip a value that fails, to find which error comes first.
    [[nodiscard]] Result<std::size_t> restore(std::size_t base);
    // The two ways restore() takes. On pointers: a container only, none when
    // the rules do not allow it or it gives up (nothing then written); only a
    // value that the exact reading restores without error, nesting within the
    // skip's limit, is restored there. Exactly: as restore() describes.
    [[nodiscard]] std::optional<std::size_t> restore_on_pointers(std::size_t base);
    [[nodiscard]] Result<std::size_t> restore_exactly(std::size_t base);

    // Levels of non-empty containers in the value restored last, itself the first.
    int nesting() const { return nesting_; }
    // How many of the rules' restored containers were met and copied so far.
    std::size_t restored_met() const;

private:
    Result<void> container(char c, std::size_t base, int depth);
    Result<void> array(std::size_t base, int depth);
    Result<void> object(std::size_t base, int depth);
    template <class Member>
    Result<bool> members(std::size_t base, Member&& member);
    Result<bool> leaf_object(std::size_t base);
    Result<void> plain_object(std::size_t base, int depth);
    bool is_row();
    Result<void> row_object(std::size_t base);
    Result<void> element_as_field(std::size_t i, std::size_t base);
    void skip_rest_raw(std::size_t resume, bool at_open);
    OptimizeError finish_object(OptimizeError nested, std::size_t base);
    OptimizeError finish_array(OptimizeError nested);

    BytesView text_;
    Tokenizer tok_;
    const RestoreRules& rules_;
    JsonWriter& out_;
    std::unique_ptr<SpanRestorer> spans_;  // with rules.one_pass, and no rows to turn into objects
    int nesting_ = 0;
};

}  // namespace tovak::optimize::temporal
