/*
 * Turns a JSON description from an asset bundle into a table of items and builds UI elements from
 * it. The constructor parses the document, and readItems() fills the table and checks the
 * component trees, so a package that exists has passed those checks. Assets load on first use and
 * stay cached in their item. Components are built by buildComponent(), buildChildren(), build()
 * and configure() calling each other, and an element whose setup throws in them is disposed before
 * the error travels on.
 */
#include "engine/gui/Package.h"

#include <set>

#include "engine/assets/TextFile.h"
#include "engine/gui/Button.h"
#include "engine/gui/Extensions.h"
#include "engine/gui/Graph.h"
#include "engine/gui/Image.h"
#include "engine/gui/List.h"
#include "engine/gui/Loader.h"
#include "engine/gui/Packages.h"
#include "engine/gui/Stage.h"
#include "engine/gui/TextInput.h"
#include "engine/gui/text/RichMarkup.h"
#include "engine/io/JsonText.h"
#include "engine/scene/Log.h"

namespace engine::gui {
namespace {

using nlohmann::json;

// The child kinds readItems() accepts. build() relies on that check: a kind it has no branch for
// becomes a plain group.
const std::set<std::string> kKinds = {"group", "image",    "loader", "button",    "label", "list",
                                      "text",  "richtext", "input",  "component", "graph"};
const std::set<std::string> kTextKinds = {"text", "richtext", "input"};

// A missing key gives the fallback, while a key of the wrong shape throws, so a null or a list of
// one number is an error and not a default. The other readers below follow the same rule.
glm::vec2 vec2Of(const json& node, const char* key, glm::vec2 fallback) {
    auto it = node.find(key);
    if (it == node.end()) return fallback;
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
        throw PackageError(std::string("'") + key + "' must be two numbers");
    return {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

std::string stringOf(const json& node, const char* key, std::string fallback = {}) {
    auto it = node.find(key);
    if (it == node.end()) return fallback;
    if (!it->is_string()) throw PackageError(std::string("'") + key + "' must be a text");
    return it->get<std::string>();
}

// Whole and fractional numbers both pass the check and are converted to T, so 2.7 read as an int
// becomes 2.
template <class T>
T numberOf(const json& node, const char* key, T fallback) {
    auto it = node.find(key);
    if (it == node.end()) return fallback;
    if (!it->is_number()) throw PackageError(std::string("'") + key + "' must be a number");
    return it->get<T>();
}

bool flagOf(const json& node, const char* key, bool fallback) {
    auto it = node.find(key);
    if (it == node.end()) return fallback;
    if (!it->is_boolean()) throw PackageError(std::string("'") + key + "' must be true or false");
    return it->get<bool>();
}

PackageItem::Kind kindOf(const std::string& type) {
    if (type == "image") return PackageItem::Kind::Image;
    if (type == "sprite") return PackageItem::Kind::Sprite;
    if (type == "sound") return PackageItem::Kind::Sound;
    if (type == "component") return PackageItem::Kind::Component;
    throw PackageError("unknown item type '" + type + "'");
}

// The keys of a text child, read (and checked) before anything is made.
struct TextKeys {
    std::string text;
    float fontSize = 16.0f;
    glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};
    text::Align align = text::Align::Left;
    TextField::AutoSize autoSize = TextField::AutoSize::None;
    bool singleLine = false;
    int maxLength = 0;
    bool password = false;
};

// Throws on a bad value and changes nothing else, which lets readItems() call it just to check a
// node and makeText() call it again for the values.
TextKeys textKeys(const json& node) {
    TextKeys keys;
    keys.text = stringOf(node, "text");
    keys.fontSize = numberOf(node, "fontSize", keys.fontSize);
    const std::string color = stringOf(node, "color");
    // An absent or empty color skips the parser and leaves the opaque black default.
    if (!color.empty() && !text::RichMarkup::parseColor(color, keys.color))
        throw PackageError("'color' must be #rgb, #rrggbb or #rrggbbaa");
    const std::string align = stringOf(node, "align", "left");
    if (align == "center") {
        keys.align = text::Align::Center;
    } else if (align == "right") {
        keys.align = text::Align::Right;
    } else if (align != "left") {
        throw PackageError("'align' must be left, center or right");
    }
    const std::string fit = stringOf(node, "autoSize", "none");
    if (fit == "both") {
        keys.autoSize = TextField::AutoSize::Both;
    } else if (fit == "height") {
        keys.autoSize = TextField::AutoSize::Height;
    } else if (fit != "none") {
        throw PackageError("'autoSize' must be none, both or height");
    }
    // An input is single-line unless the node says otherwise; for the other text kinds the default
    // is false.
    keys.singleLine = flagOf(node, "singleLine", node.value("kind", "") == "input");
    keys.maxLength = numberOf(node, "maxLength", 0);
    keys.password = flagOf(node, "password", false);
    return keys;
}

glm::vec4 titleColorOf(const json& node) {
    glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};
    const std::string text = stringOf(node, "titleColor");
    if (!text.empty() && !text::RichMarkup::parseColor(text, color))
        throw PackageError("'titleColor' must be #rgb, #rrggbb or #rrggbbaa");
    return color;
}

TextField& makeText(const json& node) {
    const TextKeys keys = textKeys(node);
    const std::string kind = stringOf(node, "kind");
    TextField& field = kind == "input"      ? Stage::create<TextInput>()
                       : kind == "richtext" ? Stage::create<RichTextField>()
                                            : Stage::create<TextField>();
    field.setFontSize(keys.fontSize);
    field.setColor(keys.color);
    field.setAlign(keys.align);
    field.setSingleLine(keys.singleLine);
    field.setAutoSize(keys.autoSize);
    // An input takes its text through setInputText(), after the length limit and the password mode
    // are in place.
    if (auto* input = dynamic_cast<TextInput*>(&field)) {
        input->setMaxLength(keys.maxLength);
        input->setPassword(keys.password);
        input->setInputText(keys.text);
    } else {
        field.setText(keys.text);
    }
    return field;
}

// A label's or button's title, icon and (for a button) click sound.
void applyTitle(Label& label, const json& node) {
    // An absent title, icon or sound is set to an empty text and an absent color to opaque black;
    // only the font size falls back to what the label already has.
    label.setTitle(stringOf(node, "title"));
    label.setTitleColor(titleColorOf(node));
    label.setTitleFontSize(numberOf(node, "titleSize", label.titleFontSize()));
    label.setIconUrl(stringOf(node, "icon"));
    if (auto* button = dynamic_cast<Button*>(&label))
        button->setClickSound(stringOf(node, "sound"));
}

// Each fallback is the element's own value, so an absent key changes nothing. That is how a
// component placed as a child keeps its item's id as name and its item's size unless the placing
// node overrides them.
void applyCommon(Element& e, const json& node) {
    e.setName(stringOf(node, "name", e.name()));
    e.setPosition(vec2Of(node, "position", e.position()));
    e.setSize(vec2Of(node, "size", e.size()));
    e.setPivot(vec2Of(node, "pivot", e.pivot()));
    e.setScale(vec2Of(node, "scale", e.scale()));
    e.setRotation(numberOf(node, "rotation", e.rotation()));
    e.setAlpha(numberOf(node, "alpha", e.alpha()));
    e.setVisible(flagOf(node, "visible", e.visible()));
    e.setTouchable(flagOf(node, "touchable", e.touchable()));
    e.setTag(numberOf(node, "tag", e.tag()));
}

}  // namespace

Package::Package(Ref<AssetBundle> description, Ref<AssetBundle> resources)
    : description_(std::move(description)), resources_(std::move(resources)) {
    // Tests the member, since the parameter has been moved from.
    if (!description_) throw PackageError("UI package: no description bundle");
    auto text = description_->loadAsset<TextFile>(kDescriptionAsset, AssetType::TextFile);
    if (!text)
        throw PackageError("UI package: bundle '" + description_->name() + "' has no text asset '" +
                           kDescriptionAsset + "'");
    // Items are copied out of the document, and a copy recurses once per level.
    std::string problem;
    const std::optional<json> parsed = io::JsonText::parse(text->text(), &problem);
    if (!parsed || !parsed->is_object())
        throw PackageError("UI package in '" + description_->name() +
                           "': the description is not a JSON object" +
                           (problem.empty() ? "" : " (" + problem + ")"));
    const json& root = *parsed;
    try {
        name_ = stringOf(root, "name");
        // Addresses join the package name and the item id with '/', so a slash in the name would
        // blur the border between them.
        if (name_.empty() || name_.find('/') != std::string::npos)
            throw PackageError("'name' must be a non-empty text without '/'");
        readItems(root);
    } catch (const PackageError& e) {
        // The readers know only the key at fault; the bundle's name is added here.
        throw PackageError("UI package in '" + description_->name() + "': " + e.what());
    }
}

// Works in two passes: the first fills the table, the second checks the children, so a child may
// refer to an item listed after its own component. A broken rule throws, which also ends the
// constructor.
void Package::readItems(const json& root) {
    auto list = root.find("items");
    if (list == root.end() || !list->is_array()) throw PackageError("'items' must be a list");
    for (const json& node : *list) {
        if (!node.is_object()) throw PackageError("every item must be an object");
        PackageItem item;
        item.id = stringOf(node, "id");
        if (item.id.empty()) throw PackageError("an item has no 'id'");
        if (items_.count(item.id)) throw PackageError("item '" + item.id + "' appears twice");
        item.kind = kindOf(stringOf(node, "type"));
        item.asset = stringOf(node, "asset", item.id);
        if (item.kind == PackageItem::Kind::Component) {
            item.size = vec2Of(node, "size", glm::vec2(0.0f));
            // The whole node is copied, because the parsed document is gone once the constructor
            // returns and building reads the tree much later.
            item.tree = node;
            const std::string extension = stringOf(node, "extension");
            if (!extension.empty() && extension != "button" && extension != "label")
                throw PackageError("component '" + item.id + "' has the unknown extension '" +
                                   extension + "'");
        }
        // Keeps the document's order for itemIds(), and copies the id before the item is moved
        // away.
        order_.push_back(item.id);
        items_.emplace(item.id, std::move(item));
    }
    // Child trees are checked now, so a bad package is refused when added.
    for (const auto& id : order_) {
        const PackageItem& item = items_.at(id);
        if (item.kind != PackageItem::Kind::Component) continue;
        // A stack of nodes still to visit, with the component at depth 0 and its children at 1.
        // The pointers lead into items_, which this pass does not change. An 'item' reference is
        // not followed, so nesting across components is not measured here but in buildComponent().
        std::vector<std::pair<const json*, int>> pending{{&item.tree, 0}};
        while (!pending.empty()) {
            auto [node, depth] = pending.back();
            pending.pop_back();
            if (depth > kMaxDepth) throw PackageError("component '" + id + "' nests too deeply");
            auto children = node->find("children");
            if (children == node->end()) continue;
            if (!children->is_array()) throw PackageError("'children' must be a list");
            for (const json& child : *children) {
                if (!child.is_object()) throw PackageError("every child must be an object");
                const std::string kind = stringOf(child, "kind");
                if (!kKinds.count(kind))
                    throw PackageError("component '" + id + "': unknown child kind '" + kind + "'");
                // Called for their exceptions only; the results are dropped. Keys such as
                // 'position' or 'mask' are not read until the child is built.
                if (kTextKinds.count(kind)) textKeys(child);
                if (kind == "label" || kind == "button") titleColorOf(child);
                if (kind == "component" || kind == "image") {
                    const std::string ref = stringOf(child, "item");
                    if (!items_.count(ref))
                        throw PackageError("component '" + id + "': no item '" + ref + "'");
                }
                pending.emplace_back(&child, depth + 1);
            }
        }
    }
}

const PackageItem* Package::item(const std::string& id) const {
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : &it->second;
}

std::vector<std::string> Package::itemIds() const {
    return order_;
}

bool Package::loadAsset(PackageItem& item) {
    // Already loaded. A failed load leaves all three empty, so the next call tries again and warns
    // again.
    if (item.texture || item.sprite || item.sound) return true;
    // Without a separate resources bundle the assets come from the description's own bundle.
    AssetBundle* bundle = resources_ ? resources_.get() : description_.get();
    if (!bundle) return false;
    switch (item.kind) {
        case PackageItem::Kind::Image:
            if (auto t = bundle->loadAsset<Texture>(item.asset, AssetType::Texture))
                item.texture = std::make_shared<SharedTexture>(t);
            break;
        case PackageItem::Kind::Sprite:
            item.sprite = bundle->loadAsset<Sprite>(item.asset, AssetType::Sprite);
            // Each sprite item gets its own SharedTexture, so two sprites cut from one texture are
            // counted apart.
            if (item.sprite) item.texture = std::make_shared<SharedTexture>(item.sprite->texture());
            break;
        case PackageItem::Kind::Sound:
            item.sound = bundle->loadAsset<SoundClip>(item.asset, AssetType::SoundClip);
            break;
        case PackageItem::Kind::Component:
            return false;
    }
    // A loaded sprite is covered by the texture made for it above.
    const bool ok = item.texture || item.sound;
    if (!ok)
        log::warning("UI package '{}': item '{}' has no asset '{}'", name_, item.id, item.asset);
    return ok;
}

Ref<Object> Package::asset(const std::string& id) {
    auto it = items_.find(id);
    if (it == items_.end() || !loadAsset(it->second)) return nullptr;
    PackageItem& item = it->second;
    if (item.kind == PackageItem::Kind::Sprite) return item.sprite;
    if (item.kind == PackageItem::Kind::Sound) return item.sound;
    return item.texture->texture();
}

// Null for an unknown id, a failed load, a component or a sound; `texels` is then left as it was.
std::shared_ptr<SharedTexture> Package::texture(const std::string& id, glm::vec4& texels) {
    auto it = items_.find(id);
    if (it == items_.end() || !loadAsset(it->second) || !it->second.texture) return nullptr;
    const PackageItem& item = it->second;
    if (item.sprite) {
        const glm::vec4 r = item.sprite->rect();
        // From corner and size to two corners: a rect of 32, 16, 64, 48 becomes 32, 16, 96, 64.
        texels = {r.x, r.y, r.x + r.z, r.y + r.w};
    } else {
        const Texture& t = *item.texture->texture();
        texels = {0.0f, 0.0f, static_cast<float>(t.width()), static_cast<float>(t.height())};
    }
    return item.texture;
}

Element& Package::createObject(const std::string& id) {
    auto it = items_.find(id);
    if (it == items_.end())
        throw PackageError("UI package '" + name_ + "' has no item '" + id + "'");
    const PackageItem& item = it->second;
    if (item.kind == PackageItem::Kind::Sound)
        throw PackageError("item '" + id + "' of UI package '" + name_ + "' is a sound");
    if (item.kind == PackageItem::Kind::Component) return buildComponent(item, 0);
    auto& image = Stage::create<Image>();
    image.setName(id);
    // A plain image item yields a Texture, so the cast to Sprite comes out null and the other
    // branch asks again, this time served from the item's cache.
    if (auto sprite = asset(id).as<Sprite>())
        image.setSprite(sprite);
    else
        image.setTexture(asset(id).as<Texture>());
    return image;
}

// A component's root: a plain group, or the button or label its
// "extension" names (a marker's button is a whole component).
Group& Package::makeComponentRoot(const PackageItem& item) const {
    const std::string extension = stringOf(item.tree, "extension");
    if (extension.empty()) return Stage::create<Group>();
    Label& label = extension == "button" ? Stage::create<Button>() : Stage::create<Label>();
    try {
        // readItems() does not check the title keys of a component's root, so a bad color can
        // throw here, when the label already exists.
        applyTitle(label, item.tree);
    } catch (...) {
        label.dispose();
        throw;
    }
    return label;
}

// Called with depth 0 for a component made by itself. A component inside another adds two levels,
// one in buildChildren() and one in build(), so the third component in a chain runs at depth 4; a
// nested group adds one. The limit stops components that contain each other through 'component'
// children.
Element& Package::buildComponent(const PackageItem& item, int depth) {
    if (depth > kMaxDepth)
        throw PackageError("UI package '" + name_ + "': components nest too deeply at '" + item.id +
                           "'");
    const std::string url = std::string(Packages::kScheme) + name_ + "/" + item.id;
    // An extension registered for this address wins over the item's 'extension' key, and the
    // item's title and icon are then not applied here.
    Group& group = Extensions::instance().has(url) ? Extensions::instance().make(url)
                                                   : makeComponentRoot(item);
    group.setName(item.id);
    group.setSize(item.size);
    try {
        buildChildren(group, item.tree, depth);
        // Runs once the children and the mask are in place. For a nested component the keys of the
        // placing node come later still, in configure().
        Extensions::instance().constructed(url, group);
    } catch (...) {
        group.dispose();
        throw;
    }
    return group;
}

void Package::buildChildren(Group& group, const json& node, int depth) {
    auto children = node.find("children");
    if (children == node.end()) return;
    for (const json& child : *children) {
        Element& made = build(child, depth + 1);
        group.addChild(made);
    }
    // Resolved after the loop, since the mask is found by name among the children just added. The
    // name is the child's 'name' key or, for a component without one, its item id.
    const std::string mask = stringOf(node, "mask");
    if (!mask.empty()) {
        Element* m = group.childByName(mask);
        if (!m) throw PackageError("UI package '" + name_ + "': no mask child '" + mask + "'");
        group.setMask(m, flagOf(node, "reversed", false));
    }
}

Element& Package::build(const json& node, int depth) {
    const std::string kind = stringOf(node, "kind");
    Element* made = nullptr;
    if (kind == "component") {
        // The lookup relies on readItems() having refused references to ids that are not in the
        // table.
        made = &buildComponent(items_.at(stringOf(node, "item")), depth + 1);
    } else if (kind == "image") {
        made = &createObject(stringOf(node, "item"));
    } else if (kind == "loader") {
        made = &Stage::create<Loader>();
    } else if (kind == "button") {
        made = &Stage::create<Button>();
    } else if (kind == "label") {
        made = &Stage::create<Label>();
    } else if (kTextKinds.count(kind)) {
        made = &makeText(node);
    } else if (kind == "graph") {
        made = &Stage::create<Graph>();
    } else if (kind == "list") {
        made = &Stage::create<List>();
    } else {
        made = &Stage::create<Group>();
    }
    // Any key may still be wrong: a half-configured element must not stay behind.
    try {
        configure(*made, kind, node, depth);
    } catch (...) {
        made->dispose();
        throw;
    }
    return *made;
}

void Package::configure(Element& made, const std::string& kind, const json& node, int depth) {
    // The URL is set after the common keys, because setUrl() may run the game's load hook at once,
    // and the hook is handed this loader. Returning here also means that 'children' of a loader
    // are checked but not built.
    if (auto* loader = dynamic_cast<Loader*>(&made)) {
        applyCommon(*loader, node);
        loader->setUrl(stringOf(node, "url"));
        return;
    }
    if (kind == "button" || kind == "label") applyTitle(dynamic_cast<Label&>(made), node);
    if (auto* list = dynamic_cast<List*>(&made)) {
        list->setDirection(stringOf(node, "direction") == "row" ? List::Direction::Row
                                                                : List::Direction::Column);
        list->setGap(numberOf(node, "gap", 0.0f));
        list->setDefaultItem(stringOf(node, "defaultItem"));
    }
    applyCommon(made, node);
    // A placed component already has the children of its item's tree, so 'children' on the placing
    // node are not built.
    if (kind != "component")
        if (auto* group = dynamic_cast<Group*>(&made)) buildChildren(*group, node, depth);
    // Comes last, when the list has its direction, gap, size and children.
    if (auto* list = dynamic_cast<List*>(&made)) list->arrange();
}

}  // namespace engine::gui
