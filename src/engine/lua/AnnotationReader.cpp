/*
 * Fills an API model from the "---" comments in Lua source text. Comment lines gather in a block,
 * and the next line of another kind is taken as the declaration they describe, after which the
 * block is cleared. Class declarations and plain local assignments also record which variable
 * stands for which class, so those lines have to come before the functions that use the variable.
 * The model is added to, not replaced, so classes already in it are extended.
 */
#include "engine/lua/AnnotationReader.h"

#include <map>
#include <regex>
#include <sstream>

namespace engine::lua {
namespace {

using Kind = ApiModel::Kind;

// '\r' is trimmed too, so lines with CRLF endings, split at '\n', still match.
std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// "name rest of line" -> {"name", "rest of line"}.
std::pair<std::string, std::string> word(const std::string& text) {
    const std::string t = trim(text);
    const size_t space = t.find_first_of(" \t");
    if (space == std::string::npos) return {t, {}};
    return {t.substr(0, space), trim(t.substr(space))};
}

// What the comment lines above a declaration say. Plain lines are joined with spaces into the doc,
// lines starting with '@' are sorted by tag, and other tags are ignored.
struct Block {
    std::string doc;
    std::string className, baseName;
    std::vector<ApiModel::Member> fields;
    std::vector<ApiModel::Param> params;
    std::vector<std::string> results;
    std::string type;
    bool empty = true;

    void add(const std::string& line) {
        // Even a bare "---" marks the block as used, which is enough for the function below it to
        // be recorded.
        empty = false;
        const std::string body = trim(line.substr(3));
        if (body.rfind('@', 0) != 0) {
            if (!body.empty()) doc += (doc.empty() ? "" : " ") + body;
            return;
        }
        auto [tag, rest] = word(body);
        if (tag == "@class") {
            // "Button : Widget" gives the class "Button" and the base "Widget". Without a colon,
            // npos makes substr take the whole rest as the name.
            const size_t colon = rest.find(':');
            className = trim(rest.substr(0, colon));
            if (colon != std::string::npos) baseName = trim(rest.substr(colon + 1));
        } else if (tag == "@field") {
            // "width number The width" becomes the name "width", the type "number" and the doc
            // "The width"; the type ends at its first space.
            auto [name, more] = word(rest);
            auto [fieldType, text] = word(more);
            ApiModel::Member field;
            field.kind = Kind::Property;
            field.name = name;
            field.type = fieldType;
            field.writable = true;
            field.doc = text;
            fields.push_back(std::move(field));
        } else if (tag == "@param") {
            auto [name, more] = word(rest);
            params.push_back({name, word(more).first});
        } else if (tag == "@return") {
            results.push_back(word(rest).first);
        } else if (tag == "@type") {
            type = word(rest).first;
        }
    }
};

class Reader {
public:
    explicit Reader(ApiModel& model) : model_(model) {}

    void line(const std::string& raw) {
        const std::string text = trim(raw);
        if (text.rfind("---", 0) == 0) {
            block_.add(text);
            return;
        }
        // A blank line comes here too: it matches nothing, but the block is cleared after it, so
        // comments must stand directly above what they describe.
        declaration(text);
        block_ = Block();
    }

private:
    // A name with no alias stands for itself, so real class names work here as well.
    std::string resolve(const std::string& name) const {
        auto it = aliases_.find(name);
        return it == aliases_.end() ? name : it->second;
    }

    // Finds the class a dotted or colon name belongs to, or adds one marked as a library, so
    // functions on a table never declared as a class still have a home.
    ApiModel::Class& owner(const std::string& name) {
        const std::string resolved = resolve(name);
        if (ApiModel::Class* cls = model_.findClass(resolved)) return *cls;
        ApiModel::Class library;
        library.name = resolved;
        library.library = true;
        library.scripted = true;
        model_.classes.push_back(std::move(library));
        return model_.classes.back();
    }

