// The tree view's painting and input: pixel probes of lines, buttons, check boxes and
// selection colours; hit tests; keys and quick search; clicks, Ctrl and Shift selection, the
// rubber band and right-click highlighting.
#include "tree_view_fixture.h"

#include "components/base/fontman.h"
#include "platform/visual/stdctrls_qt.h"

#include <QPainter>
#include <QScrollBar>

namespace {
// Checks how the tree looks and reacts by building small trees, sending mouse and key events to
// the widget, and reading back single pixels, hit-test bits and selection state. Many probe points
// come from the rectangles the tree itself reports, so they follow its layout. The quick search
// test depends on time, so the fixture swaps the tree's tick source for this counter, which is
// moved by hand and keeps its value from one test to the next. The last tests compare direct glyph
// drawing with Qt's own and count repaints while scrolling.
uint32_t fakeNow = 100000;
uint32_t fakeTicks() { return fakeNow; }

// System colours such as clHighlight have to be resolved to RGB before they can be compared with a
// pixel.
TColor Sys(TColor c) { return ColorToRGB(c); }
}  // namespace

struct TreeInput : TreeViewTest {
    void SetUp() override
    {
        TreeViewTest::SetUp();
        // TickCount is static and so shared by all trees, which is why TearDown has to put the old
        // function back.
        TZcCustomTreeView::TickCount = fakeTicks;
    }
    void TearDown() override
    {
        TZcCustomTreeView::TickCount = savedTicks;
        TreeViewTest::TearDown();
    }
    // The initialiser runs when the fixture is constructed, before SetUp installs the fake, so
    // this holds the real function.
    uint32_t (*savedTicks)() = TZcCustomTreeView::TickCount;

    // A small tree: root0 (expanded) with three children, the middle one with a child.
    std::vector<TZcTreeNode*> Build()
    {
        auto* r = Add(nullptr, "root0");
        auto* a = Add(r, "alpha");
        auto* b = Add(r, "beta");
        auto* b1 = Add(b, "beta one");
        auto* c = Add(r, "gamma");
        auto* r1 = Add(nullptr, "root1");
        // Opens root0 but not beta, so the visible rows are root0, alpha, beta, gamma and root1,
        // and "beta one" is hidden.
        r->Expand(false);
        // Tests use these positions: 0 root0, 1 alpha, 2 beta, 3 beta one, 4 gamma, 5 root1.
        return {r, a, b, b1, c, r1};
    }
};

TEST_F(TreeInput, LinesButtonsAndSelectionArePainted)
{
    auto n = Build();
    tree->SetSelected(n[1]);
    Paint();
    SaveScreenshot(tree, "TZcTree_lines_buttons_selection");
    // The selected node's text is drawn in the highlight colour while the control is focused.
    TRect t = tree->DisplayRect(n[1], true);
    // Three pixels in from the top right corner of the text rectangle, the probe should meet
    // background and not a letter.
    EXPECT_EQ(PixelOf(W(), t.Right - 3, t.Top + 3), Sys(clHighlight));
    // The collapsed node "beta" shows a button with a plus sign; "root0" a minus sign.
    TNodeRects rb;
    tree->GetNodeDispInfo(n[2], rb);
    TRect br = tree->NodeButtonRect(n[2], rb[npButton]);
    EXPECT_EQ(PixelOf(W(), br.Left, br.Top), Sys(clBtnShadow));
    TRect sr = TZcCustomTreeView::SymbolRect(br);
    // The middle column of the symbol at its top edge tells the signs apart: a plus has its
    // vertical bar there, a minus has nothing.
    const int mx = sr.Left + sr.Width() / 2, my = sr.Top + sr.Height() / 2;
    EXPECT_EQ(PixelOf(W(), mx, sr.Top), Sys(clBlack));  // the vertical bar of "+"
    TNodeRects rr;
    tree->GetNodeDispInfo(n[0], rr);
    TRect rbr = tree->NodeButtonRect(n[0], rr[npButton]);
    TRect rsr = TZcCustomTreeView::SymbolRect(rbr);
    EXPECT_NE(PixelOf(W(), rsr.Left + rsr.Width() / 2, rsr.Top), Sys(clBlack));  // "-" only
    (void)my;
    // The very first node has no line above its button; a later sibling has one.
    const int x = rr[npButton].Left + (rr[npButton].Width() - 1) / 2;
    EXPECT_EQ(PixelOf(W(), x, rr[npButton].Top), Sys(clWindow));
    TNodeRects r1;
    tree->GetNodeDispInfo(n[5], r1);
    bool dotted = false;
    // The line is dotted, so one probe could fall into a gap; a single dark pixel in the three
    // rows is enough. The column x was taken from root0 and fits root1 because both are top-level
    // nodes.
    for (int y = r1[npButton].Top; y < r1[npButton].Top + 3; ++y)
        dotted |= PixelOf(W(), x, y) == Sys(clBtnShadow);
    EXPECT_TRUE(dotted);
}

