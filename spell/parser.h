// The text source the spell checker reads through, and the tokenizer that cuts it into words.
//
// TControlParser is a character cursor over some text (a string, the editor's buffer, a
// control's text). Characters are bytes of Windows-1252; an implementation over Unicode text
// converts (an editor adapter converts its code points). Positions are (X, Y) pairs whose
// meaning belongs to the implementation; the checker hands back only values the cursor gave
// it, plus (0, 0) for the start of the text and (2147483647, 2147483647) for "no end".
//
// What the checker relies on, for anyone writing a cursor (the editor's adapter):
// - GetChar at the position after the last character answers 0; a line end reads as CR or
//   LF (not word characters).
// - MoveNext answers true while the character just left was part of the text (so the
//   position after the last character is reached once with true), false when no move is
//   possible or the new position passes the end mark set with SetPosition(x, y, ptEnd).
// - MovePrevious answers false at the start of the text (the position stays).
// - After SelectWord(n), GetPosition gives the word's first character; ReplaceWord moves
//   the position after the replacement and shifts an end mark on the same line by the
//   change of length; IgnoreWord moves after the word.
// - GetCursorPosition and GetSelectionPosition use the same column convention as
//   GetPosition and SetPosition, so a check of a selection reaches its last word and the
//   caret goes back where it was.
#pragma once

#include "platform/classes/geometry.h"
#include "platform/classes/object.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qor::spell {

enum TPositionType : uint8_t { ptCurrent = 0, ptEnd = 1 };

// The kind of a check: the selection, from the caret on, the whole text, the smart check
// (from the caret to the end, then the start up to the caret), or the cursor as it stands.
enum TCheckType : uint8_t { ctSelected = 0, ctFromCursor = 1, ctAll = 2, ctSmart = 3, ctCurrent = 4 };

// Screen rectangles of the source are TRect; all four -1 when there is none.
inline TRect NoScreenRect() { return Rect(-1, -1, -1, -1); }

inline constexpr int32_t kNoLimit = 2147483647;

// The reasons the checker passes to ReplaceWord and IgnoreWord.
enum : int32_t {
    rsChange = 0,
    rsChangeAll = 1,
    rsAutoCorrect = 2,
    rsUndoChange = 3,
    rsUndoChangeAll = 4,
    rsUndoAutoCorrect = 5,
    isIgnore = 10,
    isIgnoreAll = 11,
    isAdd = 12,
};

class TControlParser : public TObject {
    QOR_CLASS(TControlParser)
public:
    virtual void Initialize(void* source) = 0;
    virtual char GetChar() = 0;
    virtual std::string GetLine() = 0;
    virtual bool MoveNext() = 0;
    virtual bool MovePrevious() = 0;
    virtual void SetPosition(int32_t x, int32_t y, TPositionType type) = 0;
    virtual void GetPosition(int32_t& x, int32_t& y) = 0;
    virtual void SelectWord(int32_t length) = 0;
    virtual void ReplaceWord(const std::string& replacement, int32_t state) = 0;
    virtual void IgnoreWord(int32_t state) = 0;
    virtual void CenterSelection() = 0;
    virtual void GetCursorPosition(int32_t& x, int32_t& y) = 0;
    virtual void GetSelectionPosition(int32_t& startX, int32_t& startY, int32_t& endX, int32_t& endY) = 0;
    virtual void GetControlScreenPosition(TRect& r) = 0;
    virtual void GetSelectionScreenPosition(TRect& r) = 0;
    // Undo state 0: a record is being made (data may be set), 1: about to undo it, 2: undone.
    virtual void UndoLast(int32_t undoState, int32_t undoAction, int32_t& undoData) = 0;
    // The characters from the position on that GetChar would give one after another, each
    // MoveNext between them answering true and doing nothing else, so that the tokenizer can
    // read a line's words without two calls a character. Empty when the cursor cannot tell
    // (then it is read a character at a time): a cursor that changes what GetChar or MoveNext
    // do answers empty unless it answers for its own reading.
    virtual std::string_view Ahead() { return {}; }
    // Moves over n characters of what Ahead gave, n less than its size, as n MoveNext calls.
    virtual void Skip(size_t) {}
};

