#pragma once

#include <string>

#include "engine/gui/Group.h"
#include "engine/gui/Loader.h"

namespace engine::gui {

// A title with an icon: the icon is the child loader named "icon". The title
// is kept for the text layer to show; a child named "title" gets it too
// when that child is itself a label.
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

private:
    std::string title_;
};

}  // namespace engine::gui
