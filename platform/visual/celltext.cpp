// Drawing text whose characters each stand in a cell of their own.
#include "platform/visual/celltext.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>

#include <unordered_map>
#include <vector>

namespace {

// The raw fonts of the fonts drawn lately; a handle names one font for the life of the process.
const QRawFont& rawFontOf(const QFont& Font, HFONT Handle)
{
    thread_local std::unordered_map<HFONT, QRawFont> cache;
    auto it = cache.find(Handle);
    if (it != cache.end()) return it->second;
    // The cache is emptied whole at 64 fonts, which ends every reference handed out earlier, so a
    // caller must not keep one across another call.
    if (cache.size() >= 64) cache.clear();
    return cache.emplace(Handle, QRawFont::fromFont(Font)).first->second;
}

void drawOne(QPainter& P, int X, int Baseline, char32_t C)
{
    P.drawText(QPoint(X, Baseline), QString::fromUcs4(&C, 1));
}

}  // namespace

// Dx needs an entry for each character of Text. Font is never set on P here, so drawOne uses
// whatever font P already has.
void DrawTextInCells(QPainter& P, const QFont& Font, HFONT Handle, int X, int Baseline,
                     const std::u32string& Text, const int* Dx)
{
    const QPaintEngine* engine = P.paintEngine();
    const QRawFont* raw =
        engine && engine->type() == QPaintEngine::Raster ? &rawFontOf(Font, Handle) : nullptr;
    if (!raw || !raw->isValid()) {
        // X moves by Dx[i] before i steps on: from X = 10 with advances 8, 16, 8 the characters
        // start at 10, 18 and 34.
        for (size_t i = 0; i < Text.size(); X += Dx[i], ++i) drawOne(P, X, Baseline, Text[i]);
        return;
    }
    // Blanks draw nothing, unless a line runs through the text.
    const bool keepBlanks = Font.underline() || Font.strikeOut() || Font.overline();
    thread_local QList<quint32> glyphs;
    thread_local QList<QPointF> positions;
    // The lists outlive the call, so glyphs of the previous text must go first.
    glyphs.clear();
    positions.clear();
    std::vector<std::pair<int, char32_t>> fallback;
    int x = X;
    for (size_t i = 0; i < Text.size(); x += Dx[i], ++i) {
        const char32_t c = Text[i];
        if (c == U' ' && !keepBlanks) continue;
        quint32 g = 0;
        int n = 1;
        // One QChar holds a single UTF-16 unit, so code points from 0x10000 up, and lone
        // surrogates, keep g at 0 and go to the fallback.
        if (c < 0x10000 && (c < 0xD800 || c > 0xDFFF)) {
            const QChar q{char16_t(c)};
            if (!raw->glyphIndexesForChars(&q, 1, &g, &n) || n != 1) g = 0;
        }
        if (g == 0) {
            fallback.emplace_back(x, c);
            continue;
        }
        glyphs.push_back(g);
        positions.push_back(QPointF(x, Baseline));
    }
    if (!glyphs.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(*raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        run.setUnderline(Font.underline());
        run.setStrikeOut(Font.strikeOut());
        run.setOverline(Font.overline());
        // The positions are already in the painter's coordinates, hence the zero origin.
        P.drawGlyphRun(QPointF(0, 0), run);
    }
    for (const auto& [at, c] : fallback) drawOne(P, at, Baseline, c);
}
