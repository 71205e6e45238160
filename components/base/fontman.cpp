// The font-metrics cache: per-font advance widths and text metrics, most recently used first.
#include "components/base/fontman.h"

#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Unicode of the bytes 0x80-0x9F in Windows-1252 (0 where the code page has none).
const char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// A font of 0 marks the record as free; lookup sets it only once widths and info are filled.
struct FontRecord {
    HFONT font = 0;
    TFontInfo info;
    std::array<int32_t, 256> widths{};
};

// Keeps up to 32 measured fonts. Records never move: order_ holds pointers into records_, most
// recently used first, so a reorder shifts pointers and not the width tables. A copy of the
// manager would still point into the original's records.
class TFontManager {
public:
    FontRecord* lookup(HFONT font)
    {
        int pos = 0;
        for (; pos < kRecords; ++pos) {
            FontRecord* r = order_[size_t(pos)];
            // Free records stand behind the used ones, so the first free one ends the search.
            if (r->font == 0) break;
            if (r->font == font) {
                moveToFront(pos);
                return r;
            }
        }
        // Not found: the last record (least recently used, or free) is measured anew.
        FontRecord* r = order_[kRecords - 1];
        // Cleared before measuring, so that an exception halfway leaves a free record and not the
        // old font's handle on partly overwritten widths.
        r->font = 0;
        measure(*r, font);
        r->font = font;
        moveToFront(kRecords - 1);
        return r;
    }
    int measured = 0;

    TFontManager()
    {
        for (int i = 0; i < kRecords; ++i) order_[size_t(i)] = &records_[size_t(i)];
    }

private:
    static constexpr int kRecords = 32;

    // Shifts the pointers before pos back by one place: A B C with pos 2 becomes C A B. With pos 0
    // nothing changes.
    void moveToFront(int pos)
    {
        FontRecord* r = order_[size_t(pos)];
        for (int i = pos; i > 0; --i) order_[size_t(i)] = order_[size_t(i - 1)];
        order_[0] = r;
    }

    void measure(FontRecord& r, HFONT font)
    {
        ++measured;
        QFontMetrics fm(FontOfHandle(font));
        for (int c = 0; c < 256; ++c) {
            // Byte 0x80 is thus measured as U+20AC, while 0xE9 stays U+00E9.
            char16_t u = c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : char16_t(c);
            // NUL and the bytes without a Windows-1252 character get width 0, so they add nothing
            // to a sum.
            r.widths[size_t(c)] =
                c == 0 || (c >= 0x80 && c < 0xA0 && u == 0) ? 0 : fm.horizontalAdvance(QChar(u));
        }
        r.info.Overhang = 0;
        r.info.Ascent = std::max(1, fm.ascent());
        r.info.Descent = std::max(0, fm.descent());
        int ave = fm.averageCharWidth();
        if (ave <= 0) ave = std::max(1, fm.horizontalAdvance(QChar('x')));
        r.info.DoubleAveWidth = 2 * ave;
        r.info.Height = std::max(1, fm.height());
    }

    std::array<FontRecord, kRecords> records_;
    std::array<FontRecord*, kRecords> order_;
};

TFontManager& manager()
{
    static TFontManager m;
    return m;
}

}  // namespace

// A font that was pushed out and is asked for again counts a second time.
int FontManagerMeasureCount() { return manager().measured; }

// With Count 0 the font is still looked up, and measured if need be, so FontInfo is filled all the
// same.
int GetWidthAndInfo(HFONT Font, const char* S, int Count, TFontInfo* FontInfo, int* Widths)
{
    FontRecord* r = manager().lookup(Font);
    if (FontInfo) {
        FontInfo->Overhang = r->info.Overhang;
        FontInfo->Ascent = r->info.Ascent;
        FontInfo->Descent = r->info.Descent;
        FontInfo->DoubleAveWidth = r->info.DoubleAveWidth;
    }
    int total = 0;
    for (int i = 0; i < Count; ++i) {
        // Where char is signed, byte 0xE9 would index at -23 without the cast.
        int w = r->widths[static_cast<unsigned char>(S[i])];
        if (Widths) Widths[i] = w;
        total += w;
    }
    return total;
}

int GetWidth(HFONT Font, const char* S, int Count)
{
    // Returns before the lookup, so an empty run neither measures a font nor changes the order of
    // use.
    if (Count <= 0) return 0;
    return GetWidthAndInfo(Font, S, Count, nullptr, nullptr);
}

int GetWidths(HFONT Font, const char* S, int Count, int* Widths)
{
    FontRecord* r = manager().lookup(Font);
    int total = 0;
    // Count is tested first, so S[Count] is not read. Entries of Widths from the NUL onwards stay
    // as they were.
    for (int i = 0; i < Count && S[i]; ++i) {
        int w = r->widths[static_cast<unsigned char>(S[i])];
        if (Widths) Widths[i] = w;
        total += w;
    }
    return total;
}

namespace {

// GetCharsInWidth over the characters At(0), At(1), ... At(Count - 1).
template <class CharAt>
int charsInWidth(const int32_t* Widths, CharAt At, int Count, int Width, bool WholeOnly, int& Pos)
{
    int x = 0, n = 0;
    // Four characters a step while all four fit: one comparison and branch for four lookups.
    for (; n + 4 <= Count; n += 4) {
        // Testing only the sum of four is enough as long as no width is negative: if all four fit,
        // so does each shorter start. When they don't, the loop below finds the exact place.
        const int t = x + Widths[At(n)] + Widths[At(n + 1)] + Widths[At(n + 2)] + Widths[At(n + 3)];
        if (t > Width) break;
        x = t;
    }
    for (; n < Count; ++n) {
        const int w = Widths[At(n)];
        if (x + w > Width) {
            // With widths of 7 and Width 32, four characters take 28 and the 4 pixels left exceed
            // 7 / 2 = 3, so the fifth counts and Pos becomes 35, beyond Width. With Width 30 only
            // 2 are left: the result is 4 and Pos 28.
            if (!WholeOnly && Width - x > w / 2) {
                Pos = x + w;
                return n + 1;
            }
            Pos = x;
            return n;
        }
        x += w;
    }
    Pos = x;
    return Count;
}

}  // namespace

int GetCharsInWidth(HFONT Font, const char* S, int Count, int Width, bool FromEnd, bool WholeOnly, int& Pos)
{
    // Set before the early return, so Pos is defined for an empty run too.
    Pos = 0;
    if (Count <= 0) return 0;
    const int32_t* widths = manager().lookup(Font)->widths.data();
    const auto* s = reinterpret_cast<const unsigned char*>(S);
    if (FromEnd) {
        // Index 0 is the last character and higher indexes walk backwards, so the same scan serves
        // both directions.
        const unsigned char* last = s + Count - 1;
        return charsInWidth(
            widths, [last](int i) { return *(last - i); }, Count, Width, WholeOnly, Pos);
    }
    return charsInWidth(
        widths, [s](int i) { return s[i]; }, Count, Width, WholeOnly, Pos);
}

const TFontInfo* GetFontInfo(HFONT Font) { return &manager().lookup(Font)->info; }
