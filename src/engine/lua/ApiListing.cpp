/*
 * Prints the API model as plain text, in the order classes with their members, enumerations,
 * functions, values. Each entry goes through one helper that puts the description on its own
 * deeper indented line, or leaves that line out when there is none. Signatures come from the model
 * without parameter names, so only types are shown.
 */
#include "engine/lua/ApiListing.h"

namespace engine::lua {
namespace {

using Kind = ApiModel::Kind;

void described(std::string& out, const std::string& line, const std::string& doc,
               const char* indent) {
    out += line + "\n";
    if (!doc.empty()) out += indent + doc + "\n";
}

// Starts with a space so it can follow a name directly: values A = 0 and B = 1 give " { A = 0 B =
// 1 }", and an empty list gives " { }".
std::string valuesText(const std::vector<ApiModel::EnumValue>& values) {
    std::string out = " {";
    for (const auto& v : values)
        out += " " + v.name + " = " + std::to_string(v.value);
    return out + " }";
}

// Values without a description are skipped here, since their names and numbers already stand on
// the enumeration's own line.
void valueDocs(std::string& out, const std::vector<ApiModel::EnumValue>& values,
               const char* indent) {
    for (const auto& v : values)
        if (!v.doc.empty()) out += indent + v.name + ": " + v.doc + "\n";
}

// Writes the lines of one member. The switch has no default, so a new kind needs its own case here
// or it is left out of the listing.
void member(std::string& out, const ApiModel::Class& cls, const ApiModel::Member& m) {
    const std::string& c = cls.name;
    switch (m.kind) {
        case Kind::Constructor:
        case Kind::Method:
        case Kind::Static: {
            // A static of a library table is called a plain "function", since the table is not a
            // class.
            const char* word = m.kind == Kind::Constructor ? "constructor"
                               : m.kind == Kind::Method    ? "method"
                                                           : (cls.library ? "function" : "static");
            const char* sep = m.kind == Kind::Method ? ":" : ".";
            for (size_t i = 0; i < m.overloads.size(); ++i) {
                const std::string line = std::string("  ") + word + " " + c + sep + m.name +
                                         ApiModel::signature(m.overloads[i], false);
                // Overloads share one description, so it is printed once, under the last of their
                // lines. With three overloads, only i = 2 passes it on.
                described(out, line, i + 1 == m.overloads.size() ? m.doc : "", "      ");
            }
            break;
        }
        case Kind::Property:
        case Kind::StaticProperty:
            described(out,
                      std::string("  ") +
                          (m.kind == Kind::StaticProperty ? "static property " : "property ") + c +
                          "." + m.name + ": " + m.type +
                          (m.writable ? " (read/write)" : " (read-only)"),
                      m.doc, "      ");
            break;
        case Kind::Enum:
            described(out, "  enum " + c + "." + m.name + valuesText(m.values), m.doc, "      ");
            valueDocs(out, m.values, "        ");
            break;
    }
}

}  // namespace

std::string ApiListing::write(const ApiModel& model) {
    std::string out;
    for (const ApiModel::Class& cls : model.classes) {
        // A library head names no base, while a class with a base reads "class Name : Base".
        const std::string head =
            cls.library ? "library " + cls.name + " (extended)"
                        : "class " + cls.name + (cls.base.empty() ? "" : " : " + cls.base);
        described(out, head, cls.doc, "    ");
        for (const ApiModel::Member& m : cls.members)
            member(out, cls, m);
    }
    for (const ApiModel::Enum& e : model.enums) {
        described(out, "enum " + e.name + valuesText(e.values), e.doc, "    ");
        valueDocs(out, e.values, "      ");
    }
    for (const ApiModel::Function& f : model.functions)
        described(out, "function " + f.name + ApiModel::signature(f.overload, false), f.doc,
                  "    ");
    for (const ApiModel::Variable& v : model.variables)
        described(out, "value " + v.name + ": " + v.type, v.doc, "    ");
    return out;
}

}  // namespace engine::lua
