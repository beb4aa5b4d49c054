/*
 * Turns the bytes of a compiled schema into linked type and protocol records, and answers lookups
 * on them. Parsing has two phases: reading fills the names, tags and raw numbers, then resolving
 * turns each field's numbers into a kind, a type pointer and key details. The split is needed
 * because a field may name a type that comes later in the bytes. A malformed record makes the
 * whole parse return null, so callers do not see a half-built schema. The records point at one
 * another, so the type vector must keep its size once it is read.
 */
#include "luamods/sproto/SprotoSchema.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

#include "luamods/sproto/StructReader.h"
#include "luamods/sproto/WireBytes.h"

namespace city::luamods::sproto {

namespace {

// One member of a schema struct: an inline integer or a data item.
using Member = StructItem;

// Reads one struct occupying exactly `size` bytes when `exact`, else a prefix of them.
bool readStruct(const uint8_t* p, size_t size, bool exact, std::vector<Member>& out) {
    // When exact is set, bytes left over after the last data part are an error; without it they
    // are ignored. On failure the output may hold the members read so far.
    out.clear();
    StructReader reader(p, size);
    if (!reader.valid()) return false;
    // The reset matters because next sets only the parts that belong to the item's form; a stale
    // pointer or value would otherwise carry over from the previous member.
    for (Member m; reader.next(m); m = Member{})
        out.push_back(m);
    return !reader.failed() && (!exact || reader.used() == size);
}

// Splits an array item of structs into its elements.
bool readStructArray(const Member& m, std::vector<std::pair<const uint8_t*, uint32_t>>& out) {
    // Each element is a 4-byte length followed by that many bytes, so a 10-byte item with lengths
    // 2 and 0 ends its elements at offsets 6 and 10. The results point into the input and copy
    // nothing. An empty item gives no elements.
    out.clear();
    size_t pos = 0;
    while (pos < m.size) {
        if (m.size - pos < 4) return false;
        uint32_t len = readU32(m.data + pos);
        pos += 4;
        // Compares with the bytes that remain, because adding a huge length to pos could wrap on a
        // 32-bit size_t.
        if (m.size - pos < len) return false;
        out.emplace_back(m.data + pos, len);
        pos += len;
    }
    return true;
}

// Raw numbers of one field, kept until all types are read. Inline wire values run from 0 to 32766,
// so -1 can mean that the member was absent.
struct PendingField {
    int64_t buildin = -1;
    int64_t type = -1;
    int64_t key = -1;
};

}  // namespace

// Fills one schema: readGroup has to succeed before resolve is called. After a failure the schema
// is left partly filled and has to be dropped, as parse does.
class SprotoSchema::Reader {
public:
    explicit Reader(SprotoSchema& schema) : schema_(schema) {}

    // The group holds at most two data items, types at tag 0 and protocols at tag 1. Either may be
    // missing from the end, so an entry count of 0 gives a valid, empty schema. Bytes after the
    // group are ignored.
    bool readGroup(const uint8_t* data, size_t size) {
        std::vector<Member> group;
        if (!readStruct(data, size, false, group)) return false;
        // Only data items here: a skip entry would leave fewer members than entries.
        if (group.size() > 2 || group.size() != readU16(data)) return false;
        const Member* types = nullptr;
        const Member* protocols = nullptr;
        for (const Member& m : group) {
            if (!m.isData) return false;
            (m.tag == 0 ? types : protocols) = &m;
        }
        // Types go first because protocols take pointers into types_ as they are read.
        if (types && !readTypes(*types)) return false;
        if (protocols && !readProtocols(*protocols)) return false;
        return true;
    }

    // Pairs each field with the raw numbers stored under the same two indexes. Pointers taken here
    // stay valid because types_ is no longer resized.
    bool resolve() {
        for (size_t t = 0; t < schema_.types_.size(); ++t) {
            auto& fields = schema_.types_[t].fields;
            for (size_t f = 0; f < fields.size(); ++f) {
                if (!resolveField(fields[f], pending_[t][f])) return false;
            }
        }
        return true;
    }

private:
    bool readTypes(const Member& item) {
        std::vector<std::pair<const uint8_t*, uint32_t>> elements;
        if (!readStructArray(item, elements)) return false;
        // Both vectors get their final size before any element is read, which keeps them parallel
        // and keeps the addresses of the types stable.
        schema_.types_.resize(elements.size());
        pending_.resize(elements.size());
        for (size_t i = 0; i < elements.size(); ++i) {
            if (!readType(elements[i].first, elements[i].second, i)) return false;
        }
        return true;
    }

    bool readType(const uint8_t* p, uint32_t size, size_t index) {
        std::vector<Member> members;
        if (!readStruct(p, size, true, members)) return false;
        // The count comparison rules out skip entries, so the members are exactly tag 0, the name,
        // and optionally tag 1, the fields. A type with only a name has no fields, and its pending
        // list stays empty too.
        if (members.empty() || members.size() > 2 || members.size() != readU16(p)) return false;
        SprotoType& type = schema_.types_[index];
        for (const Member& m : members) {
            if (!m.isData) return false;
            if (m.tag == 0) {
                type.name.assign(reinterpret_cast<const char*>(m.data), m.size);
            } else if (!readFields(m, type, pending_[index])) {
                return false;
            }
        }
        return members[0].tag == 0;
    }

