// XML string tables: any text installs or is refused with the table left as
// it was.

#include <string>

#include "FuzzInput.h"
#include "engine/gui/StringSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using engine::gui::StringSource;
    static const bool base =
        StringSource::install(R"(<resources><string name="ok">yes</string></resources>)");
    fuzz::check(base, "the base table does not install");
    std::string xml(reinterpret_cast<const char*>(data), size);
    if (StringSource::install(xml)) {
        StringSource::lookup("ok");
        StringSource::size();
        StringSource::install(R"(<resources><string name="ok">yes</string></resources>)");
        return 0;
    }
    fuzz::check(StringSource::lookup("ok") == std::optional<std::string>("yes"),
                "a refused table changed the installed one");
    return 0;
}
