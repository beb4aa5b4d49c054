/*
 * Turns chained declarations into one byte string by working from the inside out. Calls to type
 * and protocol only store what they are given; build then sorts the types, numbers them, and has
 * each field, type and protocol written as a WireStruct whose bytes become a data item of the
 * structure around it. References between types travel as those sorted positions and array keys as
 * the tag of the named field, so a misspelt name raises std::invalid_argument during build, not at
 * the declaration.
 */
#pragma once

// Builds sproto binary schemas (the bytes newproto reads) from a short declaration, laid out
// the way the schema compiler lays them out: types sorted by name, one entry per member and a
// one-tag skip for each absent member. Shared by the module's tests and its benchmark.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sprototest {

// Low byte first, whatever the host's byte order; bits above the sixteenth are dropped, so callers
// must keep v in range.
inline void appendU16(std::string& out, unsigned v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

inline void appendU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// One struct in wire form: members with ascending tags, each an inline integer or a data item.
class WireStruct {
public:
    WireStruct& integer(int tag, int64_t value) {
        // The header stores (value + 1) * 2 in 16 bits. At 0x7FFE that is 0xFFFE, the last that
        // fits; 0x7FFF would wrap to 0 and -1 would give 0, and 0 marks a data item.
        if (value < 0 || value > 0x7FFE) throw std::invalid_argument("not an inline value");
        members_.push_back({tag, value, std::nullopt});
        return *this;
    }
    WireStruct& data(int tag, std::string bytes) {
        members_.push_back({tag, 0, std::move(bytes)});
        return *this;
    }

    std::string bytes() const {
        std::string header, items;
        unsigned entries = 0;
        int last = -1;
        for (const Member& m : members_) {
            // Tags are implied by position, so tags 0 and 2 need one filler entry of 1 between
            // them. Members must be added in ascending order: nothing sorts them, and a tag not
            // above last gets no filler and would take the wrong position.
            for (int t = last + 1; t < m.tag; ++t, ++entries)
                appendU16(header, 1);
            if (m.data) {
                appendU16(header, 0);
                appendU32(items, uint32_t(m.data->size()));
                items += *m.data;
            } else {
                // Doubling keeps the entry even and the + 1 keeps it off 0, so it can't be
                // mistaken for a skip or a data item: 13 becomes 28, written 1C 00.
                appendU16(header, unsigned((m.value + 1) * 2));
            }
            ++entries;
            last = m.tag;
        }
        std::string out;
        appendU16(out, entries);
        return out + header + items;
    }

private:
    struct Member {
        int tag;
        int64_t value;
        std::optional<std::string> data;
    };
    std::vector<Member> members_;
};

// An array item of structs (or strings): each element as `u32 len` + bytes.
inline std::string itemArray(const std::vector<std::string>& elements) {
    std::string out;
    for (const std::string& e : elements) {
        appendU32(out, uint32_t(e.size()));
        out += e;
    }
    return out;
}

struct FieldDecl {
    std::string name;
    int tag;
    // "integer", "integer(2)", "boolean", "string", "binary", "double", a type name, any of
    // these behind '*' for an array, "*T(key)" for a keyed array and "*T()" for a map.
    std::string type;
};

class SchemaBuilder {
public:
    SchemaBuilder& type(std::string name, std::vector<FieldDecl> fields) {
        types_.push_back({std::move(name), std::move(fields)});
        return *this;
    }
    // An empty request or response name means none; responseNil declares "response nil".
    SchemaBuilder& protocol(std::string name, int tag, std::string request = "",
                            std::string response = "", bool responseNil = false) {
        protocols_.push_back(
            {std::move(name), tag, std::move(request), std::move(response), responseNil});
        return *this;
    }

    std::string build() const {
        std::vector<const TypeDecl*> sorted;
        for (const TypeDecl& t : types_)
            sorted.push_back(&t);
        std::sort(sorted.begin(), sorted.end(),
                  [](const TypeDecl* a, const TypeDecl* b) { return a->name < b->name; });
        // All positions must be known before the first type is written, since a field may refer to
        // its own type or to one later in the order.
        std::map<std::string, int> index;
        for (size_t i = 0; i < sorted.size(); ++i)
            index[sorted[i]->name] = int(i);

        std::vector<std::string> types;
        for (const TypeDecl* t : sorted)
            types.push_back(typeBytes(*t, index));
        std::vector<std::string> protocols;
        for (const ProtocolDecl& p : protocols_)
            protocols.push_back(protocolBytes(p, index));

        WireStruct group;
        // With protocols but no types, tag 0 is still written as an item of length 0 in place of a
        // skip; with neither, the result is just the count, 0000.
        if (!types.empty() || !protocols.empty()) group.data(0, itemArray(types));
        if (!protocols.empty()) group.data(1, itemArray(protocols));
        return group.bytes();
    }

private:
    struct TypeDecl {
        std::string name;
        std::vector<FieldDecl> fields;
    };
    struct ProtocolDecl {
        std::string name;
        int tag;
        std::string request, response;
        bool responseNil;
    };

    static int lookup(const std::map<std::string, int>& index, const std::string& name) {
        auto it = index.find(name);
        if (it == index.end()) throw std::invalid_argument("unknown type " + name);
        return it->second;
    }

    const TypeDecl& declOf(const std::string& name) const {
        for (const TypeDecl& t : types_) {
            if (t.name == name) return t;
        }
        throw std::invalid_argument("unknown type " + name);
    }

    std::string fieldBytes(const FieldDecl& f, const std::map<std::string, int>& index) const {
        std::string spec = f.type;
        bool array = !spec.empty() && spec[0] == '*';
        if (array) spec.erase(0, 1);
        std::optional<std::string> key;
        size_t paren = spec.find('(');
        std::string base = spec.substr(0, paren);
        // The 2 covers both parentheses: in Item(id) the size is 8 and paren is 4, so 2 characters
        // from position 5 give id. Pair() gives a key that is present but empty, which selects the
        // map form below.
        if (paren != std::string::npos) key = spec.substr(paren + 1, spec.size() - paren - 2);

        static const std::map<std::string, int> builtins = {
            {"integer", 0}, {"boolean", 1}, {"string", 2}, {"binary", 2}, {"double", 3}};
        WireStruct w;
        w.data(0, f.name);
        auto builtin = builtins.find(base);
        if (builtin != builtins.end()) {
            w.integer(1, builtin->second);
            // Tag 2 has three uses: 1 for binary, which shares code 2 with string, the decimal
            // digits of an integer, and the type's position for a struct, which leaves tag 1 out.
            if (base == "binary") w.integer(2, 1);
            if (base == "integer" && key) w.integer(2, std::stoi(*key));
        } else {
            w.integer(2, lookup(index, base));
        }
        w.integer(3, f.tag);
        if (array) w.integer(4, 1);
        // For an integer the parentheses were used up above as decimal digits; only arrays of
        // structs have a key field to look up.
        if (array && key && builtin == builtins.end()) {
            if (key->empty()) {
                w.integer(6, 1);
            } else {
                w.integer(5, tagOf(base, *key));
            }
        }
        return w.bytes();
    }

    int tagOf(const std::string& type, const std::string& field) const {
        for (const FieldDecl& f : declOf(type).fields) {
            if (f.name == field) return f.tag;
        }
        throw std::invalid_argument("unknown key " + field);
    }

    std::string typeBytes(const TypeDecl& t, const std::map<std::string, int>& index) const {
        WireStruct w;
        w.data(0, t.name);
        if (!t.fields.empty()) {
            std::vector<std::string> fields;
            for (const FieldDecl& f : t.fields)
                fields.push_back(fieldBytes(f, index));
            w.data(1, itemArray(fields));
        }
        return w.bytes();
    }

    static std::string protocolBytes(const ProtocolDecl& p,
                                     const std::map<std::string, int>& index) {
        WireStruct w;
        w.data(0, p.name).integer(1, p.tag);
        if (!p.request.empty()) w.integer(2, lookup(index, p.request));
        if (!p.response.empty()) w.integer(3, lookup(index, p.response));
        if (p.responseNil) w.integer(4, 1);
        return w.bytes();
    }

    std::vector<TypeDecl> types_;
    std::vector<ProtocolDecl> protocols_;
};

}  // namespace sprototest