    bool readFields(const Member& item, SprotoType& type, std::vector<PendingField>& pending) {
        std::vector<std::pair<const uint8_t*, uint32_t>> elements;
        if (!readStructArray(item, elements)) return false;
        type.fields.resize(elements.size());
        pending.resize(elements.size());
        for (size_t i = 0; i < elements.size(); ++i) {
            if (!readField(elements[i].first, elements[i].second, type.fields[i], pending[i])) {
                return false;
            }
            // Tags must rise strictly, so duplicates fail as well: 1, 3, 3 is rejected at the
            // third field.
            if (i > 0 && type.fields[i].tag <= type.fields[i - 1].tag) return false;
        }
        return true;
    }

    // A record whose member 0 is its name and whose other members are numbers,
    // each handed to `number(tag, value)` (false: the record is bad); false
    // too when it has no name.
    template <class OnNumber>
    static bool readNamedRecord(const uint8_t* p, uint32_t size, std::string& name,
                                OnNumber&& number) {
        std::vector<Member> members;
        if (!readStruct(p, size, true, members)) return false;
        bool named = false;
        for (const Member& m : members) {
            if (m.tag == 0) {
                if (!m.isData) return false;
                name.assign(reinterpret_cast<const char*>(m.data), m.size);
                named = true;
                continue;
            }
            // A data item at any tag but 0 fails the record before the callback sees it, so an
            // unknown member is tolerated only when it is an inline number.
            if (m.isData || !number(m.tag, m.value)) return false;
        }
        return named;
    }

    // Stores the numbers without judging them. The meaning of member 2 depends on member 1: a type
    // index when member 1 is absent, decimals for an integer, or the binary flag for a string.
    bool readField(const uint8_t* p, uint32_t size, SprotoField& field, PendingField& pending) {
        const bool named = readNamedRecord(p, size, field.name, [&](int tag, unsigned value) {
            switch (tag) {
                case 1:
                    pending.buildin = value;
                    break;
                case 2:
                    pending.type = value;
                    break;
                case 3:
                    field.tag = int(value);
                    break;
                case 4:
                    field.array = value != 0;
                    break;
                case 5:
                    pending.key = value;
                    break;
                case 6:
                    field.map = value != 0;
                    break;
                default:
                    break;  // members added by newer schema writers
            }
            return true;
        });
        // The tag starts at -1, so a field that never supplied one is rejected here.
        return named && field.tag >= 0;
    }

    // Chooses the kind from the raw numbers; a built-in number outside 0 to 3 rejects the schema.
    bool resolveField(SprotoField& field, const PendingField& pending) {
        const auto& types = schema_.types_;
        switch (pending.buildin) {
            case -1:
                // Without a built-in number the field is a struct, so a type index must be present
                // and in range.
                if (pending.type < 0 || size_t(pending.type) >= types.size()) return false;
                field.kind = FieldKind::Struct;
                field.type = &types[size_t(pending.type)];
                break;
            case 0:
                field.kind = FieldKind::Integer;
                // Absent and 0 both mean a plain integer with scale 1. A value of 2 gives scale
                // 100, so 1.25 travels as 125.
                if (pending.type > 0) {
                    field.decimals = int(pending.type);
                    field.scale = std::pow(10.0, field.decimals);
                    // A double overflows to infinity from 10^309 on, so larger decimals are
                    // refused.
                    if (!std::isfinite(field.scale)) return false;
                }
                break;
            case 1:
                field.kind = FieldKind::Boolean;
                break;
            case 2:
                field.kind = FieldKind::String;
                field.binary = pending.type == 1;
                break;
            case 3:
                field.kind = FieldKind::Double;
                break;
            default:
                return false;
        }
        // A map takes its key from the element's first field, so a key number given along with the
        // map flag is ignored.
        if (field.map) return resolveMap(field);
        if (pending.key >= 0) return resolveKey(field, int(pending.key));
        return true;
    }

    static bool isKeyKind(const SprotoField& f) {
        return !f.array && (f.kind == FieldKind::Integer || f.kind == FieldKind::String ||
                            f.kind == FieldKind::Boolean);
    }

    // A map has to be an array of structs with exactly two fields, the first serving as key and
    // the second as value.
    static bool resolveMap(SprotoField& field) {
        if (!field.array || field.kind != FieldKind::Struct) return false;
        const auto& elem = field.type->fields;
        return elem.size() == 2 && isKeyKind(elem[0]);
    }

    // The schema names the key by tag, while keyField keeps its index. With element tags 0, 2 and
    // 5, key tag 2 gives index 1. A tag the element type lacks rejects the schema.
    static bool resolveKey(SprotoField& field, int keyTag) {
        if (!field.array || field.kind != FieldKind::Struct) return false;
        const auto& elem = field.type->fields;
        for (size_t i = 0; i < elem.size(); ++i) {
            if (elem[i].tag == keyTag) {
                field.keyField = int(i);
                return isKeyKind(elem[i]);
            }
        }
        return false;
    }

