// Text styles measured through the window system's fonts.
#include "visual_app.h"

#include "components/editor/zovedu_textstyles.h"

// With no styles both maxima are -1. A font enlarged after its style was added must still count,
// so the results are asked for again after the change.
TEST_F(VisualTest, StylesMaxCharSizeIsTheLargestOverTheirFonts)
{
    TTextStyles s(nullptr);
    EXPECT_EQ(s.GetMaxCharWidth(), -1);
    EXPECT_EQ(s.GetMaxCharHeight(), -1);
    s.SetDefaultStyles();
    const int32_t w = s.GetMaxCharWidth(), h = s.GetMaxCharHeight();
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    TTextStyle* big = s.AddStyle("Big", 0, 0);
    big->GetFont()->SetHeight(-40);
    EXPECT_GT(s.GetMaxCharWidth(), w);
    EXPECT_GT(s.GetMaxCharHeight(), h);
}