// A cursor over the caller's string variable: replacements edit that string. Columns are
// 1-based; Y is always 0.
class TStringParser : public TControlParser {
    QOR_CLASS(TStringParser)
public:
    // source: the address of a std::string that outlives the cursor.
    void Initialize(void* source) override;
    char GetChar() override;
    std::string GetLine() override;
    bool MoveNext() override;
    bool MovePrevious() override;
    void SetPosition(int32_t x, int32_t y, TPositionType type) override;
    void GetPosition(int32_t& x, int32_t& y) override;
    void SelectWord(int32_t length) override;
    void ReplaceWord(const std::string& replacement, int32_t state) override;
    void IgnoreWord(int32_t state) override;
    void CenterSelection() override {}
    void GetCursorPosition(int32_t& x, int32_t& y) override;
    void GetSelectionPosition(int32_t& startX, int32_t& startY, int32_t& endX, int32_t& endY) override;
    void GetControlScreenPosition(TRect& r) override { r = NoScreenRect(); }
    void GetSelectionScreenPosition(TRect& r) override { r = NoScreenRect(); }
    void UndoLast(int32_t, int32_t, int32_t&) override {}
    std::string_view Ahead() override;
    void Skip(size_t n) override { column_ += int32_t(n); }

private:
    std::string* text_ = nullptr;
    int32_t endColumn_ = 0;
    bool endSet_ = false;
    int32_t column_ = 1;
    int32_t selectedLength_ = 0;
};

// Asked before a character may start a word; answering true means the handler moved the
// parser past what it skips.
using TInlineIgnoreEvent = std::function<void(char currentChar, TControlParser* parser, bool& ignore)>;
// Asked for every finished word, with the parser on the character after it.
using TWordIgnoreEvent = std::function<void(const std::string& word, TControlParser* parser, bool& ignore)>;

class TParsingEngine : public TObject {
    QOR_CLASS(TParsingEngine)
public:
    virtual void Initialize(TControlParser* parser, TCheckType checkType) = 0;
    virtual void AdjustToPosition(int32_t x, int32_t y) = 0;
    // The next word, or an empty text at the end; it stays as given until the next call.
    virtual const std::string& NextWord() = 0;

    TInlineIgnoreEvent OnInlineIgnore;
    TWordIgnoreEvent OnWordIgnore;
    // The characters OnInlineIgnore is asked at (every one unless narrowed): asking a handler
    // that skips only from a few characters at every blank and mark between words cost more
    // than finding the words.
    std::array<bool, 256> InlineIgnoreAt = allChars();
    // The characters after a word (the one the parser stands on) at which OnWordIgnore is
    // asked (every one unless narrowed): nearly every word is followed by a blank or a mark
    // no rule skips from.
    std::array<bool, 256> WordIgnoreAfter = allChars();

private:
    static std::array<bool, 256> allChars()
    {
        std::array<bool, 256> all;
        all.fill(true);
        return all;
    }
};

class TMainParsingEngine : public TParsingEngine {
    QOR_CLASS(TMainParsingEngine)
public:
    TMainParsingEngine();

    void SetCharSet(const std::string& chars);
    void SetMidWord(const std::string& chars);
    void SetForbidEnd(const std::string& chars);
    const std::string& CharSet() const { return wordChars_; }

    void Initialize(TControlParser* parser, TCheckType checkType) override;
    void AdjustToPosition(int32_t x, int32_t y) override;
    const std::string& NextWord() override;

    TControlParser* Parser() const { return parser_; }
    const std::string& LastWord() const { return lastWord_; }
    bool AllowMidWordPeriod = true;
    bool AllowIncompleteLastWord = false;
    std::string StartForbidden = "'\"";

    // The default word characters (170 bytes).
    static std::string DefaultCharSet();

private:
    void rebuild();
    bool isWordChar(char c) const { return wordChar_[static_cast<unsigned char>(c)]; }
    bool isMidWord(char c) const { return midWord_[static_cast<unsigned char>(c)]; }
    // Whether the tokenizer passes over c looking for a word's start, asking no rule.
    bool passesOver(char c) const
    {
        const auto b = static_cast<unsigned char>(c);
        return !startChar_[b] && !(OnInlineIgnore && InlineIgnoreAt[b]);
    }

    TControlParser* parser_ = nullptr;
    std::string wordChars_;
    std::string endForbidden_ = "'\".";
    std::string midForbidden_ = "&";
    bool wordChar_[256] = {};
    bool midWord_[256] = {};
    bool endForbiddenTab_[256] = {};
    // The characters a word may start with, for StartForbidden as it was when made.
    bool startChar_[256] = {};
    std::string startForbiddenMade_;
    void makeStartChars();
    std::string lastWord_;
};

}  // namespace qor::spell
