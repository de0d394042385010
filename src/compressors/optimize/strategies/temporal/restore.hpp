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
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/scan.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"

namespace tovak::optimize::temporal {

// What the one-pass reading of an object found: a leaf, written; no leaf (a
// member holds a container); or something out of the ordinary, for the exact
// reading to settle (an empty object, escapes in a name, a name that is no
// UTF-8, a value its field cannot take).
enum class LeafReading : std::uint8_t { Written, NotLeaf, ReadExactly };

// The output of a one-pass leaf: the input is copied in runs, each ended by
// whitespace (which the exact reading does not write) or by a value that is
// written differently.
class LeafOutput {
public:
    LeafOutput(Bytes& out, const char* from) : out_(out), run_(from) {}

    // The input from `from` to `to` is not written; `text` is, in its place.
    void replace(const char* from, const char* to, std::string_view text) {
        flush(from);
        out_.append(text);
        run_ = to;
    }
    void drop(const char* from, const char* to) {
        if (from == to) return;
        flush(from);
        run_ = to;
    }
    void finish(const char* at) { flush(at); }

private:
    void flush(const char* at) { out_.append(run_, static_cast<std::size_t>(at - run_)); }

    Bytes& out_;
    const char* run_;
};

// The one-pass reading of a leaf object at its "{" in a text whose grammar is
// checked as it goes: members are copied as they stand, names without escapes
// included, whitespace left out, and each value is handed to
// `write_value(raw_name, position, p, LeafOutput&)`, which replaces it there if
// it must and returns its end (nullptr to give up). On Written, `p` ends after
// the "}" and `out` holds the members; otherwise both are the caller's to rewind.
template <class WriteValue>
LeafReading read_leaf_on_pointers(const char*& p, const char* end, Bytes& out, WriteValue&& write_value);

// How the members of a leaf object are restored (mode "kv", the older form).
class LeafFields {
public:
    virtual ~LeafFields() = default;
    // The tokenizer stands on the first byte of the value of member `name`, a
    // scalar; writes the value restored, or as it is, and leaves the tokenizer
    // after it. Tokenizer errors count their index from `base`.
    [[nodiscard]] virtual Result<void> write_value(std::string_view name, Tokenizer& tok, std::size_t base,
                                                   JsonWriter& out) const = 0;

    // The same for a whole leaf on pointers, for the one-pass reading (see
    // read_leaf_on_pointers). The default leaves every object to the exact reading.
    virtual LeafReading write_leaf_fast(const char*& p, const char* end, Bytes& out) const {
        (void)p, (void)end, (void)out;
        return LeafReading::ReadExactly;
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

// One pass over values of `text` with one tokenizer, recursing once per
// level of nesting: nothing is read twice except the scalar members of an
// object before its first container (read as a leaf's first), the scalars of
// an array tested for a value row, and a leaf whose one-pass reading gives up.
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
    LeafReading leaf_object_fast();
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
    int nesting_ = 0;
};

template <class WriteValue>
LeafReading read_leaf_on_pointers(const char*& p, const char* end, Bytes& out, WriteValue&& write_value) {
    LeafOutput output(out, p + 1);
    const auto space = [&](const char* at) {
        const char* const after = fast::skip_space(at, end);
        output.drop(at, after);
        return after;
    };
    p = space(p + 1);
    for (std::size_t position = 0;; ++position) {
        if (p == end || *p != '"') return LeafReading::ReadExactly;
        const char* const name = p + 1;
        const char* const quote = scan::find_string_special(name, end);
        if (quote == end || *quote != '"') return LeafReading::ReadExactly;
        p = space(quote + 1);
        if (p == end || *p != ':') return LeafReading::ReadExactly;
        p = space(p + 1);
        if (p == end) return LeafReading::ReadExactly;
        if (*p == '{' || *p == '[') return LeafReading::NotLeaf;
        p = write_value(std::string_view(name, static_cast<std::size_t>(quote - name)), position, p, output);
        if (p == nullptr) return LeafReading::ReadExactly;
        p = space(p);
        if (p == end) return LeafReading::ReadExactly;
        if (*p == '}') {
            output.finish(p++);
            return LeafReading::Written;
        }
        if (*p != ',') return LeafReading::ReadExactly;
        p = space(p + 1);
    }
}

}  // namespace tovak::optimize::temporal
