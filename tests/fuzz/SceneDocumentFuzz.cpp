// Scene and template documents: any text parses or fails with DocumentError
// (nothing else escapes); a parsed document written out parses to the same
// document, and instantiates as a template, fields and references included.

#include <string_view>

#include "FuzzInput.h"
#include "engine/scene/SwitchableComponent.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneDocument.h"
#include "engine/scene/TypeRegistry.h"

namespace {

// Runs during static initialisation, so console logging is off before the first input; the comma
// expression only supplies a value to store.
[[maybe_unused]] const bool quiet = (engine::log::setConsole(false), true);

// One field of each kind a document can set.
class Probe : public engine::SwitchableComponent {
public:
    float speed = 0.0f;
    int count = 0;
    std::string label;
    glm::vec3 offset{0.0f};
    glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Ref<engine::SceneObject> target;
    std::vector<engine::Ref<engine::SceneObject>> group;
    std::vector<int> numbers;
};

// Makes the Probe fields settable by name from a document. A new field needs its own line here,
// and a reference also names the type it points to.
bool registerProbe() {
    engine::TypeRegistry::instance()
        .add<Probe>("Probe", "SwitchableComponent")
        .field("speed", &Probe::speed)
        .field("count", &Probe::count)
        .field("label", &Probe::label)
        .field("offset", &Probe::offset)
        .field("turn", &Probe::turn)
        .field("target", &Probe::target, "SceneObject")
        .field("group", &Probe::group, "SceneObject")
        .field("numbers", &Probe::numbers);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The static keeps registration to once per process, however many inputs follow.
    static bool registered = registerProbe();
    (void)registered;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<engine::SceneDocument> document;
    try {
        document = engine::SceneDocument::parse(text);
    } catch (const engine::DocumentError&) {
        return 0;
    }
    // Comparing two dumps leaves out the input's own spacing: the first write fixes the form and
    // the second must equal it.
    const std::string written = document->toJson().dump();
    try {
        fuzz::check(engine::SceneDocument::parse(written).toJson().dump() == written,
                    "a written document reads back differently");
    } catch (const engine::DocumentError&) {
        // The exception that excuses an input is a failure here, as toJson made this text.
        fuzz::fail("a written document does not parse");
    }
    if (document->objects().empty()) return 0;
    engine::Runtime runtime;
    try {
        // The document is given up here, so nothing may read it afterwards. A DocumentError is
        // still an accepted refusal; other exceptions escape and end the run.
        engine::ObjectTemplate(std::move(*document)).instantiate();
    } catch (const engine::DocumentError&) {
    }
    return 0;
}
