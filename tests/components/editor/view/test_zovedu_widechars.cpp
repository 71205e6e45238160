// Wide characters and combining marks in the fixed-pitch grid: a CJK character or an emoji takes
// two cells, a combining mark none; the caret, the selection, clicks and the status column go by
// what is drawn. Under QOR_TEST_PLATFORM=xcb the same line is driven with real keys and clicks
// and read back from the server.
#include "view_fixture.h"
#include "xserver.h"

#include "components/editor/view/zovedu_cells.h"

#include <QImage>

#include <cstdlib>

namespace {

TEST(MemoCells, CharactersTakeTheirDisplayWidth)
{
    struct Case {
        char32_t C;
        int Cells;
    };
    const Case cases[] = {
        {U'a', 1},    {U'\t', 1},  {0xE9, 1},    // precomposed é
        {0x301, 0},   {0x20DD, 0},               // combining acute, enclosing circle
        {0x4E2D, 2},  {0xAC00, 2}, {0x3000, 2},  // CJK, Hangul syllable, ideographic space
        {0xFF21, 2},  {0xFF61, 1},               // fullwidth A; halfwidth ideographic stop
        {0x1F600, 2}, {0x2614, 2}, {0x2603, 1},  // emoji; umbrella with rain; snowman (text)
        {0x20000, 2}, {0x303F, 1}, {0x10FFFF, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(MemoCharCells(c.C), c.Cells) << std::hex << uint32_t(c.C);
}

TEST(MemoCells, ColumnsMapToCellsAndBack)
{
    // a 中 e ́ z: columns 0..4 start at cells 0, 1, 3, 4, 4; the line is 5 cells wide.
    const std::u32string t = U"a\u4E2De\u0301z";
    const TMemoCells m(t, t.size());
    ASSERT_FALSE(m.Plain());
    const int64_t starts[] = {0, 1, 3, 4, 4, 5, 6};
    for (int64_t c = 0; c < 7; ++c) EXPECT_EQ(m.CellOf(c), starts[c]) << c;
    EXPECT_EQ(m.CellOf(-2), -2);
    EXPECT_EQ(m.Width(1), 2);
    EXPECT_EQ(m.Width(3), 0);
    // Both cells of 中 are its column; past the text one column a cell.
    EXPECT_EQ(m.ColumnAt(1), 1);
    EXPECT_EQ(m.ColumnAt(2), 1);
    EXPECT_EQ(m.ColumnAt(4), 4);
    EXPECT_EQ(m.ColumnAt(7), 7);
    // Pixels (cells of 10): the nearer boundary; never between e and its accent.
    struct Near {
        int64_t X;
        bool Down;
        int64_t Col;
    };
    const Near near[] = {{14, false, 1}, {19, false, 1}, {21, false, 2},  {29, false, 2},
                         {29, true, 1},  {31, false, 2}, {36, false, 4},  {36, true, 2},
                         {44, false, 4}, {46, false, 5}, {-6, false, -1}, {71, false, 7}};
    for (const Near& n : near) EXPECT_EQ(m.ColumnNear(n.X, 10, n.Down), n.Col) << n.X << " " << n.Down;
    EXPECT_EQ(m.Snap(3, 1), 4);
    EXPECT_EQ(m.Snap(3, -1), 2);
    EXPECT_EQ(m.Snap(2, 1), 2);
    // A mark that starts a line has nothing to join and stands in a cell of its own.
    const std::u32string lone = U"\u0301a";
    EXPECT_EQ(TMemoCells(lone, lone.size()).CellOf(1), 1);
    const std::u32string ascii = U"abc";
    EXPECT_TRUE(TMemoCells(ascii, ascii.size()).Plain());
}

// The line "a中文e\u0301z" (columns 0..5, cells 0, 1, 3, 5, 6, 6; seven cells wide).
// The second line is of narrow characters only.
const char* const WideText =
    "a\xE4\xB8\xAD\xE6\x96\x87"
    "e\xCC\x81z\nabcdefgh\n";
constexpr int WideCells[] = {0, 1, 3, 5, 6, 6, 7};

struct WideChars : ViewTest {
    void SetUp() override
    {
        ViewTest::SetUp();
        flashTime = QApplication::cursorFlashTime();
        QApplication::setCursorFlashTime(0);  // a steady caret
        x = XServer::Get();
        if (x) {
            ASSERT_TRUE(x->Show(view->Widget()));
        }
        view->SetOptions(view->GetOptions() & ~MemoOptionBit(moDrawGutter));
        setText(WideText);
        src()->JumpTo(0, 0);
        view->Repaint();
    }
    void TearDown() override
    {
        QApplication::setCursorFlashTime(flashTime);
        ViewTest::TearDown();
    }
    int cw() { return view->CharWidth(); }
    int lh() { return view->LineHeight(); }
    int cellX(int Cell) { return view->PaintX() + Cell * cw(); }
    // A key as the person presses it (on the X server: a real key).
    void press(const char* XName, int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        if (x) {
            x->Key(XName);
            x->Settle();
        } else {
            key(Key, Mods);
        }
    }
    // A column block marked from the caret one line down and Rights cells right with Shift+Alt.
    void markBlockDown(int Rights)
    {
        if (x) {
            x->Key("shift+alt+Down");
            for (int i = 0; i < Rights; ++i) x->Key("shift+alt+Right");
            x->Settle();
        } else {
            key(Qt::Key_Down, Qt::ShiftModifier | Qt::AltModifier);
            for (int i = 0; i < Rights; ++i) key(Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier);
        }
    }
    // Whether rows 0 and 1 show the selection colour over exactly cells From..To of the first
    // Cells.
    void expectBlockPainted(const QImage& Img, int Cells, int From, int To)
    {
        const QColor sel = ToQColor(view->SelBackColor);
        for (int row : {0, 1})
            for (int cell = 0; cell < Cells; ++cell)
                EXPECT_EQ(Img.pixelColor(cellX(cell) + cw() / 2, row * lh()) == sel, cell >= From && cell <= To)
                    << "row " << row << " cell " << cell;
    }
    void click(QPoint At)
    {
        if (x) {
            x->Click(view->Widget(), At);
            x->Settle();
        } else {
            QTest::mouseClick(view->Widget(), Qt::LeftButton, Qt::NoModifier, At);
        }
    }
    // What the person sees: the server's pixels, or the view's own paint offscreen.
    QImage shown(const char* Name)
    {
        view->Repaint();
        QImage img = x ? x->Shown(view->Widget()) : view->Widget()->grab().toImage();
        img = img.convertToFormat(QImage::Format_RGB32);
        if (const char* dir = std::getenv("QOR_SCREENSHOT_DIR"); dir && x)
            img.save(QString::fromUtf8(dir) + "/" + Name + "_server.png");
        SaveScreenshot(view->Widget(), Name);
        return img;
    }
    // Whether any pixel of the rectangle differs from the view's background.
    bool inked(const QImage& Img, QRect R)
    {
        const QRgb bg = ToQColor(view->GetColor()).rgb();
        for (int yy = R.top(); yy <= R.bottom(); ++yy)
            for (int xx = R.left(); xx <= R.right(); ++xx)
                if (Img.pixel(xx, yy) != bg) return true;
        return false;
    }
    XServer* x = nullptr;
    int flashTime = 0;
};

TEST_F(WideChars, ColumnsAndPixelsAreMutualInverses)
{
    for (int c = 0; c <= 6; ++c) {
        EXPECT_EQ(view->TextToPixelChar({c, 0}), cellX(WideCells[c])) << c;
        EXPECT_EQ(view->DisplayColumn({c, 0}), WideCells[c]) << c;
    }
    // Past the line's end one column a cell; a line of narrow characters is unchanged.
    EXPECT_EQ(view->TextToPixelChar({9, 0}), cellX(10));
    EXPECT_EQ(view->TextToPixelChar({5, 1}), cellX(5));
    TMemoPoint p;
    // The second half of 文 (cells 3 and 4) is after it; its first half before it.
    view->ConvertMousePos(cellX(4) + cw() / 2, lh() / 2, p);
    EXPECT_EQ(p.X, 3);
    view->ConvertMousePos(cellX(3) + cw() / 2, lh() / 2, p);
    EXPECT_EQ(p.X, 2);
    // Right of e's middle: after e and its accent, never between them.
    view->ConvertMousePos(cellX(5) + cw() * 3 / 4, lh() / 2, p);
    EXPECT_EQ(p.X, 5);
}

TEST_F(WideChars, KeysAndClicksGoByWhatIsDrawn)
{
    // Right passes e with its accent in one step; End is after z.
    const int right[] = {1, 2, 3, 5, 6};
    for (int want : right) {
        press("Right", Qt::Key_Right);
        EXPECT_EQ(caret().X, want);
    }
    const int left[] = {5, 3, 2, 1, 0};
    for (int want : left) {
        press("Left", Qt::Key_Left);
        EXPECT_EQ(caret().X, want);
    }
    press("End", Qt::Key_End);
    EXPECT_EQ(caret(), (TMemoPoint{6, 0}));
    EXPECT_EQ(view->DisplayColumn(caret()), 7);
    // Down from after 中 (cell 3) lands on cell 3 of the next line, Up goes back.
    src()->JumpTo(2, 0);
    press("Down", Qt::Key_Down);
    EXPECT_EQ(caret(), (TMemoPoint{3, 1}));
    press("Up", Qt::Key_Up);
    EXPECT_EQ(caret(), (TMemoPoint{2, 0}));
    // A click on the second half of 中 puts the caret after it.
    click({cellX(2) + cw() * 3 / 4, lh() / 2});
    EXPECT_EQ(caret(), (TMemoPoint{2, 0}));
    const QImage img = shown("TZOVedu_widechars_caret");
    // The caret bar stands at cell 3, after the wide character.
    const QColor bar = img.pixelColor(cellX(3), lh() / 2);
    EXPECT_EQ(bar, ToQColor(view->GetFont()->GetColor())) << cellX(3);
}

TEST_F(WideChars, SelectionAndTextTakeTheCellsDrawn)
{
    // 中文 selected: exactly cells 1..4 in the selection colour, on the line's top row where no
    // glyph reaches.
    src()->JumpTo(3, 0);
    src()->SetSelection(stStreamSel, 1, 0, 3, 0);
    view->Repaint();
    const QImage img = shown("TZOVedu_widechars_selected");
    const QColor sel = ToQColor(view->SelBackColor);
    for (int cell = 0; cell < 8; ++cell) {
        const bool want = cell >= 1 && cell < 5;
        EXPECT_EQ(img.pixelColor(cellX(cell) + cw() / 2, 0) == sel, want) << "cell " << cell;
    }
    // z stands in cell 6: ink there, and the accent's ink above e in cell 5 (a bare e has none
    // that high).
    const int accentTop = lh() / 5, accentBottom = lh() * 2 / 5;
    EXPECT_TRUE(inked(img, QRect(cellX(6), 2, cw(), lh() - 4)));
    EXPECT_TRUE(inked(img, QRect(cellX(5), accentTop, cw(), accentBottom - accentTop)));
    EXPECT_FALSE(inked(img, QRect(cellX(7), 0, cw() * 3, lh())));
}

}  // namespace

namespace {

TEST_F(WideChars, WrappedPiecesHoldTheCellsThatFit)
{
    // Forty CJK characters are eighty cells: a piece holds as many as fit in the window's cells.
    std::string t;
    for (int i = 0; i < 40; ++i) t += "\xE4\xB8\xAD";
    setText(t);
    view->SetWordWrap(true);
    const int cells = view->VisibleCharCount();
    int32_t line = -1, start = -1;
    view->VisualToBuffer(1, line, start);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(start, cells / 2);
    // The last character of the first piece ends inside the window; the caret after it on the
    // next piece stands at its left edge.
    EXPECT_LE(view->TextToPixelChar({start - 1, 0}) + 2 * cw(), view->ClientWidth());
    EXPECT_EQ(view->TextToPixelChar({start + 1, 0}), cellX(2));
}

TEST_F(WideChars, TheSidewaysRangeReachesTheEndOfAWideLongestLine)
{
    std::string t;
    for (int i = 0; i < 40; ++i) t += "\xE4\xB8\xAD";
    setText(t + "\nabc\n");
    view->SetScrollBars(ssBoth);
    view->SetHideScrollBars(true);
    view->UpdateMaxLine(true);
    EXPECT_EQ(view->GetMaxLineLen(), 80);
}

// Thirty CJK characters (sixty cells) outreach fifty narrow ones: the range follows the cells,
// when the text is read and as it is typed.
TEST_F(WideChars, TheSidewaysRangeFollowsTheLineWithTheMostCells)
{
    std::string t;
    for (int i = 0; i < 30; ++i) t += "\xE4\xB8\xAD";
    setText(t + "\n" + std::string(50, 'a') + "\n");
    view->SetScrollBars(ssBoth);
    view->SetHideScrollBars(true);
    view->UpdateMaxLine(true);
    EXPECT_EQ(view->GetMaxLineLen(), 60);
    src()->JumpTo(30, 0);
    src()->Insert(U"\u4E2D\t");
    EXPECT_EQ(view->GetMaxLineLen(), 65);  // the tab reaches the stop at cell 65
    src()->JumpTo(0, 1);
    src()->Insert(U"bbbbbbbbbbbbbbbb");
    EXPECT_EQ(view->GetMaxLineLen(), 66);
}

TEST_F(WideChars, ProportionalTextPassesMarksWithTheirCharacter)
{
    view->SetUseMonoFont(false);
    // e and its accent are one place: Right passes both, a click right of e's middle lands
    // after the accent.
    src()->JumpTo(3, 0);
    press("Right", Qt::Key_Right);
    EXPECT_EQ(caret().X, 5);
    EXPECT_EQ(view->TextToPixelChar({3, 0}) < view->TextToPixelChar({4, 0}), true);
    EXPECT_EQ(view->TextToPixelChar({4, 0}), view->TextToPixelChar({5, 0}));
    const int e = view->TextToPixelChar({3, 0}), z = view->TextToPixelChar({5, 0});
    TMemoPoint p;
    view->ConvertMousePos(e + (z - e) * 3 / 4, lh() / 2, p);
    EXPECT_EQ(p.X, 5);
    shown("TZOVedu_widechars_proportional");
}

}  // namespace

namespace {

TEST_F(WideChars, AWideCharacterCutByTheLeftEdgeStaysOutOfTheGutter)
{
    view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawGutter));
    // Scrolled by two cells: 中 (cells 1 and 2) has only its right half in the window.
    view->SetWinChar(2);
    const QImage img = shown("TZOVedu_widechars_leftedge");
    const int textX = view->PaintX();
    ASSERT_GT(textX, 4);
    // The gutter beside the cut character is as beside a line of narrow characters.
    for (int x = textX - 4; x < textX; ++x)
        for (int y = 1; y < lh() - 1; ++y)
            ASSERT_EQ(img.pixel(x, y), img.pixel(x, lh() + y)) << x << "," << y;
    // The half left in the window is blank; 文 follows in cells 3 and 4, drawn from x = cw.
    EXPECT_FALSE(inked(img, QRect(textX, 0, cw(), lh())));
    EXPECT_TRUE(inked(img, QRect(textX + cw(), 0, 2 * cw(), lh())));
    EXPECT_EQ(view->TextToPixelChar({2, 0}), textX + cw());
    // To the window's left edge: the first character shown whole.
    src()->JumpTo(5, 0);
    view->JumpLeftMost();
    EXPECT_EQ(caret(), (TMemoPoint{2, 0}));
}

}  // namespace

