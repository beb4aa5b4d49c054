#pragma once

#include <functional>
#include <string>

namespace city {

class ResourceManager;

// Text tables from bundles: the UI string table and JSON documents. Scripts
// reach these as statics of Util.
class TextTables {
public:
    // True once GetLanguage has installed a UI string table.
    static bool loadFinish;

    // Installs the XML text asset at `uri` as the UI toolkit's string source,
    // releases its bundle, then calls func().
    static void GetLanguage(const std::string& uri, std::function<void()> func);
    // func(text) with the text asset at `uri`, or "{}" when there is none.
    static void GetjsonFile(const std::string& uri, std::function<void(const std::string&)> func);

private:
    static ResourceManager& resources();
};

}  // namespace city
