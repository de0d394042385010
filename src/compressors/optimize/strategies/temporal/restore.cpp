// DocumentRestorer: values restored on pointers where sure, else read through the tokenizer; rows turned into objects.
#include "compressors/optimize/strategies/temporal/restore.hpp"

#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/int_parse.hpp"
#include "compressors/optimize/shared/reader.hpp"
#include "compressors/optimize/strategies/temporal/mod.hpp"
#include "compressors/optimize/strategies/temporal/span_restore.hpp"
#include "compressors/optimize/strategies/temporal/types.hpp"
#include "try.hpp"

namespace tovak::optimize::temporal {

namespace {

bool opens_container(char c) { return c == '{' || c == '['; }

OptimizeError rebased(const TokenError& error, std::size_t base) {
    TokenError e = error;
    e.index -= base;
    return reader::jerr(e);
}

}  // namespace

DocumentRestorer::DocumentRestorer(BytesView text, const RestoreRules& rules, JsonWriter& out)
    : text_(text), tok_(text), rules_(rules), out_(out) {
    if (rules.one_pass && rules.rows == nullptr) spans_ = std::make_unique<SpanRestorer>(text, rules);
}

DocumentRestorer::~DocumentRestorer() = default;

Result<std::size_t> DocumentRestorer::restore(std::size_t base) {
    if (const std::optional<std::size_t> end = restore_on_pointers(base)) return *end;
    if (!rules_.restored.empty()) {
        const std::size_t at = skip_json_space(text_, base);
        if (at != text_.size() && opens_container(text_[at]))
            return std::unexpected(OptimizeError::deserialization_failed("restored in part"));
    }
    return restore_exactly(base);
}

std::size_t DocumentRestorer::restored_met() const { return spans_ ? spans_->restored_met() : 0; }

std::optional<std::size_t> DocumentRestorer::restore_on_pointers(std::size_t base) {
    if (!spans_) return std::nullopt;
    const std::size_t at = skip_json_space(text_, base);
    if (at == text_.size() || !opens_container(text_[at])) return std::nullopt;
    const std::size_t mark = out_.buffer().size();
    const std::optional<std::size_t> end = spans_->restore(at, out_);
    if (!end) {
        // Where a value was due no comma is pending: cutting back is all.
        out_.reopen(mark);
        return std::nullopt;
    }
    nesting_ = spans_->nesting();
    return end;
}

Result<std::size_t> DocumentRestorer::restore_exactly(std::size_t base) {
    nesting_ = 0;
    tok_.set_position(base);
    TOVAK_TRY_ASSIGN(const char c, from_token(tok_.peek(), base));
    if (opens_container(c)) {
        TOVAK_TRY(container(c, base, 1));
    } else {
        TOVAK_TRY(from_token(tok_.known_skip(), base));
        out_.raw_value(text_.substr(base, tok_.position() - base));
    }
    return tok_.position();
}

Result<void> DocumentRestorer::container(char c, std::size_t base, int depth) {
    // Bounds the recursion one level below the skip's limit, where an empty
    // container may still stand; the caller's skip tells the real fault. The
    // older form skips the members of its root object, not the root: one more.
    if (depth > Tokenizer::kMaxDepth + (rules_.older_form ? 2 : 1))
        return std::unexpected(rebased(TokenError{TokenErrorKind::RecursionLimitExceeded, tok_.position()}, base));
    const char* const end = text_.data() + text_.size();
    const char* const first = fast::skip_space(text_.data() + tok_.position() + 1, end);
    if (depth > nesting_ && first != end && *first != (c == '[' ? ']' : '}')) nesting_ = depth;
    return c == '[' ? array(base, depth) : object(base, depth);
}

Result<void> DocumentRestorer::array(std::size_t base, int depth) {
    if (rules_.rows != nullptr && is_row()) return row_object(base);
    out_.begin_array();
    TOVAK_TRY_ASSIGN(std::optional<char> next, from_token(tok_.known_array(), base));
    while (next) {
        const std::size_t start = tok_.position();
        if (opens_container(*next)) {
            if (auto r = container(*next, start, depth + 1); !r)
                return std::unexpected(rules_.older_form ? finish_array(std::move(r).error()) : std::move(r).error());
        } else {
            TOVAK_TRY(from_token(tok_.known_skip(), base));
            out_.raw_value(text_.substr(start, tok_.position() - start));
        }
        TOVAK_TRY_ASSIGN(next, from_token(tok_.array_step(), base));
    }
    out_.end_array();
    return {};
}

Result<void> DocumentRestorer::object(std::size_t base, int depth) {
    const std::size_t open = tok_.position();
    out_.begin_object();
    if (rules_.leaf != nullptr) {
        const std::size_t mark = out_.buffer().size();
        auto leaf = leaf_object(base);
        if (leaf && *leaf) {
            out_.end_object();
            return {};
        }
        // A fault while restoring counts only if the object really is a leaf;
        // in the older form the only faults are its own names, which fail either way.
        if (!leaf && (rules_.older_form || is_leaf_object(text_.substr(open)))) return std::unexpected(leaf.error());
        out_.reopen(mark);
        tok_.set_position(open);
    }
    TOVAK_TRY(plain_object(base, depth));
    out_.end_object();
    return {};
}

// Calls `member(name)` for each member of the object at the tokenizer's "{",
// the tokenizer just after the member's colon; the callback consumes the value
// and returns whether to go on. True after the object's "}", false when the
// callback stopped. A name that does not decode is the error; in the older form
// the tokenizer is first stepped past the object.
template <class Member>
Result<bool> DocumentRestorer::members(std::size_t base, Member&& member) {
    const std::size_t open = tok_.position();
    std::size_t resume = open;
    for (auto name = tok_.known_object();; name = tok_.next_key()) {
        if (!name) {
            if (rules_.older_form) skip_rest_raw(resume, resume == open);
            return std::unexpected(rebased(name.error(), base));
        }
        if (!*name) return true;
        TOVAK_TRY_ASSIGN(const bool go_on, member(**name));
        if (!go_on) return false;
        resume = tok_.position();
    }
}

// Restores the object's members as a leaf's; false, with nothing worth
// keeping written, as soon as a member holds a container.
Result<bool> DocumentRestorer::leaf_object(std::size_t base) {
    return members(base, [&](std::string_view name) -> Result<bool> {
        TOVAK_TRY_ASSIGN(const char c, from_token(tok_.peek(), base));
        if (opens_container(c)) return false;
        if (rules_.older_form && name == kHeaderMember) {
            TOVAK_TRY(from_token(tok_.known_skip(), base));
            return true;
        }
        out_.key(name);
        TOVAK_TRY(rules_.leaf->write_value(name, tok_, base, out_));
        return true;
    });
}

Result<void> DocumentRestorer::plain_object(std::size_t base, int depth) {
    TOVAK_TRY(members(base, [&](std::string_view name) -> Result<bool> {
        const bool dropped = rules_.older_form && name == kHeaderMember;
        if (!dropped) out_.key(name);
        const std::size_t value_base = tok_.position();  // just after the colon
        TOVAK_TRY_ASSIGN(const char c, from_token(tok_.peek(), base));
        const std::size_t start = tok_.position();
        if (!dropped && opens_container(c)) {
            if (auto r = container(c, value_base, depth + 1); !r)
                return std::unexpected(rules_.older_form ? finish_object(std::move(r).error(), base)
                                                         : std::move(r).error());
            return true;
        }
        TOVAK_TRY(from_token(tok_.known_skip(), base));
        if (!dropped) out_.raw_value(text_.substr(start, tok_.position() - start));
        return true;
    }));
    return {};
}

// Steps over the rest of an object without decoding names, from its "{"
// (`at_open`) or from just after a member value: the walk that follows an
// error in the older form must leave the tokenizer after the failed value.
void DocumentRestorer::skip_rest_raw(std::size_t resume, bool at_open) {
    tok_.set_position(resume);
    auto more = at_open ? tok_.known_object_raw() : tok_.next_key_raw();
    while (more && *more && tok_.next_skip()) more = tok_.next_key_raw();
}

// The older form reads all of an object's own names before anything nested
// in it: after a nested failure, a name of this object further on that does
// not decode is the error instead. Leaves the tokenizer after the object.
OptimizeError DocumentRestorer::finish_object(OptimizeError nested, std::size_t base) {
    while (true) {
        const std::size_t resume = tok_.position();
        auto name = tok_.next_key();
        if (!name) {
            OptimizeError own = rebased(name.error(), base);
            skip_rest_raw(resume, false);
            return own;
        }
        if (!*name || !tok_.next_skip()) return nested;
    }
}

OptimizeError DocumentRestorer::finish_array(OptimizeError nested) {
    auto next = tok_.array_step();
    while (next && *next && tok_.known_skip()) next = tok_.array_step();
    return nested;
}

// Exactly as many scalar elements as there are row names. Leaves the tokenizer where it was.
bool DocumentRestorer::is_row() {
    const std::size_t open = tok_.position();
    const std::size_t wanted = rules_.rows->names.size();
    std::size_t count = 0;
    auto next = tok_.known_array();
    while (next && *next && !opens_container(**next) && count < wanted && tok_.known_skip()) {
        ++count;
        next = tok_.array_step();
    }
    const bool row = next && !*next && count == wanted;
    tok_.set_position(open);
    return row;
}

Result<void> DocumentRestorer::row_object(std::size_t base) {
    out_.begin_object();
    TOVAK_TRY_ASSIGN(std::optional<char> next, from_token(tok_.known_array(), base));
    for (std::size_t i = 0; next; ++i) {
        out_.key(rules_.rows->names[i]);
        TOVAK_TRY(element_as_field(i, base));
        TOVAK_TRY_ASSIGN(next, from_token(tok_.array_step(), base));
    }
    out_.end_object();
    return {};
}

// write_array_element_as_field: the tokenizer stands on the element's first byte.
Result<void> DocumentRestorer::element_as_field(std::size_t i, std::size_t base) {
    const std::size_t start = tok_.position();
    const std::optional<TimeFormat> format = rules_.rows->formats[i];
    if (text_[start] == 'n') {
        TOVAK_TRY(from_token(tok_.next_null(), base));
        out_.null();
        return {};
    }
    if (!format) {
        TOVAK_TRY(from_token(tok_.known_skip(), base));
        out_.raw_value(text_.substr(start, tok_.position() - start));
        return {};
    }
    TOVAK_TRY_ASSIGN(const std::string_view number, from_token(tok_.next_number_bytes(), base));
    if (*format == TimeFormat::EpochSeconds || *format == TimeFormat::EpochMillis) {
        out_.raw_value(number);
        return {};
    }
    const auto count = int_parse::parse_i64(number);
    if (!count) return std::unexpected(OptimizeError::deserialization_failed(std::string(int_parse::message(count.error()))));
    date_utils::write_format_units(out_, *count, *format);
    return {};
}

}  // namespace tovak::optimize::temporal