namespace {

// A tab reaches its stop in cells: after two CJK characters (four cells) it is five blanks, so x
// stands in cell 9 on both lines, and Down from the end of one line goes to the end of the other.
TEST_F(WideChars, ATabAfterWideCharactersLinesUpWithOneAfterNarrowOnes)
{
    setText("\xE6\x97\xA5\xE6\x9C\xAC\tx\nab\tx\n");
    src()->JumpTo(0, 0);
    EXPECT_EQ(view->TextToPixelChar({7, 0}), cellX(9));
    EXPECT_EQ(view->TextToPixelChar({9, 1}), cellX(9));
    press("End", Qt::Key_End);
    EXPECT_EQ(caret(), (TMemoPoint{8, 0}));
    press("Down", Qt::Key_Down);
    EXPECT_EQ(caret(), (TMemoPoint{10, 1}));
    const QImage img = shown("TZOVedu_widechars_tabs");
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(inked(img, QRect(cellX(9), row * lh() + 2, cw(), lh() - 4)));
        EXPECT_FALSE(inked(img, QRect(cellX(4), row * lh() + 2, cw() * 5, lh() - 4)));  // the tab
    }
}

// Delete on e and Backspace after its accent take both; the accent never lands on 文.
TEST_F(WideChars, DeleteAndBackspaceTakeACharacterWithItsMarks)
{
    const std::string rest = "a\xE4\xB8\xAD\xE6\x96\x87z";
    src()->JumpTo(3, 0);
    press("Delete", Qt::Key_Delete);
    EXPECT_EQ(MemoToUtf8(src()->GetStoredLine(0)), rest);
    EXPECT_EQ(caret(), (TMemoPoint{3, 0}));
    setText(WideText);
    src()->JumpTo(5, 0);
    press("BackSpace", Qt::Key_Backspace);
    EXPECT_EQ(MemoToUtf8(src()->GetStoredLine(0)), rest);
    EXPECT_EQ(caret(), (TMemoPoint{3, 0}));
    // z follows 文 in cell 5; nothing is drawn after it.
    const QImage img = shown("TZOVedu_widechars_deletemarks");
    EXPECT_TRUE(inked(img, QRect(cellX(5), 2, cw(), lh() - 4)));
    EXPECT_FALSE(inked(img, QRect(cellX(6) + 1, 0, cw() * 3, lh())));
}

}  // namespace

