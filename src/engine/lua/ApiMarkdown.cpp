#include "engine/lua/ApiMarkdown.h"

#include <algorithm>
#include <cctype>

namespace engine::lua {
namespace {

using Kind = ApiModel::Kind;

std::string cell(std::string text) {
    std::string out;
    for (char c : text)
        out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
}

// GitHub's heading anchor: lower case, dots and other punctuation dropped.
std::string anchor(const std::string& heading) {
    std::string out;
    for (char c : heading) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (c == ' ')
            out += '-';
    }
    return out;
}

const char* kindWord(const ApiModel::Class& cls, Kind kind) {
    switch (kind) {
        case Kind::Constructor:
            return "constructor";
        case Kind::Method:
            return "method";
        case Kind::Static:
            return cls.library ? "function" : "static function";
        case Kind::Property:
            return "property";
        case Kind::StaticProperty:
            return "static property";
        case Kind::Enum:
            break;
    }
    return "enumeration";
}

std::string valuesText(const std::vector<ApiModel::EnumValue>& values) {
    std::string out;
    for (const auto& v : values) {
        out += (out.empty() ? "" : "; ") + ("`" + v.name + "` = " + std::to_string(v.value));
        if (!v.doc.empty()) out += " " + v.doc;
    }
    return out;
}

void memberRows(std::string& out, const ApiModel::Class& cls, const ApiModel::Member& m) {
    const std::string sep = m.kind == Kind::Method ? ":" : ".";
    const std::string name = "`" + cls.name + sep + m.name;
    switch (m.kind) {
        case Kind::Property:
        case Kind::StaticProperty:
            out += "| " + name + "` | " + kindWord(cls, m.kind) + " | `" + m.type + "`" +
                   (m.writable ? "" : " (read-only)") + " | " + cell(m.doc) + " |\n";
            return;
        case Kind::Enum:
            out += "| " + name + "` | enumeration | " + cell(valuesText(m.values)) + " | " +
                   cell(m.doc) + " |\n";
            return;
        default:
            for (const auto& overload : m.overloads) {
                out += "| " + name + "` | " + kindWord(cls, m.kind) + " | `" +
                       cell(ApiModel::signature(overload, true)) + "` | " + cell(m.doc) + " |\n";
            }
    }
}

void classSection(std::string& out, const ApiModel& model, const ApiModel::Class& cls) {
    out += "\n### " + cls.name + "\n\n";
    if (cls.library) out += "Standard library table, extended by the base scripts.\n\n";
    if (!cls.doc.empty()) out += cls.doc + "\n\n";
    if (!cls.base.empty()) {
        out += "Inherits ";
        out += model.findClass(cls.base) ? "[" + cls.base + "](#" + anchor(cls.base) + ")"
                                         : "`" + cls.base + "`";
        out += ".\n\n";
    }
    if (cls.members.empty()) return;
    out += "| member | kind | type | description |\n|---|---|---|---|\n";
    for (const ApiModel::Member& m : cls.members)
        memberRows(out, cls, m);
}

}  // namespace

std::string ApiMarkdown::write(const ApiModel& model) {
    std::string out =
        "# Script API\n\n"
        "Everything the runtime's scripts reach: the bound classes, what the base scripts "
        "define, and the global functions. Written by `make api-docs` "
        "(`cityclient --dump-api=markdown`); do not edit it by hand.\n\n"
        "Types are the Lua language server's: `integer`, `number`, `boolean`, `string`, "
        "`function`, `table`, `any`, a class name; `T?` may be nil, `T[]` is an array, "
        "`table<string, T>` a table by name. Methods are called with `:`, everything else "
        "with `.`.\n\n";
    out += "## Global functions\n\n| function | signature | description |\n|---|---|---|\n";
    for (const auto& f : model.functions) {
        out += "| `" + f.name + "` | `" + cell(ApiModel::signature(f.overload, true)) + "` | " +
               cell(f.doc) + " |\n";
    }
    out += "\n## Global values\n\n| value | type | description |\n|---|---|---|\n";
    for (const auto& v : model.variables)
        out += "| `" + v.name + "` | `" + v.type + "` | " + cell(v.doc) + " |\n";
    out += "\n## Classes\n\n";
    for (const auto& cls : model.classes)
        out += "- [" + cls.name + "](#" + anchor(cls.name) + ")" +
               (cls.doc.empty() ? "" : ": " + cls.doc) + "\n";
    for (const auto& cls : model.classes)
        classSection(out, model, cls);
    out += "\n## Enumerations\n";
    for (const auto& e : model.enums) {
        out += "\n### " + e.name + "\n\n";
        if (!e.doc.empty()) out += e.doc + "\n\n";
        out += "| value | number | description |\n|---|---|---|\n";
        for (const auto& v : e.values)
            out += "| `" + v.name + "` | " + std::to_string(v.value) + " | " + cell(v.doc) + " |\n";
    }
    return out;
}

}  // namespace engine::lua
