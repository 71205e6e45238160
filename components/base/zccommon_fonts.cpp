// One-shot font measurements, without a cache.
#include "components/base/zccommon_fonts.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>

// Takes a font's measurements from Qt and lays them out as a Windows-style metrics record. The
// width and pitch queries fill a fresh record on every call and return one value from it, while
// the two height queries ask Qt directly. A null font leaves the record zeroed, so widths and
// heights come out as 0.
void GetFontMetrics(TFont* Font, TTextMetric& M)
{
    M = TTextMetric();
    if (!Font) return;
    const QFont& f = Font->GetQFont();
    QFontMetrics fm(f);
    M.tmAscent = std::max(1, fm.ascent());
    M.tmDescent = std::max(0, fm.descent());
    M.tmHeight = std::max(1, fm.height());
    M.tmInternalLeading = std::max(0, M.tmHeight - f.pixelSize());
    M.tmExternalLeading = std::max(0, fm.leading());
    int ave = fm.averageCharWidth();
    // When Qt gives no positive average, the advance of "x" stands in, raised to at least 1.
    M.tmAveCharWidth = ave > 0 ? ave : std::max(1, fm.horizontalAdvance(QChar('x')));
    M.tmMaxCharWidth = std::max(M.tmAveCharWidth, fm.maxWidth());
    M.tmWeight = f.bold() ? 700 : 400;
    M.tmPitchAndFamily = QFontInfo(f).fixedPitch() ? 0 : 1;
}

int GetMaxFontWidth(TFont* Font)
{
    TTextMetric m;
    GetFontMetrics(Font, m);
    return m.tmMaxCharWidth;
}

int GetAveFontWidth(TFont* Font)
{
    TTextMetric m;
    GetFontMetrics(Font, m);
    return m.tmAveCharWidth;
}

bool IsFontMonoSpaced(TFont* Font)
{
    TTextMetric m;
    GetFontMetrics(Font, m);
    // Bit 0 clear means fixed pitch, which a null font's zeroed record gives too.
    return (m.tmPitchAndFamily & 1) == 0;
}

int GetMaxFontHeight(TFont* Font) { return Font ? std::max(1, QFontMetrics(Font->GetQFont()).height()) : 0; }
int GetMinFontHeight(TFont* Font) { return Font ? std::max(1, QFontMetrics(Font->GetQFont()).height()) : 0; }
