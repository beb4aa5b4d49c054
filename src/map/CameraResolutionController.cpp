#include "map/CameraResolutionController.h"

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Log.h"
#include "engine/scene/SceneObject.h"

namespace city {

void CameraResolutionController::onEnable() {
    m_Camera = sceneObject().getComponent<engine::Camera>();
}

void CameraResolutionController::release() {
    if (targetRenderTexutre) engine::RenderTarget::giveBack(targetRenderTexutre);
    targetRenderTexutre = nullptr;
}

void CameraResolutionController::onDestroy() {
    release();
}

void CameraResolutionController::onPreCull(engine::Camera& camera) {
    // A NaN factor counts as unchanged once taken, like any other.
    const bool same = m_CurRTScaleFactor == m_RTScaleFactor ||
                      (std::isnan(m_CurRTScaleFactor) && std::isnan(m_RTScaleFactor));
    if (!same) {
        m_CurRTScaleFactor = m_RTScaleFactor;
        release();
        if (!(m_CurRTScaleFactor > 0.0f && m_CurRTScaleFactor <= kMaxScaleFactor)) {
            engine::log::warning("CameraResolutionController: scale factor {} is outside (0, {}]",
                                 m_CurRTScaleFactor, kMaxScaleFactor);
        } else if (m_CurRTScaleFactor != 1.0f) {
            // The size comes from the screen, so the previous target must be
            // off the camera before its pixels are read.
            camera.setTarget(nullptr);
            m_renderTargetWidth =
                static_cast<int32_t>(std::floor(camera.widthPixels() * m_CurRTScaleFactor));
            m_renderTargetHeight =
                static_cast<int32_t>(std::floor(camera.heightPixels() * m_CurRTScaleFactor));
            if (m_renderTargetWidth > 0 && m_renderTargetHeight > 0)
                targetRenderTexutre =
                    engine::RenderTarget::borrow(m_renderTargetWidth, m_renderTargetHeight, 24);
        }
    }
    if (targetRenderTexutre) camera.setTarget(targetRenderTexutre);
}

bool CameraResolutionController::takesRowsAsDrawn(engine::Camera&,
                                                  const engine::RenderTarget& image) {
    rowsTo_ = nullptr;
    if (!targetRenderTexutre || &image != targetRenderTexutre.get()) return false;
    rowsTo_ = &engine::RenderSystem::current().screen();
    return true;
}

void CameraResolutionController::onRowsDrawn(const engine::RenderTarget& image, int rowBegin,
                                             int rowEnd) {
    // Each band scales up its own rows of the screen, so bands never overlap.
    if (rowsTo_) engine::Graphics::blitRows(image, *rowsTo_, rowBegin, rowEnd);
}

void CameraResolutionController::onPostRender(engine::Camera& camera) {
    camera.setTarget(nullptr);
    // Rows handed over as they were drawn are on the screen already.
    if (targetRenderTexutre && !rowsTo_) engine::Graphics::blit(*targetRenderTexutre, nullptr);
    rowsTo_ = nullptr;
}

}  // namespace city
