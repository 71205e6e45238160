// Measuring text as the view draws it.
#include "view_fixture.h"


using ViewMeasure = ViewTest;

// In proportional mode the measured pieces agree with where the view draws every character.
TEST_F(ViewMeasure, MeasuresAgreeWithTheDrawnColumns)
{
    view->SetUseMonoFont(false);
    setText("iiWW mi.Q");
    TMemoString s;
    std::string colors;
    view->GetStrData(0, s, colors);
    ASSERT_EQ(s, U"iiWW mi.Q");
    // TextToPixelChar includes the offset where painting starts. Taking it off leaves a width
    // counted from column 0, which can be compared with the measured sizes.
    const int x0 = view->PaintX();
    const int32_t n = int32_t(s.size());
    const TRect high{0, 0, 0, 100};
    for (int32_t c = 0; c <= n; ++c) {
        SCOPED_TRACE(c);
        const int32_t x = view->TextToPixelChar({c, 0}) - x0;
        TSize size;
        int32_t extra = -1;
        view->CalcStringSize(s, colors, size, extra, c, 0);
        EXPECT_EQ(size.cx, x);
        EXPECT_GT(size.cy, 0);
        EXPECT_EQ(view->GetStringSize(0, 0, c), x);
        TRect r = high;
        r.Right = x;
        EXPECT_EQ(view->SymbolsDrawn(0, 0, true, r, extra, colors, s), c) << "whole characters";
        // The out value is the pixel width of the characters counted; here the room ends exactly
        // on a character edge, so it equals the whole width.
        EXPECT_EQ(extra, x);
        if (c < n) {
            // Just short of a character's right edge: it counts only when not rounding down.
            const int32_t next = view->TextToPixelChar({c + 1, 0}) - x0;
            r.Right = next - 1;
            EXPECT_EQ(view->SymbolsDrawn(0, 0, true, r, extra, colors, s), c);
            if (next - x > 2) {
                // A glyph 3 pixels wide leaves 2 here, more than half, so it counts. At 2 pixels
                // wide, 1 would be left, an exact tie, hence the guard.
                EXPECT_EQ(view->SymbolsDrawn(0, 0, false, r, extra, colors, s), c + 1);
            }
        }
    }
    // Counting starts at Start, and room past the text counts in blanks.
    const int32_t w = view->TextToPixelChar({n, 0}) - view->TextToPixelChar({4, 0});
    const int32_t blank = view->CalcSpacesSize(1, {0, 0});
    int32_t extra = 0;
    TRect r = high;
    // Room for columns 4 to 8 plus three blanks: 9 - 4 + 3 = 8 symbols.
    r.Right = w + 3 * blank;
    EXPECT_EQ(view->SymbolsDrawn(0, 4, true, r, extra, colors, s), n - 4 + 3);
    EXPECT_EQ(view->SymbolsDrawn(0, 0, true, r, extra, colors, TMemoString()), r.Right / blank) << "no text";
    TSize size;
    // The count comes before the start: two characters from column 3, so columns 3 and 4.
    view->CalcStringSize(s, colors, size, extra, 2, 3);
    EXPECT_EQ(size.cx, view->TextToPixelChar({5, 0}) - view->TextToPixelChar({3, 0}));
}

TEST_F(ViewMeasure, FixedPitchCountsCellsAndRoundsToTheNearer)
{
    setText("abcdef");
    const int cw = view->CharWidth();
    TMemoString s = U"abcdef";
    int32_t extra = 0;
    // Just past the middle of the third cell: with cells of 8 pixels, 21 where the middle is 20.
    const TRect r{0, 0, 2 * cw + cw / 2 + 1, 10};
    EXPECT_EQ(view->SymbolsDrawn(0, 0, true, r, extra, std::string(), s), 2);
    EXPECT_EQ(view->SymbolsDrawn(0, 0, false, r, extra, std::string(), s), 3);
    const TRect past{0, 0, 8 * cw, 10};
    EXPECT_EQ(view->SymbolsDrawn(0, 0, true, past, extra, std::string(), s), 8);
    TSize size;
    view->CalcStringSize(s, std::string(), size, extra, 4, 1);
    EXPECT_EQ(size.cx, 4 * cw);
    EXPECT_EQ(size.cy, view->LineHeight());
    // Ten characters are asked for from column 4, but only "ef" remains, so two cells.
    view->CalcStringSize(s, std::string(), size, extra, 10, 4);
    EXPECT_EQ(size.cx, 2 * cw) << "cut to the text";
}
