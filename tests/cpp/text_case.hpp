// Table-driven tests: each case names itself (the name shows in the test's id),
// holds an input text and the text of the expected outcome.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct TextCase {
    const char* name;
    std::string input;
    std::string expected;
};

template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}
