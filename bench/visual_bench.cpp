// Painting and measuring through the visual layer against Qt directly, side by side in one
// run: a 1920x1080 picture full of coloured text runs drawn through TCanvas and through
// QPainter, and the font-metrics cache's GetCharsInWidth against QFontMetrics on a
// 200-character run. QFontMetrics is used its best ways without a cache: the widths of whole
// starts of the run (horizontalAdvance of the string up to a length, the longest start that
// fits found by halving) and the advance of each character summed; the cache must be at least
// 5x the faster of the two. Qt is also given a cache as ours has one (each character's advance
// asked once into a table, then summed): that loop is the least work any cache can do, the
// limit, and the goal there is to cost no more than it. Ends with one line per goal.
#include "components/base/fontman.h"
#include "platform/visual/graphics.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    int x, y;
    TColor fg, bg;
    std::string text;
};

std::vector<Run> makeRuns(const QFont& font)
{
    static const char* words[] = {"<div",   "class=\"main\">", "function",   "return",
                                  "value;", "&nbsp;",          "// comment", "href=\"index.html\"",
                                  "</p>",   "while",           "(i < n)",    "{",
                                  "}",      "color:",          "#ff0000;"};
    static const TColor colours[] = {clNavy, clMaroon, clGreen, clPurple, clTeal, clBlack, clBlue, clRed};
    QFontMetrics fm(font);
    std::vector<Run> runs;
    int lineH = fm.height();
    int k = 0;
    for (int y = 0; y + lineH <= 1080; y += lineH) {
        int x = 0;
        while (x < 1900) {
            Run r;
            r.text = words[k % 15];
            r.text += ' ';
            r.fg = colours[k % 8];
            r.bg = k % 5 == 0 ? clSilver : clWhite;
            r.x = x;
            r.y = y;
            x += fm.horizontalAdvance(QString::fromStdString(r.text));
            runs.push_back(r);
            ++k;
        }
    }
    return runs;
}

