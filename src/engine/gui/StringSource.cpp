/*
 * Keeps a map of names to texts behind a mutex, so installs and lookups may come from different
 * threads. An install parses into a local map and moves it in under the lock, so a reader sees the
 * old table or the new one, and a lookup returns a copy.
 */
#include "engine/gui/StringSource.h"

#include <pugixml.hpp>

#include <map>
#include <mutex>

namespace engine::gui {
namespace {

struct Table {
    std::mutex mutex;
    std::map<std::string, std::string> strings;
};

Table& table() {
    static Table instance;
    return instance;
}

}  // namespace

bool StringSource::install(const std::string& xml) {
    pugi::xml_document document;
    if (!document.load_buffer(xml.data(), xml.size())) return false;
    std::map<std::string, std::string> strings;
    for (pugi::xml_node node : document.document_element().children("string")) {
        const char* name = node.attribute("name").value();
        // Entries without a name are skipped; a repeated name keeps its last text.
        if (*name) strings[name] = node.text().get();
    }
    std::lock_guard lock(table().mutex);
    table().strings = std::move(strings);
    return true;
}

void StringSource::clear() {
    std::lock_guard lock(table().mutex);
    table().strings.clear();
}

std::optional<std::string> StringSource::lookup(const std::string& name) {
    std::lock_guard lock(table().mutex);
    auto found = table().strings.find(name);
    if (found == table().strings.end()) return std::nullopt;
    return found->second;
}

std::size_t StringSource::size() {
    std::lock_guard lock(table().mutex);
    return table().strings.size();
}

}  // namespace engine::gui