namespace {

// A column block marked with Shift+Alt and the arrows from cell 1 of the wide line down to the
// narrow one and three to the right is the rectangle of cells 1..4 on both lines: 中文 above,
// bcde below, painted, copied and deleted alike.
TEST_F(WideChars, AColumnBlockIsARectangleOfCells)
{
    src()->SetBlockOption(bkBoth);
    src()->JumpTo(1, 0);
    markBlockDown(3);
    ASSERT_EQ(src()->GetSelectionType(), stBlockSel);
    EXPECT_EQ(caret(), (TMemoPoint{4, 1}));
    expectBlockPainted(shown("TZOVedu_widechars_block"), 7, 1, 4);
    const TMemoLines lines = src()->GetSelectionLines(true);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], U"\u4E2D\u6587");
    EXPECT_EQ(lines[1], U"bcde");
    // Dragged with Alt from cell 1 below to cell 5 above (before e, column 3): cells 1..5.
    src()->ClearSelection();
    QWidget* w = view->Widget();
    QTest::mousePress(w, Qt::LeftButton, Qt::AltModifier, {cellX(1) + 1, lh() + lh() / 2});
    QTest::mouseMove(w, {cellX(5) + 1, lh() / 2});
    QTest::mouseRelease(w, Qt::LeftButton, Qt::AltModifier, {cellX(5) + 1, lh() / 2});
    ASSERT_EQ(src()->GetSelectionType(), stBlockSel);
    EXPECT_EQ(src()->GetSelectionLines(true), (TMemoLines{U"\u4E2D\u6587e\u0301", U"bcdef"}));
    src()->SetSelection(stBlockSel, 1, 0, 4, 1);
    src()->DeleteBlock();
    EXPECT_EQ(src()->GetTextUtf8(), "ae\xCC\x81z\nafgh");
}

}  // namespace

