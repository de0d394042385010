// Test inputs held in heap buffers of exactly their size, so that any read past
// the end shows under AddressSanitizer (std::string would hide it behind its NUL).
#pragma once

#include <string_view>
#include <vector>

class ExactBuffer {
public:
    explicit ExactBuffer(std::string_view text) : bytes_(text.begin(), text.end()) {}
    std::string_view view() const { return {bytes_.data(), bytes_.size()}; }
    operator std::string_view() const { return view(); }

private:
    std::vector<char> bytes_;
};
