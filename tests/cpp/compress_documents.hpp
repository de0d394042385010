// Documents for the differential tests of the three compressors: arrays of
// records with nested objects, arrays inside rows, paths, dates and epochs,
// objects of objects; names of every shape (repeated, escaped, spelled two
// ways, the forms' own members), members that come and go or change kind,
// rows now and then wide or long enough to outgrow every first reservation by
// far, whitespace here and there; and, now and then, the text damaged (cut
// short, a byte changed, text after it) or nested deeper than any reader goes.
#pragma once

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "name_shapes.hpp"

namespace compress_documents {

// Generates one pseudo-random JSON document per call to document(), fully determined by the seed
// and the number of calls before it. Each call draws the per-document settings (spacing, size
// class, record budget and a top-level schema of Fields), picks one of several document shapes,
// and builds it by recursive string concatenation through record, records, value, tree and
// free_value. The result then passes through damaged. The budgets records_left_ and tree_left_ are
// shared across the whole recursion, so later parts of a big document may come out as empty
// objects once they run out.
class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    std::string document() {
        // All per-document state is reset here before any text is built: a quarter of documents
        // get whitespace, one in twelve is big, and the record budget follows that choice.
        spaced_ = pick(4) == 0;
        big_ = pick(12) == 0;
        records_left_ = big_ ? 40000 : 600;
        // This one top-level schema serves every records(n, depth) and object_of_objects call of
        // the document, so rows in different arrays share their members.
        fields_ = schema(0);
        std::string text;
        // Shapes by draw: 0 an object of records, 8 a deep table, 6 a path listing, 7 two listings
        // in an object, 1 records under "rows" among other members, 2 an array of two record
        // arrays, 3 a free-form value, 4 and 5 a plain record array.
        switch (pick(9)) {
        case 0: text = object_of_objects(); break;
        case 8: text = table(); break;
        case 6: text = listing(rows()); break;
        case 7: text = "{" + name("files") + ":" + listing(rows()) + "," + name("more") + ":" + listing(rows()) + "}"; break;
        case 1: text = "{" + name("meta") + ":" + scalar() + "," + name("rows") + ":" + records(rows(), 0) + "," +
                       name("tail") + ":[1,2]}";
            break;
        case 2: text = "[" + records(rows(), 0) + "," + records(rows(), 0) + "]"; break;
        case 3: text = free_value(0); break;
        default: text = records(rows(), 0);
        }
        return damaged(std::move(text));
    }

private:
    // Number to Path are scalars and the last four nest; draws of pick(8) reach only the scalar
    // ones, which ends schema recursion at depth 3.
    enum class Kind { Number, Text, Day, Moment, Epoch, Flag, Null, Path, Object, Scalars, Records, Free };

    struct Field {
        std::string name;  // as written between the quotes
        Kind kind;
        std::vector<Field> inner;  // Object and Records
        // Otherwise the member is left out of a record with chance one in this number, which
        // schema draws from 2 to 7.
        int absent_one_in;         // 0: always there
    };

    // Uniform in [0, n - 1]; n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    std::string number(int lo, int hi) { return std::to_string(std::uniform_int_distribution<int>(lo, hi)(rng_)); }
    // Whitespace appears only in spaced_ documents, at one in three of the places that ask for it,
    // as a space or a newline with indent.
    std::string space() { return spaced_ && pick(3) == 0 ? (pick(2) ? " " : "\n  ") : ""; }

    std::string name(std::string_view plain) {
        // One name in three comes from the shape list, so a key like "meta" may become empty,
        // escaped, or equal to another key of the same object.
        std::string n = pick(3) == 0 ? std::string(name_shapes::pick(rng_)) : std::string(plain);
        return space() + "\"" + n + "\"" + space();
    }

    std::string field_name(int i) {
        static constexpr std::string_view kPlain[] = {"id", "name", "path", "at", "day", "ts", "user", "a.b", "a", "tags",
                                                      "status", "size", "mode", "b"};
        // Names repeat freely: two fields of one schema may draw the same plain name, and one
        // plain name in three takes the index as a suffix, as "id3".
        if (pick(4) == 0) return std::string(name_shapes::pick(rng_));
        return std::string(kPlain[static_cast<std::size_t>(pick(static_cast<int>(std::size(kPlain))))]) +
               (pick(3) == 0 ? std::to_string(i) : "");
    }

