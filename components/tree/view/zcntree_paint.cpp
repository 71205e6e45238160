// Painting of the tree view: the tree canvas with its dotted lines and focus rectangle, text
// measuring and line breaking, the row loop over the update rectangle and the six parts of a
// row.
#include "components/base/fontman.h"
#include "components/tree/view/zcntree_view.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <bitset>
#include <cmath>

namespace {

// A rectangle with swapped edges counts as empty too, so callers can subtract margins first and
// test the result afterwards.
bool emptyRect(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

// ---- the font-height cache: at most 20 fonts, the least used one is reused ----
struct FontHeightEntry {
    HFONT handle;
    // Starts at 1 and grows with each cache hit; GetFontHeight replaces the entry with the lowest
    // count when the cache is full.
    int uses;
    int height;
};
std::vector<FontHeightEntry>& fontHeights()
{
    // The vector is allocated once and not deleted, so it remains usable while other static
    // objects are destroyed at program exit.
    static auto* v = new std::vector<FontHeightEntry>;
    return *v;
}

int lineHeightOf(TCanvas* Canvas)
{
    // A font without info counts as one pixel high, so loops that step down by this height still
    // advance. Unlike GetFontHeight, the value is not rounded to an even number.
    const TFontInfo* fi = GetFontInfo(Canvas->GetFont()->GetHandle());
    return std::max(fi ? fi->Height : 0, 1);
}

QString qstr(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Lines cut at LF and CR LF (NUL ends the text).
std::vector<std::string> splitLines(const std::string& Text)
{
    // The result holds at least one line, even for empty text. "a\r\nb" gives "a" and "b", and
    // "a\n" gives "a" and an empty line.
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c == '\0') break;
        // Only a CR directly before an LF is dropped; the LF then ends the line on the next pass.
        // A lone CR stays in the line's text.
        if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') continue;
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    lines.push_back(cur);
    return lines;
}

}  // namespace

void ReleaseFontHeightCache() { fontHeights().clear(); }
int FontHeightCacheCount() { return int(fontHeights().size()); }

// Returns the font's line height rounded up to an even number, looked up by font handle. With no
// font info the result is 2: the minimum of 1, rounded up.
int GetFontHeight(TFont* Font)
{
    auto& cache = fontHeights();
    const HFONT h = Font->GetHandle();
    for (auto& e : cache)
        if (e.handle == h) {
            ++e.uses;
            return e.height;
        }
    const TFontInfo* fi = GetFontInfo(h);
    int height = std::max(fi ? fi->Height : 0, 1);
    // Adding 1 and clearing the lowest bit rounds up to even: 15 becomes 16, and 16 stays 16.
    height = (height + 1) & ~1;
    if (cache.size() >= 20) {
        // On equal counts min_element picks the entry nearest the front. The new font takes over
        // the slot with a count of 1, so the cache does not grow past 20.
        auto least = std::min_element(
            cache.begin(), cache.end(),
            [](const FontHeightEntry& a, const FontHeightEntry& b) { return a.uses < b.uses; });
        *least = {h, 1, height};
    } else {
        cache.push_back({h, 1, height});
    }
    return height;
}

namespace {
// What a tree needs of a font for its plain (printable ASCII) texts: the advance and the glyph
// of every character. A row is measured and drawn from these without shaping the text, which
// costs microseconds a row (a tree draws every row it shows on every page it scrolls). Kerning
// is off in our fonts; the pairs of characters the font joins (ligatures such as "fi") are
// found once, and a text holding one is drawn the ordinary way.
struct AsciiFont {
    HFONT font = 0;
    // Both tables are indexed by character code and filled for 32 to 126 only, so a text has to
    // pass isPlainText before its bytes are used as indexes.
    double adv[128] = {};
    quint32 glyph[128] = {};
    QRawFont raw;
    bool drawable = false;          // every printable character has a glyph of its own in this font
    std::bitset<128 * 128> joined;  // [first * 128 + second]: the pair shapes to other glyphs
};

// The glyphs the font's shaping gives Text.
QList<quint32> shapedGlyphs(const QFont& Font, const QString& Text)
{
    QTextLayout layout(Text, Font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The very large width keeps the text on the single line created here; glyphs wrapped past it
    // would be absent from the result and the comparison would fail.
    if (line.isValid()) line.setLineWidth(1e6);
    layout.endLayout();
    QList<quint32> out;
    for (const QGlyphRun& r : layout.glyphRuns()) out += r.glyphIndexes();
    return out;
}

// Needs A.glyph filled first: the expected result is one table glyph per character, and any
// difference from the shaped glyphs marks a pair as joined.
void findJoinedPairs(AsciiFont& A, const QFont& Font)
{
    // One shaping per first character over all its pairs ("xAxBxC..."); only a character
    // whose run shapes differently has its pairs tried one by one.
    auto plain = [&](const QString& t) {
        QList<quint32> g;
        for (QChar c : t) g.append(A.glyph[c.unicode()]);
        return g;
    };
    for (int x = 32; x < 127; ++x) {
        QString run;
        for (int c = 32; c < 127; ++c) {
            run += QChar(x);
            run += QChar(c);
        }
        // The run also contains the reversed pairs, since each c is followed by the next x. If
        // only such a pair joins, no bit is set in this round; it is recorded when c takes its
        // turn as first character.
        if (shapedGlyphs(Font, run) == plain(run)) continue;
        for (int c = 32; c < 127; ++c) {
            const QString pair = QString(QChar(x)) + QChar(c);
            // The first character selects a block of 128 bits: "fi" is 102 * 128 + 105 = bit
            // 13161. DrawPlainText must compute the same index.
            if (shapedGlyphs(Font, pair) != plain(pair)) A.joined.set(size_t(x * 128 + c));
        }
    }
}
// Builds the tables at the first use of a font handle and returns a reference into the static
// vector. A later call for a new font may erase or move entries, so the reference must not be kept
// across such a call.
const AsciiFont& asciiFont(TFont* F)
{
    static std::vector<AsciiFont> cache;
    const HFONT h = F->GetHandle();
    for (const auto& a : cache)
        if (a.font == h) return a;
    // Eviction is by age, not by use: the entry added first makes room for the seventeenth font.
    if (cache.size() >= 16) cache.erase(cache.begin());
    AsciiFont a;
    a.font = h;
    const QFont& qf = F->GetQFont();
    QFontMetricsF fm(qf);
    for (int c = 32; c < 127; ++c) a.adv[c] = fm.horizontalAdvance(QChar(c));
    a.raw = QRawFont::fromFont(qf);
    // The glyph runs built from this table carry no underline or strike-out, so fonts with either
    // go through the ordinary text drawing. Their advances are still used for measuring.
    a.drawable = a.raw.isValid() && !qf.underline() && !qf.strikeOut();
    for (int c = 32; c < 127 && a.drawable; ++c) {
        const QList<quint32> g = a.raw.glyphIndexesForString(QString(QChar(c)));
        // A character that maps to no glyph, to several, or to glyph 0 (the font's missing glyph)
        // rules out fast drawing for the whole font.
        a.glyph[c] = g.size() == 1 ? g[0] : 0;
        if (a.glyph[c] == 0) a.drawable = false;
    }
    if (a.drawable) findJoinedPairs(a, qf);
    cache.push_back(std::move(a));
    return cache.back();
}

bool isPlainText(const std::string& Text)
{
    // The unsigned type matters: UTF-8 bytes above 127 would be negative in a signed char. Empty
    // text counts as plain.
    for (unsigned char c : Text)
        if (c < 32 || c >= 127) return false;
    return Text.size() <= 4096;
}
}  // namespace

// Returns false before touching the painter when the text or font does not qualify, so the caller
// can draw the text another way. Baseline is the y of the glyph baseline, not the top of the text.
bool DrawPlainText(QPainter* P, TFont* Font, int X, int Baseline, const std::string& Text)
{
    if (!isPlainText(Text)) return false;
    const AsciiFont& a = asciiFont(Font);
    if (!a.drawable) return false;
    if (Text.empty()) return true;
    // One joined neighbour pair rejects the whole text, because its glyphs would differ from the
    // table's one glyph per character.
    for (size_t i = 1; i < Text.size(); ++i)
        if (a.joined.test(
                size_t(static_cast<unsigned char>(Text[i - 1]) * 128 + static_cast<unsigned char>(Text[i]))))
            return false;
    QList<quint32> glyphs(qsizetype(Text.size()));
    QList<QPointF> positions(qsizetype(Text.size()));
    double x = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        const auto c = static_cast<unsigned char>(Text[i]);
        glyphs[qsizetype(i)] = a.glyph[c];
        // Positions add up the unrounded advances from 0; the run's origin (X, Baseline) is added
        // by drawGlyphRun. Rounding each step would let long texts drift away from their measured
        // width.
        positions[qsizetype(i)] = QPointF(x, 0);
        x += a.adv[c];
    }
    QGlyphRun run;
    run.setRawFont(a.raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    P->setPen(ToQColor(Font->GetColor()));
    P->drawGlyphRun(QPointF(X, Baseline), run);
    return true;
}

// Plain text is measured by adding table advances, without shaping; other text goes to the canvas.
int GetRealTextWidth(TCanvas* Canvas, const std::string& Text)
{
    if (!isPlainText(Text)) return Canvas->TextWidth(Text);
    const AsciiFont& a = asciiFont(Canvas->GetFont());
    double w = 0;
    for (unsigned char c : Text) w += a.adv[c];
    // The width is rounded up so the last glyph is not cut. The 0.01 absorbs floating-point noise:
    // 42.000001 stays 42, while 42.3 becomes 43.
    return int(std::ceil(w - 0.01));
}

std::vector<std::string> BreakTextLines(TCanvas* Canvas, const std::string& Text, int Width, bool WordWrap)
{
    // Without wrapping, Width has no influence and only the line breaks in the text count.
    if (!WordWrap) return splitLines(Text);
    const QString s = qstr(Text);
    QFontMetrics fm(Canvas->GetFont()->GetQFont());
    const int overhang = 0;
    std::vector<std::string> lines;
    const qsizetype n = s.size();
    auto isEnd = [&](qsizetype i) {
        return s[i] == QChar('\n') || s[i] == QChar('\r') || s[i] == QChar(u'\0');
    };
    qsizetype pos = 0;
    bool any = false;
    while (pos < n && s[pos] != QChar(u'\0')) {
        // One space at the start of a line is skipped. This swallows the space at which the
        // previous line was broken, and it applies to the first line too.
        if (s[pos] == QChar(' ')) ++pos;
        qsizetype i = pos;
        int used = 0;
        while (i < n && !isEnd(i)) {
            const int w = fm.horizontalAdvance(s[i]);
            // The line is full when the next character would pass Width; a character that ends
            // exactly at Width still fits.
            if (Width - (used + w) < overhang) break;
            used += w;
            ++i;
        }
        qsizetype end = i;
        if (i < n && !isEnd(i)) {
            if (i == pos) {
                // Even when no character fits, one is taken. Otherwise pos would not move and the
                // loop would not end.
                end = i + 1;
            } else if (s[i] == QChar(' ')) {
                // The space itself is left for the next line, whose start skips it.
                end = i;
            } else {
                // Looks back for the last space and breaks after it; with none, the word is cut at
                // i. If 8 characters of "hello world" fit, i is 8, the space is found at 5 and end
                // becomes 6, giving "hello " and "world".
                for (qsizetype b = i - 1; b > pos; --b)
                    if (s[b] == QChar(' ')) {
                        end = b + 1;
                        break;
                    }
            }
        }
        lines.push_back(s.mid(pos, end - pos).toStdString());
        any = true;
        pos = end;
        // CR LF counts as one break, and a lone CR also ends a line here. A break at the very end
        // of the text adds no empty last line, unlike splitLines.
        if (pos < n && s[pos] == QChar('\r') && pos + 1 < n && s[pos + 1] == QChar('\n'))
            pos += 2;
        else if (pos < n && (s[pos] == QChar('\n') || s[pos] == QChar('\r')))
            ++pos;
    }
    // Empty text still yields one line, so it measures one line high.
    if (!any) lines.emplace_back();
    return lines;
}

// Counts the lines from the same breaking that DrawMultiLineText uses, so the measured height
// matches what is drawn for equal width and wrapping: 3 lines of 15 pixels give 45.
int GetMultiLineTextHeight(TCanvas* Canvas, const std::string& Text, int Width, bool WordWrap)
{
    const int lh = lineHeightOf(Canvas);
    if (Text.empty()) return lh;
    return int(BreakTextLines(Canvas, Text, Width, WordWrap).size()) * lh;
}

int GetMultiLineTextWidth(TCanvas* Canvas, const std::string& Text, int Width, bool WordWrap)
{
    int w = 0;
    for (const std::string& l : BreakTextLines(Canvas, Text, Width, WordWrap))
        w = std::max(w, Canvas->TextWidth(l));
    // A wrapped line can be wider than Width, for instance one holding a single character that did
    // not fit, so the result is capped. A negative Width counts as 0.
    return WordWrap ? std::min(w, std::max(Width, 0)) : w;
}

// Covers the whole of R with the current brush: each line fills its own strip behind the text, and
// the rest below the last line is filled at the end.
void DrawMultiLineText(TCanvas* Canvas, const std::string& Text, const TRect& R, bool WordWrap)
{
    const int lh = lineHeightOf(Canvas);
    int y = R.Top;
    for (const std::string& l : BreakTextLines(Canvas, Text, R.Width(), WordWrap)) {
        if (y >= R.Bottom) break;
        // The last visible strip is cut at R.Bottom, so a partly visible line does not paint below
        // the rectangle.
        TRect lr = Rect(R.Left, y, R.Right, std::min(y + lh, R.Bottom));
        Canvas->ExtTextOut(R.Left, y, ETO_CLIPPED | ETO_OPAQUE, &lr, l);
        y += lh;
    }
    if (y < R.Bottom) Canvas->FillRect(Rect(R.Left, y, R.Right, R.Bottom));
}

// ---- TZcCanvas -------------------------------------------------------------------------------

TZcCanvas::TZcCanvas(TControl* Control) : TControlCanvas(Control) {}
TZcCanvas::~TZcCanvas() = default;

void TZcCanvas::SetPattern(uint8_t P)
{
    // Setting the same pattern again keeps the cached line images; a new one only marks them
    // stale, and the next dotted line rebuilds them.
    if (P == pattern_) return;
    pattern_ = P;
    patternChanged_ = true;
}

uint8_t TZcCanvas::MirrorPattern(uint8_t P)
{
    // Bit i moves to bit 7 - i, so 0x01 becomes 0x80 and 0xAA becomes 0x55.
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (P & (1u << i)) r |= uint8_t(1u << (7 - i));
    return r;
}

// Rebuilds both pattern strips only when the pattern, the pen colour or the brush colour has
// changed. Callers set colours and pattern first, then draw.
void TZcCanvas::initPatterns()
{
    const TColor pen = GetPen()->GetColor(), brush = GetBrush()->GetColor();
    if (!patternChanged_ && pen == patternPen_ && brush == patternBrush_) return;
    const QRgb pc = ToQColor(pen).rgb(), bc = ToQColor(brush).rgb();
    horz_ = QImage(patternLength_, 1, QImage::Format_RGB32);
    vert_ = QImage(1, patternLength_, QImage::Format_RGB32);
    for (int i = 0; i < patternLength_; ++i) {
        // The highest bit is the first pixel. For 0xAA the even pixels take the pen colour and the
        // odd ones the brush colour.
        const QRgb c = (pattern_ >> (7 - i % 8)) & 1 ? pc : bc;
        horz_.setPixel(i, 0, c);
        vert_.setPixel(0, i, c);
    }
    patternPen_ = pen;
    patternBrush_ = brush;
    patternChanged_ = false;
}

void TZcCanvas::CheckDotPatterns() { initPatterns(); }

// X1 is included and X2 is not, in both directions, and the pattern starts at X1. The direction
// therefore decides where the dots fall.
void TZcCanvas::DrawHorzDotLine(int X1, int Y, int X2)
{
    QPainter* p = Painter();
    if (!p || X1 == X2) return;
    initPatterns();
    const int n = patternLength_;
    if (X1 < X2) {
        for (int x = X1; x < X2; x += n)
            p->drawImage(QPoint(x, Y), horz_, QRect(0, 0, std::min(n, X2 - x), 1));
    } else {
        // Right to left: pixel X1 - i takes the colour of pixel i of the pattern.
        QImage rev = horz_.mirrored(true, false);
        for (int i = 0; i < X1 - X2; i += n) {
            const int len = std::min(n, X1 - X2 - i);
            // The rightmost pixel of the mirrored strip is pattern pixel 0, so a short piece is
            // taken from its right end. From 10 to 5 this paints pixels 6 to 10, with pattern
            // pixel 0 at 10.
            p->drawImage(QPoint(X1 - i - len + 1, Y), rev, QRect(n - len, 0, len, 1));
        }
    }
}

// Works like DrawHorzDotLine: Y1 is included, Y2 is not, and the pattern starts at Y1. Drawn
// upwards, the line covers Y2 + 1 to Y1.
void TZcCanvas::DrawVertDotLine(int X, int Y1, int Y2)
{
    QPainter* p = Painter();
    if (!p || Y1 == Y2) return;
    initPatterns();
    const int n = patternLength_;
    if (Y1 < Y2) {
        for (int y = Y1; y < Y2; y += n)
            p->drawImage(QPoint(X, y), vert_, QRect(0, 0, 1, std::min(n, Y2 - y)));
    } else {
        QImage rev = vert_.mirrored(false, true);
        for (int i = 0; i < Y1 - Y2; i += n) {
            const int len = std::min(n, Y1 - Y2 - i);
            p->drawImage(QPoint(X, Y1 - i - len + 1), rev, QRect(0, n - len, 1, len));
        }
    }
}

void TZcCanvas::DrawFocusRect(const TRect& R)
{
    if (emptyRect(R)) return;
    const int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
    // f, g and h correct the side ends by parity so the dots keep alternating round the corners: a
    // pixel takes the pen when x + y has the parity of L + T. For (0, 0, 10, 6), f = 0, g = 1 and
    // h = 0: the top starts at (0,0), the right side at (9,1), the bottom at (9,5) and the left
    // side at (0,4), each on a pen dot.
    const int f = (L ^ Rt) & 1;
    const int g = f ^ (B & 1) ^ (T & 1) ^ 1;
    const int h = (B ^ T) & 1;
    const uint8_t saved = pattern_;
    SetPattern(0xAA);
    DrawHorzDotLine(L, T, Rt - f);
    DrawVertDotLine(Rt - 1, T + (1 - f), B - g);
    DrawHorzDotLine(g ? Rt - 1 : Rt - 2, B - 1, L + h - 1);
    DrawVertDotLine(L, B + h - 2, T);
    SetPattern(saved);
}

// Measures the text, places it in R by HorzAlign and VertAlign, then draws it and fills the rest
// of R. With flag 1 it only hands the placed rectangle back through R.
void TZcCanvas::DrawText(const std::string& Text, TRect& R, uint32_t TextFlags)
{
    // Flags 2 and 4 exclude each other; either one asks for an ellipsis at the end.
    if ((TextFlags & 2) && (TextFlags & 4)) throw EInvalidOperation("Invalid flags");
    uint32_t dt = DT_CALCRECT;
    if (TextFlags & (2 | 4)) dt |= DT_END_ELLIPSIS;
    if (TextFlags & 8) dt |= DT_SINGLELINE;
    if (TextFlags & 16) dt |= DT_WORDBREAK;
    if (!(TextFlags & 32)) dt |= DT_NOPREFIX;
    TRect calc = Rect(0, 0, R.Width(), R.Height());
    TCanvas::DrawText(Text, calc, dt);
    // Text wider than R is limited to R's width, so centring and right alignment do not push it
    // past the left edge. In a 100 pixel wide R, 40 pixels of centred text start at offset 30.
    const int w = std::min(calc.Width(), R.Width());
    const int hgt = calc.Height();
    int x = R.Left, y = R.Top;
    if (HorzAlign == 1) x += (R.Width() - w) / 2;
    if (HorzAlign == 2) x = R.Right - w;
    if (VertAlign == vaCenter) y += (R.Height() - hgt) / 2;
    if (VertAlign == vaBottom) y = R.Bottom - hgt;
    TRect placed = Rect(x, y, x + w, y + hgt);
    if (TextFlags & 1) {
        R = placed;
        return;
    }
    if (!Text.empty()) {
        TRect d = placed;
        TCanvas::DrawText(Text, d, dt & ~DT_CALCRECT);
    } else {
        placed = TRect();
    }
    // cfNoTextFill is read from the canvas's own Flags, not from TextFlags.
    if (!(Flags & cfNoTextFill)) FillRectExclude(R, placed);
}

// Fills R around Exclude in up to four bands that do not overlap. With R (0, 0, 100, 20) and
// Exclude (10, 5, 60, 15), the left and right bands take the full height, and the top and bottom
// bands cover only x from 10 to 60.
void TZcCanvas::FillRectExclude(const TRect& R, const TRect& Exclude)
{
    if (emptyRect(R)) return;
    if (emptyRect(Exclude)) {
        FillRect(R);
        return;
    }
    if (Exclude.Left > R.Left) FillRect(Rect(R.Left, R.Top, Exclude.Left, R.Bottom));
    if (Exclude.Right < R.Right) FillRect(Rect(Exclude.Right, R.Top, R.Right, R.Bottom));
    const int l = std::max(R.Left, Exclude.Left), r = std::min(R.Right, Exclude.Right);
    if (r > l) {
        if (Exclude.Top > R.Top) FillRect(Rect(l, R.Top, r, Exclude.Top));
        if (Exclude.Bottom < R.Bottom) FillRect(Rect(l, Exclude.Bottom, r, R.Bottom));
    }
}

// ---- the paint message -------------------------------------------------------------------------

void TZcCustomTreeView::drawBorder(QPainter* P)
{
    const int b = BorderWidth();
    if (b == 0) return;
    // The frame goes round the rows, up to the scroll bars when they are shown: a frame under a
    // bar would leave its width unpainted between the rows and the bar.
    const TRect c = TCustomControl::GetClientRect();
    const int w = c.Right, h = c.Bottom;
    auto frame = [P](int l, int t, int r, int btm, TColor tl, TColor br) {
        // The top and left lines stop one pixel short, so the top right and bottom left corners
        // take the bottom and right colour.
        P->fillRect(QRect(l, t, r - l - 1, 1), ToQColor(tl));
        P->fillRect(QRect(l, t, 1, btm - t - 1), ToQColor(tl));
        P->fillRect(QRect(l, btm - 1, r - l, 1), ToQColor(br));
        P->fillRect(QRect(r - 1, t, 1, btm - t), ToQColor(br));
    };
    if (b == 1) {
        frame(0, 0, std::min(w, GetWidth()), std::min(h, GetHeight()), clBtnShadow, clBtnHighlight);
    } else {
        frame(0, 0, std::min(w, GetWidth()), std::min(h, GetHeight()), clBtnShadow, clBtnHighlight);
        frame(1, 1, std::min(w, GetWidth()) - 1, std::min(h, GetHeight()) - 1, cl3DDkShadow, cl3DLight);
    }
}

void TZcCustomTreeView::PaintWindow(QPainter* Painter)
{
    if (destroying_ || !root_) return;
    drawBorder(Painter);
    // The rows paint the client area only; the border stays.
    Painter->setClipRect(
        QRect(GetClientRect().Left, GetClientRect().Top, GetClientRect().Width(), GetClientRect().Height()),
        Qt::IntersectClip);
    // A repaint of the border or of a scroll bar alone leaves nothing of the rows to draw.
    const QRect clip = Painter->clipBoundingRect().toAlignedRect();
    if (clip.isEmpty()) return;
    if (lockCount_ > 0) {
        // The nodes may be half-built: no row is drawn until the lock ends (the window's
        // picture must still be complete, so it shows the bare background).
        Painter->fillRect(Painter->clipBoundingRect().toAlignedRect(), ToQColor(GetColor()));
        return;
    }
    // Drawing rows changes the canvas font, so each paint starts again from the tree's own font.
    canvas_->GetFont()->Assign(GetFont());
    canvas_->BeginPaint(Painter);
    // A print job pumping messages: the screen is painted as the screen.
    const bool wasPrinting = printing_;
    const int savedHorz = horzPos_;
    const uint8_t savedFlags = canvas_->Flags;
    // While printing_ is set, the drawing methods leave out backgrounds and selection colours. It
    // is switched off for this paint, together with the print job's horizontal position and fill
    // flag, and put back afterwards.
    if (printing_) {
        printing_ = false;
        horzPos_ = screenHorzPos_;
        canvas_->Flags &= uint8_t(~cfNoTextFill);
    }
    inPaint_ = true;
    try {
        // QRect::right() and bottom() give the last pixel inside, while TRect edges lie just
        // outside, hence the + 1.
        DrawTreeView(Rect(clip.x(), clip.y(), clip.right() + 1, clip.bottom() + 1));
    } catch (...) {
        // The state is put back before rethrowing; otherwise a print job in progress would go on
        // with the screen's settings and the canvas would stay tied to this painter.
        inPaint_ = false;
        printing_ = wasPrinting;
        horzPos_ = savedHorz;
        canvas_->Flags = savedFlags;
        canvas_->EndPaint();
        throw;
    }
    inPaint_ = false;
    printing_ = wasPrinting;
    horzPos_ = savedHorz;
    canvas_->Flags = savedFlags;
    scrollDX_ = scrollDY_ = 0;
    canvas_->EndPaint();
}

// Draws back to front: the rows, the focus rectangle, the area below the rows, the drop mark and
// the rubber band. The overlays come after the rows because a row's fill would cover them.
void TZcCustomTreeView::DrawTreeView(const TRect& R)
{
    const TRect dr = GetDrawRect();
    // The first row that reaches into R.
    TZcTreeNode* n = Items()->GetFirstVisibleRect(R);
    int y = n ? NodePositionY(n) : dr.Top;
    int lastBottom = y;
    if (!n || y >= R.Bottom) {
        DrawBackground(nullptr, R);
        lastBottom = R.Bottom;
    } else {
        canvas_->SetCopyMode(cmSrcCopy);
        // The update rectangle takes the view's colour once; the parts then fill only what
        // differs from it (selection, node colours).
        if (!printing_) {
            canvas_->GetBrush()->SetColor(GetColor());
            canvas_->FillRect(R);
            // While this is set, DrawBackground and DrawNodeText skip fills in the tree's own
            // colour. It holds only inside the row loop and is cleared before anything else is
            // drawn.
            backgroundFilled_ = true;
        }
        while (n && y < R.Bottom) {
            const int h = NodeRowHeight(n);
            TNodeRects rects;
            GetNodeDispInfoByPos(n, {NodePositionX(n), y}, rects);
            InternalDrawNode(n, rects, R);
            // Only the first row's position is looked up; the following ones come from adding up
            // row heights.
            y += h;
            lastBottom = y;
            n = n->GetNextVisibleExternal();
        }
        // The fill above already reached the bottom of R, so no background is left to draw below
        // the last row.
        if (backgroundFilled_) lastBottom = R.Bottom;
        backgroundFilled_ = false;
    }
    // The focus rectangle.
    TZcTreeNode* f = focused_;
    if (f && (IsRowSelect() || AllowDrawText(f)) && AllowDrawFocusRect(f)) {
        const int fy = NodePositionY(f, true);
        if (fy != INT_MAX && fy >= dr.Top && fy < dr.Bottom) {
            // For an unselected node the pen is clHighlight combined with itself, which gives 0
            // (black), and the brush is black inverted, which gives white.
            const TColor pen =
                ColorToRGB(f->GetSelected() ? activeSelectedColor_ : clHighlight) ^ ColorToRGB(clHighlight);
            const TColor brush = ColorToRGB(f->GetSelected() ? activeSelectedColor_ : clBlack) ^ 0xFFFFFF;
            canvas_->GetPen()->SetColor(pen);
            canvas_->GetBrush()->SetColor(brush);
            canvas_->DrawFocusRect(GetFocusRect());
        }
    }
    if (lastBottom < R.Bottom) DrawBackground(nullptr, Rect(R.Left, lastBottom, R.Right, R.Bottom));
    drawDropMark();
    // The rubber-band frame, drawn inverted over the rows.
    if (selecting_ && frameShown_ && !emptyRect(frameRect_)) {
        QPainter* p = canvas_->Painter();
        p->save();
        // Combining white with the pixels below inverts them, so the dotted frame shows on light
        // and dark rows alike.
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        QPen pen(Qt::white);
        pen.setStyle(Qt::DotLine);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen covers one pixel more than the given width and height,
        // hence the - 1.
        p->drawRect(QRect(frameRect_.Left, frameRect_.Top, frameRect_.Width() - 1, frameRect_.Height() - 1));
        p->restore();
    }
}

void TZcCustomTreeView::drawDropMark()
{
    if (!dropTarget_ || (dropTargetKind_ != tkUp && dropTargetKind_ != tkDown)) return;
    TRect fr;
    GetNodeFocusRect(dropTarget_, fr);
    if (emptyRect(fr)) return;
    // The line lies just inside the row: for a rectangle from 20 to 40 it is at 21 for tkUp and at
    // 38 for tkDown. The two fills after it add short upright ends.
    const int y = dropTargetKind_ == tkUp ? fr.Top + 1 : fr.Bottom - 2;
    QPainter* p = canvas_->Painter();
    if (!p) return;
    UseCanvasFont(NodeDrawFont(dropTarget_));
    const QColor c = ToQColor(GetNodeFontColor(dropTarget_, NodeDrawFont(dropTarget_)->GetColor()));
    p->fillRect(QRect(fr.Left - 1, y, fr.Right - fr.Left + 1, 1), c);
    p->fillRect(QRect(fr.Left, y - 1, 1, 4), c);
    p->fillRect(QRect(fr.Right - 1, y - 1, 1, 4), c);
}

void TZcCustomTreeView::DrawNode(TZcTreeNode* Node, const TRect& R)
{
    TNodeRects rects;
    GetNodeDispInfo(Node, rects);
    InternalDrawNode(Node, rects, R);
}

// Draws only the parts that overlap R horizontally; the row loop has already chosen the rows
// vertically. The space right of the text is filled last.
void TZcCustomTreeView::InternalDrawNode(TZcTreeNode* Node, const TNodeRects& Rects, const TRect& R)
{
    auto overlaps = [&](const TRect& p) { return !emptyRect(p) && p.Right > R.Left && p.Left < R.Right; };
    if (overlaps(Rects[npLines])) DrawNodeLines(Node, Rects[npLines]);
    if (overlaps(Rects[npButton])) DrawNodeButton(Node, Rects[npButton]);
    if (overlaps(Rects[npCheckBox])) DrawNodeCheckBox(Node, Rects[npCheckBox]);
    if (overlaps(Rects[npStateImage])) DrawNodeStateImage(Node, Rects[npStateImage]);
    if (overlaps(Rects[npImage])) DrawNodeImage(Node, Rects[npImage]);
    if (overlaps(Rects[npText])) DrawNodeText(Node, Rects[npText]);
    // The text may end left of R, so the fill starts no earlier than R.Left.
    const int from = std::max(Rects[npText].Right, R.Left);
    if (from < R.Right) DrawBackground(Node, Rect(from, Rects[npText].Top, R.Right, Rects[npText].Bottom));
}

// Gives a selection colour only in full-row selection, for a selected node or a tkStandard drop
// target; otherwise the caller's Default comes back. Editing counts as having the focus.
TColor TZcCustomTreeView::GetSelectedColor(TZcTreeNode* Node, TColor Default)
{
    if (!Node || !(rowSelect_ && rowSelectType_ == rtFull)) return Default;
    if (!(Node->GetSelected() || (Node == dropTarget_ && dropTargetKind_ == tkStandard))) return Default;
    const bool focused = Focused() || editing_;
    if (focused) return activeSelectedColor_;
    return hideSelection_ ? Default : inactiveSelectedColor_;
}

TColor TZcCustomTreeView::GetNodeBackgroundColor(TZcTreeNode* Node)
{
    return GetSelectedColor(Node, GetColor());
}

void TZcCustomTreeView::DrawBackground(TZcTreeNode* Node, const TRect& R)
{
    // Outside a window paint, printing leaves the background alone. A null Node gives the tree's
    // own colour.
    if (emptyRect(R) || (printing_ && !inPaint_)) return;
    const TColor c = GetNodeBackgroundColor(Node);
    if (backgroundFilled_ && c == GetColor()) return;
    canvas_->GetBrush()->SetColor(c);
    canvas_->FillRect(R);
}

void TZcCustomTreeView::DrawNodeLineSection(TZcTreeNode* Ancestor, TZcTreeNode* Node, const TRect& Column)
{
    // DrawNodeLines sets linesFilled_ after filling the whole part, so the sections do not fill it
    // again.
    if (!printing_ && !linesFilled_) DrawBackground(Node, Column);
    // The line runs through an ancestor's column only when that ancestor has a next sibling
    // further down to connect to.
    if (!showLines_ || !Ancestor->GetNextSibling()) return;
    canvas_->GetPen()->SetColor(linesColor_);
    canvas_->GetBrush()->SetColor(GetColor());
    canvas_->SetPattern(0xAA);
    const int x = Column.Left + (Column.Width() - 1) / 2;
    canvas_->DrawVertDotLine(x, Column.Top, Column.Bottom);
}

void TZcCustomTreeView::DrawNodeLines(TZcTreeNode* Node, const TRect& R)
{
    // One fill for the whole part; the sections then only draw their lines.
    if (!printing_) DrawBackground(Node, R);
    linesFilled_ = true;
    int right = R.Right;
    // Walks from the parent to the root while the columns go from right to left. With R from 0 to
    // 40 and indents of 20, the parent gets 20 to 40 and its parent 0 to 20.
    for (TZcTreeNode* a = Node->GetParent(); a; a = a->GetParent()) {
        const int w = NodeIndent(a);
        TRect col = Rect(right - w, R.Top, right, R.Bottom);
        if (w > 0) DrawNodeLineSection(a, Node, col);
        right -= w;
        if (right <= R.Left) break;
    }
    linesFilled_ = false;
}

void TZcCustomTreeView::DrawNodeButton(TZcTreeNode* Node, const TRect& R)
{
    if (!printing_) DrawBackground(Node, R);
    const bool button = Node->GetHasChildren() && showButtons_;
    TRect br;
    int y;
    if (button) {
        br = NodeButtonRect(Node, R);
        y = br.Top + br.Height() / 2;
    } else {
        // Without a button the branch point is rounded down to an even y: a row at 37 with height
        // 17 gives 45, then 44.
        y = (R.Top + R.Height() / 2) & ~1;
    }
    const int x = R.Left + (R.Width() - 1) / 2;
    if (button) {
        canvas_->GetBrush()->SetColor(linesColor_);
        canvas_->FrameRect(br);
        TRect sr = SymbolRect(br);
        QPainter* p = canvas_->Painter();
        if (p) {
            const int my = sr.Top + sr.Height() / 2, mx = sr.Left + sr.Width() / 2;
            p->fillRect(QRect(sr.Left, my, sr.Width(), 1), Qt::black);
            // On screen a collapsed node gets the upright stroke, which turns the minus into a
            // plus.
            if (!Node->GetExpanded() && !printing_) p->fillRect(QRect(mx, sr.Top, 1, sr.Height()), Qt::black);
        }
    }
    if (!showLines_) return;
    canvas_->GetPen()->SetColor(linesColor_);
    canvas_->GetBrush()->SetColor(GetColor());
    canvas_->SetPattern(0xAA);
    const bool firstOfTree = Node == Items()->GetFirstNode();
    // Nothing lies above the very first node, so its line starts at the branch point instead of
    // the top of the row.
    const int upperFrom = firstOfTree ? y : R.Top;
    const int upperTo = button ? br.Top : y;
    if (upperTo > upperFrom) canvas_->DrawVertDotLine(x, upperFrom, upperTo);
    if (Node->GetNextSibling()) canvas_->DrawVertDotLine(x, button ? br.Bottom - 1 + 1 : y, R.Bottom);
    const int hFrom = button ? br.Right + 1 : x;
    if (R.Right > hFrom) canvas_->DrawHorzDotLine(hFrom, y, R.Right);
}

void TZcCustomTreeView::DrawNodeCheckBox(TZcTreeNode* Node, const TRect& R)
{
    const bool radio = Node->GetNodeType() == ntRadioButton;
    const TSize g = CheckGlyphSize();
    TRect gr = Rect(R.Left + (R.Width() - g.cx) / 2, R.Top + (R.Height() - g.cy) / 2, 0, 0);
    gr.Right = gr.Left + g.cx;
    gr.Bottom = gr.Top + g.cy;
    if (!printing_) {
        canvas_->GetBrush()->SetColor(GetNodeBackgroundColor(Node));
        // A circle leaves the corners of its glyph square uncovered, so for radio buttons the
        // whole part is filled. The square box paints its own face and can be left out.
        canvas_->FillRectExclude(R, radio ? TRect() : gr);
    }
    QPainter* p = canvas_->Painter();
    if (!p) return;
    // Drawn by us: a sunken square (or circle) with a check mark or a dot.
    p->save();
    p->setRenderHint(QPainter::Antialiasing, radio);
    const QColor frame = flatChecks_ ? QColor(0, 0, 0) : QColor(128, 128, 128);
    const bool grayed = Node->GetState() == cbGrayed;
    const QColor face = grayed ? QColor(192, 192, 192) : QColor(255, 255, 255);
    const QColor mark = grayed ? QColor(128, 128, 128) : QColor(0, 0, 0);
    // The half-pixel offset puts the one-pixel frame on pixel centres, so it stays sharp.
    const QRectF box(gr.Left + 0.5, gr.Top + 0.5, g.cx - 1, g.cy - 1);
    p->setPen(frame);
    p->setBrush(face);
    if (radio)
        p->drawEllipse(box);
    else
        p->drawRect(box);
    if (Node->GetState() != cbUnchecked) {
        if (radio) {
            p->setPen(Qt::NoPen);
            p->setBrush(mark);
            // The dot is inset by 4 pixels on each side, so a 13 pixel glyph gets a 5 pixel dot.
            p->drawEllipse(QRectF(gr.Left + 4, gr.Top + 4, g.cx - 8, g.cy - 8));
        } else {
            QPen pen(mark);
            pen.setWidth(2);
            p->setPen(pen);
            const int l = gr.Left, t = gr.Top;
            p->drawLine(l + 3, t + 6, l + 5, t + 9);
            p->drawLine(l + 5, t + 9, l + 9, t + 3);
        }
    }
    p->restore();
}

void TZcCustomTreeView::DrawNodeStateImage(TZcTreeNode* Node, const TRect& R)
{
    if (!printing_) {
        canvas_->GetBrush()->SetColor(GetColor());
        canvas_->FillRect(R);
    }
    if (!stateImages_) return;
    stateImages_->Draw(canvas_, R.Left, R.Top + (R.Height() - stateImages_->GetHeight()) / 2,
                       Node->GetStateIndex());
}

void TZcCustomTreeView::DrawNodeImage(TZcTreeNode* Node, const TRect& R)
{
    if (!images_) return;
    int index;
    if (Node->GetSelected()) {
        // The index is read from the node only after this call, so a value set during the call is
        // the one drawn.
        DoGetSelectedIndex(Node);
        index = Node->GetSelectedIndex();
    } else {
        DoGetImageIndex(Node);
        index = Node->GetImageIndex();
    }
    const TColor bk = IsRowSelect() ? GetSelectedColor(Node, GetColor()) : GetColor();
    if (!printing_) {
        canvas_->GetBrush()->SetColor(bk);
        canvas_->FillRect(R);
    }
    // An index outside the list draws neither image nor overlay, but the background has been
    // filled by then.
    if (index < 0 || index >= images_->Count()) return;
    const int y = R.Top + (R.Height() - images_->GetHeight()) / 2;
    QPainter* p = canvas_->Painter();
    if (Node->GetCut() && p) {
        p->save();
        // Only the node's image is drawn half transparent; the overlay follows after restore at
        // full strength.
        p->setOpacity(0.5);
        images_->Draw(canvas_, R.Left, y, index);
        p->restore();
    } else {
        images_->Draw(canvas_, R.Left, y, index);
    }
    const int ov = Node->GetOverlayIndex();
    if (ov >= 0 && ov < images_->Count()) images_->Draw(canvas_, R.Left, y, ov);
}

TColor TZcCustomTreeView::GetNodeBrushColor(TZcTreeNode* Node, TColor Default)
{
    // A tkStandard drop target takes the active colour whatever the focus or selection.
    // GetNodeFontColor tests the same conditions in the same order; keep the two in step, or the
    // text may get a colour meant for another background.
    if (Node == dropTarget_ && dropTargetKind_ == tkStandard) return activeSelectedColor_;
    if (!Node->GetSelected()) return Default;
    if (Focused() || editing_) return activeSelectedColor_;
    return (hideSelection_ || IsDesigning()) ? Default : inactiveSelectedColor_;
}

TColor TZcCustomTreeView::GetNodeFontColor(TZcTreeNode* Node, TColor Default)
{
    if (Node == dropTarget_ && dropTargetKind_ == tkStandard) return activeSelectedFontColor_;
    if (!Node->GetSelected()) return Default;
    if (Focused() || editing_) return activeSelectedFontColor_;
    return (hideSelection_ || IsDesigning()) ? Default : inactiveSelectedFontColor_;
}

void TZcCustomTreeView::GetNodeFocusRect(TZcTreeNode* Node, TRect& R)
{
    // In full-row selection the rectangle spans the drawing width from 0; otherwise it is the text
    // part alone.
    if (rowSelect_ && rowSelectType_ == rtFull) {
        TNodeRects r;
        GetNodeDispInfoEx(Node, r, true);
        R = Rect(0, r[npText].Top, GetDrawRect().Right, r[npText].Bottom);
    } else {
        TNodeRects r;
        GetNodeDispInfoEx(Node, r, true);
        R = r[npText];
    }
}

TRect TZcCustomTreeView::GetFocusRect()
{
    TRect r;
    if (focused_) GetNodeFocusRect(focused_, r);
    return r;
}

bool TZcCustomTreeView::AllowDrawFocusRect(TZcTreeNode* Node) { return Focused() && Node == focused_; }

// The node being edited is not drawn as text on the screen, but a print shows it.
bool TZcCustomTreeView::AllowDrawText(TZcTreeNode* Node) { return Node != editNode_ || printing_; }

void TZcCustomTreeView::DrawNodeText(TZcTreeNode* Node, const TRect& R)
{
    TFont* font = NodeDrawFont(Node);
    if (!AllowDrawText(Node)) {
        canvas_->GetBrush()->SetColor(GetColor());
        canvas_->FillRect(R);
        return;
    }
    UseCanvasFont(font);
    TColor fontColor = font->GetColor();
    const bool hot = Node == hotNode_ && !printing_;
    if (!printing_) {
        if (hot) fontColor = activeSelectedColor_;
        canvas_->GetBrush()->SetColor(GetNodeBrushColor(Node, Node->GetColor()));
        // The hot colour is passed as the default, so a node shown as selected keeps its selection
        // font colour.
        fontColor = GetNodeFontColor(Node, fontColor);
    } else {
        canvas_->GetBrush()->SetColor(Node->GetColor());
    }
    canvas_->GetFont()->SetColor(fontColor);
    // The whole part takes the brush once (the ring around the text, where the focus rectangle
    // goes, and the text's own background); the text is then drawn without a fill of its own.
    TRect inner = Rect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
    // The fill is skipped when the row loop has already put down the same colour.
    if (!printing_ && !(backgroundFilled_ && canvas_->GetBrush()->GetColor() == GetColor()))
        canvas_->FillRect(R);
    // Tells DrawEditor that the background is in place. It is reset on an exception too, since a
    // later call would otherwise leave out fills it needs.
    textFilled_ = !printing_;
    try {
        DrawEditor(Node, Node->GetText(), 0, inner);
    } catch (...) {
        textFilled_ = false;
        throw;
    }
    textFilled_ = false;
    if (hot) {
        const TFontInfo* fi = GetFontInfo(font->GetHandle());
        // Of the 2 pixels below the ascent, one is the ring and one is DrawEditor's inset, so the
        // line meets the baseline when the text takes up the whole inner height.
        const int uy = R.Top + (fi ? fi->Ascent : 0) + 2;
        if (QPainter* p = canvas_->Painter())
            p->fillRect(QRect(R.Left, uy, R.Width(), 1), ToQColor(fontColor));
    }
}

void TZcCustomTreeView::DrawEditor(TZcTreeNode* Node, const std::string& Text, int Column, const TRect& R)
{
    if (TWinControl* ed = editors_.empty() ? nullptr : GetEditor(Node, Column)) {
        TRect r = R;
        TZcEditorDrawRec rec{Text.c_str(), &r, IsWordWrap()};
        // A non-zero answer means the editor has drawn the cell itself. It gets a copy of the
        // rectangle, so changes to it do not affect the drawing below.
        if (ed->Perform(DM_DRAW, WPARAM(&rec), LPARAM(canvas_)) != 0) return;
    }
    const int h = GetEditorHeight(Node, Text, Column);
    // Centres the text vertically and then insets it by one pixel: in a 30 pixel part a height of
    // 20 starts 5 down, leaving 18 pixels after the inset.
    TRect tr = Rect(R.Left, R.Top + (R.Height() - h) / 2, R.Right, 0);
    tr.Bottom = tr.Top + h;
    tr.Left += 1;
    tr.Top += 1;
    tr.Bottom -= 1;
    if (IsWordWrap()) {
        DrawMultiLineText(canvas_, Text, tr, true);
    } else {
        QPainter* p = canvas_->Painter();
        if (textFilled_ && p) {
            // The background is down already: the text is drawn straight, clipped to its
            // rectangle only when it may not fit.
            TFont* f = canvas_->GetFont();
            const TFontInfo* fi = GetFontInfo(f->GetHandle());
            // CachedTextWidth is used only when nsWidthCalculated says it has been computed.
            // Without it, or when the text may be too wide or too high, the drawing is clipped.
            const bool fits = Node->Has(nsWidthCalculated) && tr.Width() + 2 >= Node->CachedTextWidth - 2 &&
                              tr.Height() >= (fi ? fi->Height : 0);
            if (!fits) {
                p->save();
                p->setClipRect(QRect(tr.Left, tr.Top, tr.Width(), tr.Height()), Qt::IntersectClip);
            }
            const int baseline = tr.Top + (fi ? fi->Ascent : 0);
            // Text the fast path refuses, such as non-ASCII text or a joined pair, is drawn by the
            // painter at the same baseline.
            if (!DrawPlainText(p, f, tr.Left, baseline, Text)) {
                p->setFont(f->GetQFont());
                p->setPen(ToQColor(f->GetColor()));
                p->drawText(QPoint(tr.Left, baseline),
                            QString::fromUtf8(Text.data(), qsizetype(Text.size())));
            }
            if (!fits) p->restore();
        } else {
            canvas_->ExtTextOut(tr.Left, tr.Top, ETO_CLIPPED | ETO_OPAQUE, &tr, Text);
        }
    }
    // When DrawNodeText has not filled the part, the area around the text is filled here unless
    // cfNoTextFill forbids it.
    if (!textFilled_ && !(canvas_->Flags & cfNoTextFill)) canvas_->FillRectExclude(R, tr);
}
