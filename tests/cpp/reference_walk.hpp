// The copy-on-change walk as its contract states it, step by step: every
// member value is skipped before the walk descends into it, and every object is
// offered to the hook. Slow on deep nesting and memory-hungry on long arrays,
// which is why the product walks in one pass; kept here as the oracle that the
// one-pass walk must agree with, byte for byte and error for error.
#pragma once

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/reader.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "try.hpp"

namespace tovak::optimize::reference {

using WalkResult = Result<std::optional<Bytes>>;

// `hook(object_text)` is offered every object; a hook of the one-pass walk is
// adapted by offer() below.
template <class Hook>
WalkResult walk(BytesView text, const Hook& hook);

namespace detail {

// Rebuilds a container lazily: borrowed slices pile up until the first change.
template <class Item>
class LazyRebuild {
public:
    LazyRebuild(std::size_t capacity, bool object) : capacity_(capacity), object_(object) {}

    void unchanged(Item item) {
        if (writer_) write(item);
        else pending_.push_back(item);
    }
    void changed(Item item) {
        if (!writer_) {
            writer_.emplace(JsonWriter::with_capacity(capacity_));
            object_ ? writer_->begin_object() : writer_->begin_array();
            for (const Item& p : pending_) write(p);
            pending_.clear();
        }
        write(item);
    }
    std::optional<Bytes> finish() && {
        if (!writer_) return std::nullopt;
        object_ ? writer_->end_object() : writer_->end_array();
        return std::move(*writer_).into_bytes();
    }

private:
    void write(const Item& item) {
        if constexpr (std::is_same_v<Item, BytesView>) writer_->raw_value(item);
        else writer_->raw_key_value(item.first, item.second);
    }

    std::size_t capacity_;
    bool object_;
    std::vector<Item> pending_;
    std::optional<JsonWriter> writer_;
};

template <class Hook>
WalkResult walk_object(BytesView text, std::size_t open, const Hook& hook) {
    Tokenizer tok(text, open);
    LazyRebuild<std::pair<BytesView, BytesView>> rebuild(text.size(), true);
    std::size_t name_start = open + 1;  // member-name text runs from after "{" or ","
    auto more = tok.known_object_raw();
    while (true) {
        if (!more) return std::unexpected(reader::jerr(more.error()));
        if (!*more) break;
        const BytesView name_text = text.substr(name_start, tok.position() - name_start);
        auto first = tok.peek();
        if (!first) return std::unexpected(reader::jerr(first.error()));
        const std::size_t value_start = tok.position();
        TOVAK_TRY_JSON(tok.known_skip());
        const BytesView value = tok.slice_to_current(value_start);
        if (*first == '{' || *first == '[') {
            TOVAK_TRY_ASSIGN(std::optional<Bytes> child, walk(value, hook));
            if (child) rebuild.changed({name_text, *child});
            else rebuild.unchanged({name_text, value});
        } else {
            rebuild.unchanged({name_text, value});
        }
        const std::size_t separator = skip_json_space(text, tok.position());
        name_start = separator + 1;
        more = tok.next_key_raw();
    }
    return std::move(rebuild).finish();
}

// One element of an array walk: the tokenizer is on its first byte `first`.
template <class Hook>
Result<void> walk_array_with(Tokenizer& tok, char first, LazyRebuild<BytesView>& rebuild, const Hook& hook) {
    const std::size_t start = tok.position();
    TOVAK_TRY_JSON(tok.known_skip());
    const BytesView element = tok.slice_to_current(start);
    if (first == '{' || first == '[') {
        TOVAK_TRY_ASSIGN(std::optional<Bytes> child, walk(element, hook));
        if (child) {
            rebuild.changed(*child);
            return {};
        }
    }
    rebuild.unchanged(element);
    return {};
}

template <class Hook>
WalkResult walk_array(BytesView text, std::size_t open, const Hook& hook) {
    Tokenizer tok(text, open);
    LazyRebuild<BytesView> rebuild(text.size(), false);
    auto next = tok.known_array();
    while (true) {
        if (!next) return std::unexpected(reader::jerr(next.error()));
        if (!*next) break;
        TOVAK_TRY(walk_array_with(tok, **next, rebuild, hook));
        next = tok.array_step();
    }
    return std::move(rebuild).finish();
}

}  // namespace detail

template <class Hook>
WalkResult walk(BytesView text, const Hook& hook) {
    const std::size_t start = skip_json_space(text, 0);
    if (start >= text.size())
        return std::unexpected(reader::jerr(TokenError{TokenErrorKind::EofWhileParsingValue, text.size()}));
    switch (text[start]) {
    case '{': {
        TOVAK_TRY_ASSIGN(std::optional<Bytes> replacement, hook(text));
        if (replacement) return replacement;
        return detail::walk_object(text, start, hook);
    }
    case '[': return detail::walk_array(text, start, hook);
    default: return std::nullopt;  // scalars are never parsed here
    }
}


// A one-pass walk's hook as a hook offered every object: unclaimed objects get no replacement.
template <class Hook>
auto offer(const Hook& hook) {
    return [&hook](BytesView object) -> Result<std::optional<Bytes>> {
        const std::size_t start = skip_json_space(object, 0);
        if (!hook.claims(object.substr(start))) return std::nullopt;
        return hook(object);
    };
}

}  // namespace tovak::optimize::reference
