#pragma once

#include <string>

#include "engine/gui/Group.h"
#include "engine/gui/Loader.h"
#include "engine/gui/TextField.h"

namespace engine::gui {

// A title with an icon: the icon is the child loader named "icon". The title
// shows in the child named "title" (a text field, or a label that passes it
// on); a label without one gets a centred single-line text field across it
// when it is first drawn.
class Label : public Group {
public:
    static constexpr const char* kIconChild = "icon";

    Label();

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    // The "icon" child loader (made with the label).
    Loader& icon() const;
    const std::string& iconUrl() const { return icon().url(); }
    void setIconUrl(const std::string& url) { icon().setUrl(url); }
    // The text field showing the title, or null while there is none.
    TextField* titleField() const;
    // How the title field made here shows the title.
    glm::vec4 titleColor() const { return titleColor_; }
    void setTitleColor(glm::vec4 color);
    float titleFontSize() const { return titleFontSize_; }
    void setTitleFontSize(float size);

    void prepareToPaint() override;

private:
    std::string title_;
    bool ownTitle_ = false;  // the title field was made here and follows the size
    glm::vec4 titleColor_{0.0f, 0.0f, 0.0f, 1.0f};
    float titleFontSize_ = 16.0f;
};

}  // namespace engine::gui
