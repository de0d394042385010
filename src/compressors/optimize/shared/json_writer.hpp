// JsonWriter: compact JSON into a byte buffer. It places commas by a stack of
// per-container flags and escapes names and strings; it never validates.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "bytes.hpp"

namespace tovak::optimize {

class JsonWriter {
public:
    static JsonWriter with_capacity(std::size_t n) {
        JsonWriter w;
        w.buf_.reserve(n);
        return w;
    }

    // A writer that appends to `buffer`, whose bytes stay in front of its own;
    // into_bytes() hands the whole buffer back.
    static JsonWriter after(Bytes&& buffer) {
        JsonWriter w;
        w.buf_ = std::move(buffer);
        return w;
    }

    // A writer over a buffer kept from an earlier use: emptied, its capacity
    // kept (and made at least n).
    static JsonWriter over(Bytes&& buffer, std::size_t n) {
        JsonWriter w;
        w.buf_ = std::move(buffer);
        w.buf_.clear();
        w.buf_.reserve(n);
        return w;
    }

    void begin_object() { open('{'); }
    void begin_array() { open('['); }
    void end_object() { close('}'); }
    void end_array() { close(']'); }

    void key(std::string_view name) {
        comma_if_needed();
        buf_.push_back('"');
        write_escaped_str(name);
        buf_.append("\":", 2);
        set_flag(false);
    }
    void string(std::string_view text) {
        comma_if_needed();
        buf_.push_back('"');
        write_escaped_str(text);
        buf_.push_back('"');
        set_flag(true);
    }
    void i64(std::int64_t value);
    void null() { raw_value("null"); }
    // One JSON value, copied verbatim.
    void raw_value(std::string_view bytes) {
        comma_if_needed();
        buf_.append(bytes);
        set_flag(true);
    }
    // A member-name text that already holds its quotes and colon, as `key` writes it.
    void raw_key(std::string_view key_bytes) {
        comma_if_needed();
        buf_.append(key_bytes);
        set_flag(false);
    }
    // A member-name text that already holds its quotes and colon, then the value.
    void raw_key_value(std::string_view key_bytes, std::string_view value_bytes) {
        comma_if_needed();
        buf_.append(key_bytes);
        buf_.append(value_bytes);
        set_flag(true);
    }

    // The buffer to append one whole JSON value to, its comma already placed.
    Bytes& raw_value_buffer() {
        comma_if_needed();
        set_flag(true);
        return buf_;
    }
    // Cuts the output back to its first `size` bytes; the commas' state is the caller's.
    void truncate(std::size_t size) { buf_.resize(size); }
    // Empties the output and forgets every open container; the capacity stays.
    void clear() {
        buf_.clear();
        levels_.clear();
    }
    // Cuts the output back to `size`, a point just after the innermost open
    // container's opener: that container is empty again.
    void reopen(std::size_t size) {
        buf_.resize(size);
        set_flag(false);
    }

    // Escapes quote, backslash and bytes below 0x20; copies every other byte,
    // UTF-8 sequences included, in runs.
    void write_escaped_str(std::string_view bytes);
    // The same into `out`, which has room for six bytes per byte of `bytes`
    // (or for as many as the caller knows the escaping takes); returns the end.
    static char* write_escaped(char* out, std::string_view bytes);

    const Bytes& buffer() const { return buf_; }
    Bytes into_bytes() && { return std::move(buf_); }

private:
    JsonWriter() = default;

    void comma_if_needed() {
        if (!levels_.empty() && levels_.back()) buf_.push_back(',');
    }
    void set_flag(bool needs_comma) {
        if (!levels_.empty()) levels_.back() = needs_comma;
    }
    void open(char c) {
        comma_if_needed();
        buf_.push_back(c);
        levels_.push_back(false);
    }
    void close(char c) {
        if (!levels_.empty()) levels_.pop_back();
        buf_.push_back(c);
        set_flag(true);
    }

    Bytes buf_;
    std::vector<bool> levels_;
};

}  // namespace tovak::optimize