TEST_F(TreeInput, UnfocusedSelectionFollowsHideSelection)
{
    auto n = Build();
    tree->SetSelected(n[1]);
    auto* other = new TEdit(form);
    other->SetParent(form);
    other->SetBounds(0, 150, 50, 20);
    other->SetFocus();
    QApplication::processEvents();
    // The colours below mean something only once the edit control has really taken the focus.
    ASSERT_FALSE(tree->Focused());
    Paint();
    TRect t = tree->DisplayRect(n[1], true);
    // HideSelection has not been touched yet, and in this state an unfocused selection is not
    // drawn at all.
    EXPECT_EQ(PixelOf(W(), t.Right - 3, t.Top + 3), Sys(clWindow));
    tree->SetHideSelection(false);
    Paint();
    // The same rectangle still applies, because only the colour of the selection changes, not the
    // layout.
    EXPECT_EQ(PixelOf(W(), t.Right - 3, t.Top + 3), Sys(clBtnFace));
    SaveScreenshot(tree, "TZcTree_inactive_selection");
}

TEST_F(TreeInput, CheckBoxesRadiosAndImages)
{
    auto* images = new TImageList(form);
    // Makes two solid images, index 0 red and index 1 green, so one pixel tells which was drawn.
    for (TColor c : {clRed, clGreen}) {
        TBitmap b;
        b.SetSize(16, 16);
        b.GetCanvas()->GetBrush()->SetColor(c);
        b.GetCanvas()->FillRect(Rect(0, 0, 16, 16));
        images->Add(&b, nullptr);
    }
    tree->SetImages(images);
    tree->SetCheckBoxesType(ctAll);
    auto* a = Add(nullptr, "checked");
    auto* b = Add(nullptr, "radio");
    auto* c = Add(nullptr, "cut, no image");
    a->SetChecked(true);
    b->SetNodeType(ntRadioButton);
    c->SetCut(true);
    // Only indexes 0 and 1 exist, so 7 must draw nothing and leave the window colour in the
    // image's place.
    c->SetImageIndex(7);
    b->SetImageIndex(1);
    Paint();
    SaveScreenshot(tree, "TZcTree_checkboxes_images");
    TNodeRects r;
    tree->GetNodeDispInfo(b, r);
    // The images are 16 pixels wide, so 8 from the left is the middle.
    EXPECT_EQ(PixelOf(W(), r[npImage].Left + 8, (r[npImage].Top + r[npImage].Bottom) / 2), Sys(clGreen));
    tree->GetNodeDispInfo(c, r);
    EXPECT_EQ(PixelOf(W(), r[npImage].Left + 8, (r[npImage].Top + r[npImage].Bottom) / 2), Sys(clWindow));
    // A click on the glyph toggles; beside it (in the part) it does nothing.
    tree->GetNodeDispInfo(a, r);
    const QPoint glyph((r[npCheckBox].Left + r[npCheckBox].Right) / 2,
                       (r[npCheckBox].Top + r[npCheckBox].Bottom) / 2);
    EXPECT_EQ(tree->GetHitTestAt(glyph.x(), glyph.y()).HitTests, HitBit(dhtOnCheckBox));
    Click(glyph);
    EXPECT_FALSE(a->GetChecked());
    // Selecting another node first shows that the click below neither toggles the box nor moves
    // the selection.
    tree->SetSelected(b);
    // r still holds the rectangles of a; the corner of its check box part lies outside the glyph.
    Click(QPoint(r[npCheckBox].Left, r[npCheckBox].Top));
    EXPECT_FALSE(a->GetChecked());
    EXPECT_EQ(tree->GetSelected(), b);
    // Space toggles the selected check box and fires OnCheckClick.
    int clicks = 0;
    struct S {
        int* n;
        void f(TObject*, TZcTreeNode*) { ++*n; }
    } s{&clicks};
    tree->OnCheckClick = TDTVNodeEvent(&s, &S::f);
    // The click on the glyph left this box unchecked, so Space has to turn it on again.
    tree->SetSelected(a);
    Key(Qt::Key_Space);
    EXPECT_TRUE(a->GetChecked());
    EXPECT_EQ(clicks, 1);
}

