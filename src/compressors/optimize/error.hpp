// OptimizeError: the one error value of the Optimize pipeline and its strategies.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace tovak::optimize {

class OptimizeError {
public:
    enum class Kind : std::uint8_t {
        CompressionFailed,
        DecompressionFailed,
        DeserializationFailed,
        InvalidFormat,
        UnsupportedVersion,
    };

    static OptimizeError compression_failed(std::string message) { return {Kind::CompressionFailed, std::move(message), 0}; }
    static OptimizeError decompression_failed(std::string message) { return {Kind::DecompressionFailed, std::move(message), 0}; }
    static OptimizeError deserialization_failed(std::string message) { return {Kind::DeserializationFailed, std::move(message), 0}; }
    static OptimizeError invalid_format(std::string message) { return {Kind::InvalidFormat, std::move(message), 0}; }
    static OptimizeError unsupported_version(std::uint8_t version) { return {Kind::UnsupportedVersion, {}, version}; }

    Kind kind() const { return kind_; }
    // The message; empty for UnsupportedVersion, whose payload is version().
    const std::string& message() const { return message_; }
    std::uint8_t version() const { return version_; }

    // The display text: the kind's prefix followed by the payload, byte for byte.
    // It is the error's only rendering outside the pipeline.
    std::string display() const;

    friend bool operator==(const OptimizeError&, const OptimizeError&) = default;

private:
    OptimizeError(Kind kind, std::string message, std::uint8_t version)
        : kind_(kind), message_(std::move(message)), version_(version) {}

    Kind kind_;
    std::string message_;
    std::uint8_t version_;
};

template <class T>
using Result = std::expected<T, OptimizeError>;

}  // namespace tovak::optimize
