// The editor view: painting of text, selection, special symbols and line marks.
#include "components/editor/view/zovedu_prop.h"

#include "components/base/zcsystem_parser.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The style the buffer gives web addresses.
constexpr uint8_t UrlStyle = 12;

// The control code that a control picture stands for (the view shows control characters as
// these pictures), or -1. The fonts in use have no glyphs for them, so the view draws its own.
int ControlCodeOf(char32_t C)
{
    if (C >= 0x2400 && C < 0x2420) return int(C - 0x2400);
    if (C == 0x2421) return 0x7F;
    return -1;
}

// Hexadecimal digits of three by five pixels: one row of three bits (4 = left) per entry.
// clang-format off
constexpr uint8_t MarkDigits[16][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6},
    {3, 4, 4, 4, 3}, {6, 5, 5, 5, 6}, {7, 4, 7, 4, 7}, {7, 4, 7, 4, 4},
};
// clang-format on

// Draws one digit at (X, Y), each of its pixels Scale pixels square, in the brush's colour.
void DrawMarkDigit(TCanvas* C, int Digit, int X, int Y, int Scale)
{
    for (int row = 0; row < 5; ++row) {
        const uint8_t bits = MarkDigits[Digit][row];
        // Neighbouring pixels of a row are filled together.
        for (int col = 0; col < 3;) {
            if (!(bits & (4 >> col))) {
                ++col;
                continue;
            }
            int end = col + 1;
            while (end < 3 && (bits & (4 >> end))) ++end;
            C->FillRect({X + col * Scale, Y + row * Scale, X + end * Scale, Y + (row + 1) * Scale});
            col = end;
        }
    }
}

// A control character's mark: a block in the text colour holding the code's two hexadecimal
// digits in the background colour, side by side where the cell is wide enough, else one above
// the other, as large as the cell allows. The block leaves the cell's edges free, so that
// neighbouring marks stay apart; it never reaches out of the cell.
void DrawControlMark(TCanvas* C, const TRect& Cell, int Code, TColor Fore, TColor Back)
{
    const int w = Cell.Width(), h = Cell.Height();
    const int side = std::min((w - 2) / 7, (h - 2) / 5);
    const int stack = std::min((w - 2) / 3, (h - 2) / 11);
    const bool stacked = stack > side;
    const int scale = std::max(1, stacked ? stack : side);
    const int boxW = (stacked ? 3 : 7) * scale + 2, boxH = (stacked ? 11 : 5) * scale + 2;
    const int x = Cell.Left + (w - boxW) / 2, y = Cell.Top + (h - boxH) / 2;
    TBrush* brush = C->GetBrush();
    const TColor saved = brush->GetColor();
    brush->SetColor(Fore);
    C->FillRect({std::max(x, Cell.Left), std::max(y, Cell.Top), std::min(x + boxW, Cell.Right),
                 std::min(y + boxH, Cell.Bottom)});
    brush->SetColor(Back);
    const int hi = (Code >> 4) & 0xF, lo = Code & 0xF;
    if (stacked) {
        DrawMarkDigit(C, hi, x + 1, y + 1, scale);
        DrawMarkDigit(C, lo, x + 1, y + 1 + 6 * scale, scale);
    } else {
        DrawMarkDigit(C, hi, x + 1, y + 1, scale);
        DrawMarkDigit(C, lo, x + 1 + 4 * scale, y + 1, scale);
    }
    brush->SetColor(saved);
}

// A character with the marks joined to it, in the cell of Width pixels at X: composed with
// the marks that compose with it (é), and each mark left over centred over it. A fixed-pitch
// font places its marks for no particular character, so they are put by their ink.
void drawCluster(TCanvas* C, int X, int Y, int Width, const std::u32string& Cluster)
{
    const QList<uint> composed = QString::fromUcs4(Cluster.data(), qsizetype(Cluster.size()))
                                     .normalized(QString::NormalizationForm_C)
                                     .toUcs4();
    if (composed.isEmpty()) return;
    C->ExtTextOut(X, Y, 0, nullptr, std::u32string(1, char32_t(composed[0])), &Width);
    if (composed.size() == 1) return;
    const QFontMetrics fm(C->GetFont()->GetQFont());
    const int none = 0;
    for (qsizetype i = 1; i < composed.size(); ++i) {
        const char32_t m = char32_t(composed[i]);
        const QRect ink = m < 0x10000 ? fm.boundingRect(QChar(char16_t(m))) : QRect();
        const int at = ink.isEmpty() ? X : X + (Width - ink.width()) / 2 - ink.left();
        C->ExtTextOut(at, Y, 0, nullptr, std::u32string(1, m), &none);
    }
}

}  // namespace

// ---- painting ------------------------------------------------------------------------------

const TMemoFont* TCustomZOVedu::styleFont(uint8_t Style)
{
    if (TAttributeParser* p = AttributeParser())
        if (const TMemoFont* f = p->GetMemoFont(Style)) return f;
    if (Style < textStyles_->Count()) {
        TTextStyle* st = textStyles_->GetItem(Style);
        if (!st->GetUseMemoFont() && st->GetFont()) return st->GetFont();
    }
    return font_;
}

TColor TCustomZOVedu::styleFore(uint8_t Style)
{
    if (!GetEnabled()) return DisabledColor;
    return styleFont(Style)->GetColor();
}