    std::vector<Field> schema(int depth) {
        std::vector<Field> fields;
        // Only a big document's top level may be wide, with 40 to 239 fields one time in three;
        // otherwise 1 to 7 fields at the top and 1 to 4 below.
        const int count = big_ && depth == 0 && pick(3) == 0 ? 40 + pick(200) : 1 + pick(depth == 0 ? 7 : 4);
        for (int i = 0; i < count; ++i) {
            Field f{field_name(i), static_cast<Kind>(pick(depth < 3 ? 12 : 8)), {}, pick(3) == 0 ? 2 + pick(6) : 0};
            if (f.kind == Kind::Object || f.kind == Kind::Records) f.inner = schema(depth + 1);
            fields.push_back(std::move(f));
        }
        return fields;
    }

    // Big documents get 200 to 3199 rows; others get a single row one time in five and 2 to 41
    // rows otherwise.
    int rows() { return big_ ? 200 + pick(3000) : (pick(5) == 0 ? 1 : 2 + pick(40)); }

    std::string scalar() {
        switch (pick(7)) {
        case 0: return number(-5, 100000);
        case 1: return "\"" + std::string(pick(2) ? "some text" : "x") + "\"";
        case 2: return pick(2) ? "true" : "false";
        case 3: return "null";
        case 4: return "1.5e3";
        case 5: return "\"" + std::string(name_shapes::pick(rng_)) + "\"";
        default: return "\"" + day() + "\"";
        }
    }

    // Always a valid date: years 2010 to 2029, months 01 to 09, days 10 to 19, as "2017-03-15".
    std::string day() { return "20" + number(10, 29) + "-0" + number(1, 9) + "-1" + number(0, 9); }

    std::string path() {
        static constexpr std::string_view kSegments[] = {"usr", "lib", "", "_e", "share", "a", "python3", "é", "x y"};
        const bool windows = pick(6) == 0;
        // The doubled backslashes of the C++ literal leave an escaped backslash in the JSON text;
        // the file suffix below always uses a forward slash, so Windows paths may mix separators.
        std::string p = windows ? "C:\\\\" : "/";
        for (int i = 0, n = 1 + pick(6); i < n; ++i) {
            if (i) p += windows ? "\\\\" : "/";
            p += kSegments[static_cast<std::size_t>(pick(static_cast<int>(std::size(kSegments))))];
        }
        return "\"" + p + (pick(2) ? "/file_" + number(0, big_ ? 100000 : 50) : "") + "\"";
    }

    // Records keyed by distinct paths that share their directories, as the path
    // tree takes them, now and then with a record it must refuse.
    std::string listing(int n) {
        static constexpr std::string_view kDirs[] = {"usr", "lib", "share", "python3", "site-packages", "é", "_e", ""};
        const bool windows = pick(5) == 0;
        const std::string sep = windows ? "\\\\" : "/";
        std::vector<std::string> dirs;
        for (int i = 0, count = 1 + pick(8); i < count; ++i) {
            std::string d = windows ? "C:" : "";
            for (int j = 0, depth = 1 + pick(5); j < depth; ++j)
                d += sep + std::string(kDirs[static_cast<std::size_t>(pick(pick(20) == 0 ? 8 : 5))]);
            dirs.push_back(d);
        }
        const std::string path_name = pick(4) == 0 ? std::string(name_shapes::pick(rng_)) : "path";
        std::string out = "[" + space();
        for (int i = 0; i < n; ++i) {
            std::string p = dirs[static_cast<std::size_t>(pick(static_cast<int>(dirs.size())))] + sep + "file_" +
                            std::to_string(pick(40) == 0 ? 0 : i) + (pick(2) ? ".py" : "");
            std::string row = "{" + space() + "\"" + path_name + "\":" + space() + "\"" + p + "\"";
            if (pick(30) != 0) row += ",\"size\":" + number(0, 100000);
            if (pick(3) == 0) row += ",\"mode\":\"" + std::string(pick(2) ? "r" : "rw") + "\"";
            if (pick(4) == 0) row += ",\"meta\":" + record(fields_, 2);
            if (pick(50) == 0) row += ",\"" + std::string(name_shapes::pick(rng_)) + "\":" + scalar();
            if (pick(60) == 0) row += pick(2) ? ",\"mode\":0" : ",\"\\u006dode\":0";  // a name twice, maybe spelled anew
            // One element in eighty is a bare scalar in place of a record.
            out += (i ? "," + space() : "") + (pick(80) == 0 ? scalar() : row + "}");
        }
        return out + space() + "]";
    }