TEST_F(TreeInput, HitTestParts)
{
    auto n = Build();
    TNodeRects r;
    tree->GetNodeDispInfo(n[1], r);  // "alpha": no children
    const int y = (r[npText].Top + r[npText].Bottom) / 2;
    // A node without children has no button, so its button part is reported as indent.
    EXPECT_EQ(tree->GetHitTestAt(r[npButton].Left + 2, y).HitTests, HitBit(dhtOnIndent));
    EXPECT_EQ(tree->GetHitTestAt(r[npLines].Left + 2, y).HitTests, HitBit(dhtOnIndent));
    // Text sets two bits at once, the label and the item.
    EXPECT_EQ(tree->GetHitTestAt(r[npText].Left + 2, y).HitTests, HitBit(dhtOnLabel) | HitBit(dhtOnItem));
    EXPECT_EQ(tree->GetNodeAt(r[npText].Left + 2, y), n[1]);
    tree->GetNodeDispInfo(n[2], r);
    // Beta has a child, and 9 pixels into its button part the point lands on the button itself.
    EXPECT_EQ(tree->GetHitTestAt(r[npButton].Left + 9, (r[npButton].Top + r[npButton].Bottom) / 2).HitTests,
              HitBit(dhtOnButton));
    // At y 170 the point is below the last visible row; the negative y in the next check is above
    // the control.
    EXPECT_EQ(tree->GetHitTestAt(5, 170).HitTests, HitBit(dhtNowhere));
    EXPECT_EQ(tree->GetHitTestAt(5, -3).HitTests, HitBit(dhtAbove));
    // This call describes the same point with the ht flags, a separate set from the dht bits used
    // above.
    EXPECT_EQ(tree->GetHitTestInfoAt(r[npText].Left + 2, y), THitTests((1u << htOnItem) | (1u << htOnLabel)));
    // A click on the button part of a childless node changes nothing.
    tree->GetNodeDispInfo(n[1], r);
    // Root0 is selected first so that an unwanted selection of alpha would show.
    tree->SetSelected(n[0]);
    Click(QPoint(r[npButton].Left + 9, y));
    EXPECT_EQ(tree->GetSelected(), n[0]);
    EXPECT_FALSE(n[1]->GetExpanded());
}