TColor TCustomZOVedu::styleBack(uint8_t Style)
{
    if (TAttributeParser* p = AttributeParser()) {
        int32_t c = 0;
        if (p->GetBackColor(Style, c)) return c < 0 ? GetColor() : c;
    }
    if (Style < textStyles_->Count()) {
        TTextStyle* st = textStyles_->GetItem(Style);
        if (!st->GetUseMemoColor()) return st->GetColor();
    }
    return GetColor();
}

void TCustomZOVedu::applyFont(TCanvas* C, const TMemoFont* F, TColor Color)
{
    applyFontStyle(C, F->GetStyle(), Color);
}

void TCustomZOVedu::applyFontStyle(TCanvas* C, TFontStyles Style, TColor Color)
{
    // Every character sits in a cell of the view's face and size; styles change the weight,
    // slant and lines only.
    TFont* f = C->GetFont();
    f->SetName(font_->GetName());
    f->SetHeight(font_->GetHeight());
    f->SetStyle(Style);
    f->SetColor(Color);
}

// The colours of a run: the search match wins, then a disabled view's grey, then the selection;
// otherwise the style's, where a style on the plain background takes the line's background, and
// a coloured line style its text colour.
void TCustomZOVedu::runColors(const TStyleLook& Look, bool Sel, bool Found, uint8_t LineStyle, TColor Plain,
                              TColor Back, TColor& Fore, TColor& Bg)
{
    if (!GetEnabled() && !Found) {
        // A disabled view greys all its text on the line's own background.
        Fore = DisabledColor;
        Bg = Back;
        return;
    }
    if (Sel) {
        selColors(LineStyle, Fore, Bg);
    } else if (Found) {
        Fore = MatchColor;
        Bg = MatchBackColor;
    } else {
        Fore = Look.Fore;
        Bg = Look.Back != Plain ? Look.Back : Back;
    }
    if (LineStyle && !Sel && !Found && HasOption(moColoredLineStyle)) Fore = styleFore(LineStyle);
}

void TCustomZOVedu::selColors(uint8_t LineStyle, TColor& Fore, TColor& Back)
{
    if (LineStyle == 0 || HasOption(moDisableInvertedSel)) {
        Fore = SelColor;
        Back = SelBackColor;
        return;
    }
    // A coloured line shows its selection in the line's colours swapped.
    Fore = styleBack(LineStyle);
    Back = styleFont(LineStyle)->GetColor();
}

const TCustomZOVedu::TStyleLook& TCustomZOVedu::styleLook(uint8_t Style)
{
    TStyleLook& k = looks_[Style];
    if (k.Known) return k;
    k.Known = true;
    TCustomMemoSource* s = GetSource();
    TSimpleParser* parser = s->GetSyntaxParser();
    // Style 0 is the view's own font and colour unless a parser coloured it: a text that is
    // not coloured at all has no colour bytes, and one where only web addresses are marked
    // has plain text around them.
    const bool lookup = Style != 0 || (parser && HasOption(moColorSyntax));
    TFont* parserFont = lookup && parser ? parser->GetFont(Style) : nullptr;
    if (parserFont) {
        // A syntax scheme's font wins over the view's styles, and is never upper-cased.
        k.FontStyle = parserFont->GetStyle();
        k.Fore = parserFont->GetColor();
        k.Upper = false;
    } else {
        const TMemoFont* f = lookup ? styleFont(Style) : font_;
        k.FontStyle = f->GetStyle();
        k.Fore = f->GetColor();
        k.Upper = lookup && Style < textStyles_->Count() && textStyles_->GetItem(Style)->GetUpperCase();
    }
    int32_t back = 0;
    if (lookup && parser && parser->GetBackColor(Style, back))
        k.Back = back == -1 ? GetColor() : TColor(back);
    else
        k.Back = lookup ? styleBack(Style) : GetColor();
    if (HasOption(moUseReadOnlyColor) && k.Back == GetColor() && s->GetReadOnly()) k.Back = readOnlyColor_;
    if (!GetEnabled()) k.Fore = DisabledColor;
    return k;
}

