#include "engine/render/Camera.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/TypeRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace engine {
namespace {

// Every render system registers the render types; the registry must still hold
// each field once, or documents set a field twice and scripts bind the first.
TEST(RenderTypesTest, RegisteringAgainKeepsEachFieldOnce) {
    registerRenderTypes();
    registerRenderTypes();
    const std::pair<const TypeInfo*, const char*> cases[] = {
        {TypeRegistry::instance().find<Camera>(), "orthographicSize"},
        {TypeRegistry::instance().find<SpriteDrawable>(), "flipX"},
    };
    for (const auto& [type, field] : cases) {
        ASSERT_NE(type, nullptr) << field;
        const auto count = std::count_if(type->fields.begin(), type->fields.end(),
                                         [&](const FieldInfo& f) { return f.name == field; });
        EXPECT_EQ(count, 1) << type->name << "." << field;
    }
}

}  // namespace
}  // namespace engine
