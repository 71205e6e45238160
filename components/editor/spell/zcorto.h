// The spell checker's cursor over an editor view: it walks the view's buffer line by line (each
// line followed by CR and LF), selects the word being questioned in the buffer so that the
// person sees it, and replaces it there as one undoable step.
//
// Columns: the cursor's column is 1-based (0 is the position before a line's first character),
// and every position it reports or accepts (the cursor, the caret, the selection and the end
// mark) uses that one convention: buffer column c is cursor column c + 1. So a check of a
// selection reaches its last word, and a finished check puts the caret back where it was.
// Columns are display columns of the buffer (tabs expanded); characters are the buffer's code
// points as Windows-1252 bytes, '?' for what the code page lacks, one byte per column.
#pragma once

#include "spell/lineparser.h"

#include <cstdint>
#include <string>

class TCustomZOVedu;

// The larger of two integers.
inline int32_t Max(int32_t A, int32_t B) { return A > B ? A : B; }

class TZOVeduParser : public qor::spell::TLineParser {
    QOR_CLASS(TZOVeduParser)
public:
    TZOVeduParser() : TLineParser(1) {}
    // Control: the TCustomZOVedu to check (not owned).
    void Initialize(void* Control) override;
    void SelectWord(int32_t Length) override;
    void ReplaceWord(const std::string& Word, int32_t State) override;
    void IgnoreWord(int32_t State) override;
    void CenterSelection() override;
    void GetCursorPosition(int32_t& X, int32_t& Y) override;
    void GetSelectionPosition(int32_t& StartX, int32_t& StartY, int32_t& EndX, int32_t& EndY) override;
    void GetControlScreenPosition(TRect& R) override;
    void GetSelectionScreenPosition(TRect& R) override;
    void UndoLast(int32_t State, int32_t UndoAction, int32_t& UndoData) override;
    // False without a view.
    bool EnsureLineCurrent() override;

    TCustomZOVedu* Memo() const { return memo_; }

protected:
    // The buffer's selection in buffer columns (0-based; the caret for both ends without one).
    void bufferSelection(int32_t& StartX, int32_t& StartY, int32_t& EndX, int32_t& EndY);

    bool ReadLine(int32_t Line, std::string& Text) override;

    TCustomZOVedu* memo_ = nullptr;
    // The length SelectWord last selected.
    int32_t selectedLength_ = 0;
};

// The same cursor over an HTML document: it steps over the characters the HTML colouring
// marked as tag names and tag parameters, so that markup is never read as words.
class TZOVeduHTMLParser : public TZOVeduParser {
    QOR_CLASS(TZOVeduHTMLParser)
public:
    bool MoveNext() override;
    // A markup character reads as a blank, so that the cursor resting on the last character of
    // a tag never lends it to the word beside it.
    char GetChar() override;
    // Markup reads otherwise than it is held: the tokenizer reads this cursor a character at a
    // time.
    std::string_view Ahead() override { return {}; }

private:
    // Whether the character at buffer column Index of the current line is markup.
    bool isMarkup(int32_t Index);

    std::string colors_;  // the colour bytes of the held line
    uint32_t colorsRead_ = 0;
};
