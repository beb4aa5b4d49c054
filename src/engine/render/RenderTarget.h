#pragma once

#include <vector>

#include "engine/assets/Texture.h"

namespace engine {

// A texture that cameras and blits draw into. Its colour is the texture's
// RGBA8 pixels; a depth buffer is kept when `depthBits` is not 0.
class RenderTarget : public Texture {
public:
    RenderTarget(int width, int height, int depthBits, std::string name = {});
    static Ref<RenderTarget> create(int width, int height, int depthBits = 24,
                                    std::string name = {});

    int depthBits() const { return depthBits_; }
    std::vector<float>& depthBuffer() { return depth_; }
    // False while the depth buffer holds only cleared values, so clearing it
    // again can be skipped.
    bool depthWritten() const { return depthWritten_; }
    void setDepthWritten(bool written) { depthWritten_ = written; }

    // The temporary pool of the current render system: a free texture of the
    // same size and depth is reused, otherwise a new one is made.
    static Ref<RenderTarget> borrow(int width, int height, int depthBits = 0);
    static void giveBack(const Ref<RenderTarget>& texture);

    // The target that blits without a destination and read-backs use; none
    // is the screen.
    static Ref<RenderTarget> active();
    static void setActive(Ref<RenderTarget> texture);

protected:
    void teardown() override;

private:
    int depthBits_;
    std::vector<float> depth_;
    bool depthWritten_ = true;  // unknown until the first clear
};

}  // namespace engine
