// The editor view's gutter: its background, bookmarks and line numbers.
#include "components/editor/zovedu.h"

#include <algorithm>
#include <string>
#include <vector>

// Paints the left edge of one visual line per call: the gutter background and its border, then the
// bookmark badge, then the line number. Line and StartChar name the buffer line and the column its
// shown piece starts at; a StartChar other than 0 means a wrapped continuation, which gets the
// backgrounds but no badge or number. The number goes inside the gutter or into a strip of its own
// to the right, and it is drawn last because the fills would cover it.
void TCustomZOVedu::paintGutter(TCanvas* C, int32_t VLine, int32_t Line, int32_t StartChar, int Y)
{
    TCustomMemoSource* s = GetSource();
    const int lh = lineHeight_;
    const int gw = RealGutterWidth();
    const bool exists = Line < s->GetStrCount() || (Line == 0);
    if (gw > 0) {
        C->GetBrush()->SetColor(gutterColor_);
        C->FillRect({0, Y, gw - 1, Y + lh});
        C->GetPen()->SetColor(GutterLineColor);
        C->MoveTo(gw - 1, Y);
        C->LineTo(gw - 1, Y + lh);
        // Bookmarks: a small numbered badge at the gutter's left.
        // Numbers 1..10 (10 is the key 0); 0 is no bookmark.
        const int32_t bm = exists && StartChar == 0 ? s->FGetBookmark(Line) : 0;
        if (bm > 0 && bm <= 10) {
            const int size = std::min(lh - 2, gw - 4);
            if (size > 4) {
                const TRect r{2, Y + 1, 2 + size, Y + 1 + size};
                C->GetBrush()->SetColor(0x00A5FF);  // orange
                C->GetPen()->SetColor(0x004080);
                C->Rectangle(r);
                C->GetBrush()->SetColor(0x00A5FF);
                applyFont(C, font_, 0);
                const std::string digit(1, char('0' + bm % 10));
                C->TextRect(r, r.Left + (size - charWidth_) / 2, r.Top + (size - lh) / 2, digit);
            }
        }
    }
    if (!HasOption(moLineNumbers)) return;
    (void)VLine;
    const bool onGutter = HasOption(moLineNumbersOnGutter) && HasOption(moDrawGutter);
    const int left = onGutter ? 0 : gw;
    const int width = onGutter ? gw - 1 : LineNumberWidth();
    if (!onGutter) {
        C->GetBrush()->SetColor(GetColor());
        C->FillRect({left, Y, left + width, Y + lh});
    }
    const bool limit = HasOption(moLimitLineNumbers);
    if (StartChar != 0 || (limit && Line >= s->GetStrCount() && Line > 0)) return;
    const std::string num = std::to_string(Line + 1);
    applyFont(C, font_, LineNumColor);
    C->GetBrush()->SetColor(onGutter ? gutterColor_ : GetColor());
    const int tw = int(num.size()) * charWidth_;
    // Right-aligns the number: on the gutter, width 40 and three 8-pixel digits give x = 40 - 24 -
    // 2 = 14.
    const int x = onGutter ? std::max(0, width - tw - 2) : left + width - tw - charWidth_ / 2;
    const TRect r{left, Y, left + width, Y + lh};
    // Fixed advances make the drawn width equal tw, whatever the font's own digit widths are.
    std::vector<int> dx(num.size(), charWidth_);
    C->ExtTextOut(x, Y, ETO_CLIPPED, &r, num, dx.data());
}