void TCustomZOVedu::Paint()
{
    ensureMetrics();
    TCanvas* C = Canvas();
    const int lh = lineHeight_;
    const int textX = PaintX();
    const int right = paintW();
    for (TStyleLook& k : looks_) k.Known = false;
    gatherBlankRows_ = false;
    blankRows_ = TRect{};
    plainBack_ = HasOption(moUseReadOnlyColor) && GetSource()->GetReadOnly() ? readOnlyColor_ : GetColor();
    picture_ = memoBackground_->NeedPaint();
    if (picture_) {
        // The picture is prepared for the client size; a resize prepares it again.
        const TBitmap* b = memoBackground_->TempBackground();
        if (b->GetWidth() != ClientWidth() || b->GetHeight() != ClientHeight())
            memoBackground_->PaintBackground();
    }
    // The device the paint really reaches (a widget rendered into an image reports the image).
    deepColors_ = true;
    if (QPainter* p = C->Painter()) {
        const QPaintDevice* d = p->paintEngine() ? p->paintEngine()->paintDevice() : nullptr;
        if (!d) d = p->device();
        if (d) deepColors_ = d->depth() > 8;
    }
    // A picture of the view shows no caret, and no caret line.
    const TMemoPoint caret = GetSource()->GetCaretPoint();
    const int32_t caretRow = BufferToVisual(caret.Y, caret.X);
    highlightRow_ = !toPicture_ && NeedHighLightLine(caretRow) ? caretRow : INT_MIN;
    // Only the rows and columns the paint asks for: an edit or a scroll repaints a few rows, not
    // the screen. The parts of the paint's region are painted one by one: a sideways scroll while
    // typing asks for a column strip and one row, whose bounding box is the whole text area.
    std::vector<TRect> parts;
    if (QPainter* p = C->Painter(); p && p->hasClipping())
        for (const QRect& q : p->clipRegion())
            parts.push_back({q.left(), q.top(), q.right() + 1, q.bottom() + 1});
    if (parts.empty()) parts.push_back(C->GetClipRect());
    gutterPaint_ = gutterMeasures();
    const int32_t lines = GetSource()->GetStrCount();
    // Rows below the text are alike unless a handler is asked about each or they show a mark.
    const bool plainPastEnd = !OnCustomDraw && !HasOption(moDrawSpecialSymbols);
    // A region of several parts clips each fill against all of them, which costs many times a
    // fill clipped to one rectangle: each part is painted clipped to itself (it lies inside the
    // region, and every pixel of the region belongs to one part).
    QPainter* const painter = parts.size() > 1 ? C->Painter() : nullptr;
    const QRegion region = painter ? painter->clipRegion() : QRegion();
    for (const TRect& clip : parts) {
        if (painter) painter->setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
        const int top = std::max(0, clip.Top);
        int bottom = std::min(paintH(), clip.Bottom);
        // Fixed-pitch rows under a bottom limit: only those that fit whole.
        if (paintBottom_ > 0 && useMonoFont_) bottom = std::min(bottom, std::max(lh, paintBottom_ / lh * lh));
        if (top >= bottom) continue;
        clipLeft_ = clip.Left;
        clipRight_ = clip.Right;
        // A paint of text only (a sideways scroll's strip) leaves everything left of it alone.
        const bool gutter = clipLeft_ < textX;
        // Fixed-pitch rows cover whole lines, the last one maybe past the paint's bottom.
        const int bandTop = useMonoFont_ ? top / lh * lh : top;
        const int bandBottom = useMonoFont_ ? (bottom + lh - 1) / lh * lh : bottom;
        if (gutter) paintGutterBand(C, bandTop, bandBottom);
        if (!useMonoFont_) {
            paintPropLines(C, top, bottom, textX, right);
        } else {
            bool pastEndFilled = false;
            gatherBlankRows_ = !OnCustomDraw;
            for (int row = top / lh, y = row * lh; y < bottom; ++row, y += lh) {
                const int32_t v = winLine_ + row;
                if (!pastEndFilled && plainPastEnd) {
                    int32_t line, start;
                    VisualToBuffer(v, line, start);
                    if (line >= lines) {
                        fillBlankRows(C);
                        C->GetBrush()->SetColor(plainBack_);
                        fillBackground(C, {textX, y, right, bandBottom});
                        pastEndFilled = true;
                    }
                }
                // The caret's row may lie below the text, highlighted.
                paintLine(C, v, y, textX, right, pastEndFilled && v != highlightRow_);
            }
            fillBlankRows(C);
            gatherBlankRows_ = false;
        }
        if (gutter) endGutterBand(bandTop, bandBottom);
    }
    if (painter) painter->setClipRegion(region);
    if (HasOption(moDrawMargin)) {
        const int64_t x = textX + (int64_t(marginPos_) - (wordWrap_ ? 0 : winChar_)) * charWidth_;
        if (x >= textX && x < right) {
            C->GetPen()->Assign(marginPen_);
            C->MoveTo(int(x), 0);
            C->LineTo(int(x), paintH());
        }
    }
    if (caretOn_ && Focused() && !HideCaret && !toPicture_) {
        // A caret scrolled off to the left stays out of the gutter.
        TRect r = CaretRect();
        r.Left = std::max(r.Left, textX);
        r.Right = std::min(r.Right, right);
        C->GetBrush()->SetColor(font_->GetColor());
        if (r.Left < r.Right) C->FillRect(r);
    }
}

bool TCustomZOVedu::NeedSyntaxPaint()
{
    TCustomMemoSource* s = GetSource();
    return (s->GetSyntaxParser() && HasOption(moColorSyntax)) || s->HighlightUrls;
}

void TCustomZOVedu::SetLineBookmarkColor(TColor Value)
{
    if (Value == lineBookmarkColor_) return;
    lineBookmarkColor_ = Value;
    if (HasOption(moDrawLineBookmarks)) Invalidate();
}

bool TCustomZOVedu::DrawEof()
{
    return HasOption(moDrawSpecialSymbols) && !specialSymbols_->GetEOFString().empty();
}

bool TCustomZOVedu::NeedHighLightLine(int32_t VLine)
{
    if (!lineHighlight_->GetVisible() || !Focused()) return false;
    const TMemoPoint caret = GetSource()->GetCaretPoint();
    return VLine == BufferToVisual(caret.Y, caret.X);
}

