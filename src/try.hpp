// Early-return helpers for std::expected: keep the happy path flat.
#pragma once

#include <expected>
#include <utility>

// Evaluates `expr` (an expected); on error returns that error from the enclosing function.
#define TOVAK_TRY(expr)                                                   \
    do {                                                                  \
        if (auto tovak_try_r_ = (expr); !tovak_try_r_)                    \
            return std::unexpected(std::move(tovak_try_r_).error());      \
    } while (0)

#define TOVAK_CONCAT_INNER(a, b) a##b
#define TOVAK_CONCAT(a, b) TOVAK_CONCAT_INNER(a, b)

// `TOVAK_TRY_ASSIGN(auto x, expr);` binds the value of `expr` or returns its error.
#define TOVAK_TRY_ASSIGN(decl, expr) TOVAK_TRY_ASSIGN_IMPL(TOVAK_CONCAT(tovak_try_v_, __LINE__), decl, expr)
#define TOVAK_TRY_ASSIGN_IMPL(tmp, decl, expr)                            \
    auto tmp = (expr);                                                    \
    if (!tmp) return std::unexpected(std::move(tmp).error());             \
    decl = std::move(*tmp)
