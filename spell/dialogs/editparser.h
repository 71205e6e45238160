// The spell checker's cursor over an edit or memo control of the visual library: it reads
// the control's text line by line (each line followed by CR and LF), selects the word being
// checked in the control, and replaces it there, so that the person sees the check move.
// Characters are the controls' UTF-16 units as Windows-1252 bytes ('?' for what the code
// page lacks), so a column is a position in the control's line.
#pragma once

#include "spell/lineparser.h"

#include <string>

class TWinControl;
class TEdit;
class TMemo;

namespace qor::spell {

class TEditControlParser : public TLineParser {
    QOR_CLASS(TEditControlParser)
public:
    TEditControlParser() : TLineParser(0) {}
    // `source` is a TEdit* or a TMemo* (anything else gives an empty text).
    void Initialize(void* source) override;
    void SelectWord(int32_t length) override;
    void ReplaceWord(const std::string& replacement, int32_t state) override;
    void IgnoreWord(int32_t state) override;
    void CenterSelection() override;
    void GetCursorPosition(int32_t& x, int32_t& y) override;
    void GetSelectionPosition(int32_t& startX, int32_t& startY, int32_t& endX, int32_t& endY) override;
    void GetControlScreenPosition(TRect& r) override;
    void GetSelectionScreenPosition(TRect& r) override;
    void UndoLast(int32_t undoState, int32_t undoAction, int32_t& undoData) override;

    // The control's side, in character indexes over the whole text.
    int32_t LineCount();
    std::string LineText(int32_t line);  // 8-bit, without its line end
    int32_t LineIndex(int32_t line);     // index of the line's first character; -1 past the end
    int32_t LineFromChar(int32_t index);
    void GetSel(int32_t& start, int32_t& end);
    void SetSel(int32_t start, int32_t end);
    void ReplaceSel(const std::string& text);

protected:
    bool ReadLine(int32_t line, std::string& text) override;

private:
    TRect charRect(int32_t index);

    TEdit* edit_ = nullptr;
    TMemo* memo_ = nullptr;
    TWinControl* control_ = nullptr;
    int32_t selStart_ = 0, selLength_ = 0;
};

}  // namespace qor::spell
