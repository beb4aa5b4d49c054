#pragma once

namespace engine {

// Size and density of the screen (or window, or headless frame).
class Display {
public:
    static constexpr int kDefaultWidth = 1920;
    static constexpr int kDefaultHeight = 1080;
    static constexpr float kDefaultDpi = 96.0f;

    int width() const { return width_; }
    int height() const { return height_; }
    float dpi() const { return dpi_; }
    void setSize(int width, int height) {
        width_ = width;
        height_ = height;
    }
    void setDpi(float dpi) { dpi_ = dpi; }

private:
    int width_ = kDefaultWidth;
    int height_ = kDefaultHeight;
    float dpi_ = kDefaultDpi;
};

}  // namespace engine
