/*
 * Builds a block of diagnostic text each frame and shows it in the corner of the stage. start
 * creates the background and the text field; each update gathers the facts, formats them into
 * m_sbDProfileInfo and then draws that string. The elements are held through references that may
 * be empty, so showing, drawing and disposing check them first. Without a stage the text is still
 * built, but nothing is shown.
 */
#include "platform/Fps.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "core/startup/Services.h"
#include "engine/device/ProcessMemory.h"
#include "engine/gui/Image.h"
#include "engine/gui/Stage.h"
#include "engine/gui/TextField.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "script/LuaManager.h"

namespace city {
namespace {

// Whole KiB, rounded down: 1536 bytes give 1.
constexpr std::uint64_t kib(std::uint64_t bytes) {
    return bytes >> 10;
}

// Over everything else on the stage.
void toFront(engine::gui::Element& element) {
    // An element without a parent has no order to change and is left alone.
    if (engine::gui::Group* parent = element.parent())
        parent->setChildIndex(element, parent->childCount() - 1);
}

}  // namespace

void Fps::start() {
    engine::gui::Stage* stage = engine::gui::Stage::currentOrNull();
    if (!stage) return;
    auto& background = stage->addNew<engine::gui::Image>();
    background.setName("FpsBackground");
    background.setTouchable(false);
    background_ = engine::Ref<engine::gui::Image>(background);
    auto& field = stage->addNew<engine::gui::TextField>();
    field.setName("Fps");
    field.setTouchable(false);
    field.setAutoSize(engine::gui::TextField::AutoSize::Both);
    field_ = engine::Ref<engine::gui::TextField>(field);
}

void Fps::update() {
    UpdateProfileInfo();
    draw();
}

void Fps::onEnable() {
    show(true);
}

void Fps::onDisable() {
    show(false);
}

void Fps::show(bool on) {
    if (engine::gui::TextField* field = field_.get()) field->setVisible(on);
    // Switching the overlay on is not enough to reveal the background: it also needs a texture.
    if (engine::gui::Image* background = background_.get())
        background->setVisible(on && static_cast<bool>(m_background));
}

void Fps::onDestroy() {
    if (engine::gui::TextField* field = field_.get()) field->dispose();
    if (engine::gui::Image* background = background_.get()) background->dispose();
}

// The base size scales with the width: 12 on a 1680 pixel screen gives 12 * 1680 / 840 = 24, and
// on 1920 pixels 27, as the division drops the fraction. A negative base size ends up as 0, and a
// result above kMaxDrawnFontSize as that maximum.
int Fps::fontSize(int width) const {
    // In 64 bits: a hostile base size times a wide screen overflows an int.
    const std::int64_t size = std::int64_t{m_fontSize} * width / kBaseScreenWidth;
    return static_cast<int>(std::clamp<std::int64_t>(size, 0, kMaxDrawnFontSize));
}

engine::gui::TextField* Fps::field() const {
    return field_.get();
}

engine::gui::Image* Fps::background() const {
    return background_.get();
}

void Fps::UpdateProfileInfo() {
    const double smooth = engine::Runtime::current().frameTime().smoothDelta();
    // A smoothed frame time of 0.02 s gives 50, and zero gives 0 instead of a division by zero.
    // This has to precede gather, which copies m_FPS into the facts.
    m_FPS = smooth > 0.0 ? static_cast<float>(1.0 / smooth) : 0.0f;
    format(gather(), m_sbDProfileInfo);
}

// Facts not set here keep the defaults of ProfileFacts, so the graphics lines show fixed text.
ProfileFacts Fps::gather() {
    engine::Runtime& runtime = engine::Runtime::current();
    ProfileFacts facts;
    facts.dpi = runtime.display().dpi();
    facts.width = runtime.display().width();
    facts.height = runtime.display().height();
    facts.fps = m_FPS;
    facts.position = placement().position();
    const auto memory = engine::device::ProcessMemory::now();
    facts.reservedMemory = memory.reserved;
    facts.allocatedMemory = memory.allocated;
    facts.unusedReservedMemory = memory.unusedReserved;
    auto* host = Services::get<LuaManager>();
    // Without an interpreter both script sizes are reported as 0, though the recorded peak is
    // kept.
    if (host && host->lua()) {
        facts.scriptUsedSize = host->lua()->memoryInUse();
        // The interpreter keeps what it grew to; its heap is the most it has held.
        scriptHeapPeak_ = std::max(scriptHeapPeak_, facts.scriptUsedSize);
        facts.scriptHeapSize = scriptHeapPeak_;
    }
    return facts;
}

void Fps::format(const ProfileFacts& f, std::string& out) {
    // Clearing lets the caller pass the same string each frame without old lines piling up.
    out.clear();
    // Joins its parts and ends the line, so each call below makes one line of the overlay.
    auto append = [&out](auto&&... parts) {
        ((out += parts), ...);
        out += '\n';
    };
    append("Screen DPI: ", fmt::format("{:.0f}", f.dpi));
    append("GraphicsDeviceType: ", f.graphicsDeviceType);
    append("GraphicsDeviceName: ", f.graphicsDeviceName);
    append("Resolution: ", std::to_string(f.width), "x", std::to_string(f.height));
    append("TextureLimit: ", std::to_string(f.textureLimit));
    append("AntiAliasing: ", std::to_string(f.antiAliasing));
    append("AnisFiltering: ", f.anisotropicFiltering);
    append("ColorSpace: ", f.colorSpace);
    append("AmbientSource: ", f.ambientSource);
    append("FPS: ", fmt::format("{:.2f}", f.fps));
    append("Position: ",
           fmt::format("({:.2f}, {:.2f}, {:.2f})", f.position.x, f.position.y, f.position.z), ")");
    append("ReservedMemory(KB): ", std::to_string(kib(f.reservedMemory)));
    append("AllocatedMemory(KB): ", std::to_string(kib(f.allocatedMemory)));
    append("UnusedReservedMemory(KB): ", std::to_string(kib(f.unusedReservedMemory)));
    append("ScriptHeapSize(KB): ", std::to_string(kib(f.scriptHeapSize)));
    append("ScriptUsedSize(KB): ", std::to_string(kib(f.scriptUsedSize)));
}

void Fps::draw() {
    const engine::Display& display = engine::Runtime::current().display();
    drawnFontSize_ = fontSize(display.width());
    const glm::vec2 corner{static_cast<float>(kMargin), static_cast<float>(kMargin)};
    // The field fits itself to the text, so no line is wrapped or cut off
    // whatever the screen and font size; the background takes its size.
    glm::vec2 size{0.0f};
    engine::gui::TextField* field = field_.get();
    if (field) {
        // Each change lays the text out again; the size first, then the text.
        const auto drawnSize = static_cast<float>(drawnFontSize_);
        if (field->fontSize() != drawnSize) field->setFontSize(drawnSize);
        field->setText(m_sbDProfileInfo);
        field->setColor(m_TextColor);
        field->setPosition(corner);
        // Read after the font size and text are set, so the background matches this frame's text.
        size = field->size();
    }
    if (engine::gui::Image* background = background_.get()) {
        background->setTexture(m_background);
        background->setVisible(static_cast<bool>(m_background));
        background->setPosition(corner);
        background->setSize(size);
        // The background goes to the front first and the field after it; the reverse order would
        // leave the text behind its own background. Repeating this each frame keeps both above
        // elements added later.
        toFront(*background);
    }
    if (field) toFront(*field);
}

}  // namespace city