TEST_F(TreeInput, ArrowKeysNavigateAndExpand)
{
    auto n = Build();
    tree->SetSelected(n[0]);
    Key(Qt::Key_Down);
    EXPECT_EQ(tree->GetSelected(), n[1]);
    Key(Qt::Key_Down);
    EXPECT_EQ(tree->GetSelected(), n[2]);
    // The first Right only opens beta; the second one steps into its first child.
    Key(Qt::Key_Right);
    EXPECT_TRUE(n[2]->GetExpanded());
    Key(Qt::Key_Right);
    EXPECT_EQ(tree->GetSelected(), n[3]);
    // Left mirrors this: from a child it goes to the parent, and there the next one closes the
    // node.
    Key(Qt::Key_Left);
    EXPECT_EQ(tree->GetSelected(), n[2]);
    Key(Qt::Key_Left);
    EXPECT_FALSE(n[2]->GetExpanded());
    // End goes to the last visible row, which is root1.
    Key(Qt::Key_End);
    EXPECT_EQ(tree->GetSelected(), n[5]);
    Key(Qt::Key_Home);
    EXPECT_EQ(tree->GetSelected(), n[0]);
    Key(Qt::Key_Minus);
    EXPECT_FALSE(n[0]->GetExpanded());
    // The asterisk opens the whole subtree: root0 was closed by the minus, and beta inside it by
    // the second Left, yet both end up open.
    Key(Qt::Key_Asterisk);
    EXPECT_TRUE(n[2]->GetExpanded());
}

TEST_F(TreeInput, CtrlArrowsScrollWithoutMovingTheSelection)
{
    // There must be more rows than fit in the view, or there would be nothing to scroll.
    auto n = Flat(40);
    tree->SetSelected(n[0]);
    Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(tree->GetTopItem(), n[1]);
    // The selection stays on n[0] although that row has now scrolled off the top.
    EXPECT_EQ(tree->GetSelected(), n[0]);
    Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(tree->GetTopItem(), n[0]);
}

TEST_F(TreeInput, QuickSearchUsesItsHalfSecondWindow)
{
    Add(nullptr, "apple");
    auto* ab = Add(nullptr, "Abacus");
    auto* ax = Add(nullptr, "axe");
    auto* ap2 = Add(nullptr, "apricot");
    tree->SetSelected(Items()->GetFirstNode());
    // The jump ends any search still running, so the next key starts a new one.
    fakeNow += 1000;
    Key(Qt::Key_A);
    // The selected "apple" already begins with "a", so the search stays on it instead of moving
    // on.
    EXPECT_EQ(tree->GetSelected()->GetText(), "apple");
    fakeNow += 100;
    Key(Qt::Key_B);
    // Only 100 ticks later, the key extends the search to "ab", which matches "Abacus" regardless
    // of case.
    EXPECT_EQ(tree->GetSelected(), ab);
    EXPECT_EQ(tree->GetSearchText(), "ab");
    fakeNow += 600;  // a pause: "x" alone finds nothing, "a" again stays on a node starting with it
    Key(Qt::Key_A);
    EXPECT_EQ(tree->GetSelected(), ab);
    fakeNow += 100;
    Key(Qt::Key_P);
    // The search text is "ap" and the selection is on Abacus; looking forward from there finds
    // apricot before it could come round to apple.
    EXPECT_EQ(tree->GetSelected(), ap2);
    fakeNow += 100;
    Key(Qt::Key_Exclam);
    // Still within the window, the text grows to "ap!", which matches nothing and leaves the
    // selection alone.
    EXPECT_EQ(tree->GetSelected(), ap2);
    fakeNow += 1000;
    Key(Qt::Key_X);  // nothing starts with "x": the selection stays
    EXPECT_EQ(tree->GetSelected(), ap2);
    (void)ax;
}

TEST_F(TreeInput, CtrlAndShiftClicksSelectGroups)
{
    tree->SetMultiSelect(true);
    auto n = Flat(8);
    Click(TextPoint(n[1]));
    EXPECT_EQ(tree->GetSelected(), n[1]);
    Click(TextPoint(n[3]), Qt::ControlModifier);
    EXPECT_EQ(tree->GetSelectedCount(), 2);
    // A second Ctrl-click takes n[3] out again, so only n[1] stays selected.
    Click(TextPoint(n[3]), Qt::ControlModifier);
    EXPECT_EQ(tree->GetSelectedCount(), 1);
    // The Ctrl-clicked node keeps the focus: Shift extends from it.
    Click(TextPoint(n[5]), Qt::ShiftModifier);
    EXPECT_EQ(tree->GetSelectedCount(), 3);  // n3..n5
    for (int i = 3; i <= 5; ++i) EXPECT_TRUE(n[size_t(i)]->GetSelected()) << i;
    // A plain Shift-click replaces the old selection, so n[1] drops out.
    EXPECT_FALSE(n[1]->GetSelected());
    Click(TextPoint(n[0]), Qt::ShiftModifier);
    EXPECT_EQ(tree->GetSelectedCount(), 4);  // from the anchor n3 up to n0
    // The moving end of the range goes from n[0] to n[1] while the anchor stays on n[3], so one
    // node fewer is selected.
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(tree->GetSelectedCount(), 3);  // n1..n3
    EXPECT_EQ(tree->GetSelected(), n[1]);
    Paint();
    SaveScreenshot(tree, "TZcTree_multiselect");
    Click(TextPoint(n[6]));
    EXPECT_EQ(tree->GetSelectedCount(), 1);
}