    std::string value(const Field& f, int depth) {
        // Now and then another kind than the schema says.
        const Kind kind = pick(15) == 0 ? static_cast<Kind>(pick(depth < 3 ? 12 : 8)) : f.kind;
        switch (kind) {
        case Kind::Number: return number(0, 50);
        case Kind::Text: {
            // Only in big documents: one text in two hundred is 20000 to 39999 bytes of 'q'.
            if (big_ && pick(200) == 0) return "\"" + std::string(20000 + pick(20000), 'q') + "\"";
            static constexpr std::string_view kTexts[] = {"\"open\"", "\"paid\"", "\"a\\\"b\"", "\"\\u00e9t\\u00e9\"",
                                                         "\"columnar\"", "\"path_tree\""};
            return std::string(kTexts[static_cast<std::size_t>(pick(static_cast<int>(std::size(kTexts))))]);
        }
        case Kind::Day: return "\"" + day() + "\"";
        case Kind::Moment: return "\"" + day() + (pick(2) ? "T" : " ") + "1" + number(0, 9) + ":3" + number(0, 9) + ":0" +
                                  number(0, 9) + "\"";
        // Ten digits as seconds, or thirteen as milliseconds when "123" is appended.
        case Kind::Epoch: return pick(2) ? "17000" + number(10000, 99999) : "17000" + number(10000, 99999) + "123";
        case Kind::Flag: return pick(2) ? "true" : "false";
        case Kind::Null: return "null";
        case Kind::Path: return path();
        case Kind::Object: {
            // One object in twenty-five carries a "_y" member holding a form's name, with nothing
            // else of that form around it.
            if (pick(25) == 0) return "{\"_y\":\"" + std::string(pick(2) ? "columnar" : "path_tree") + "\",\"v\":1}";
            // A kind swapped in by the draw above has no inner schema and falls back to a fixed
            // small object; Records below does the same.
            return f.inner.empty() ? "{\"k\":1}" : record(f.inner, depth + 1);
        }
        case Kind::Scalars: return "[" + scalar() + "," + scalar() + "]";
        case Kind::Records: {
            if (f.inner.empty()) return "[{\"k\":1},{\"k\":2}]";
            return records(pick(8) == 0 ? 0 : 1 + pick(6), depth + 1, f.inner);
        }
        case Kind::Free: return free_value(depth + 1);
        }
        return "0";
    }

