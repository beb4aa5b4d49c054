#include "engine/gui/Label.h"

#include <stdexcept>

namespace engine::gui {

Label::Label() {
    setOpaque(true);
    auto& loader = addNew<Loader>();
    loader.setName(kIconChild);
    loader.setTouchable(false);
}

void Label::setTitle(std::string title) {
    title_ = std::move(title);
    if (auto* inner = dynamic_cast<Label*>(childByName("title"))) inner->setTitle(title_);
    changed();
}

Loader& Label::icon() const {
    auto* loader = dynamic_cast<Loader*>(childByName(kIconChild));
    if (!loader) throw std::logic_error("the label's icon loader is gone");
    return *loader;
}

}  // namespace engine::gui
