// The masked one-line inner editor: a plain inner editor whose input follows an edit mask.
//
// The mask is written in the component set's notation: up to three fields separated by ";",
// the picture, whether literals are kept in the text ("0" drops them, anything else keeps
// them) and the blank character (default "_"). Picture characters: "0" a digit, "9" an
// optional digit, "#" an optional digit or sign, "L"/"l" a (optional) letter, "A"/"a" a
// (optional) letter or digit, "C"/"c" a (optional) character, ">" and "<" upper and lower
// case from there on, "<>" case as typed, "!" ignored, "\" makes the next character a
// literal; every other character is a literal.
#pragma once

#include "components/design/zcedit.h"

#include <string>

class TZcMaskEdit : public TZcSimpleEdit {
    QOR_CLASS(TZcMaskEdit)
public:
    explicit TZcMaskEdit(TComponent* AOwner) : TZcSimpleEdit(AOwner) {}
    const std::string& GetEditMask() const { return editMask_; }
    void SetEditMask(const std::string& Value);
    void WndProc(TMessage& Message) override;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;

private:
    void applyMask();
    // The text without the mask's literals and blanks when the mask drops literals.
    std::string maskedText();
    std::string editMask_;
};

// The toolkit's input mask for a mask in the component set's notation, and whether the text
// keeps its literals.
std::string ZcMaskToInputMask(const std::string& EditMask, bool& KeepLiterals);
