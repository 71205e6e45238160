// The spell checker's cursor over an editor view: walking, selecting and replacing the words of
// its buffer, and the variant that skips HTML markup.
#include "components/editor/spell/zcorto.h"

#include "components/editor/view/zovedu.h"
#include "platform/classes/typinfo.h"
#include "spell/codepage.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace qor::spell;

QOR_IMPLEMENT_CLASS(TZOVeduParser, TLineParser, "Zcorto") {}
QOR_IMPLEMENT_CLASS(TZOVeduHTMLParser, TZOVeduParser, "Zcorto") {}

namespace {
// The colour bytes the HTML colouring gives tag names and tag parameters.
constexpr uint8_t kTagColor = 10;
constexpr uint8_t kTagParamColor = 11;
// Update codes: selecting the word is a caret move, a replacement an insertion of text. The
// buffer groups undo by these, so each replacement stays an undo step of its own.
constexpr int32_t kCaretMoveUpdate = 2;
constexpr int32_t kReplaceUpdate = 39;

// One byte per code point, so that a byte's place is the character's display column.
std::string toBytes(const TMemoString& S)
{
    std::string out;
    out.reserve(S.size() + 2);
    for (char32_t c : S) {
        unsigned char b = '?';
        if (c < 0x80)
            b = static_cast<unsigned char>(c);
        else
            byteOf(c, CodePage::Cp1252, b);
        out.push_back(char(b));
    }
    return out;
}

// The Windows-1252 byte of each Latin-1 code point ('?' where the code page lacks it).
const std::array<char, 256>& latin1Bytes()
{
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (int c = 0; c < 256; ++c) {
            unsigned char b = '?';
            if (c < 0x80)
                b = static_cast<unsigned char>(c);
            else
                byteOf(char32_t(c), CodePage::Cp1252, b);
            t[size_t(c)] = char(b);
        }
        return t;
    }();
    return table;
}

TMemoString fromBytes(const std::string& S)
{
    TMemoString out;
    out.reserve(S.size());
    for (unsigned char b : S) out.push_back(codePoint(b, CodePage::Cp1252));
    return out;
}
}  // namespace

// ---- TZOVeduParser ---------------------------------------------------------------------------

void TZOVeduParser::Initialize(void* Control)
{
    memo_ = static_cast<TCustomZOVedu*>(Control);
    ResetCursor();
}

bool TZOVeduParser::ReadLine(int32_t Line, std::string& Text)
{
    TCustomMemoSource* src = memo_->GetSource();
    if (Line >= src->GetStrCount()) return false;
    // Most lines are stored one byte a character and hold no tab, so their stored text is
    // what the view shows: its bytes are mapped in place, without a wide copy of the line.
    const TLineText& stored = src->GetStoredText(Line);
    if (stored.IsNarrow()) {
        const uint8_t* bytes = stored.NarrowData();
        const size_t n = stored.size();
        if (n == 0 || !std::memchr(bytes, '\t', n)) {
            // Bytes below 0x80 are their own; the line is copied whole and only the rest
            // (none on most lines, found eight at a time) mapped.
            Text.assign(reinterpret_cast<const char*>(bytes), n);
            size_t i = 0;
            for (uint64_t eight; i + 8 <= n; i += 8) {
                std::memcpy(&eight, bytes + i, 8);
                if (eight & 0x8080808080808080u) break;
            }
            const std::array<char, 256>& map = latin1Bytes();
            for (; i < n; ++i)
                if (bytes[i] >= 0x80) Text[i] = map[bytes[i]];
            return true;
        }
    }
    Text = toBytes(src->GetLine(Line));
    return true;
}

bool TZOVeduParser::EnsureLineCurrent() { return memo_ && TLineParser::EnsureLineCurrent(); }

void TZOVeduParser::bufferSelection(int32_t& StartX, int32_t& StartY, int32_t& EndX, int32_t& EndY)
{
    StartX = StartY = EndX = EndY = 0;
    if (!memo_) return;
    TCustomMemoSource* src = memo_->GetSource();
    const TSelectionType t = src->GetSelectionType();
    if (t != stNotSelected && !src->IsBlockEmpty(t)) {
        const TMemoRect r = src->GetSelectionRect();
        StartX = r.Left;
        StartY = r.Top;
        EndX = r.Right;
        EndY = r.Bottom;
    } else {
        StartX = EndX = src->GetCurChar();
        StartY = EndY = src->GetCurLine();
    }
}

void TZOVeduParser::SelectWord(int32_t Length)
{
    if (!memo_) return;
    TCustomMemoSource* src = memo_->GetSource();
    Length = std::max(Length, 0);
    const int32_t line = std::clamp(line_, 0, std::max(0, src->GetStrCount() - 1));
    const int32_t end = std::max(column_ - 1, 0);
    const int32_t start = std::max(end - Length, 0);
    TMemoUpdateScope u(src, kCaretMoveUpdate);
    src->JumpTo(end, line);
    // No word (a finished check putting the caret back) leaves no empty selection behind that a
    // later check would take for a selection.
    if (Length == 0)
        src->ClearSelection();
    else
        src->SetSelection(stStreamSel, start, line, end, line);
    selectedLength_ = Length;
    column_ -= Length;
}