bool TCustomZOVedu::InSelection(int32_t Char, int32_t Line)
{
    if ((HideSelection && !Focused()) || !GetEnabled()) return false;
    int32_t from = 0, to = 0;
    GetSource()->SelectionBounds(Line, from, to);
    return Char >= from && Char < to;
}

void TCustomZOVedu::InvalidateLines(int32_t First, int32_t Last, bool ParseOnly)
{
    TCustomMemoSource* s = GetSource();
    int32_t top, start;
    VisualToBuffer(winLine_, top, start);
    const int32_t lastVisible = int32_t(std::min<int64_t>(MaxInt - 1, int64_t(top) + VisibleLineCount() + 1));
    const bool toBottom = Last == InvalidateToBottom || Last == MaxInt;
    if (Last == InvalidateToBottom) Last = lastVisible;
    if (ParseOnly) {
        s->ParseToString(std::min(Last, lastVisible), false);
        return;
    }
    First = std::max(First, top);
    // Colouring a line may change the colours of the lines after it (an opened comment).
    if (NeedSyntaxPaint())
        Last =
            std::max(Last, std::min(lastVisible, s->ParseToString(std::min(Last, lastVisible), false) - 1));
    if (!HandleAllocated() || (Last < top && !toBottom)) return;
    const int y0 = std::max(0, TextToPixelLine({0, First}));
    const int y1 = toBottom || s->GetStrCount() == 0
                       ? ClientHeight()
                       : std::min(ClientHeight(), TextToPixelLine({0, Last + 1}));
    if (y1 > y0) InvalidateRect({0, y0, ClientWidth(), y1});
}

uint8_t TCustomZOVedu::paintStyle(int Byte, int32_t Char, int32_t Line)
{
    int style = Byte;
    // Web addresses marked in a text that is not coloured otherwise: the rest is plain.
    if (style >= 0 && style != UrlStyle && !HasOption(moColorSyntax) && GetSource()->HighlightUrls) style = 0;
    DoGetColorStyle({Char + 1, Line}, style);
    return uint8_t(style < 0 || style > 255 ? 0 : style);
}

void TCustomZOVedu::visibleSlice(int32_t Line, int32_t From, int32_t To, TLineSlice& Out)
{
    TCustomMemoSource* s = GetSource();
    const TLineText& stored = s->GetStoredText(Line);
    const bool colored = NeedSyntaxPaint();
    auto cut = [&](auto&& Text, std::string_view Colors) {
        Out.Length = int32_t(Text.size());
        const size_t from = size_t(std::min(From, Out.Length));
        const size_t n = size_t(std::max(From, std::min(To, Out.Length))) - from;
        Out.Text = Text.substr(from, n);
        Out.Colors.assign(from < Colors.size() ? Colors.substr(from, n) : std::string_view());
        Out.Colors.resize(n, '\0');
    };
    const bool special = HasOption(moDrawSpecialSymbols);
    const char32_t space = special ? specialSymbols_->GetSpaceChar() : 0;
    // Only tabs before the slice's end move its columns: a long line is not searched to its end
    // (its length in columns is then its stored length, which is past the slice either way).
    const size_t upTo = std::min(stored.size(), size_t(std::max(To, 0)));
    bool tabs = false;
    if (stored.IsNarrow())
        tabs = upTo && std::memchr(stored.NarrowData(), '\t', upTo);
    else
        tabs = std::find(stored.WideData(), stored.WideData() + upTo, U'\t') != stored.WideData() + upTo;
    if (!tabs) {
        // No tab to expand: columns are stored positions, and nothing is copied but the slice.
        const std::string_view colors = colored ? s->ColorDataView(Line) : std::string_view();
        cut(stored, colors);
        Out.Colored =
            int32_t(std::min(Out.Colors.size(), colors.size() - std::min(colors.size(), size_t(From))));
        if (space) std::replace(Out.Text.begin(), Out.Text.end(), U' ', space);
    } else {
        // Tabs stand for several columns: the line and its colours are expanded first (with the
        // tab symbol inside each expanded tab, when one is set).
        const std::string colors = colored ? s->GetStoredColorData(Line) : std::string();
        const char32_t tab = special ? specialSymbols_->GetTabChar() : 0;
        cut(s->GetSpecialString(Line, special, space, tab), colors);
        Out.Colored =
            int32_t(std::min(Out.Colors.size(), colors.size() - std::min(colors.size(), size_t(From))));
    }
}

std::string TCustomZOVedu::endSymbol(int32_t Line, uint8_t& Style)
{
    Style = 0;
    if (!HasOption(moDrawSpecialSymbols)) return {};
    TCustomMemoSource* s = GetSource();
    const int32_t count = s->GetStrCount();
    if (Line >= 0 && Line < count) {
        // In rich text the mark takes the attribute the line ends in.
        if (AttributeParser() && NeedSyntaxPaint()) {
            const std::string_view colors = s->ColorDataView(Line);
            const size_t n = s->GetStoredText(Line).size();
            if (n > 0 && n <= colors.size()) Style = uint8_t(colors[n - 1]);
        }
        return specialSymbols_->GetEOLString();
    }
    // The end of the text is marked on a row of its own after the last line.
    return Line == std::max<int32_t>(1, count) ? specialSymbols_->GetEOFString() : std::string();
}

