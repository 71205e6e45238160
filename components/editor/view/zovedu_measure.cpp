// Measuring pieces of text the way the view draws them: each character in the font of its
// colour byte (one average cell each in fixed-pitch mode), control characters as their
// pictures and styles that draw capitals upper-cased.
#include "components/editor/view/zovedu_prop.h"

#include <algorithm>
#include <climits>

namespace {

// Characters From..To - 1 of S, clamped to S.
void clampRange(const TMemoString& S, int32_t& From, int32_t& To)
{
    const int32_t n = int32_t(S.size());
    From = std::clamp(From, 0, n);
    To = std::clamp(To, From, n);
}

}  // namespace

int32_t TCustomZOVedu::charAdvance(char32_t Ch, uint8_t Style)
{
    if (useMonoFont_) return CharWidth();
    TPropFont& f = propFont(Style);
    return f.Advance(MemoVisibleChar(f.Upper ? MemoUpCase(Ch) : Ch));
}

void TCustomZOVedu::CalcStringSize(const TMemoString& S, const std::string& ColorS, TSize& Size,
                                   int32_t& Extra, int32_t Count, int32_t Start)
{
    Size = {};
    Extra = 0;
    if (!HandleAllocated()) return;
    int32_t from = Start, to = int32_t(std::min<int64_t>(int64_t(Start) + std::max(Count, 0), INT_MAX));
    clampRange(S, from, to);
    int64_t width = 0;
    int32_t ascent = 0, descent = 0;
    for (int32_t i = from; i < to; ++i) {
        const uint8_t st = size_t(i) < ColorS.size() ? uint8_t(ColorS[size_t(i)]) : 0;
        width += charAdvance(S[size_t(i)], st);
        if (!useMonoFont_) {
            const TPropFont& f = propFont(st);
            ascent = std::max(ascent, f.Ascent);
            descent = std::max(descent, f.Descent);
        }
    }
    Size.cx = int32_t(std::min<int64_t>(width, INT_MAX / 4));
    // An empty piece, and every piece in fixed-pitch mode, is one line high.
    Size.cy = useMonoFont_ || from == to ? LineHeight() : ascent + descent;
}

int32_t TCustomZOVedu::SymbolsDrawn(int32_t Line, int32_t Start, bool RoundDown, const TRect& R,
                                    int32_t& Extra, const std::string& ColorS, const TMemoString& S)
{
    (void)Line;
    Extra = 0;
    const int32_t room = std::max(0, R.Right);
    const int32_t blank = useMonoFont_ ? CharWidth() : blankWidth();
    if (S.empty()) return room / blank;
    int32_t from = Start, to = int32_t(S.size());
    clampRange(S, from, to);
    int64_t used = 0;
    int32_t i = from;
    for (; i < to; ++i) {
        const uint8_t st = size_t(i) < ColorS.size() ? uint8_t(ColorS[size_t(i)]) : 0;
        const int32_t a = charAdvance(S[size_t(i)], st);
        // A character counts when it fits whole (RoundDown), or when more than half of it does.
        const bool fits = RoundDown ? used + a <= room : 2 * used + a < 2 * int64_t(room);
        if (!fits) break;
        used += a;
    }
    Extra = int32_t(used);
    int32_t count = i - from;
    if (i == to) {
        // Past the text the rest of the room is counted in blanks.
        const int64_t rest = room - used;
        if (rest > 0) count += int32_t(RoundDown ? rest / blank : (rest + blank / 2) / blank);
    }
    return count;
}
