// The spell checker's cursor over an edit or memo control.
#include "spell/dialogs/editparser.h"

#include "platform/visual/stdctrls_qt.h"
#include "spell/codepage.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace qor::spell {

// Presents an edit field or a memo to the spell checker as numbered lines of bytes, and moves the
// control's selection along with the check. Lines come out through ReadLine. When the check stops,
// SelectWord steps the shared column back to the start of the word and selects it, then
// ReplaceWord or IgnoreWord moves the column past it again. SelectWord has to come first, because
// it records the range that ReplaceWord rewrites. The other methods turn selection indexes into
// line and column pairs or into screen rectangles.
QOR_IMPLEMENT_CLASS(TEditControlParser, TLineParser, "Orto") {}

namespace {
// One byte per UTF-16 unit, so columns stay positions in the control's line.
std::string toBytes(const QString& s)
{
    std::string out;
    out.reserve(size_t(s.size()));
    for (QChar c : s) {
        // The preset '?' stays for a surrogate, so a character stored as a pair gives two bytes,
        // just as it takes two positions in the control.
        unsigned char b = '?';
        if (!c.isSurrogate()) byteOf(c.unicode(), CodePage::Cp1252, b);
        out.push_back(char(b));
    }
    return out;
}

QString fromBytes(const std::string& s)
{
    QString out;
    for (unsigned char b : s) out.append(QChar(char16_t(codePoint(b, CodePage::Cp1252))));
    return out;
}

constexpr int32_t kMaxLine = 16374;
}  // namespace

void TEditControlParser::Initialize(void* source)
{
    // A void pointer carries no type, so the caller must pass the address of a TWinControl. The
    // dynamic casts then decide which kind it is, and with neither kind LineCount answers 0.
    control_ = static_cast<TWinControl*>(source);
    edit_ = dynamic_cast<TEdit*>(control_);
    memo_ = dynamic_cast<TMemo*>(control_);
    ResetCursor();
    selStart_ = selLength_ = 0;
}

int32_t TEditControlParser::LineCount()
{
    if (edit_) return 1;
    if (memo_) return memo_->Q()->document()->blockCount();
    return 0;
}

std::string TEditControlParser::LineText(int32_t line)
{
    // LineCount is 0 without a control, so a line that passes this test means that edit_ or memo_
    // is set.
    if (line < 0 || line >= LineCount()) return {};
    if (edit_) return toBytes(edit_->Q()->text());
    return toBytes(memo_->Q()->document()->findBlockByNumber(line).text());
}

int32_t TEditControlParser::LineIndex(int32_t line)
{
    if (line < 0 || line >= LineCount()) return -1;
    if (edit_) return 0;
    return memo_->Q()->document()->findBlockByNumber(line).position();
}

int32_t TEditControlParser::LineFromChar(int32_t index)
{
    if (!memo_) return 0;
    const QTextBlock b = memo_->Q()->document()->findBlock(std::max(0, index));
    // An index past the end of the document finds no block and counts as the last line.
    return b.isValid() ? b.blockNumber() : std::max(0, LineCount() - 1);
}

void TEditControlParser::GetSel(int32_t& start, int32_t& end)
{
    start = end = 0;
    if (edit_) {
        QLineEdit* e = edit_->Q();
        start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
        end = start + int32_t(e->selectedText().size());
    } else if (memo_) {
        const QTextCursor c = memo_->Q()->textCursor();
        start = c.selectionStart();
        end = c.selectionEnd();
    }
}

void TEditControlParser::SetSel(int32_t start, int32_t end)
{
    if (edit_) {
        edit_->Q()->setSelection(start, end - start);
    } else if (memo_) {
        QPlainTextEdit* e = memo_->Q();
        QTextCursor c(e->document());
        // characterCount includes the closing paragraph mark: for the text "ab" it is 3, and the
        // last position a cursor may take is 2.
        const int last = e->document()->characterCount() - 1;
        c.setPosition(std::clamp(start, 0, last));
        c.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
        e->setTextCursor(c);
    }
}

void TEditControlParser::ReplaceSel(const std::string& text)
{
    if (edit_)
        edit_->Q()->insert(fromBytes(text));
    else if (memo_)
        memo_->Q()->insertPlainText(fromBytes(text));
}

bool TEditControlParser::ReadLine(int32_t line, std::string& text)
{
    if (line >= LineCount()) return false;
    text = LineText(line);
    if (int32_t(text.size()) > kMaxLine) text.resize(size_t(kMaxLine));
    return true;
}