void TCustomZOVedu::paintSlice(int32_t Line, int32_t From, int32_t To, TLineSlice& Out)
{
    TCustomMemoSource* s = GetSource();
    const bool exists = Line >= 0 && Line < s->GetStrCount();
    uint8_t symbolStyle = 0;
    const std::string symbol8 = endSymbol(Line, symbolStyle);
    if (OnCustomString && (exists || !symbol8.empty())) {
        // The handler sees the whole line as drawn, and may change it.
        TMemoString text;
        std::string colors;
        if (exists) {
            const bool special = HasOption(moDrawSpecialSymbols);
            text = s->GetSpecialString(Line, special, special ? specialSymbols_->GetSpaceChar() : 0,
                                       special ? specialSymbols_->GetTabChar() : 0);
            if (NeedSyntaxPaint()) colors = s->GetStoredColorData(Line);
        }
        const TMemoString symbol = Utf8ToMemo(symbol8);
        if (!colors.empty() || (NeedSyntaxPaint() && !symbol.empty())) {
            colors.resize(text.size(), '\0');
            colors.append(symbol.size(), char(symbolStyle));
        }
        text += symbol;
        std::string s8 = MemoToUtf8(text);
        DoCustomString(s8, colors);
        text = Utf8ToMemo(s8);
        Out.Length = int32_t(text.size());
        const size_t from = size_t(std::clamp(From, 0, Out.Length));
        const size_t n = size_t(std::clamp(To, int32_t(from), Out.Length)) - from;
        Out.Text = text.substr(from, n);
        Out.Colored = int32_t(std::min(n, colors.size() - std::min(colors.size(), from)));
        Out.Colors.assign(colors, std::min(from, colors.size()), size_t(Out.Colored));
        Out.Colors.resize(n, '\0');
        return;
    }
    if (exists) {
        visibleSlice(Line, From, To, Out);
    } else {
        Out = TLineSlice();
    }
    if (symbol8.empty()) return;
    // The symbol follows the text in the columns after it, in its own colour byte.
    const TMemoString symbol = Utf8ToMemo(symbol8);
    const int32_t end = Out.Length;
    Out.Length += int32_t(symbol.size());
    const int32_t from = std::max(From, end), to = std::min(To, Out.Length);
    if (from >= to) return;
    Out.Text.append(symbol, size_t(from - end), size_t(to - from));
    Out.Colors.append(size_t(to - from), char(symbolStyle));
    if (NeedSyntaxPaint()) Out.Colored = int32_t(Out.Text.size());
}

