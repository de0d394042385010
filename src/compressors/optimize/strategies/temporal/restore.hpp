// DocumentRestorer: rewrites the document of a temporal wrapper (modes "kv" and "obj") or of the older form in one pass.
#pragma once

#include <cstddef>
#include <cstdint>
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

    // The same on pointers, for the one-pass reading of a text already
    // skipped once: `raw_name` is the name's bytes between its quotes (no
    // escapes), `position` the member's position in its object, `p` the
    // value's first byte (not a container). Appends the value and returns its
    // end, or nullptr when anything is out of the ordinary (a name that is no
    // UTF-8, a value the field cannot take): the object is then read exactly.
    virtual const char* write_value_fast(std::string_view raw_name, std::size_t position, const char* p,
                                         const char* end, Bytes& out) const {
        (void)raw_name, (void)position, (void)p, (void)end, (void)out;
        return nullptr;
    }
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
    bool one_pass = true;  // leaves scanned on pointers first, read exactly only when that gives up
};

// One pass over values of `text` with one tokenizer: nothing is skipped
// twice except where an object turns out not to be a leaf, whose scalar
// members before its first container are read again.
class DocumentRestorer {
public:
    DocumentRestorer(BytesView text, const RestoreRules& rules, JsonWriter& out)
        : text_(text), tok_(text), rules_(rules), out_(out) {}

    // Writes the value whose text starts at `base` (whitespace first allowed:
    // a scalar is copied from `base` on); errors count their index from `base`.
    // Returns the position just after the value. Everything read is checked as
    // a skip would check it, except the nesting, which nesting() reports: a
    // value restored without error, nesting at most the skip's limit, is one
    // that a skip accepts. On a value that a skip rejects, the error is not the
    // skip's: callers skip a value that fails, to find which error comes first.
    [[nodiscard]] Result<std::size_t> restore(std::size_t base);

    // Levels of non-empty containers in the value restored last, itself the first.
    int nesting() const { return nesting_; }

private:
    Result<void> container(char c, std::size_t base, int depth);
    Result<void> array(std::size_t base, int depth);
    Result<void> object(std::size_t base, int depth);
    enum class FastLeaf : std::uint8_t { Written, NotLeaf, ReadExactly };
    FastLeaf leaf_object_fast();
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
    int nesting_ = 0;
};

}  // namespace tovak::optimize::temporal
