// CodecError: the front end's error, one per direction.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace tovak {

// Built only through compression() and decompression(), since the constructor is private, so every
// error carries one of the two kinds along with its message.
class CodecError {
public:
    enum class Kind : std::uint8_t { CompressionError, DecompressionError };

    static CodecError compression(std::string message) { return {Kind::CompressionError, std::move(message)}; }
    static CodecError decompression(std::string message) { return {Kind::DecompressionError, std::move(message)}; }

    Kind kind() const { return kind_; }
    const std::string& message() const { return message_; }
    // "Compression error: " or "Decompression error: " followed by the message.
    std::string display() const {
        return (kind_ == Kind::CompressionError ? "Compression error: " : "Decompression error: ") + message_;
    }

    // Defaulted, so two errors are equal only when both kind and message match.
    friend bool operator==(const CodecError&, const CodecError&) = default;

private:
    CodecError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

    Kind kind_;
    std::string message_;
};

// A value of T, or the CodecError that stopped it from being produced.
template <class T>
using CodecResult = std::expected<T, CodecError>;

}  // namespace tovak