void TCustomZOVedu::paintLine(TCanvas* C, int32_t VLine, int Y, int TextX, int Right, bool PastEndFilled)
{
    TCustomMemoSource* s = GetSource();
    const int lh = lineHeight_, cw = charWidth_;
    int32_t line, start;
    VisualToBuffer(VLine, line, start);
    const bool exists = line < s->GetStrCount();
    // Everything left of the text (gutter, numbers, fold buttons, indent) is skipped when the
    // paint covers only text: a sideways scroll by one column repaints a strip that narrow.
    if (clipLeft_ < TextX) paintGutter(C, VLine, line, start, Y);
    if (PastEndFilled && !exists) return;
    const TColor plain = plainBack_;
    TColor back = plain;
    const uint8_t lineStyle = exists ? s->GetLineTextStyle(line) : 0;
    if (lineStyle) back = styleBack(lineStyle);
    const bool highlight = VLine == highlightRow_;
    // Columns are drawn at their cells: a wide character takes two, a combining mark none.
    const TMemoCells cells = exists ? lineCells(line) : TMemoCells();
    const int64_t origin = wordWrap_ ? cells.CellOf(start) : winChar_;
    const auto cellX = [&](int64_t Col) {
        return int(std::clamp<int64_t>(TextX + (cells.CellOf(Col) - origin) * cw, INT_MIN / 2, INT_MAX / 2));
    };
    const auto columnAt = [&](int64_t X) {
        return int32_t(
            std::clamp<int64_t>(cells.ColumnAt(origin + (X - TextX) / cw), INT_MIN / 2, INT_MAX / 2));
    };
    // Only the columns the paint asks for are fetched and drawn: lines may be megabytes long,
    // and a sideways scroll repaints a strip of a few columns. A wide character cut by the text
    // area's left edge is left out (its visible half stays blank).
    int32_t first = std::max(wordWrap_ ? start : std::max<int32_t>(start, columnAt(TextX)),
                             columnAt(TextX + std::max(0, clipLeft_ - TextX)));
    if (cellX(first) < TextX) ++first;
    const int32_t want = std::max<int32_t>(first, columnAt(std::min(Right, clipRight_)) + 1);
    TLineSlice slice;
    paintSlice(line, first, want, slice);
    const int32_t length = slice.Length;
    // The last piece of a wrapped line also holds the symbol after the text.
    const int32_t segEnd = wordWrap_ && exists ? SegmentEnd(line, start) : MaxInt;
    const int32_t end = std::min(length, segEnd);
    const TMemoString& text = slice.Text;  // columns first..; index with c - first
    std::string& colors = slice.Colors;
    const int32_t last = std::min<int32_t>(end, want);
    int32_t selFrom = 0, selTo = 0;
    const bool showSel = (!HideSelection || Focused()) && GetEnabled();
    if (showSel && exists) s->SelectionBounds(line, selFrom, selTo);
    const bool lastPiece = segEnd == MaxInt || end == length;
    const bool selPast = showSel && selTo > end && lastPiece &&
                         (!HasOption(moSelectOnlyText) || s->GetSelectionType() == stBlockSel);
    if (gatherBlankRows_) {
        // Nothing but the plain background in this paint's columns: gathered with its neighbours.
        const bool marks =
            exists && (lineSeparator_->HasOption(moDrawLineSeparator) || HasOption(moDrawLineBookmarks));
        if (last <= first && !highlight && !selPast && back == plain && !marks) {
            const TRect row{std::max(TextX, clipLeft_), Y, Right, Y + lh};
            if (!IsRectEmpty(blankRows_) && blankRows_.Bottom == Y && blankRows_.Left == row.Left &&
                blankRows_.Right == row.Right) {
                blankRows_.Bottom = row.Bottom;
            } else {
                fillBlankRows(C);
                blankRows_ = row;
            }
            return;
        }
        fillBlankRows(C);
    }
    for (int32_t c = first; c < last; ++c) {
        const size_t i = size_t(c - first);
        colors[i] = char(paintStyle(c - first < slice.Colored ? uint8_t(colors[i]) : -1, c, line));
    }
    auto inSel = [&](int32_t c) { return c >= selFrom && c < selTo; };
    auto inFound = [&](int32_t c) { return InFoundRect(c, line); };
    // Runs of one appearance: styles that look alike join (all of them while selected or
    // matched, whose colours replace the style's).
    auto sameLook = [&](uint8_t A, uint8_t B, bool IgnoreColors) {
        if (A == B) return true;
        const TStyleLook &a = styleLook(A), &b = styleLook(B);
        return a.FontStyle == b.FontStyle && a.Upper == b.Upper &&
               (IgnoreColors || (a.Fore == b.Fore && a.Back == b.Back));
    };
    int32_t c = first;
    std::vector<int> dx;
    if (const int gapLeft = std::max(TextX, clipLeft_); first < last && cellX(first) > gapLeft) {
        // The visible half of a wide character left of the first one drawn.
        const bool sel = first > 0 && inSel(first - 1);
        TColor fore, bg;
        if (sel)
            selColors(lineStyle, fore, bg);
        else
            bg = back;
        fillAfterText(C, {gapLeft, Y, cellX(first), Y + lh}, line, first - 1, sel, bg, highlight && !sel);
    }
    while (c < last) {
        const uint8_t st = uint8_t(colors[size_t(c - first)]);
        const bool sel = inSel(c), fnd = inFound(c);
        int32_t e = c + 1;
        // Marks joined to a character are drawn with it, whatever their colours.
        while (e < last && (cells.Width(e) == 0 ||
                            (e - c < MemoMaxRunLength && inSel(e) == sel && inFound(e) == fnd &&
                             sameLook(uint8_t(colors[size_t(e - first)]), st, sel || fnd || !GetEnabled()))))
            ++e;
        const TStyleLook& look = styleLook(st);
        TColor fore, bg;
        runColors(look, sel, fnd, lineStyle, plain, back, fore, bg);
        TMemoString run = text.substr(size_t(c - first), size_t(e - c));
        for (char32_t& ch : run) ch = MemoVisibleChar(look.Upper ? MemoUpCase(ch) : ch);
        applyFontStyle(C, look.FontStyle, fore);
        C->GetBrush()->SetColor(bg);
        const int x = cellX(c);
        dx.resize(run.size());
        for (int32_t i = c; i < e; ++i) dx[size_t(i - c)] = cells.Width(i) * cw;
        paintRun(C, {x, Y, std::min(Right, cellX(e)), Y + lh}, Y, line, c, run, dx.data(), sel, fnd,
                 highlight);
        c = e;
    }
    // The rest of the row: background, or the selection where it runs past the line end.
    const int x = std::max(TextX, cellX(last));
    if (x < Right) {
        // Unselected, selected and unselected again; each part empty when the selection misses it.
        int selL = Right, selR = Right;
        if (selPast) {
            const int64_t from = cellX(std::max(selFrom, end));
            const int64_t to = selTo == MaxInt ? Right : cellX(selTo);
            selL = int(std::clamp<int64_t>(from, x, Right));
            selR = int(std::clamp<int64_t>(to, selL, Right));
        }
        auto column = [&](int At) { return columnAt(At); };
        fillRowEnd(C, line, x, selL, selR, {column(x), column(selL), column(selR)}, Y, lh, Right, back,
                   highlight);
    }
    if (exists) paintLineMarks(C, line, start, segEnd, segEnd == MaxInt, Y, lh, TextX, Right);
}

void TCustomZOVedu::fillBlankRows(TCanvas* C)
{
    if (IsRectEmpty(blankRows_)) return;
    C->GetBrush()->SetColor(plainBack_);
    fillBackground(C, blankRows_);
    blankRows_ = TRect{};
}

bool TCustomZOVedu::InFoundRect(int32_t Char, int32_t Line)
{
    const TMemoRect& f = GetSource()->FoundRect;
    return !f.IsEmpty() && Line >= f.Top && Line < f.Bottom && Char >= f.Left && Char < f.Right;
}

