/*
 * Checks how materials decide what drawables put on the screen. The sprite tests follow a
 * drawable's own material from its copying to its release, and the order used when none is set.
 * The mesh tests build small quads and read back pixels to check depth testing, colour
 * multiplication and the handling of bad indices. Each test sets up its scene through
 * RenderFixture and renders explicitly before it reads a pixel.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/assets/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshDrawable.h"
#include "engine/render/MeshHolder.h"
#include "engine/render/Shader.h"

using namespace engine;

namespace {

class Materials : public RenderFixture {};

TEST_F(Materials, ARenderersOwnMaterialLeavesTheAssetAndItsOtherUsersAlone) {
    camera();
    auto shared = Material::create(ShaderLibrary::kDefault, "tint");
    shared->setColor({0, 1, 0, 1});
    shared->setDrawOrder(3000);
    // The view is 2 units across 8 pixels, so a 1-unit sprite at -0.5 fills columns 0 to 3 and its
    // partner columns 4 to 7. Pixels 1 and 6 lie well inside each.
    SpriteDrawable& left = sprite("left", flat({255, 255, 255, 255}), {-0.5f, 0, 0}, 1.0f);
    SpriteDrawable& right = sprite("right", flat({255, 255, 255, 255}), {0.5f, 0, 0}, 1.0f);
    left.setBaseMaterial(shared);
    right.setBaseMaterial(shared);

    // The first call copies the shared material and makes the copy this drawable's base material;
    // later calls return the same copy.
    Material* own = left.material();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared.get());
    EXPECT_EQ(left.material(), own);  // made once
    EXPECT_EQ(left.baseMaterial().get(), own);
    EXPECT_EQ(right.baseMaterial(), shared);
    EXPECT_EQ(own->color(), glm::vec4(0, 1, 0, 1));  // copied from the asset
    EXPECT_EQ(own->drawOrder(), 3000);

    own->setColor({1, 0, 0, 1});
    EXPECT_EQ(shared->color(), glm::vec4(0, 1, 0, 1));
    render().renderFrame();
    EXPECT_EQ(screenPixel(1, 4), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(screenPixel(6, 4), (Rgba{0, 255, 0, 255}));

    // A new shared material drops the instance; destroying the renderer frees it.
    Ref<Material> ownHandle(own);
    // From here `own` must not be used: the instance is gone after the next step, and only the
    // handle can tell.
    left.setBaseMaterial(shared);
    runtime_.step();
    EXPECT_FALSE(ownHandle);
    // Asking for the material creates an instance for `right` too, so there is one to be freed
    // with its object.
    Ref<Material> second(right.material());
    destroyNow(right.sceneObject());
    runtime_.step();
    EXPECT_FALSE(second);
    EXPECT_TRUE(shared);
}

TEST_F(Materials, WithoutASharedMaterialTheInstanceIsADefaultOne) {
    SpriteDrawable& r = sprite("s", flat({255, 255, 255, 255}));
    EXPECT_FALSE(r.baseMaterial());
    EXPECT_EQ(r.materialOrder(), SpriteDrawable::kTransparentQueue);
    Material* m = r.material();
    EXPECT_EQ(m->shader(), ShaderLibrary::kDefault);
    EXPECT_EQ(m->drawOrder(), SpriteDrawable::kTransparentQueue);
    m->setDrawOrder(3050);
    // With an instance present, the order comes from it and no longer from the default queue.
    EXPECT_EQ(r.materialOrder(), 3050);
}

// A quad of two triangles across the view with a colour per corner.
Ref<Mesh> quad(float z, glm::vec4 colour) {
    auto mesh = Mesh::create("quad");
    mesh->vertices = {{-1, -1, z}, {-1, 1, z}, {1, 1, z}, {1, -1, z}};
    mesh->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // One colour for each of the four vertices; a test that wants them to differ replaces the list
    // afterwards.
    mesh->colors.assign(4, colour);
    mesh->triangles = {0, 1, 2, 2, 3, 0};
    return mesh;
}

MeshDrawable& meshObject(const char* name, Ref<Mesh> mesh, Ref<Material> material) {
    auto& object = SceneObject::create(name);
    object.addComponent<MeshHolder>().mesh = mesh;
    auto& r = object.addComponent<MeshDrawable>();
    r.setBaseMaterial(material);
    return r;
}

TEST_F(Materials, OpaqueMeshesUseTheDepthBufferWhateverTheirOrder) {
    camera().setTarget(RenderTarget::create(4, 4, 24));
    auto plain = Material::create("Unlit/Texture");
    meshObject("near", quad(1, {1, 0, 0, 1}), plain);
    // Both objects sit at the origin, so the sort keeps scene order and "far"
    // is drawn last: only the depth test keeps "near" in front.
    meshObject("far", quad(5, {0, 0, 1, 1}), plain);
    Camera* cam = Camera::allCameras().front();
    cam->render();
    EXPECT_EQ(pixel(*cam->target(), 2, 2), (Rgba{255, 0, 0, 255}));
    cam->placement().setAngles({0, 180, 0});  // looking the other way: nothing
    // The camera now looks back from z = 10, so the blue quad at z = 5 is 5 units away and the red
    // one at z = 1 is 9. The nearer one must win again, and both are seen from behind.
    cam->placement().setPosition({0, 0, 10});
    cam->render();
    EXPECT_EQ(pixel(*cam->target(), 2, 2), (Rgba{0, 0, 255, 255}));
}

TEST_F(Materials, MeshVertexColoursAndTheMainTextureMultiply) {
    camera();
    auto m = Material::create("Unlit/Texture");
    m->setTexture(flat({255, 128, 255, 255}));
    auto mesh = quad(0, {1, 1, 1, 1});
    // Vertices 0 and 1 are on the left, 2 and 3 on the right. Pixel centres lie 1/16 in from the
    // edges, so red is about 239 in column 0 and 16 in column 7.
    mesh->colors = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 1, 1, 1}, {0, 1, 1, 1}};
    meshObject("m", mesh, m);
    render().renderFrame();
    // Red falls from left to right, green is the texture's half.
    const Rgba left = screenPixel(0, 4), right = screenPixel(7, 4);
    EXPECT_GT(left[0], 220);
    EXPECT_LT(right[0], 35);
    EXPECT_NEAR(left[1], 128, 1);
    EXPECT_NEAR(right[1], 128, 1);
}

TEST_F(Materials, MalformedMeshesDrawNothing) {
    camera();
    auto mesh = quad(0, {1, 1, 1, 1});
    // Index 7 is past the four vertices. Indices 0 and 1 are valid, yet the mesh must leave the
    // background untouched.
    mesh->triangles = {0, 1, 7};
    meshObject("bad", mesh, Material::create("Unlit/Texture"));
    render().renderFrame();
    EXPECT_EQ(screenPixel(4, 4), (Rgba{0, 0, 0, 255}));
}

}  // namespace
