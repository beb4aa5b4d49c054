#pragma once

#include <string>

#include "engine/gui/Group.h"

namespace engine::gui {

// A group that places its children one after another, top to bottom or (in
// a row) left to right, right to left when the stage is.
class List : public Group {
public:
    enum class Direction { Column = 0, Row = 1 };

    Direction direction() const { return direction_; }
    void setDirection(Direction direction);
    float gap() const { return gap_; }
    void setGap(float gap);
    // The item addItem() makes when given no URL ("ui://package/item").
    const std::string& defaultItem() const { return defaultItem_; }
    void setDefaultItem(std::string url) { defaultItem_ = std::move(url); }

    // Makes an item from the URL (or the default item) and adds it last.
    Element& addItem(const std::string& url = {});
    Element& addElement(Element& element);
    bool removeElement(Element& element);
    // Places every child again.
    void arrange();

private:
    Direction direction_ = Direction::Column;
    float gap_ = 0.0f;
    std::string defaultItem_;
};

}  // namespace engine::gui