void TCustomZOVedu::paintLineMarks(TCanvas* C, int32_t Line, int32_t Start, int32_t End, bool LastPiece,
                                   int Y, int H, int TextX, int Right)
{
    // A line between buffer lines (and between the pieces of a wrapped line when asked).
    if (lineSeparator_->HasOption(moDrawLineSeparator) &&
        (LastPiece || lineSeparator_->HasOption(moWrappedLineSeparator))) {
        TPen saved;
        saved.Assign(C->GetPen());
        C->GetPen()->Assign(lineSeparator_->GetPen());
        C->MoveTo(TextX, Y + H - 1);
        C->LineTo(Right, Y + H - 1);
        C->GetPen()->Assign(&saved);
    }
    if (!HasOption(moDrawLineBookmarks)) return;
    // A small triangle under each bookmarked character, standing on the row's bottom.
    const std::vector<TBookMarkRec> marks =
        GetSource()->GetBookmarksFromRange(Line, Start, LastPiece ? MaxInt : End);
    if (marks.empty()) return;
    TPen* pen = C->GetPen();
    pen->SetColor(lineBookmarkColor_);
    pen->SetWidth(1);
    pen->SetStyle(psSolid);
    C->GetBrush()->SetColor(lineBookmarkColor_);
    C->GetBrush()->SetStyle(bsSolid);
    const int q = H / 4;
    for (const TBookMarkRec& m : marks) {
        const int x = TextToPixelChar({m.Char, Line});
        if (x < TextX - q || x > Right + q) continue;
        C->Polygon({{x - q, Y + H - 1}, {x + q, Y + H - 1}, {x, Y + H - q - 1}});
    }
}

void TCustomZOVedu::fillBackground(TCanvas* C, const TRect& R)
{
    if (!picture_ || C->GetBrush()->GetColor() != plainBack_) {
        C->FillRect(R);
        return;
    }
    // The picture covers the client area; a larger drawing (into a picture) is filled beyond it.
    TBitmap* b = memoBackground_->TempBackground();
    if (R.Right > b->GetWidth() || R.Bottom > b->GetHeight()) C->FillRect(R);
    C->CopyRect(R, b->GetCanvas(), R);
}

void TCustomZOVedu::highLightLine(TCanvas* C, TRect R)
{
    if (!picture_) R.Left = std::max(R.Left, PaintX());
    if (R.Left >= R.Right) return;
    TBrush* brush = lineHighlight_->GetBrush();
    if (brush->GetStyle() != bsClear) {
        const TColor saved = C->GetBrush()->GetColor();
        const TBrushStyle savedStyle = C->GetBrush()->GetStyle();
        C->GetBrush()->Assign(brush);
        C->FillRect(R);
        C->GetBrush()->SetColor(saved);
        C->GetBrush()->SetStyle(savedStyle);
    }
    TPen* pen = lineHighlight_->GetPen();
    if (pen->GetStyle() == psClear) return;
    // One-pixel rules: a pen of width 2 draws two of them side by side. The canvas keeps its
    // pen: the gutter of the next row draws with it.
    TPen saved;
    saved.Assign(C->GetPen());
    C->GetPen()->Assign(pen);
    C->GetPen()->SetWidth(1);
    const int w = std::clamp(pen->GetWidth(), 1, 2);
    auto rule = [&](int At) {
        if (At < R.Top || At >= R.Bottom) return;
        C->MoveTo(R.Left, At);
        C->LineTo(R.Right, At);
    };
    if (lineHighlight_->GetShape() == shDoubleLine) {
        rule(R.Top + w - 1);
        if (w == 2) rule(R.Top);
    }
    rule(R.Bottom - 1);
    if (w == 2) rule(R.Bottom - 2);
    C->GetPen()->Assign(&saved);
}

void TCustomZOVedu::textOut(TCanvas* C, const TRect& R, int TextY, const TMemoString& Run, const int* Dx,
                            bool Highlight)
{
    TBrush* b = C->GetBrush();
    const bool plain = b->GetColor() == plainBack_;
    const bool clearHighlight = lineHighlight_->GetBrush()->GetStyle() == bsClear;
    // Glyphs go over what is already there: the picture or the highlight.
    auto transparent = [&] {
        b->SetStyle(bsClear);
        C->ExtTextOut(R.Left, TextY, 0, &R, Run, Dx);
        b->SetStyle(bsSolid);
    };
    // Unclipped: a glyph reaching past its cells is covered by the next run's fill or the fill
    // after the text, and clipping every run costs a painter state each.
    auto opaque = [&] {
        if (!deepColors_ && !picture_) {
            // Few colours: the cell is filled on its own and the glyphs drawn over it, so that
            // they are not dithered against the background.
            C->FillRect(R);
            transparent();
            return;
        }
        C->ExtTextOut(R.Left, TextY, ETO_OPAQUE, &R, Run, Dx);
    };
    if (plain && Highlight) {
        if (clearHighlight) {
            if (picture_) {
                fillBackground(C, R);
                transparent();
            } else {
                opaque();
            }
            highLightLine(C, R);
        } else {
            highLightLine(C, R);
            transparent();
        }
    } else if (plain && picture_) {
        fillBackground(C, R);
        transparent();
    } else {
        opaque();
    }
}

