#pragma once

#include <cstdint>

#include "engine/render/CameraEffect.h"
#include "engine/render/RenderTarget.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SwitchableComponent.h"

namespace engine {
class Camera;
}

namespace city {

// Renders its camera into a smaller borrowed image (m_RTScaleFactor of the
// camera's pixels each way) and scales that up to the screen. A factor of
// exactly 1 renders straight to the screen, and so does one outside
// (0, kMaxScaleFactor], which would size the image from a bad number.
class CameraResolutionController : public engine::SwitchableComponent, public engine::CameraEffect {
public:
    static constexpr float kMaxScaleFactor = 2.0f;

    float m_RTScaleFactor = 0.7f;
    float m_CurRTScaleFactor = 0.0f;
    engine::Ref<engine::RenderTarget> targetRenderTexutre;
    int32_t m_renderTargetWidth = 0;
    int32_t m_renderTargetHeight = 0;
    engine::Ref<engine::Camera> m_Camera;

    void onEnable() override;
    void onDestroy() override;
    void onPreCull(engine::Camera& camera) override;
    void onPostRender(engine::Camera& camera) override;
    bool takesRowsAsDrawn(engine::Camera& camera, const engine::RenderTarget& image) override;
    void onRowsDrawn(const engine::RenderTarget& image, int rowBegin, int rowEnd) override;
    unsigned frameHooks() const override { return 0; }

private:
    void release();

    // The screen the image's rows go to as they are drawn (this frame only).
    engine::RenderTarget* rowsTo_ = nullptr;
};

}  // namespace city