namespace {

// Shift+Tab goes back to the stop before the caret as drawn: on 日本語日xyz the caret after z
// stands in cell 11 and goes to y in cell 9, where the stop is on the narrow line too.
TEST_F(WideChars, ShiftTabGoesBackToTheStopDrawnBeforeTheCaret)
{
    setText("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5xyz\n0123456789ab\n");
    src()->JumpTo(0, 0);
    press("End", Qt::Key_End);
    press("shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(caret(), (TMemoPoint{5, 0}));
    src()->JumpTo(12, 1);
    press("shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(caret(), (TMemoPoint{9, 1}));
    src()->JumpTo(7, 0);
    press("shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier);
    const QImage img = shown("TZOVedu_widechars_backtab");
    EXPECT_EQ(img.pixelColor(cellX(9), lh() / 2), ToQColor(view->GetFont()->GetColor()));
}

// Smart Tab under 日本 word puts the caret in the cell of "word" (cell 5), not at its column
// (3): what is typed there stands under the word.
TEST_F(WideChars, SmartTabLinesUpWithTheWordAboveAsDrawn)
{
    src()->SetOptions((src()->GetOptions() | OptionBit(soSmartTab)) & ~OptionBit(soUseTabCharacter));
    setText("\xE6\x97\xA5\xE6\x9C\xAC word\nxyz");
    src()->JumpTo(3, 1);
    press("Tab", Qt::Key_Tab);
    if (x) {
        x->Type("w");
        x->Settle();
    } else {
        QTest::keyClicks(view->Widget(), "w");
    }
    EXPECT_EQ(MemoToUtf8(src()->GetStoredLine(1)), "xyz  w");
    const QImage img = shown("TZOVedu_widechars_smarttab");
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(inked(img, QRect(cellX(5), row * lh() + 2, cw(), lh() - 4)));
    }
    EXPECT_FALSE(inked(img, QRect(cellX(3) + 1, lh() + 2, 2 * cw() - 2, lh() - 4)));
}

// A column copied with Ctrl+C from narrow lines and pasted with Ctrl+V in cell 4 of a narrow line
// lands in cell 4 of the CJK line below it too: after 日本, not after 日本語日.
TEST_F(WideChars, AColumnPasteLandsInTheCaretsCellOnEveryLine)
{
    src()->SetBlockOption(bkBoth);
    setText("ABCDEF\nabcdef\n0123456789\n\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC");
    src()->JumpTo(0, 0);
    markBlockDown(2);
    press("ctrl+c", Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(src()->GetSelectionType(), stBlockSel);
    src()->ClearSelection();
    src()->JumpTo(4, 2);
    press("ctrl+v", Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text(), "ABCDEF\nabcdef\n0123ABC456789\n\xE6\x97\xA5\xE6\x9C\xAC" "abc\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC");
    const QImage img = shown("TZOVedu_widechars_columnpaste");
    // On both rows cells 4..6 hold the pasted letters and 7 the next character.
    for (int row : {2, 3})
        for (int cell = 4; cell < 8; ++cell)
            EXPECT_TRUE(inked(img, QRect(cellX(cell), row * lh() + 2, cw(), lh() - 4)))
                << "row " << row << " cell " << cell;
}

// A block whose edges fall inside a tab (kept as a character) is painted over the tab's cells
// inside it, and Delete takes those cells: the rest of the tab stays as blanks, so c and d keep
// their places less the block's width, as on the narrow line below.
TEST_F(WideChars, ABlockEdgeInsideATabDeletesTheCellsPainted)
{
    src()->SetBlockOption(bkBoth);
    src()->SetOptions((src()->GetOptions() | OptionBit(soUseTabCharacter)) & ~OptionBit(soSmartTab));
    setText("ab\tcd\n0123456789");
    click({cellX(4) + 1, lh() / 2});
    ASSERT_EQ(caret(), (TMemoPoint{4, 0}));
    markBlockDown(2);
    ASSERT_EQ(src()->GetSelectionType(), stBlockSel);
    expectBlockPainted(shown("TZOVedu_widechars_tabblock"), 10, 4, 6);
    press("Delete", Qt::Key_Delete);
    EXPECT_EQ(text(), "ab    cd\n0123789");
    const QImage after = shown("TZOVedu_widechars_tabblock_deleted");
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(inked(after, QRect(cellX(6), row * lh() + 2, cw(), lh() - 4)));
        EXPECT_FALSE(inked(after, QRect(cellX(8), row * lh(), cw() * 3, lh())));
    }
    EXPECT_FALSE(inked(after, QRect(cellX(2) + 1, 0, cw() * 4 - 2, lh())));
}

}  // namespace

namespace {

// Ctrl+K N upper-cases a column block after 日本 and puts it back in its cells, 4 and 5, on both
// lines, still marked there.
TEST_F(WideChars, ABlockRewrittenByACommandStaysInItsCells)
{
    src()->SetBlockOption(bkBoth);
    setText("\xE6\x97\xA5\xE6\x9C\xAC" "abcd\nwxyzabcd");
    src()->JumpTo(2, 0);
    markBlockDown(1);
    ASSERT_EQ(src()->GetSelectionType(), stBlockSel);
    press("ctrl+k", Qt::Key_K, Qt::ControlModifier);
    press("n", Qt::Key_N);
    EXPECT_EQ(text(), "\xE6\x97\xA5\xE6\x9C\xAC" "ABcd\nwxyzABcd");
    expectBlockPainted(shown("TZOVedu_widechars_blockcase"), 8, 4, 5);
}

}  // namespace

namespace {

// Backspace at the end of an indentation under 日本 word goes back to the word's cell (5), so y
// then stands under w.
TEST_F(WideChars, BackspaceUnindentsToTheWordAboveAsDrawn)
{
    src()->SetOptions(src()->GetOptions() | OptionBit(soBackUnindents));
    setText("\xE6\x97\xA5\xE6\x9C\xAC word\n        y");
    src()->JumpTo(8, 1);
    press("BackSpace", Qt::Key_Backspace);
    EXPECT_EQ(MemoToUtf8(src()->GetStoredLine(1)), "     y");
    EXPECT_EQ(caret(), (TMemoPoint{5, 1}));
    const QImage img = shown("TZOVedu_widechars_unindent");
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(inked(img, QRect(cellX(5), row * lh() + 2, cw(), lh() - 4)));
    }
    EXPECT_FALSE(inked(img, QRect(cellX(0), lh() + 1, cw() * 5 - 1, lh() - 2)));
}

}  // namespace