void TCustomZOVedu::paintRun(TCanvas* C, const TRect& R, int TextY, int32_t Line, int32_t CharPos,
                             const TMemoString& Run, const int* Dx, bool Sel, bool Found, bool Highlight)
{
    const TDrawStates kind = DrawStateBit(dsText) | (Sel ? DrawStateBit(dsSelection) : 0) |
                             (Found ? DrawStateBit(dsMarkedText) : 0);
    const int32_t n = int32_t(Run.size());
    if (!CustomDraw(C, R, kind | DrawStateBit(dsBeforePaint), Line, CharPos, n, Run.data())) {
        // A character followed by marks drawn on it (they take no width).
        const auto joined = [&](int32_t I) {
            return I + 1 < n && Dx[I + 1] == 0 && Run[size_t(I) + 1] > U' ';
        };
        bool plain = true;
        for (int32_t i = 0; i < n && plain; ++i) plain = ControlCodeOf(Run[size_t(i)]) < 0 && !joined(i);
        if (plain) {
            textOut(C, R, TextY, Run, Dx, Highlight);
        } else {
            // Control characters and characters with marks: their cells are drawn blank, in the
            // run's colours, and get the control's mark, or the character with its marks, over
            // that.
            const TColor fore = C->GetFont()->GetColor(), back = C->GetBrush()->GetColor();
            TMemoString blanks = Run;
            for (int32_t i = 0; i < n; ++i) {
                if (!joined(i) && ControlCodeOf(Run[size_t(i)]) < 0) continue;
                blanks[size_t(i)] = U' ';
                for (int32_t k = i + 1; k < n && Dx[k] == 0; ++k) blanks[size_t(k)] = U' ';
            }
            textOut(C, R, TextY, blanks, Dx, Highlight);
            TBrush* brush = C->GetBrush();
            int x = R.Left;
            for (int32_t i = 0, k = 1; i < n && x < R.Right; x += Dx[i], i = k, k = i + 1) {
                if (const int code = ControlCodeOf(Run[size_t(i)]); code >= 0) {
                    DrawControlMark(C, {x, R.Top, std::min(x + Dx[i], R.Right), R.Bottom}, code, fore, back);
                } else if (joined(i)) {
                    while (k < n && Dx[k] == 0) ++k;
                    brush->SetStyle(bsClear);
                    drawCluster(C, x, TextY, Dx[i], Run.substr(size_t(i), size_t(k - i)));
                    brush->SetStyle(bsSolid);
                }
            }
        }
    }
    CustomDraw(C, R, kind | DrawStateBit(dsAfterPaint), Line, CharPos, n, Run.data());
}

void TCustomZOVedu::fillAfterText(TCanvas* C, const TRect& R, int32_t Line, int32_t CharPos, bool Selected,
                                  TColor Brush, bool Highlight)
{
    const TDrawStates kind = DrawStateBit(dsAfterText) | (Selected ? DrawStateBit(dsSelection) : 0);
    C->GetBrush()->SetColor(Brush);
    if (!CustomDraw(C, R, kind | DrawStateBit(dsBeforePaint), Line, CharPos, 0, nullptr)) {
        if (Highlight && Brush == plainBack_) {
            if (lineHighlight_->GetBrush()->GetStyle() == bsClear) fillBackground(C, R);
            highLightLine(C, R);
        } else {
            fillBackground(C, R);
        }
    }
    CustomDraw(C, R, kind | DrawStateBit(dsAfterPaint), Line, CharPos, 0, nullptr);
}

void TCustomZOVedu::fillRowEnd(TCanvas* C, int32_t Line, int X, int SelL, int SelR, const int32_t (&Cols)[3],
                               int Y, int H, int Right, TColor Back, bool Highlight)
{
    if (SelL > X) fillAfterText(C, {X, Y, SelL, Y + H}, Line, Cols[0], false, Back, Highlight);
    if (SelR > SelL) {
        TColor fore, back;
        selColors(Line < GetSource()->GetStrCount() ? GetSource()->GetLineTextStyle(Line) : 0, fore, back);
        fillAfterText(C, {SelL, Y, SelR, Y + H}, Line, Cols[1], true, back, false);
    }
    if (Right > SelR) fillAfterText(C, {SelR, Y, Right, Y + H}, Line, Cols[2], false, Back, Highlight);
}

// ---- painting hooks --------------------------------------------------------------------------

void TCustomZOVedu::DoGetColorStyle(const TPoint& Point, int& Style)
{
    if (OnGetColorStyle) OnGetColorStyle(this, Point, Style);
}

void TCustomZOVedu::DoCustomString(std::string& S, std::string& ColorS)
{
    if (OnCustomString) OnCustomString(this, S, ColorS);
}

bool TCustomZOVedu::CustomDraw(TCanvas* Canvas, const TRect& Rect, TDrawStates DrawState, int32_t LinePos,
                               int32_t CharPos, int32_t Length, const char32_t* Text)
{
    if (!OnCustomDraw) return false;
    std::string s;
    if (Text && Length > 0) s = QString::fromUcs4(Text, Length).toStdString();
    bool handled = false;
    OnCustomDraw(this, Canvas, Rect, LinePos, CharPos, s, DrawState, handled);
    return handled;
}
