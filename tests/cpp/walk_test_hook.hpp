// A walk hook for tests: claims objects whose first member is "r" (replaced by
// that member's value), "grow" (replaced by an array of 64 copies of it, so the
// output outgrows the text) or "fail" (an error); the rest is left to the walk.
// Its variants take the walk's optional roads as well: `Filters` lets the walk
// skip objects by their raw first name (may_claim), `HandsOver` takes claimed
// objects whole (replace_into) but is unsure of some, after writing bytes that
// the walk must cut back.
#pragma once

#include <algorithm>
#include <optional>
#include <string>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "compressors/optimize/shared/traverse.hpp"

template <bool Filters, bool HandsOver>
struct TestHookOf {
    using Tokenizer = tovak::optimize::Tokenizer;
    using OptimizeError = tovak::optimize::OptimizeError;

    static std::optional<std::string> first_name(Tokenizer& tok) {
        auto name = tok.next_object();
        if (!name || !*name) return std::nullopt;
        return std::string(**name);
    }
    static bool is_claimed_name(std::string_view name) { return name == "r" || name == "grow" || name == "fail"; }

    bool may_claim(tovak::BytesView raw_name) const
        requires Filters
    {
        return is_claimed_name(raw_name) || raw_name.find('\\') != tovak::BytesView::npos;
    }
    bool claims(tovak::BytesView from_brace) const {
        Tokenizer tok(from_brace);
        const auto name = first_name(tok);
        return name && is_claimed_name(*name);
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
    std::optional<std::size_t> replace_into(tovak::BytesView from_brace, int level, tovak::Bytes& out) const
        requires HandsOver
    {
        namespace fast = tovak::optimize::fast;
        const int budget = std::min(tovak::optimize::traverse::nesting_budget(level), fast::kMaxDepth);
        const char* const end = fast::skip_value(from_brace.data(), from_brace.data() + from_brace.size(), budget);
        if (end == nullptr) return std::nullopt;
        const auto length = static_cast<std::size_t>(end - from_brace.data());
        auto replacement = (*this)(from_brace.substr(0, length));
        if (length % 3 == 0 || !replacement || !*replacement) {
            out += "unsure";
            return std::nullopt;
        }
        out += **replacement;
        return length;
    }
};

using TestHook = TestHookOf<false, false>;
