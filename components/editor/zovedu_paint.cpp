// The editor view: painting of text, selection, special symbols and line marks.
#include "components/editor/zovedu.h"

#include "components/base/zcsystem_parser.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The first character of a UTF-8 text (0 for an empty one).
char32_t firstChar(const std::string& S)
{
    const std::u32string u = QString::fromStdString(S).toStdU32String();
    return u.empty() ? 0 : u[0];
}

// Control characters (and NUL) are shown as the visible pictures of the control codes.
char32_t visibleChar(char32_t c)
{
    if (c < 0x20) return 0x2400 + c;
    if (c == 0x7F) return 0x2421;
    return c;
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

// The colours of a run: selection and search match win; otherwise the style's, where a style on
// the plain background takes the line's background, and a coloured line style its text colour.
void TCustomZOVedu::runColors(const TStyleLook& Look, bool Sel, bool Found, uint8_t LineStyle, TColor Plain,
                              TColor Back, TColor& Fore, TColor& Bg)
{
    if (Sel) {
        Fore = SelColor;
        Bg = SelBackColor;
    } else if (Found) {
        Fore = MatchColor;
        Bg = MatchBackColor;
    } else {
        Fore = Look.Fore;
        Bg = Look.Back != Plain ? Look.Back : Back;
    }
    if (LineStyle && !Sel && !Found && HasOption(moColoredLineStyle)) Fore = styleFore(LineStyle);
}

const TCustomZOVedu::TStyleLook& TCustomZOVedu::styleLook(uint8_t Style)
{
    TStyleLook& k = looks_[Style];
    if (k.Known) return k;
    k.Known = true;
    TCustomMemoSource* s = GetSource();
    TSimpleParser* parser = s->GetSyntaxParser();
    // Style 0 while only web addresses are marked is plain text.
    const bool lookup = Style != 0 || (parser && HasOption(moColorSyntax)) || !s->HighlightUrls;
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
    plainBack_ = HasOption(moUseReadOnlyColor) && GetSource()->GetReadOnly() ? readOnlyColor_ : GetColor();
    picture_ = memoBackground_->NeedPaint();
    if (picture_) {
        // The picture is prepared for the client size; a resize prepares it again.
        const TBitmap* b = memoBackground_->TempBackground();
        if (b->GetWidth() != ClientWidth() || b->GetHeight() != ClientHeight())
            memoBackground_->PaintBackground();
    }
    // Only the rows and columns the paint asks for: an edit or a scroll repaints a few rows, not
    // the screen. The parts of the paint's region are painted one by one: a sideways scroll while
    // typing asks for a column strip and one row, whose bounding box is the whole text area.
    std::vector<TRect> parts;
    if (QPainter* p = C->Painter(); p && p->hasClipping())
        for (const QRect& q : p->clipRegion())
            parts.push_back({q.left(), q.top(), q.right() + 1, q.bottom() + 1});
    if (parts.empty()) parts.push_back(C->GetClipRect());
    for (const TRect& clip : parts) {
        const int top = std::max(0, clip.Top), bottom = std::min(paintH(), clip.Bottom);
        clipLeft_ = clip.Left;
        clipRight_ = clip.Right;
        if (!useMonoFont_)
            paintPropLines(C, top, bottom, textX, right);
        else
            for (int row = top / lh, y = row * lh; y < bottom; ++row, y += lh)
                paintLine(C, winLine_ + row, y, textX, right);
    }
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

void TCustomZOVedu::visibleSlice(int32_t Line, int32_t From, int32_t To, TLineSlice& Out)
{
    TCustomMemoSource* s = GetSource();
    const TLineText& stored = s->GetStoredText(Line);
    const bool colored = HasOption(moColorSyntax);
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

void TCustomZOVedu::paintLine(TCanvas* C, int32_t VLine, int Y, int TextX, int Right)
{
    TCustomMemoSource* s = GetSource();
    const int lh = lineHeight_, cw = charWidth_;
    int32_t line, start;
    VisualToBuffer(VLine, line, start);
    const bool exists = line < s->GetStrCount();
    // Everything left of the text (gutter, numbers, fold buttons, indent) is skipped when the
    // paint covers only text: a sideways scroll by one column repaints a strip that narrow.
    if (clipLeft_ < TextX) {
        paintGutter(C, VLine, line, start, Y);
        if (HasOption(moLeftIndent) && leftIndent_ > 0) {
            C->GetBrush()->SetColor(GetColor());
            const int fold = FoldColumnWidth();
            C->FillRect({TextX - fold - leftIndent_, Y, TextX - fold, Y + lh});
        }
    }
    const TColor plain = plainBack_;
    TColor back = plain;
    const uint8_t lineStyle = exists ? s->GetLineTextStyle(line) : 0;
    if (lineStyle) back = styleBack(lineStyle);
    if (!exists) {
        fillAfterText(C, {TextX, Y, Right, Y + lh}, line, 0, false, back);
        // The end-of-file mark sits on a line of its own after the last line.
        if (HasOption(moDrawSpecialSymbols) && line == std::max<int32_t>(1, s->GetStrCount()) && start == 0)
            if (const char32_t eof = firstChar(specialSymbols_->GetEOFString()))
                drawSymbol(C, eof, TextX - (wordWrap_ ? 0 : winChar_) * cw, Y, back);
        return;
    }
    const int32_t origin = wordWrap_ ? start : winChar_;
    // Only the columns the paint asks for are fetched and drawn: lines may be megabytes long,
    // and a sideways scroll repaints a strip of a few columns.
    const int32_t first =
        std::max(wordWrap_ ? start : std::max(start, winChar_), origin + std::max(0, clipLeft_ - TextX) / cw);
    const int32_t want = std::max<int32_t>(first, origin + (std::min(Right, clipRight_) - TextX) / cw + 1);
    TLineSlice slice;
    visibleSlice(line, first, want, slice);
    const int32_t length = slice.Length;
    int32_t end = length;
    if (wordWrap_) {
        end = std::min(end, SegmentEnd(line, start));
    }
    const TMemoString& text = slice.Text;  // columns first..; index with c - first
    std::string& colors = slice.Colors;
    const int32_t last = std::min<int32_t>(end, want);
    // The style of every character drawn, which a handler may change; -1 (no colour data) and
    // styles out of range draw as plain text.
    for (int32_t c = first; c < last; ++c) {
        const size_t i = size_t(c - first);
        int style = c - first < slice.Colored ? uint8_t(colors[i]) : -1;
        DoGetColorStyle({c + 1, line}, style);
        colors[i] = char(uint8_t(style < 0 || style > 255 ? 0 : style));
    }
    int32_t selFrom = 0, selTo = 0;
    const bool showSel = !HideSelection || Focused();
    if (showSel) s->SelectionBounds(line, selFrom, selTo);
    const TMemoRect found = s->FoundRect;
    auto inSel = [&](int32_t c) { return c >= selFrom && c < selTo; };
    auto inFound = [&](int32_t c) {
        return !found.IsEmpty() && line == found.Top && c >= found.Left && c < found.Right;
    };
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
    while (c < last) {
        const uint8_t st = uint8_t(colors[size_t(c - first)]);
        const bool sel = inSel(c), fnd = inFound(c);
        int32_t e = c + 1;
        while (e < last && inSel(e) == sel && inFound(e) == fnd &&
               sameLook(uint8_t(colors[size_t(e - first)]), st, sel || fnd))
            ++e;
        const TStyleLook& look = styleLook(st);
        TColor fore, bg;
        runColors(look, sel, fnd, lineStyle, plain, back, fore, bg);
        TMemoString run = text.substr(size_t(c - first), size_t(e - c));
        for (char32_t& ch : run) ch = visibleChar(look.Upper ? MemoUpCase(ch) : ch);
        applyFontStyle(C, look.FontStyle, fore);
        C->GetBrush()->SetColor(bg);
        const int x = TextX + (c - origin) * cw;
        const TRect r{x, Y, std::min(Right, x + (e - c) * cw), Y + lh};
        const TDrawStates kind = DrawStateBit(dsText) | (sel ? DrawStateBit(dsSelection) : 0) |
                                 (fnd ? DrawStateBit(dsMarkedText) : 0);
        if (!CustomDraw(C, r, kind | DrawStateBit(dsBeforePaint), line, c, int32_t(run.size()), run.data())) {
            dx.assign(run.size(), cw);
            // Unclipped: a glyph reaching past its cells is covered by the next run's fill or the
            // fill after the text, and clipping every run costs a painter state each.
            if (picture_ && C->GetBrush()->GetColor() == plain) {
                // Text on the plain background shows the picture through.
                fillBackground(C, r);
                C->GetBrush()->SetStyle(bsClear);
                C->ExtTextOut(x, Y, 0, &r, run, dx.data());
                C->GetBrush()->SetStyle(bsSolid);
            } else {
                C->ExtTextOut(x, Y, ETO_OPAQUE, &r, run, dx.data());
            }
        }
        CustomDraw(C, r, kind | DrawStateBit(dsAfterPaint), line, c, int32_t(run.size()), run.data());
        c = e;
    }
    // The rest of the line: background, or the selection where it runs past the line end.
    int x = TextX + std::max(0, last - origin) * cw;
    if (x < Right) {
        const bool selPast =
            showSel && selTo > end && !HasOption(moSelectOnlyText) && (!wordWrap_ || end == length);
        // Unselected, selected and unselected again; each part empty when the selection misses it.
        int selL = Right, selR = Right;
        if (selPast) {
            const int64_t from = TextX + (int64_t(std::max(selFrom, end)) - origin) * cw;
            const int64_t to = selTo == MaxInt ? Right : TextX + (int64_t(selTo) - origin) * cw;
            selL = int(std::clamp<int64_t>(from, x, Right));
            selR = int(std::clamp<int64_t>(to, selL, Right));
        }
        auto column = [&](int At) { return origin + (At - TextX) / cw; };
        if (selL > x) fillAfterText(C, {x, Y, selL, Y + lh}, line, column(x), false, back);
        if (selR > selL) fillAfterText(C, {selL, Y, selR, Y + lh}, line, column(selL), true, SelBackColor);
        if (Right > selR) fillAfterText(C, {selR, Y, Right, Y + lh}, line, column(selR), false, back);
    }
    if (HasOption(moDrawSpecialSymbols) && end == length && end >= origin) {
        const bool selected = showSel && end >= selFrom && end < selTo;
        if (const char32_t eol = firstChar(specialSymbols_->GetEOLString()))
            drawSymbol(C, eol, TextX + (end - origin) * cw, Y, selected ? SelBackColor : back);
    }
    paintLineMarks(C, line, start == 0, end == length, Y, TextX, Right);
}

void TCustomZOVedu::paintLineMarks(TCanvas* C, int32_t Line, bool FirstPiece, bool LastPiece, int Y,
                                   int TextX, int Right)
{
    const int bottom = Y + lineHeight_ - 1;
    auto rule = [&](TPen* Pen, int At) {
        C->GetPen()->Assign(Pen);
        C->MoveTo(TextX, At);
        C->LineTo(Right, At);
    };
    // A line between buffer lines (and between the pieces of a wrapped line when asked).
    if (lineSeparator_->HasOption(moDrawLineSeparator) &&
        (LastPiece || lineSeparator_->HasOption(moWrappedLineSeparator)))
        rule(lineSeparator_->GetPen(), bottom);
    // The caret's line: underlined, or framed above and below.
    if (lineHighlight_->GetVisible() && Line == GetSource()->GetCurLine()) {
        if (LastPiece) rule(lineHighlight_->GetPen(), bottom);
        if (FirstPiece && lineHighlight_->GetShape() == shDoubleLine) rule(lineHighlight_->GetPen(), Y);
    }
}

void TCustomZOVedu::drawSymbol(TCanvas* C, char32_t Ch, int X, int Y, TColor Back)
{
    if (X < PaintX() || X >= paintW()) return;
    applyFont(C, font_, clGrayText);
    C->GetBrush()->SetColor(Back);
    const TRect r{X, Y, X + charWidth_, Y + lineHeight_};
    const int dx = charWidth_;
    if (picture_ && Back == plainBack_) {
        fillBackground(C, r);
        C->GetBrush()->SetStyle(bsClear);
        C->ExtTextOut(X, Y, ETO_CLIPPED, &r, std::u32string(1, Ch), &dx);
        C->GetBrush()->SetStyle(bsSolid);
        return;
    }
    C->ExtTextOut(X, Y, ETO_OPAQUE | ETO_CLIPPED, &r, std::u32string(1, Ch), &dx);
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

void TCustomZOVedu::fillAfterText(TCanvas* C, const TRect& R, int32_t Line, int32_t CharPos, bool Selected,
                                  TColor Brush)
{
    const TDrawStates kind = DrawStateBit(dsAfterText) | (Selected ? DrawStateBit(dsSelection) : 0);
    C->GetBrush()->SetColor(Brush);
    if (!CustomDraw(C, R, kind | DrawStateBit(dsBeforePaint), Line, CharPos, 0, nullptr))
        fillBackground(C, R);
    CustomDraw(C, R, kind | DrawStateBit(dsAfterPaint), Line, CharPos, 0, nullptr);
}

// ---- painting hooks --------------------------------------------------------------------------

void TCustomZOVedu::DoGetColorStyle(const TPoint& Point, int& Style)
{
    if (OnGetColorStyle) OnGetColorStyle(this, Point, Style);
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