template <class F>
double once(F& f)
{
    auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The best time of each, the two taking turns, so that a busy machine slows both alike.
template <class A, class B>
std::pair<double, double> bestOfBoth(int reps, A a, B b)
{
    double ba = 1e100, bb = 1e100;
    for (int i = 0; i < reps; ++i) {
        ba = std::min(ba, once(a));
        bb = std::min(bb, once(b));
    }
    return {ba, bb};
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    SetFixedSystemColors(true);

    // ---- canvas against QPainter ----
    TBitmap bmp;
    bmp.SetSize(1920, 1080);
    TCanvas* canvas = bmp.GetCanvas();
    canvas->GetFont()->SetName("DejaVu Sans Mono");
    canvas->GetFont()->SetHeight(-13);
    const QFont font = canvas->GetFont()->GetQFont();
    std::vector<Run> runs = makeRuns(font);
    QImage direct(1920, 1080, QImage::Format_RGB32);

    auto viaCanvas = [&] {
        for (const Run& r : runs) {
            canvas->GetFont()->SetColor(r.fg);
            canvas->GetBrush()->SetColor(r.bg);
            canvas->TextOut(r.x, r.y, r.text);
        }
        bmp.Dormant();
    };
    auto viaPainter = [&] {
        QPainter p(&direct);
        p.setFont(font);
        QFontMetrics fm(font);
        for (const Run& r : runs) {
            QString s = QString::fromUtf8(r.text.data(), qsizetype(r.text.size()));
            p.fillRect(QRect(r.x, r.y, fm.horizontalAdvance(s), fm.height()), ToQColor(r.bg));
            p.setPen(ToQColor(r.fg));
            p.drawText(QPoint(r.x, r.y + fm.ascent()), s);
        }
    };
    viaCanvas();
    viaPainter();
    auto [ours, anchor] = bestOfBoth(40, viaCanvas, viaPainter);
    double overhead = (ours / anchor - 1.0) * 100.0;
    std::printf("canvas: %zu runs on 1920x1080: TCanvas %.2f ms, QPainter %.2f ms (%+.1f %%)\n", runs.size(),
                ours, anchor, overhead);

    // ---- GetCharsInWidth against QFontMetrics ----
    TFont f;
    f.SetName("DejaVu Sans");
    f.SetHeight(-13);
    HFONT h = f.GetHandle();
    std::string text;
    for (int i = 0; i < 200; ++i) text += char('a' + (i * 7) % 26);
    QFontMetrics fm(f.GetQFont());
    const QString qtext = QString::fromLatin1(text.data(), 200);
    int full = GetWidth(h, text.data(), 200);
    const int rounds = 20000;
    volatile int sink = 0;
    auto viaCache = [&] {
        for (int i = 0; i < rounds; ++i) {
            int pos = 0;
            sink = sink + GetCharsInWidth(h, text.data(), 200, full - (i % 50), false, false, pos);
        }
    };
    // The longest start of the run whose whole width fits.
    auto fitting = [&](int width) {
        int lo = 0, hi = 200;
        while (lo < hi) {
            const int mid = (lo + hi + 1) / 2;
            if (fm.horizontalAdvance(qtext, mid) <= width)
                lo = mid;
            else
                hi = mid - 1;
        }
        return lo;
    };
    auto fittingByChar = [&](int width) {
        int x = 0, n = 0;
        for (; n < 200; ++n) {
            const int w = fm.horizontalAdvance(QLatin1Char(text[size_t(n)]));
            if (x + w > width) break;
            x += w;
        }
        return n;
    };
    // Qt given a cache too, as a program measuring text often would keep one: the advance of
    // each character, asked once (as the cache is filled once, before the clock).
    int advance[256];
    for (int c = 0; c < 256; ++c) advance[c] = fm.horizontalAdvance(QChar(char16_t(c)));
    auto fittingByTable = [&](int width) {
        int x = 0, n = 0;
        for (; n < 200; ++n) {
            const int w = advance[static_cast<unsigned char>(text[size_t(n)])];
            if (x + w > width) break;
            x += w;
        }
        return n;
    };
    auto viaWhole = [&] {
        for (int i = 0; i < rounds; ++i) sink = sink + fitting(full - (i % 50));
    };
    auto viaChars = [&] {
        for (int i = 0; i < rounds; ++i) sink = sink + fittingByChar(full - (i % 50));
    };
    auto viaTable = [&] {
        for (int i = 0; i < rounds; ++i) sink = sink + fittingByTable(full - (i % 50));
    };
    // Where the ways answer other counts than the cache (widths rounded elsewhere).
    int differWhole = 0, differChars = 0, differTable = 0;
    for (int i = 0; i < 50; ++i) {
        int pos = 0;
        const int ours = GetCharsInWidth(h, text.data(), 200, full - i, false, false, pos);
        differWhole += ours != fitting(full - i);
        differChars += ours != fittingByChar(full - i);
        differTable += ours != fittingByTable(full - i);
    }
    viaCache();
    viaWhole();
    viaChars();
    viaTable();
    auto [cache, whole] = bestOfBoth(7, viaCache, viaWhole);
    auto [cacheAgain, chars] = bestOfBoth(7, viaCache, viaChars);
    auto [cacheThird, table] = bestOfBoth(7, viaCache, viaTable);
    cache = std::min({cache, cacheAgain, cacheThird});
    const double uncached = std::min(whole, chars);
    const double speedup = uncached / cache, againstTable = table / cache;
    std::printf(
        "chars in width: %d runs of 200 characters: cache %.2f ms; QFontMetrics whole strings %.2f ms, "
        "per character %.2f ms, per character from a table of advances filled once %.2f ms "
        "(counts other than the cache's of 50: %d, %d, %d)\n",
        rounds, cache, whole, chars, table, differWhole, differChars, differTable);

    std::printf("goal canvas_text_runs_1920x1080: %+.1f%% vs QPainter (at most +15%%) %s\n", overhead,
                overhead <= 15.0 ? "met" : "not met");
    std::printf(
        "goal chars_in_width_200: %.1fx vs QFontMetrics without a cache, its fastest way (at least 5x) %s\n",
        speedup, speedup >= 5.0 ? "met" : "not met");
    std::printf(
        "goal chars_in_width_200_table: %.2fx vs a table of QFontMetrics advances summed, the limit "
        "(at least 1x) %s\n",
        againstTable, againstTable >= 1.0 ? "met" : "not met");
    return 0;
}