void TEditControlParser::SelectWord(int32_t length)
{
    // On entry the column stands just behind the word. With column 9 and length 4 the word starts
    // at column 5, and the column stays there until the word is replaced or ignored.
    column_ -= length;
    selStart_ = LineIndex(line_) + column_;
    selLength_ = length;
    SetSel(selStart_, selStart_ + length);
}

void TEditControlParser::ReplaceWord(const std::string& replacement, int32_t)
{
    // The word is selected again from the recorded range, since the selection may have moved while
    // the dialog was up. The length difference is taken before the text changes: "alot" to "a lot"
    // passes 5 - 4 = 1 to ShiftEndMark, and the column then moves on by 5.
    SetSel(selStart_, selStart_ + selLength_);
    int32_t s, e;
    GetSel(s, e);
    ShiftEndMark(int32_t(replacement.size()) - (e - s));
    ReplaceSel(replacement);
    column_ += int32_t(replacement.size());
    TextChanged();
}

void TEditControlParser::IgnoreWord(int32_t)
{
    int32_t s, e;
    GetSel(s, e);
    // Skips by the length of the control's current selection, which SelectWord made.
    column_ += e - s;
}

void TEditControlParser::CenterSelection()
{
    if (memo_) memo_->Q()->centerCursor();
}

void TEditControlParser::GetCursorPosition(int32_t& x, int32_t& y)
{
    int32_t s, e;
    GetSel(s, e);
    y = LineFromChar(s);
    // The start of the selection counts as the cursor. LineIndex gives -1 when there is no
    // control, and the max turns that into 0.
    x = s - std::max(0, LineIndex(y));
}

void TEditControlParser::GetSelectionPosition(int32_t& startX, int32_t& startY, int32_t& endX, int32_t& endY)
{
    int32_t s, e;
    GetSel(s, e);
    startY = LineFromChar(s);
    startX = s - std::max(0, LineIndex(startY));
    endY = LineFromChar(e);
    endX = e - std::max(0, LineIndex(endY));
}

void TEditControlParser::GetControlScreenPosition(TRect& r)
{
    if (!control_) {
        r = NoScreenRect();
        return;
    }
    const TPoint p = control_->ClientToScreen(Point(0, 0));
    r = Rect(p.X, p.Y, p.X + control_->GetWidth(), p.Y + control_->GetHeight());
}

// The character's box in the control's client coordinates.
TRect TEditControlParser::charRect(int32_t index)
{
    // The box has no width: it marks the left edge of the character. Cursor rectangles are
    // relative to the viewport, so they are mapped to the memo itself.
    if (memo_) {
        QPlainTextEdit* e = memo_->Q();
        QTextCursor c(e->document());
        c.setPosition(std::clamp(index, 0, e->document()->characterCount() - 1));
        const QRect q = e->cursorRect(c);
        const QPoint o = e->viewport()->mapTo(e, q.topLeft());
        return Rect(o.x(), o.y(), o.x(), o.y() + q.height());
    }
    QLineEdit* e = edit_->Q();
    const QFontMetrics fm(e->font());
    const QMargins m = e->textMargins() + e->contentsMargins();
    const int x = m.left() + 2 + fm.horizontalAdvance(e->text().left(index));
    const int top = (e->height() - fm.height()) / 2;
    return Rect(x, top, x, top + fm.height());
}

void TEditControlParser::GetSelectionScreenPosition(TRect& r)
{
    if (!edit_ && !memo_) {
        r = NoScreenRect();
        return;
    }
    int32_t s, e;
    GetSel(s, e);
    const TRect a = charRect(s), b = charRect(e);
    const TPoint topLeft = control_->ClientToScreen(Point(a.Left, a.Top));
    const TPoint right = control_->ClientToScreen(Point(b.Left, b.Top));
    // A selection that ends further left on a later line would give a negative width, so the right
    // edge never falls below the left one.
    r = Rect(topLeft.X, topLeft.Y, std::max(topLeft.X, right.X), topLeft.Y + a.Height());
    // In a memo the box reaches down to the top of the next line, which also covers the rest of a
    // wrapped line. An edit field has one line, so LineIndex gives -1 here.
    const int32_t next = LineIndex(LineFromChar(s) + 1);
    if (next != -1) {
        const TPoint below = control_->ClientToScreen(Point(0, charRect(next).Top));
        if (below.Y > r.Bottom) r.Bottom = below.Y;
    }
}

void TEditControlParser::UndoLast(int32_t, int32_t, int32_t&) {}

}  // namespace qor::spell