void TZOVeduParser::ReplaceWord(const std::string& Word, int32_t)
{
    if (!memo_) return;
    TCustomMemoSource* src = memo_->GetSource();
    int32_t sx, sy, ex, ey;
    bufferSelection(sx, sy, ex, ey);
    const int32_t width = (sy == ey && ex > sx) ? ex - sx : selectedLength_;
    if (src->GetReadOnly()) {
        // Nothing can change: the word is passed over.
        column_ += width;
        TextChanged();
        return;
    }
    ShiftEndMark(int32_t(Word.size()) - width);
    src->BeginUndoBlock();
    try {
        TMemoUpdateScope u(src, kReplaceUpdate);
        src->DeleteBlock();
        src->JumpTo(sx, sy);
        src->Insert(fromBytes(Word));
    } catch (...) {
        src->EndUndoBlock();
        TextChanged();
        throw;
    }
    src->EndUndoBlock();
    column_ += int32_t(Word.size());
    TextChanged();
}

void TZOVeduParser::IgnoreWord(int32_t)
{
    int32_t sx, sy, ex, ey;
    bufferSelection(sx, sy, ex, ey);
    // The selection made for the word, or the word's length when the person took it away, so
    // that the check always moves on.
    column_ += (sy == ey && ex > sx) ? ex - sx : selectedLength_;
}

void TZOVeduParser::CenterSelection()
{
    if (!memo_) return;
    TCustomMemoSource* src = memo_->GetSource();
    int32_t sx, sy, ex, ey;
    bufferSelection(sx, sy, ex, ey);
    {
        TMemoUpdateScope u(src, kCaretMoveUpdate);
        const TMemoPoint caret = src->GetCaretPoint();
        src->JumpTo(sx, sy);
        memo_->CenterScreenOnLine();
        memo_->MakeCaretVisible();
        src->JumpTo(caret.X, caret.Y);
        memo_->MakeCaretVisible();
        const int32_t h = memo_->GetAveLineHeight();
        if (memo_->GetWordWrap() && h != 0) {
            const TPoint p = memo_->TextToPixelPoint({sx, sy});
            memo_->SetWinLine(memo_->GetWinLine() + (p.Y - (memo_->ClientHeight() - h) / 2) / h);
        }
    }
    memo_->Invalidate();
}

void TZOVeduParser::GetCursorPosition(int32_t& X, int32_t& Y)
{
    int32_t ex, ey;
    GetSelectionPosition(X, Y, ex, ey);
}

void TZOVeduParser::GetSelectionPosition(int32_t& StartX, int32_t& StartY, int32_t& EndX, int32_t& EndY)
{
    bufferSelection(StartX, StartY, EndX, EndY);
    ++StartX;
    ++EndX;
}

void TZOVeduParser::GetControlScreenPosition(TRect& R)
{
    if (!memo_) {
        R = NoScreenRect();
        return;
    }
    const TPoint p = memo_->ClientToScreen(Point(0, 0));
    R = Rect(p.X, p.Y, p.X + memo_->ClientWidth(), p.Y + memo_->ClientHeight());
}

void TZOVeduParser::GetSelectionScreenPosition(TRect& R)
{
    if (!memo_) {
        R = NoScreenRect();
        return;
    }
    int32_t sx, sy, ex, ey;
    bufferSelection(sx, sy, ex, ey);
    const TPoint a = memo_->ClientToScreen(memo_->TextToPixelPoint({sx, sy}));
    const TPoint b = memo_->ClientToScreen(memo_->TextToPixelPoint({ex, ey}));
    R = Rect(a.X, a.Y, std::max(a.X, b.X), std::max(a.Y, b.Y) + memo_->GetAveLineHeight());
}

void TZOVeduParser::UndoLast(int32_t, int32_t, int32_t&) {}

// ---- TZOVeduHTMLParser -----------------------------------------------------------------------

bool TZOVeduHTMLParser::isMarkup(int32_t Index)
{
    if (!EnsureLineCurrent() || Index < 0) return false;
    if (colorsRead_ != readCount_) {
        colorsRead_ = readCount_;
        TCustomMemoSource* src = memo_->GetSource();
        colors_ = src->GetStringItem(heldLine_) ? src->GetStoredColorData(heldLine_) : std::string();
    }
    if (size_t(Index) >= colors_.size()) return false;
    const auto c = static_cast<uint8_t>(colors_[size_t(Index)]);
    return c == kTagColor || c == kTagParamColor;
}

bool TZOVeduHTMLParser::MoveNext()
{
    // The character after the cursor (cursor column c) is buffer column c.
    if (!isMarkup(column_)) return TZOVeduParser::MoveNext();
    bool r = true;
    while (r && isMarkup(column_)) r = TZOVeduParser::MoveNext();
    return r;
}

char TZOVeduHTMLParser::GetChar()
{
    const char c = TZOVeduParser::GetChar();
    return c != 0 && isMarkup(column_ - 1) ? ' ' : c;
}
