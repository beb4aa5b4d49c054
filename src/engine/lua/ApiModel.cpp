/*
 * Builds the API model from the class registry and offers the lookups and type texts its writers
 * share. Native classes and enumerations are copied in first; the annotation reader then works on
 * the same model, file by file and after that text by text, so it finds the native classes already
 * there. Type strings are passed around as text, and the helpers here cut them down to a class
 * name or join them into signatures.
 */
#include "engine/lua/ApiModel.h"

#include "engine/lua/AnnotationReader.h"
#include "engine/lua/ClassRegistry.h"
#include "engine/lua/ReadFile.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace engine::lua {
namespace {

using Kind = ApiModel::Kind;

Kind kindOf(ClassInfo::MemberKind kind) {
    switch (kind) {
        case ClassInfo::MemberKind::Constructor:
            return Kind::Constructor;
        case ClassInfo::MemberKind::Method:
            return Kind::Method;
        case ClassInfo::MemberKind::Static:
            return Kind::Static;
        case ClassInfo::MemberKind::Property:
            return Kind::Property;
        case ClassInfo::MemberKind::StaticProperty:
            return Kind::StaticProperty;
        case ClassInfo::MemberKind::Enum:
            break;
    }
    return Kind::Enum;
}

// A readable parameter name from its type, for editors that want one.
std::string nameForType(const std::string& type) {
    const std::string base = ApiModel::baseType(type);
    if (type.find("[]") != std::string::npos) return "list";
    if (base == "boolean") return "on";
    if (base == "integer") return "n";
    if (base == "number") return "value";
    if (base == "string") return "text";
    if (base == "function") return "callback";
    if (base == "table") return "tbl";
    if (base == "any") return "value";
    std::string name = base.substr(base.rfind('.') + 1);
    if (!name.empty())
        name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return name.empty() ? "value" : name;
}

// Declared names are matched to types by position, and surplus names are ignored. Types beyond the
// declared names get a name made from the type.
std::vector<ApiModel::Param> paramsOf(const std::vector<std::string>& types,
                                      const std::vector<std::string>& names) {
    std::vector<ApiModel::Param> params;
    for (size_t i = 0; i < types.size(); ++i) {
        std::string name = i < names.size() ? names[i] : nameForType(types[i]);
        if (i >= names.size()) {
            // Counts the earlier parameters whose names begin with this one and appends the count
            // plus one. Three integers become n, n2 and n3: the third finds two such names.
            int copies = 0;
            for (const auto& p : params)
                copies += p.name.rfind(name, 0) == 0 ? 1 : 0;
            if (copies > 0) name += std::to_string(copies + 1);
        }
        params.push_back({name, types[i]});
    }
    return params;
}

std::vector<ApiModel::EnumValue> valuesOf(const std::vector<engine::lua::EnumValue>& values) {
    std::vector<ApiModel::EnumValue> out;
    for (const auto& v : values)
        out.push_back({v.name, v.value, v.doc});
    return out;
}

ApiModel::Class classOf(const ClassRegistry& registry, const ClassInfo& info) {
    ApiModel::Class cls;
    cls.name = info.fullName();
    if (info.base) cls.base = info.base->fullName();
    cls.doc = info.doc;
    for (const auto& m : info.members) {
        ApiModel::Member member;
        member.kind = kindOf(m.kind);
        member.name = m.name;
        member.doc = m.doc;
        if (m.kind == ClassInfo::MemberKind::Enum) {
            member.values = valuesOf(m.values);
        } else if (m.kind == ClassInfo::MemberKind::Property ||
                   m.kind == ClassInfo::MemberKind::StaticProperty) {
            // The first getter overload decides the property's type, so the list must not be
            // empty. Several results are joined with commas, and a getter without results gives
            // "nil".
            member.type = m.getter->list().front()->resultName(registry);
            member.writable = m.setter != nullptr;
        } else {
            for (const auto& callable : m.getter->list()) {
                // All overloads share the member's one list of parameter names; a shorter overload
                // uses only the first of them.
                member.overloads.push_back({paramsOf(callable->parameterTypes(registry), m.params),
                                            callable->resultTypes(registry)});
            }
        }
        cls.members.push_back(std::move(member));
    }
    return cls;
}

}  // namespace

ApiModel ApiModel::of(const ClassRegistry& registry) {
    ApiModel model;
    for (const ClassInfo* info : registry.all())
        model.classes.push_back(classOf(registry, *info));
    for (const auto& e : registry.enumerations())
        model.enums.push_back({e.fullName, e.doc, valuesOf(e.values)});
    for (const std::string& path : registry.annotationFiles()) {
        // A file that gives no text is passed over without an error, and its declarations are then
        // absent from the model.
        if (auto text = readFile(path)) AnnotationReader::read(*text, model);
    }
    for (const std::string& text : registry.annotations())
        AnnotationReader::read(text, model);
    return model;
}

// Searches from the front, so the first class of that name wins, and returns null if there is
// none. The pointer leads into the vector and may dangle once a class is added.
const ApiModel::Class* ApiModel::findClass(const std::string& name) const {
    auto it = std::find_if(classes.begin(), classes.end(),
                           [&](const Class& c) { return c.name == name; });
    return it == classes.end() ? nullptr : &*it;
}

ApiModel::Class* ApiModel::findClass(const std::string& name) {
    // Calling through a const view selects the other overload; a plain call would recurse forever.
    // Casting const away is allowed because this object is not const.
    return const_cast<Class*>(std::as_const(*this).findClass(name));
}

// Strips suffix characters from the end until another one is met, so "any..." loses its three dots
// and becomes "any". Text made only of such characters ends up empty.
std::string ApiModel::baseType(std::string type) {
    while (!type.empty() &&
           (type.back() == '?' || type.back() == ']' || type.back() == '[' || type.back() == '.'))
        type.pop_back();
    return type;
}

std::string ApiModel::signature(const Overload& overload, bool withNames) {
    std::string out = "(";
    for (const Param& p : overload.params) {
        if (out.size() > 1) out += ", ";
        // A variadic parameter of type any reads "...: any" with names and "any..." without.
        if (p.name == "...") {
            out += withNames ? "...: " + p.type : p.type + "...";
        } else {
            out += withNames ? p.name + ": " + p.type : p.type;
        }
    }
    out += ")";
    for (size_t i = 0; i < overload.results.size(); ++i)
        out += (i == 0 ? " -> " : ", ") + overload.results[i];
    return out;
}

// Goes through the model in its own order, so the result follows the order of declaration within
// each group.
std::vector<std::string> ApiModel::undescribed() const {
    std::vector<std::string> missing;
    auto values = [&](const std::string& owner, const std::vector<EnumValue>& list) {
        for (const auto& v : list)
            if (v.doc.empty()) missing.push_back(owner + "." + v.name);
    };
    for (const Class& cls : classes) {
        // A library table needs no description of its own, but its members are still checked.
        if (cls.doc.empty() && !cls.library) missing.push_back(cls.name);
        for (const Member& m : cls.members) {
            if (m.doc.empty()) missing.push_back(cls.name + "." + m.name);
            // The list is empty for members that are not enumerations. For one that is, a missing
            // entry reads "Class.Enum.Value".
            values(cls.name + "." + m.name, m.values);
        }
    }
    for (const Enum& e : enums) {
        if (e.doc.empty()) missing.push_back(e.name);
        values(e.name, e.values);
    }
    for (const Function& f : functions)
        if (f.doc.empty()) missing.push_back(f.name);
    for (const Variable& v : variables)
        if (v.doc.empty()) missing.push_back(v.name);
    return missing;
}

}  // namespace engine::lua
