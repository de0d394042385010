// A walk hook for tests: claims objects whose first member is "r" (replaced by
// that member's value), "grow" (replaced by an array of 64 copies of it, so the
// output outgrows the text) or "fail" (an error); the rest is left to the walk.
#pragma once

#include <optional>
#include <string>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"

struct TestHook {
    using Tokenizer = tovak::optimize::Tokenizer;
    using OptimizeError = tovak::optimize::OptimizeError;

    static std::optional<std::string> first_name(Tokenizer& tok) {
        auto name = tok.next_object();
        if (!name || !*name) return std::nullopt;
        return std::string(**name);
    }
    bool claims(tovak::BytesView from_brace) const {
        Tokenizer tok(from_brace);
        const auto name = first_name(tok);
        return name == "r" || name == "grow" || name == "fail";
    }
    tovak::optimize::Result<std::optional<tovak::Bytes>> operator()(tovak::BytesView object) const {
        Tokenizer tok(object);
        const auto name = first_name(tok);
        if (name == "fail") return std::unexpected(OptimizeError::invalid_format("hook failed"));
        const std::size_t start = tovak::optimize::skip_json_space(object, tok.position());
        tok.set_position(start);
        if (!tok.known_skip()) return std::unexpected(OptimizeError::invalid_format("unreadable"));
        const tovak::BytesView value = tok.slice_to_current(start);
        if (name == "r") return tovak::Bytes(value);
        tovak::Bytes copies = "[";
        for (int i = 0; i < 64; ++i) copies.append(value).push_back(i < 63 ? ',' : ']');
        return copies;
    }
};
