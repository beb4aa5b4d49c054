#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/gui/RichTextField.h"
#include "engine/gui/TextCaret.h"

namespace engine::gui {

// An editable text. While it has the stage's focus it takes the frame's
// typed text and editing keys (Backspace, Left, Right, Return) from the
// input; Return submits a single-line input and breaks the line of a
// multi-line one. The text is shown as it is (emoji from the table become
// pictures), as '*' per character in password mode.
class TextInput : public RichTextField {
public:
    using TextCallback = std::function<void(const std::string& text)>;
    static constexpr char kPasswordChar = '*';

    TextInput();
    ~TextInput() override;

    // Replaces the text (cut to the maximum length); the caret goes to the end.
    void setInputText(std::string text);
    // Characters at most; 0 for no limit.
    int maxLength() const { return maxLength_; }
    void setMaxLength(int characters);
    bool password() const { return password_; }
    void setPassword(bool on);
    bool editable() const { return editable_; }
    void setEditable(bool on) { editable_ = on; }

    bool focused() const { return focused_; }
    // Takes (or gives up) the stage's focus; false when not on a stage.
    bool setFocused(bool on);

    // The caret's place as a byte offset into the text.
    size_t caret() const { return caret_; }
    void setCaret(size_t byteOffset);
    TextCaret& caretMark() const;
    glm::vec2 caretPosition();

    // Inserts at the caret as if typed (line breaks dropped from single-line inputs).
    void type(std::string_view typed);
    void backspace();
    void moveCaret(int characters);
    void submit();

    void setOnChanged(TextCallback callback) { onChanged_ = std::move(callback); }
    void setOnSubmit(TextCallback callback) { onSubmit_ = std::move(callback); }

protected:
    std::vector<text::TextRun> runs() override;
    void laidOut() override;
    void teardown() override;

private:
    void readInput();
    void lostFocus();
    void edited();
    void placeCaret();

    int maxLength_ = 0;
    bool password_ = false;
    bool editable_ = true;
    bool focused_ = false;
    size_t caret_ = 0;
    uint32_t timer_ = 0;
    // Per run: the text offset of each shown byte, and one past the last.
    std::vector<std::vector<uint32_t>> sourceOf_;
    TextCallback onChanged_;
    TextCallback onSubmit_;
};

}  // namespace engine::gui
