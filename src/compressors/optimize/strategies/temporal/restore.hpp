// DocumentRestorer: rewrites the document of a temporal wrapper (modes "kv" and "obj") or of the older form in one pass.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/date_utils.hpp"
#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"

namespace tovak::optimize::temporal {

// How the members of a leaf object are restored (mode "kv", the older form).
class LeafFields {
public:
    virtual ~LeafFields() = default;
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
};

// One pass over values of `text` with one tokenizer: nothing is skipped
// twice except where an object turns out not to be a leaf, whose scalar
// members before its first container are read again.
class DocumentRestorer {
public:
    DocumentRestorer(BytesView text, const RestoreRules& rules, JsonWriter& out)
        : text_(text), tok_(text), rules_(rules), out_(out) {}

    // Writes the value whose text starts at `base` (whitespace first allowed:
    // a scalar is copied from `base` on). The value must have been skipped
    // once already, so its grammar and nesting are sound; errors (names that do
    // not decode, values a field cannot take) count their index from `base`.
    // Returns the position just after the value.
    [[nodiscard]] Result<std::size_t> restore(std::size_t base);

private:
    Result<void> container(char c, std::size_t base, int depth);
    Result<void> array(std::size_t base, int depth);
    Result<void> object(std::size_t base, int depth);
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
};

}  // namespace tovak::optimize::temporal