    void declaration(const std::string& text) {
        static const std::regex function(R"(^function\s+([\w.:]+)\s*\(([^)]*)\))");
        static const std::regex local(R"(^local\s+(\w+)\s*=\s*([\w.]*))");
        static const std::regex assign(R"(^([\w.]+)\s*=)");
        std::smatch m;
        // Locals come before the check for an empty block, because an uncommented one can still
        // teach an alias. After "local M = Button", with Button known, "function M.New()" is
        // credited to Button. The stored name is already resolved, so an alias of an alias works.
        if (std::regex_search(text, m, local)) {
            if (!block_.className.empty()) {
                declareClass(m[1]);
            } else if (model_.findClass(resolve(m[2]))) {
                aliases_[m[1]] = resolve(m[2]);
            }
            return;
        }
        // From here on an undocumented line is not recorded.
        if (block_.empty) return;
        if (std::regex_search(text, m, function)) {
            declareFunction(m[1], m[2]);
        } else if (std::regex_search(text, m, assign)) {
            if (!block_.className.empty()) {
                declareClass(m[1]);
            } else {
                declareValue(m[1]);
            }
        }
    }

    // Reuses a class of the same name: base and doc are overwritten, while fields join the members
    // already there. The variable may differ from the class name: "---@class Button" above "local
    // M = {}" sends the functions of M to Button.
    void declareClass(const std::string& alias) {
        ApiModel::Class* cls = model_.findClass(block_.className);
        if (!cls) {
            model_.classes.push_back({});
            cls = &model_.classes.back();
            cls->name = block_.className;
            cls->scripted = true;
        }
        cls->base = block_.baseName;
        cls->doc = block_.doc;
        for (auto& field : block_.fields)
            cls->members.push_back(std::move(field));
        aliases_[alias] = block_.className;
    }

    ApiModel::Overload overload(const std::string& paramList) const {
        ApiModel::Overload result;
        result.params = block_.params;
        // Documented parameters replace the written list and are not merged with it. With none,
        // "(a, b)" gives a and b, both typed "any".
        if (result.params.empty()) {
            std::stringstream names(paramList);
            for (std::string name; std::getline(names, name, ',');)
                if (!trim(name).empty()) result.params.push_back({trim(name), "any"});
        }
        result.results = block_.results;
        return result;
    }

    void declareFunction(const std::string& path, const std::string& paramList) {
        // Splits at the last separator: "ui.Button:show" gives the owner "ui.Button" and the name
        // "show".
        const size_t sep = path.find_last_of(".:");
        if (sep == std::string::npos) {
            model_.functions.push_back({path, block_.doc, overload(paramList)});
            return;
        }
        ApiModel::Class& cls = owner(path.substr(0, sep));
        const std::string name = path.substr(sep + 1);
        for (ApiModel::Member& existing : cls.members) {
            // A repeated name becomes another overload of the first member, which keeps its kind
            // and doc. A field of that name has no overloads and is passed over.
            if (existing.name == name && !existing.overloads.empty()) {
                existing.overloads.push_back(overload(paramList));
                return;
            }
        }
        ApiModel::Member member;
        // The colon decides first: "A:New" is a method, "A.New" a constructor and "A.make" a
        // static function.
        member.kind = path[sep] == ':' ? Kind::Method
                      : name == "New"  ? Kind::Constructor
                                       : Kind::Static;
        member.name = name;
        member.doc = block_.doc;
        member.overloads.push_back(overload(paramList));
        cls.members.push_back(std::move(member));
    }

    // A bare name becomes a variable, a dotted one a static property of its owner: "Config.volume
    // = 1" under "---@type number" adds "volume" of type number to Config.
    void declareValue(const std::string& path) {
        const size_t dot = path.rfind('.');
        const std::string type = block_.type.empty() ? "any" : block_.type;
        if (dot == std::string::npos) {
            model_.variables.push_back({path, type, block_.doc});
            return;
        }
        ApiModel::Member field;
        field.kind = Kind::StaticProperty;
        field.name = path.substr(dot + 1);
        field.type = type;
        field.doc = block_.doc;
        owner(path.substr(0, dot)).members.push_back(std::move(field));
    }

    ApiModel& model_;
    Block block_;
    std::map<std::string, std::string> aliases_;
};

}  // namespace

void AnnotationReader::read(const std::string& text, ApiModel& model) {
    // Aliases and pending comments last for this one text, while the model keeps what earlier
    // texts added.
    Reader reader(model);
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        reader.line(line);
    reader.line("");
}

}  // namespace engine::lua
