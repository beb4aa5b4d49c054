/*
 * Makes a text field editable, with the caret kept as a byte offset into the source text. Taking
 * focus registers a loss callback and a per-frame timer that feeds typed text and keys to the
 * editing methods. An edit sets the caret offset, then the text, places the mark and notifies
 * last. runs() records which source byte stands behind each shown byte, and caretPosition() uses
 * that map to turn the offset into a place in the layout.
 */
#include "engine/gui/TextInput.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/gui/Stage.h"
#include "engine/gui/text/Utf8.h"
#include "engine/scene/Input.h"
#include "engine/scene/Runtime.h"

namespace engine::gui {

using text::CodeUnit;
using text::Utf8;

TextInput::TextInput() {
    setMarkupEnabled(false);
    setSingleLine(true);
    addNew<TextCaret>().setVisible(false);
}

TextInput::~TextInput() = default;

// Focus goes first, while the caret child that lostFocus() hides is still there.
void TextInput::teardown() {
    if (focused_) setFocused(false);
    RichTextField::teardown();
}

TextCaret& TextInput::caretMark() const {
    auto* caret = dynamic_cast<TextCaret*>(childByName("caret"));
    if (!caret) throw std::logic_error("the text input's caret is gone");
    return *caret;
}

void TextInput::setInputText(std::string text) {
    if (maxLength_ > 0) {
        const auto units = Utf8::decode(text);
        // Cuts at the start of the first surplus code point, so none is split: a limit of 2 turns
        // "aéb" (offsets 0, 1, 3) into its first 3 bytes, "aé".
        if (static_cast<int>(units.size()) > maxLength_) text.resize(units[maxLength_].offset);
    }
    // Set before setText(), which in a self-sizing field lays out at once and places the caret
    // from this offset.
    caret_ = text.size();
    setText(std::move(text));
    placeCaret();
}

void TextInput::setMaxLength(int characters) {
    maxLength_ = std::max(0, characters);
    if (maxLength_ > 0 && static_cast<int>(Utf8::length(text())) > maxLength_) {
        setInputText(text());
        edited();
    }
}

void TextInput::setPassword(bool on) {
    password_ = on;
    invalidate();
}

bool TextInput::setFocused(bool on) {
    Stage* s = stage();
    if (on) {
        if (!s || !editable_) return false;
        if (focused_) return true;
        focused_ = true;
        Ref<TextInput> self(this);
        s->setFocus(this, [self] {
            if (self) self->lostFocus();
        });
        timer_ = s->everyFrame([self] {
            if (self) self->readInput();
        });
        placeCaret();
        return true;
    }
    if (!focused_) return true;
    // While the stage still holds this focus, clearing it there leads to lostFocus() through the
    // callback given above; otherwise it is called directly.
    if (s && s->focus() == this) {
        s->setFocus(nullptr);
    } else {
        lostFocus();
    }
    return true;
}

void TextInput::lostFocus() {
    focused_ = false;
    if (timer_ != 0) {
        if (Stage* s = Stage::currentOrNull()) s->cancelTimer(timer_);
        timer_ = 0;
    }
    caretMark().setVisible(false);
}

void TextInput::readInput() {
    Stage* s = stage();
    if (!s || !focused_) return;
    const Input& input = s->runtime().input();
    Ref<TextInput> self(this);
    // Callbacks may take the focus away or dispose the input.
    const auto gone = [&] { return !self || !focused_; };
    if (!input.typedText().empty()) type(input.typedText());
    if (gone()) return;
    if (input.keyDown(KeyCode::Backspace)) backspace();
    if (gone()) return;
    if (input.keyDown(KeyCode::Left)) moveCaret(-1);
    if (input.keyDown(KeyCode::Right)) moveCaret(1);
    if (input.keyDown(KeyCode::Return)) singleLine() ? submit() : type("\n");
}

void TextInput::type(std::string_view typed) {
    if (!editable_) return;
    size_t count = Utf8::length(text());
    std::string add;
    for (const CodeUnit& unit : Utf8::decode(typed)) {
        // Dropping the carriage return turns a typed CR LF into one line break.
        if (unit.codePoint == '\r' && unit.valid) continue;
        if (unit.codePoint == '\n' && unit.valid && singleLine()) continue;
        if (maxLength_ > 0 && count >= static_cast<size_t>(maxLength_)) break;
        add.append(typed.substr(unit.offset, unit.length));
        ++count;
    }
    if (add.empty()) return;
    std::string now = text();
    caret_ = std::min(caret_, now.size());
    now.insert(caret_, add);
    caret_ += add.size();
    setText(std::move(now));
    placeCaret();
    edited();
}

void TextInput::backspace() {
    if (!editable_ || caret_ == 0) return;
    // Decoding just the part before the caret makes its last unit the one to remove, whatever its
    // length: in "aé" with the caret at 3, bytes 1 and 2 go.
    const auto units = Utf8::decode(std::string_view(text()).substr(0, caret_));
    if (units.empty()) return;
    const size_t from = units.back().offset;
    std::string now = text();
    now.erase(from, caret_ - from);
    caret_ = from;
    setText(std::move(now));
    placeCaret();
    edited();
}

void TextInput::moveCaret(int characters) {
    const auto units = Utf8::decode(text());
    int index = static_cast<int>(units.size());
    // Finds the first character starting at or after the caret, so an offset inside a character
    // snaps forward: in "aéb" offset 2 becomes 3. setCaret() relies on this by moving zero
    // characters.
    for (int i = 0; i < static_cast<int>(units.size()); ++i)
        if (units[i].offset >= caret_) {
            index = i;
            break;
        }
    index = std::clamp(index + characters, 0, static_cast<int>(units.size()));
    caret_ = index == static_cast<int>(units.size()) ? text().size() : units[index].offset;
    placeCaret();
}

void TextInput::setCaret(size_t byteOffset) {
    caret_ = std::min(byteOffset, text().size());
    moveCaret(0);
}

void TextInput::submit() {
    if (onSubmit_) {
        // Copied because the callback may replace or destroy the stored one while it runs.
        const TextCallback run = onSubmit_;
        run(text());
    }
}

void TextInput::edited() {
    if (onChanged_) {
        const TextCallback run = onChanged_;
        run(text());
    }
}

// Fills content_.runs and sourceOf_ in step, so a run's index finds its map. A map has one source
// offset per shown byte plus the end: "a", a four-byte emoji and "b" give {0, 1}, {1, 5} and {5,
// 6}. As a password, "é1" shows two one-byte marks mapped {0, 2, 3}.
std::vector<text::TextRun> TextInput::runs() {
    content_ = {};
    sourceOf_.clear();
    const std::string& source = text();
    text::TextRun current{"", baseStyle()};
    std::vector<uint32_t> map;
    const auto flush = [&](uint32_t end) {
        if (current.text.empty()) return;
        map.push_back(end);
        content_.runs.push_back(current);
        sourceOf_.push_back(std::move(map));
        current.text.clear();
        map.clear();
    };
    for (const CodeUnit& unit : Utf8::decode(source)) {
        if (!password_ && unit.valid) {
            auto found = emoji().find(unit.codePoint);
            if (found != emoji().end()) {
                flush(unit.offset);
                content_.images.push_back({found->second, glm::vec2(0.0f), false});
                text::TextRun box;
                box.style = baseStyle();
                box.box = static_cast<int>(content_.images.size()) - 1;
                content_.runs.push_back(box);
                sourceOf_.push_back({unit.offset, unit.offset + unit.length});
                continue;
            }
        }
        const std::string_view shown =
            password_ ? std::string_view(&kPasswordChar, 1)
                      : std::string_view(source).substr(unit.offset, unit.length);
        current.text.append(shown);
        map.insert(map.end(), shown.size(), unit.offset);
    }
    flush(static_cast<uint32_t>(source.size()));
    // Empty text still yields one run with a map, so a caret stop in run 0 resolves to offset 0.
    if (content_.runs.empty()) {
        content_.runs.push_back({"", baseStyle()});
        sourceOf_.push_back({0});
    }
    sizeImages(content_);
    return content_.runs;
}

void TextInput::laidOut() {
    RichTextField::laidOut();
    placeCaret();
}

glm::vec2 TextInput::caretPosition() {
    const text::TextLayout& laid = layout();
    // The last stop is the fallback when none matches. Where two runs meet, both maps hold the
    // same offset, and the first matching stop wins.
    const text::CaretStop* chosen = laid.carets.empty() ? nullptr : &laid.carets.back();
    for (const text::CaretStop& stop : laid.carets) {
        if (stop.run < 0 || stop.run >= static_cast<int>(sourceOf_.size())) continue;
        const auto& map = sourceOf_[stop.run];
        const uint32_t at = stop.byte < map.size() ? map[stop.byte] : map.back();
        if (at == caret_) {
            chosen = &stop;
            break;
        }
    }
    if (!chosen || chosen->line < 0 || chosen->line >= static_cast<int>(laid.lines.size()))
        return layoutOrigin();
    return layoutOrigin() + glm::vec2(chosen->x, laid.lines[chosen->line].top);
}

void TextInput::placeCaret() {
    caret_ = std::min(caret_, text().size());
    TextCaret& mark = caretMark();
    // This may lay out afresh and so call placeCaret() again through laidOut(); the inner call
    // finds the layout current, so it goes no deeper.
    const text::TextLayout& laid = layout();
    const float height = laid.lines.empty() ? fontSize() : laid.lines.front().height;
    mark.setPosition(caretPosition());
    // A twelfth of the font size but at least one pixel: size 30 gives 2.5, rounded to 3.
    mark.setSize({std::max(1.0f, std::round(fontSize() / 12.0f)), height});
    mark.setVisible(focused_);
}

}  // namespace engine::gui