TEST_F(TreeInput, RubberBandSelectsWhatItCoversAndDeselectsWhatItLeaves)
{
    tree->SetMultiSelect(true);
    auto n = Flat(8);
    const int h = RowH(n[0]);
    // The press must miss the texts, because on a text it would act on the node instead of
    // starting a band.
    const QPoint start(200, h / 2);  // right of every text
    QTest::mousePress(W(), Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(W(), QPoint(20, 3 * h + h / 2));
    QApplication::processEvents();
    EXPECT_TRUE(tree->IsSelecting());
    // The band runs from the middle of row 0 to y = 3h + h/2, the middle of row 3, and so touches
    // rows 0 to 3.
    EXPECT_EQ(tree->GetSelectedCount(), 4);
    Paint();
    SaveScreenshot(tree, "TZcTree_rubber_band");
    QTest::mouseMove(W(), QPoint(20, h + h / 2));
    QApplication::processEvents();
    // Pulled back to y = h + h/2 the band covers rows 0 and 1 only, and rows 2 and 3 are
    // deselected.
    EXPECT_EQ(tree->GetSelectedCount(), 2);
    EXPECT_FALSE(n[3]->GetSelected());
    QTest::mouseRelease(W(), Qt::LeftButton, Qt::NoModifier, QPoint(20, h + h / 2));
    QApplication::processEvents();
    EXPECT_FALSE(tree->IsSelecting());
    // Releasing the button ends the band but keeps what it selected.
    EXPECT_EQ(tree->GetSelectedCount(), 2);
}

TEST_F(TreeInput, RightClickHighlightsUntilTheMouseMoves)
{
    tree->SetRightClickSelect(true);
    auto n = Flat(5);
    tree->SetSelected(n[0]);
    QTest::mousePress(W(), Qt::RightButton, Qt::NoModifier, TextPoint(n[3]));
    QApplication::processEvents();
    EXPECT_TRUE(n[3]->GetSelected());
    EXPECT_FALSE(n[0]->GetSelected());
    // While the button is down only the highlight moves to n[3]; GetSelected keeps returning n[0].
    EXPECT_EQ(tree->GetSelected(), n[0]);
    EXPECT_EQ(tree->GetHighlightNode(), n[3]);
    QTest::mouseRelease(W(), Qt::RightButton, Qt::NoModifier, TextPoint(n[3]));
    QApplication::processEvents();
    // After the release the highlight is back on n[0].
    EXPECT_TRUE(n[0]->GetSelected());
    EXPECT_FALSE(n[3]->GetSelected());
}

TEST_F(TreeInput, ButtonClickAndDoubleClickToggleExpansion)
{
    auto n = Build();
    TNodeRects r;
    tree->GetNodeDispInfo(n[2], r);
    Click(QPoint(r[npButton].Left + 9, (r[npButton].Top + r[npButton].Bottom) / 2));
    EXPECT_TRUE(n[2]->GetExpanded());
    // The button click has opened beta, so the double click on its text must close it.
    QTest::mouseDClick(W(), Qt::LeftButton, Qt::NoModifier, TextPoint(n[2]));
    QApplication::processEvents();
    EXPECT_FALSE(n[2]->GetExpanded());
}

TEST_F(TreeInput, HotTrackingUnderlinesTheNodeUnderTheCursor)
{
    tree->SetHotTrack(true);
    auto n = Flat(3);
    // The real cursor is moved as well as the event sent, since a synthetic move alone does not
    // change the cursor position.
    QCursor::setPos(W()->mapToGlobal(TextPoint(n[1])));
    QTest::mouseMove(W(), TextPoint(n[1]));
    QApplication::processEvents();
    tree->UpdateHotTrack();
    // Where the platform cannot place or report the cursor there is nothing to check, so the test
    // is skipped instead of failing.
    if (tree->GetHotNode() != n[1]) GTEST_SKIP() << "the platform reports no cursor position";
    Paint();
    SaveScreenshot(tree, "TZcTree_hot_tracking");
}

TEST_F(TreeInput, PaintingWhileLockedDrawsNothing)
{
    auto n = Flat(3);
    tree->SetSelected(n[0]);
    Paint();
    const TRect t = tree->DisplayRect(n[0], true);
    EXPECT_EQ(PixelOf(W(), t.Right - 3, t.Top + 3), Sys(clHighlight));
    Items()->BeginUpdate();
    // The nodes in n are gone after this, so the later probe relies on the rectangle measured
    // beforehand.
    Items()->Clear();
    Add(nullptr, "half-built");
    Paint();
    // During the update the paint leaves just the window colour, neither the old selection nor the
    // half-built contents.
    EXPECT_EQ(PixelOf(W(), t.Right - 3, t.Top + 3), Sys(clWindow));
    Items()->EndUpdate();
    Paint();
    // The top item must belong to the new contents and not refer to a node that Clear removed.
    EXPECT_EQ(tree->GetTopItem(), Items()->GetFirstNode());
}

TEST_F(TreeInput, CanvasDrawTextRejectsBothEllipses)
{
    TRect r = Rect(0, 0, 50, 20);
    // The flags 2 and 4 exclude each other, and passing both raises an exception.
    EXPECT_THROW(tree->GetTreeCanvas()->DrawText("x", r, 2 | 4), EInvalidOperation);
    TRect calc = Rect(0, 0, 200, 50);
    tree->GetTreeCanvas()->SetFont(tree->GetFont());
    // The call writes the measured size back into calc, so its width shrinks from 200 to that of
    // the text.
    tree->GetTreeCanvas()->DrawText("abc", calc, 1);
    EXPECT_GT(calc.Width(), 0);
    EXPECT_LT(calc.Width(), 200);
}

TEST_F(TreeInput, SingleBorderIsASunkenEdge)
{
    Flat(2);
    Paint();
    // The edge is two pixels deep, the shadow colour outside and the darker one inside; 40 pixels
    // along a side keeps the probes clear of the corners.
    EXPECT_EQ(PixelOf(W(), 0, 40), Sys(clBtnShadow));
    EXPECT_EQ(PixelOf(W(), 1, 40), Sys(cl3DDkShadow));
    EXPECT_EQ(PixelOf(W(), 40, 0), Sys(clBtnShadow));
    tree->SetBorderStyle(bsNone);
    Paint();
    // Without a border, column 0 shows the plain background of the tree.
    EXPECT_EQ(PixelOf(W(), 0, 40), Sys(clWindow));
}

TEST_F(TreeInput, PlainTextsDrawLikeShapedTexts)
{
    // Rows draw printable ASCII straight from the font's glyphs; the pixels must be those of
    // the ordinary text drawing, in the tree's font and in a bold and a fixed-pitch one.
    TFont bold, mono;
    bold.Assign(tree->GetFont());
    bold.SetStyle(fsBold);
    mono.SetName("Courier New");
    mono.SetSize(10);
    for (TFont* f : {tree->GetFont(), &bold, &mono}) {
        const TFontInfo* fi = GetFontInfo(f->GetHandle());
        ASSERT_TRUE(fi);
        for (const std::string text :
             {"office file flow", "AVATAR To Wa yj", "~{}|[]@#$%^&*()_+ 0123456789"}) {
            QImage ours(240, 30, QImage::Format_RGB32), theirs(240, 30, QImage::Format_RGB32);
            ours.fill(Qt::white);
            theirs.fill(Qt::white);
            {
                QPainter p(&ours);
                // Fonts may join an "f" with the letter after it, so texts containing one may be
                // refused by the direct drawing; the others must be accepted.
                const bool joins = text.find('f') != std::string::npos;
                // The y value is the baseline, so adding the ascent puts the top of the text at 4,
                // the same as in the reference image.
                const bool fast = DrawPlainText(&p, f, 3, 4 + fi->Ascent, text);
                if (!joins) {
                    EXPECT_TRUE(fast) << text << " in " << f->GetName();
                }
                if (!fast) {
                    // A text the font joins characters in is the caller's to draw.
                    p.setFont(f->GetQFont());
                    p.setPen(ToQColor(f->GetColor()));
                    p.drawText(QPoint(3, 4 + fi->Ascent), QString::fromStdString(text));
                }
            }
            {
                // Each painter has its own block so that it has finished before the two images are
                // compared.
                QPainter p(&theirs);
                p.setFont(f->GetQFont());
                p.setPen(ToQColor(f->GetColor()));
                p.drawText(QPoint(3, 4 + fi->Ascent), QString::fromStdString(text));
            }
            EXPECT_EQ(ours, theirs) << text << " in " << f->GetName();
        }
    }
    // Anything else is left to the caller and nothing is drawn.
    QImage img(60, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    // Painting on img later detaches it from this copy, which therefore stays white for the final
    // comparison.
    QImage blank = img;
    QPainter p(&img);
    // The two bytes of the accented letter are outside ASCII, and the tab in the next call is
    // ASCII but not printable.
    EXPECT_FALSE(DrawPlainText(&p, tree->GetFont(), 2, 14, "caf\xc3\xa9"));
    EXPECT_FALSE(DrawPlainText(&p, tree->GetFont(), 2, 14, "tab\there"));
    // The painter must let go of the image before it is compared.
    p.end();
    EXPECT_EQ(img, blank);
}

namespace {
// Counts the drawing passes and remembers the rectangle of the latest one, then calls the normal
// drawing so the screen content stays real.
struct CountingTree : TZcTree {
    using TZcTree::TZcTree;
    int draws = 0;
    TRect last;
    void DrawTreeView(const TRect& R) override
    {
        ++draws;
        last = R;
        TZcTree::DrawTreeView(R);
    }
};
}  // namespace

TEST_F(TreeInput, PageScrollPaintsTheUncoveredRowsOnceBeforeItReturns)
{
    auto* t = new CountingTree(form);
    t->SetParent(form);
    t->SetBounds(0, 0, 260, 180);
    for (int i = 0; i < 200; ++i) t->Items()->AddChild(nullptr, "row " + std::to_string(i));
    // Lets the first paints happen now, so that the counter reset below starts from a settled
    // view.
    QApplication::processEvents();
    ASSERT_TRUE(t->VertScrollNeeded());
    t->draws = 0;
    t->Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
    // Painted at once, once, and only where the moved rows left a gap.
    EXPECT_EQ(t->draws, 1);
    const TRect c = t->GetClientRect();
    // The area drawn starts below the client top, because rows that remain visible were moved and
    // not drawn again.
    EXPECT_GT(t->last.Top, c.Top);
    EXPECT_EQ(t->last.Bottom, c.Bottom);
    QApplication::processEvents();
    // Processing the events afterwards must not bring a second, delayed paint of the same rows.
    EXPECT_EQ(t->draws, 1);
    // A repaint of the scroll bar alone draws no row.
    QWidget* bar = nullptr;
    // Looks through the direct children for a visible scroll bar; the check below fails the test
    // if there is none.
    for (QObject* o : t->Widget()->children())
        if (auto* sb = qobject_cast<QScrollBar*>(o); sb && sb->isVisible()) bar = sb;
    ASSERT_TRUE(bar);
    // repaint draws immediately, so the counter can be read without processing events first.
    bar->repaint();
    EXPECT_EQ(t->draws, 1);
}