    std::string record(const std::vector<Field>& fields, int depth) {
        // Past depth 6 or once records_left_ reaches zero, every further record is "{}", however
        // many rows remain.
        if (depth > 6 || records_left_ <= 0) return "{}";
        --records_left_;
        std::vector<std::string> members;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const Field& f = fields[i];
            if (f.absent_one_in != 0 && pick(f.absent_one_in) == 0) continue;
            members.push_back(space() + "\"" + f.name + "\"" + space() + ":" + space() + value(f, depth) + space());
        }
        // One record in twelve repeats one of its members, name and value alike, at the end.
        if (!members.empty() && pick(12) == 0) members.push_back(members[static_cast<std::size_t>(pick(static_cast<int>(members.size())))]);
        // One in ten swaps its first and last members, so member order differs from row to row.
        if (!members.empty() && pick(10) == 0) std::swap(members.front(), members.back());
        // One in twenty gains a member outside the schema, without surrounding whitespace, even
        // when it has no other members.
        if (pick(20) == 0) members.push_back("\"" + field_name(99) + "\":" + scalar());
        std::string out = "{";
        for (std::size_t i = 0; i < members.size(); ++i) out += (i ? "," : "") + members[i];
        return out + space() + "}";
    }

    std::string records(int n, int depth) { return records(n, depth, fields_); }
    std::string records(int n, int depth, const std::vector<Field>& fields) {
        std::string out = "[" + space();
        for (int i = 0; i < n; ++i) {
            out += i ? "," + space() : "";
            out += pick(60) == 0 ? scalar() : record(fields, depth);
        }
        return out + space() + "]";
    }

    std::string object_of_objects() {
        std::string out = "{";
        // Keys are "k0", "k1" and so on unless name() swaps in a shape, which can repeat a key;
        // one value in forty is a scalar.
        for (int i = 0, n = big_ ? 100 + pick(2000) : 1 + pick(12); i < n; ++i)
            out += (i ? "," : "") + name("k" + std::to_string(i)) + ":" + (pick(40) == 0 ? scalar() : record(fields_, 0));
        return out + "}";
    }

    // Members whose values are deep objects with names of every shape, one of
    // them far longer than the rest: its members alone, as columns, may take
    // more room than the whole text.
    std::string table() {
        std::string out = "{" + name("meta") + ":{\"v\":1}";
        // The member budget for all of this table's trees together: 30000 one time in three, else
        // 3000.
        tree_left_ = pick(3) == 0 ? 30000 : 3000;
        for (int i = 0, n = 1 + pick(4); i < n; ++i)
            out += "," + name("part" + std::to_string(i)) + ":" + tree(i == 0 ? 4 + pick(4) : 1 + pick(2), 0);
        return out + (pick(3) == 0 ? ",\"list\":" + records(rows(), 0) : "") + "}";
    }

    std::string tree(int levels, int depth) {
        // Leaves are a fixed two-record array one time in three, otherwise a scalar.
        if (levels == 0 || tree_left_ <= 0) return pick(3) == 0 ? "[{\"k\":1},{\"k\":2}]" : scalar();
        std::string out = "{";
        // The budget drops before each member, so an object reached after it runs out stays "{}".
        for (int i = 0, n = 2 + pick(depth == 0 ? 12 : 6); i < n && --tree_left_ > 0; ++i)
            out += std::string(i ? "," : "") + "\"" + (pick(15) == 0 ? std::string(name_shapes::pick(rng_)) : "m" + std::to_string(i)) +
                   "\":" + tree(levels - 1, depth + 1);
        return out + "}";
    }

    std::string free_value(int depth) {
        // Beyond depth 5 only scalars come out, which bounds free-value nesting.
        switch (depth > 5 ? 0 : pick(4)) {
        case 0: return scalar();
        case 1: {
            std::string out = "[";
            for (int i = 0, n = pick(4); i < n; ++i) out += (i ? "," : "") + free_value(depth + 1);
            return out + "]";
        }
        // Record arrays appear only below depth 2, using the document's top-level schema.
        case 2: return depth < 2 ? records(1 + pick(4), depth + 1) : scalar();
        default: {
            std::string out = "{";
            for (int i = 0, n = pick(4); i < n; ++i)
                out += (i ? "," : "") + name("f" + std::to_string(i)) + ":" + free_value(depth + 1);
            return out + "}";
        }
        }
    }

    // Nesting deeper than readers go, at some member or element.
    std::string deepened(std::string text) {
        // The colon found may sit inside a string, as in a time or "C:"; the quotes inserted there
        // then break the text in another way.
        const std::size_t at = text.find(":", static_cast<std::size_t>(pick(static_cast<int>(text.size()))));
        if (at == std::string::npos) return text;
        // Each of the 195 to 206 levels is, at random, an object with member "d" or an array.
        const int levels = 195 + pick(12);
        std::string open, close;
        for (int i = 0; i < levels; ++i) {
            const bool object = pick(2) == 0;
            open += object ? "{\"d\":" : "[";
            close.insert(0, object ? "}" : "]");
        }
        // The colon's old value moves to a new member "z": {"a":5} becomes
        // {"a":[{"d":...1...}],"z":5}.
        return text.substr(0, at + 1) + open + "1" + close + "," + "\"z\":" + text.substr(at + 1);
    }

    std::string damaged(std::string text) {
        switch (pick(14)) {
        // 0 cuts to a random length from empty up to whole, 1 overwrites a byte, 2 appends text, 3
        // adds deep nesting, 4 adds outer whitespace; nine draws in fourteen leave the text as it
        // is.
        case 0: return text.substr(0, static_cast<std::size_t>(pick(static_cast<int>(text.size()) + 1)));
        case 1: {
            if (text.empty()) return text;
            static constexpr char kBytes[] = {'"', '{', '}', '[', ']', ',', ':', '\\', 'x', '\xff', '\x01', ' '};
            // The replacement may equal the byte it overwrites.
            text[static_cast<std::size_t>(pick(static_cast<int>(text.size())))] =
                kBytes[static_cast<std::size_t>(pick(static_cast<int>(sizeof kBytes)))];
            return text;
        }
        // Either stray text or a second complete value after the document.
        case 2: return text + (pick(2) ? " x" : "\n{\"_y\":\"columnar\"}");
        case 3: return deepened(std::move(text));
        // Outer whitespace leaves the document well-formed.
        case 4: return "  \n" + text + " \n";
        default: return text;
        }
    }

    // Seeded once, so one seed gives the same sequence of documents.
    std::mt19937 rng_;
    bool spaced_ = false;
    bool big_ = false;
    int records_left_ = 0;  // keeps documents within a few megabytes
    // Set by table() for each table.
    int tree_left_ = 0;
    std::vector<Field> fields_;
};

}  // namespace compress_documents
