// A canonical text of the first JSON value of a document, equal for two
// documents that hold the same JSON up to the reordering Optimize may do:
// whitespace and escaping aside, members sorted by name (members of one name
// keep their order, which decides what a reader takes), and the elements of an
// array of objects as a multiset (path-tree records come back in tree order).
// Numbers compare by their exact text, as the pipeline copies them.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"

namespace fuzz {

class JsonCanon {
public:
    // The canonical text, or nullopt when the first value cannot be read or
    // anything but whitespace follows it.
    static std::optional<std::string> of(std::string_view text) {
        JsonCanon canon(text);
        std::optional<std::string> value = canon.value(0);
        if (!value) return std::nullopt;
        if (tovak::optimize::skip_json_space(text, canon.tok_.position()) != text.size()) return std::nullopt;
        return value;
    }

private:
    static constexpr int kMaxDepth = 260;

    explicit JsonCanon(std::string_view text) : tok_(text) {}

    std::optional<std::string> value(int depth) {
        if (depth > kMaxDepth) return std::nullopt;
        const auto first = tok_.peek();
        if (!first) return std::nullopt;
        switch (*first) {
        case '{': return object(depth);
        case '[': return array(depth);
        case '"': return string();
        default: {
            const std::size_t start = tok_.position();
            if (!tok_.known_skip()) return std::nullopt;
            return std::string(tok_.slice_to_current(start));
        }
        }
    }

    // A decoded string written with the writer's escaping; one that does not
    // decode stays as its raw bytes, which the pipeline copies unchanged.
    std::optional<std::string> string() {
        const std::size_t start = tok_.position();
        std::optional<std::string> text = string_at(start);
        if (!text) return std::nullopt;
        tok_.set_position(start);
        if (!tok_.known_skip()) return std::nullopt;
        return text;
    }

    // The canonical text of the string whose quote is at `at`, or nullopt.
    std::optional<std::string> string_at(std::size_t at) const {
        tovak::optimize::Tokenizer reader(tok_.text(), at);
        if (const auto decoded = reader.next_str()) return quoted(*decoded);
        reader.set_position(at);
        if (!reader.known_skip()) return std::nullopt;
        return "raw:" + std::string(reader.slice_to_current(at));
    }

    static std::string quoted(std::string_view text) {
        auto writer = tovak::optimize::JsonWriter::with_capacity(text.size() + 2);
        writer.string(text);
        return std::move(writer).into_bytes();
    }

    std::optional<std::string> object(int depth) {
        std::map<std::string, std::vector<std::string>> groups;
        std::size_t name_start = tok_.position() + 1;
        auto more = tok_.known_object_raw();
        while (true) {
            if (!more) return std::nullopt;
            if (!*more) break;
            std::optional<std::string> key = string_at(tovak::optimize::skip_json_space(tok_.text(), name_start));
            std::optional<std::string> member = value(depth + 1);
            if (!key || !member) return std::nullopt;
            groups[std::move(*key)].push_back(std::move(*member));
            name_start = tovak::optimize::skip_json_space(tok_.text(), tok_.position()) + 1;
            more = tok_.next_key_raw();
        }
        std::string out = "{";
        for (const auto& [key, values] : groups) {
            out += key + ":[";
            for (const std::string& v : values) out += v + ",";
            out += "],";
        }
        return out + "}";
    }

    std::optional<std::string> array(int depth) {
        std::vector<std::string> items;
        auto next = tok_.known_array();
        while (true) {
            if (!next) return std::nullopt;
            if (!*next) break;
            std::optional<std::string> item = value(depth + 1);
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
            next = tok_.array_step();
        }
        if (!items.empty() && std::all_of(items.begin(), items.end(), [](const std::string& i) { return i[0] == '{'; }))
            std::sort(items.begin(), items.end());
        std::string out = "[";
        for (const std::string& item : items) out += item + ",";
        return out + "]";
    }

    tovak::optimize::Tokenizer tok_;
};

}  // namespace fuzz