    bool readProtocols(const Member& item) {
        std::vector<std::pair<const uint8_t*, uint32_t>> elements;
        if (!readStructArray(item, elements)) return false;
        auto& protocols = schema_.protocols_;
        protocols.resize(elements.size());
        for (size_t i = 0; i < elements.size(); ++i) {
            if (!readProtocol(elements[i].first, elements[i].second, protocols[i])) return false;
            // Strictly rising tags are what the binary search in findProtocol relies on.
            if (i > 0 && protocols[i].tag <= protocols[i - 1].tag) return false;
        }
        return true;
    }

    // Null when the index is out of range. The pointer may be handed out before resolve runs,
    // since resolving changes the types in place.
    const SprotoType* typeAt(int64_t index) const {
        const auto& types = schema_.types_;
        return index >= 0 && size_t(index) < types.size() ? &types[size_t(index)] : nullptr;
    }

    // A request or response that is left out stays null, but one whose index is out of range fails
    // the record. The name and the tag are required.
    bool readProtocol(const uint8_t* p, uint32_t size, SprotoProtocol& proto) {
        const bool named = readNamedRecord(p, size, proto.name, [&](int tag, unsigned value) {
            switch (tag) {
                case 1:
                    proto.tag = int(value);
                    return true;
                case 2:
                    return (proto.request = typeAt(value)) != nullptr;
                case 3:
                    return (proto.response = typeAt(value)) != nullptr;
                case 4:
                    proto.confirm = value != 0;
                    return true;
                default:
                    return true;
            }
        });
        return named && proto.tag >= 0;
    }

    SprotoSchema& schema_;
    // Entry [t][f] belongs to field f of type t in the schema.
    std::vector<std::vector<PendingField>> pending_;
};

// Null covers both malformed bytes and running out of memory. Returning the unique_ptr moves
// ownership and not the schema itself, so the pointers between its records stay valid.
std::unique_ptr<SprotoSchema> SprotoSchema::parse(const uint8_t* data, size_t size) {
    try {
        auto schema = std::make_unique<SprotoSchema>();
        Reader reader(*schema);
        if (!reader.readGroup(data, size) || !reader.resolve()) return nullptr;
        return schema;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A linear scan in schema order; duplicate names are not rejected while parsing, and the first
// match wins.
const SprotoType* SprotoSchema::findType(std::string_view name) const {
    for (const SprotoType& t : types_) {
        if (t.name == name) return &t;
    }
    return nullptr;
}

const SprotoProtocol* SprotoSchema::findProtocol(std::string_view name) const {
    for (const SprotoProtocol& p : protocols_) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

const SprotoProtocol* SprotoSchema::findProtocol(int tag) const {
    // Finds the first tag not below the wanted one, then checks for equality. With tags 1, 4 and
    // 9, looking up 5 lands on 9 and returns null.
    auto it = std::lower_bound(protocols_.begin(), protocols_.end(), tag,
                               [](const SprotoProtocol& p, int t) { return p.tag < t; });
    return it != protocols_.end() && it->tag == tag ? &*it : nullptr;
}

namespace {

// Needs a resolved field, because a struct's name is read through its type pointer. Sample results
// are integer(2), Item() for a map and Item(id) for an array keyed by id.
std::string kindName(const SprotoField& f) {
    switch (f.kind) {
        case FieldKind::Integer:
            return f.decimals ? "integer(" + std::to_string(f.decimals) + ")" : "integer";
        case FieldKind::Boolean:
            return "boolean";
        case FieldKind::String:
            return f.binary ? "binary" : "string";
        case FieldKind::Double:
            return "double";
        case FieldKind::Struct:
            break;
    }
    std::string s = f.type->name;
    if (f.map) s += "()";
    if (f.keyField >= 0) s += "(" + f.type->fields[size_t(f.keyField)].name + ")";
    return s;
}

}  // namespace

// Lists types with their fields, then protocols. An array field items with tag 3, keyed by id,
// prints as: items (3) *Item(id).
std::string SprotoSchema::describe() const {
    std::string out = "=== " + std::to_string(types_.size()) + " types ===\n";
    for (const SprotoType& t : types_) {
        out += t.name + "\n";
        for (const SprotoField& f : t.fields) {
            out += "\t" + f.name + " (" + std::to_string(f.tag) + ") " + (f.array ? "*" : "") +
                   kindName(f) + "\n";
        }
    }
    out += "=== " + std::to_string(protocols_.size()) + " protocols ===\n";
    for (const SprotoProtocol& p : protocols_) {
        out += "\t" + p.name + " (" + std::to_string(p.tag) + ")";
        if (p.request) out += " request:" + p.request->name;
        if (p.response) out += " response:" + p.response->name;
        // Shown only without a response type, the same precedence the Lua protocol function uses.
        if (!p.response && p.confirm) out += " response nil";
        out += "\n";
    }
    return out;
}

}  // namespace city::luamods::sproto
