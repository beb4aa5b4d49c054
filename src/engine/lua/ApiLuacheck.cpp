/*
 * Writes the API model as a luacheck standard in two stages. First it gathers the fields of each
 * global, and of each class or enumeration inside a namespace, into sorted maps; then it prints
 * the maps as nested Lua tables. Class tables and instances offer different fields, so the
 * gathering is told which view is wanted, and value fields are opened one level deep.
 */
#include "engine/lua/ApiLuacheck.h"

#include <map>
#include <set>

namespace engine::lua {
namespace {

using Kind = ApiModel::Kind;

struct Field {
    bool writable = false;
    std::string type;  // of a value field: its fields are checked one level down
};
// Field name -> what it is, of one global table.
using Fields = std::map<std::string, Field>;

// A scripted class has all its members on its table. On a native class, methods and properties
// belong to instances and are left out.
bool onClassTable(const ApiModel::Class& cls, const ApiModel::Member& m) {
    if (cls.scripted) return true;
    return m.kind != Kind::Method && m.kind != Kind::Property;
}

// What a class table offers: its statics, constructors, enumerations and
// static properties, and its bases' (class tables look up their base).
Fields classFields(const ApiModel& model, const ApiModel::Class& start, bool instance) {
    Fields fields;
    std::set<std::string> seen;
    // The set of seen names ends the walk if bases form a circle; a base the model does not hold
    // ends it too.
    for (const ApiModel::Class* cls = &start; cls && seen.insert(cls->name).second;
         cls = model.findClass(cls->base)) {
        for (const auto& m : cls->members) {
            if (instance || onClassTable(*cls, m)) {
                const bool writable =
                    m.writable && (m.kind == Kind::StaticProperty || (instance && !cls->scripted));
                const bool value = m.kind == Kind::Property || m.kind == Kind::StaticProperty;
                // The walk starts at the derived class and emplace keeps an existing entry, so a
                // member hides its base's member of the same name. Functions and enumerations keep
                // an empty type.
                fields.emplace(m.name, Field{writable, value ? m.type : std::string()});
            }
        }
    }
    return fields;
}

void writeFields(std::string& out, const ApiModel& model, const Fields& fields,
                 const std::string& indent, bool nested) {
    out += "{fields = {\n";
    for (const auto& [name, field] : fields) {
        out += indent + "    [\"" + name + "\"] = ";
        // An array type such as "Vector3[]" is not looked up, because the base type would lead to
        // the element's fields instead of the list's.
        const ApiModel::Class* type =
            field.type.empty() || field.type.find('[') != std::string::npos
                ? nullptr
                : model.findClass(ApiModel::baseType(field.type));
        // The nested flag stops the recursion after one level. Without it, a class with a property
        // of its own type would never finish.
        if (!nested && type && !type->library) {
            writeFields(out, model, classFields(model, *type, true), indent + "    ", true);
            out += ",\n";
        } else if (!field.type.empty()) {
            // Tables, lists and values of other types: their own fields are not known here.
            out += std::string("{") + (field.writable ? "read_only = false, " : "") +
                   "other_fields = true},\n";
        } else {
            out += std::string("{") + (field.writable ? "read_only = false" : "") + "},\n";
        }
    }
    out += indent + "}}";
}

}  // namespace

std::string ApiLuacheck::write(const ApiModel& model) {
    std::map<std::string, Fields> globals;  // every global and the fields it offers
    std::map<std::string, std::map<std::string, Fields>> spaces;  // "Mina" -> its classes
    for (const auto& cls : model.classes) {
        Fields fields = classFields(model, cls, false);
        const size_t dot = cls.name.rfind('.');
        if (dot != std::string::npos) {
            // "Mina.MinaClient" is entered twice: as "MinaClient" inside "Mina", and as the global
            // "MinaClient".
            spaces[cls.name.substr(0, dot)][cls.name.substr(dot + 1)] = fields;
            globals[cls.name.substr(dot + 1)] = fields;
        } else {
            auto& known = globals[cls.name];
            // Merges instead of assigning, so fields already gathered under this name stay as they
            // are.
            known.insert(fields.begin(), fields.end());
        }
    }
    for (const auto& e : model.enums) {
        Fields values;
        for (const auto& v : e.values)
            values.emplace(v.name, Field{});
        const size_t dot = e.name.rfind('.');
        if (dot != std::string::npos)
            spaces[e.name.substr(0, dot)][e.name.substr(dot + 1)] = values;
        globals[e.name.substr(dot == std::string::npos ? 0 : dot + 1)] = values;
    }
    for (const auto& f : model.functions)
        globals[f.name];
    for (const auto& v : model.variables) {
        const ApiModel::Class* type = model.findClass(ApiModel::baseType(v.type));
        // A value of a class type offers what an instance does, methods and properties included;
        // any other type gives an entry without fields.
        globals[v.name] = type ? classFields(model, *type, true) : Fields();
    }

    std::string out =
        "-- The runtime's globals for luacheck, written by `cityclient --dump-api=luacheck`.\n"
        "-- Use it as a config (or load it into one) with std = \"luajit+cityclient\".\n"
        "stds = stds or {}\n"
        "stds.cityclient = {read_globals = {\n";
    for (const auto& [name, fields] : globals) {
        // Namespaces are written by the loop below together with their classes, so the key appears
        // once in the Lua table.
        if (spaces.count(name)) continue;
        out += "    [\"" + name + "\"] = ";
        if (fields.empty()) {
            out += "{},\n";
            continue;
        }
        writeFields(out, model, fields, "    ", false);
        out += ",\n";
    }
    for (const auto& [space, members] : spaces) {
        out += "    [\"" + space + "\"] = {fields = {\n";
        for (const auto& [name, fields] : members) {
            out += "        [\"" + name + "\"] = ";
            writeFields(out, model, fields, "        ", false);
            out += ",\n";
        }
        out += "    }},\n";
    }
    out += "}}\n";
    return out;
}

}  // namespace engine::lua
