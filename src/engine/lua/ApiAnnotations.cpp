/*
 * Turns the API model into Lua stub declarations, appended piece by piece to one string. The
 * writer goes through classes first, then enumerations, functions and values, and a class block
 * hands its members on to the enumeration and function helpers. One set of declared names is
 * shared by classes and enumerations, so a namespace table or short alias is written once and does
 * not replace a class of that name.
 */
#include "engine/lua/ApiAnnotations.h"

#include <set>

namespace engine::lua {
namespace {

using Kind = ApiModel::Kind;

void docLines(std::string& out, const std::string& doc) {
    if (!doc.empty()) out += "---" + doc + "\n";
}

std::string names(const ApiModel::Overload& overload) {
    std::string out;
    for (const auto& p : overload.params)
        out += (out.empty() ? "" : ", ") + p.name;
    return out;
}

// Writes an overload as a function type, such as `fun(n: integer, text: string): boolean`. The
// first result follows a colon and later ones a comma; without results the type ends at the
// parenthesis.
std::string funType(const ApiModel::Overload& overload) {
    std::string out = "fun(";
    for (size_t i = 0; i < overload.params.size(); ++i)
        out += (i ? ", " : "") + overload.params[i].name + ": " + overload.params[i].type;
    out += ")";
    for (size_t i = 0; i < overload.results.size(); ++i)
        out += (i ? ", " : ": ") + overload.results[i];
    return out;
}

// Needs at least one overload, because the first becomes the real signature with its parameter and
// result lines. The others can only be told as `@overload` lines above the same stub.
void function(std::string& out, const std::string& path, const std::string& doc,
              const std::vector<ApiModel::Overload>& overloads) {
    out += "\n";
    docLines(out, doc);
    const ApiModel::Overload& first = overloads.front();
    for (const auto& p : first.params)
        out += "---@param " + p.name + " " + p.type + "\n";
    for (const auto& r : first.results)
        out += "---@return " + r + "\n";
    for (size_t i = 1; i < overloads.size(); ++i)
        out += "---@overload " + funType(overloads[i]) + "\n";
    out += "function " + path + "(" + names(first) + ") end\n";
}

void enumTable(std::string& out, const std::string& path, const std::string& doc,
               const std::vector<ApiModel::EnumValue>& values) {
    out += "\n";
    docLines(out, doc);
    out += "---@enum " + path + "\n" + path + " = {\n";
    for (const auto& v : values) {
        if (!v.doc.empty()) out += "    ---" + v.doc + "\n";
        out += "    " + v.name + " = " + std::to_string(v.value) + ",\n";
    }
    out += "}\n";
}

// Namespace tables ("Mina" of "Mina.MinaClient") are declared once, first.
void namespaces(std::string& out, const std::string& name, std::set<std::string>& declared) {
    // Goes from the outermost table inwards: "A.B.C" declares "A", then "A.B", so each parent
    // exists before a field is set on it. A name without a dot declares nothing.
    for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1)) {
        const std::string space = name.substr(0, dot);
        if (declared.insert(space).second) out += "\n" + space + " = " + space + " or {}\n";
    }
}

void classBlock(std::string& out, const ApiModel::Class& cls, std::set<std::string>& declared) {
    // A library table gets no class declaration or empty table of its own; only its functions and
    // enumerations are written below.
    if (!cls.library) {
        namespaces(out, cls.name, declared);
        out += "\n";
        docLines(out, cls.doc);
        out += "---@class " + cls.name + (cls.base.empty() ? "" : ": " + cls.base) + "\n";
        for (const auto& m : cls.members) {
            if (m.kind != Kind::Property && m.kind != Kind::StaticProperty) continue;
            std::string doc = m.writable ? m.doc : "(read-only) " + m.doc;
            // A read-only member without a description leaves "(read-only) " with a trailing
            // space, which is trimmed here.
            while (!doc.empty() && doc.back() == ' ')
                doc.pop_back();
            out += "---@field " + m.name + " " + m.type + (doc.empty() ? "" : " " + doc) + "\n";
        }
        out += cls.name + " = {}\n";
        const size_t dot = cls.name.rfind('.');
        if (dot != std::string::npos) {
            const std::string shortName = cls.name.substr(dot + 1);
            // The first class to claim a short name gets the alias; a later one with the same last
            // part gets none.
            if (declared.insert(shortName).second) out += shortName + " = " + cls.name + "\n";
        }
    }
    for (const auto& m : cls.members) {
        if (m.kind == Kind::Enum) {
            enumTable(out, cls.name + "." + m.name, m.doc, m.values);
        } else if (!m.overloads.empty()) {
            // Only methods take the colon, which gives the stub its implicit self. Properties have
            // no overloads and so do not get here.
            const std::string sep = m.kind == Kind::Method ? ":" : ".";
            function(out, cls.name + sep + m.name, m.doc, m.overloads);
        }
    }
}

}  // namespace

std::string ApiAnnotations::write(const ApiModel& model) {
    std::string out =
        "---@meta cityclient\n"
        "-- The runtime's script API for the Lua language server, written by\n"
        "-- `cityclient --dump-api=luals`. Put this file in the workspace (or in\n"
        "-- Lua.workspace.library) so the editor completes and checks the API.\n";
    // Filled with all class names before the first block, so a class listed later already blocks
    // an alias or namespace line with its name.
    std::set<std::string> declared;
    for (const auto& cls : model.classes)
        declared.insert(cls.name);
    for (const auto& cls : model.classes)
        classBlock(out, cls, declared);
    for (const auto& e : model.enums) {
        namespaces(out, e.name, declared);
        enumTable(out, e.name, e.doc, e.values);
    }
    for (const auto& f : model.functions)
        function(out, f.name, f.doc, {f.overload});
    for (const auto& v : model.variables) {
        out += "\n";
        docLines(out, v.doc);
        out += "---@type " + v.type + "\n" + v.name + " = nil\n";
    }
    return out;
}

}  // namespace engine::lua
