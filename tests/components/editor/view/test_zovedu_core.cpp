// The core of the editor view: the registry of views, which view of a shared buffer follows
// the caret, state and selection events, the selection as text, templates kept per buffer,
// block options under word wrap, a rich-text block dropped elsewhere, the messages a buffer
// sees first, what the focus records, and a search match brought into view.
#include "view_fixture.h"

#include <QMouseEvent>

#include "components/editor/buffer/zcstring_options.h"
#include "components/editor/buffer/zcstring_ui.h"
#include "components/editor/buffer/zctemplates.h"
#include "components/editor/view/zovedu_dialogs.h"
#include "platform/visual/forms.h"

#include <stdexcept>

namespace {

// Keeps each reported state set in order, so a test can look at the last one or compare the number
// of reports before and after a call. Selection events carry nothing but their sender, so they are
// only counted.
struct StateLog : TObject {
    std::vector<TMemoStates> States;
    int Selections = 0;
    void OnState(TObject*, TMemoStates S) { States.push_back(S); }
    void OnSelection(TObject*) { ++Selections; }
};

// Answers the go-to question with a fixed line.
struct GoToAnswer : TMemoSourceUI {
    // Zero or less makes ReadInteger return false, which stands for a cancelled question.
    int32_t Line = 0;
    std::string Caption;
    // V is written even when the question counts as cancelled, so only the return value tells the
    // two cases apart. The caption is kept for the test to check which question was asked.
    bool ReadInteger(const std::string& C, const std::string&, int32_t& V) override
    {
        Caption = C;
        V = Line;
        return Line > 0;
    }
};

// A column at or past the end of the line's colour data reads as 0, so a line with short or no
// data needs no special case. Char must not be negative, since only the upper end is checked.
uint8_t byteAt(TCustomMemoSource* s, int32_t Char, int32_t Line)
{
    const std::string d = s->GetColorData(Line);
    return Char < int32_t(d.size()) ? uint8_t(d[size_t(Char)]) : 0;
}

}  // namespace

using ViewCore = ViewTest;

TEST_F(ViewCore, RegistryAndOnlyTheActiveViewFollowsTheCaret)
{
    std::string t;
    for (int i = 0; i < 300; ++i) t += "line " + std::to_string(i) + "\n";
    setText(t);
    TZOVedu second(nullptr);
    second.SetBounds(0, 300, 400, 200);
    second.Widget()->show();
    second.SetSource(src());
    EXPECT_EQ(src()->ActiveMemo, view) << "the focused view stays the active one";

    std::vector<TCustomZOVedu*> views;
    GetConnectedMemos(src(), views);
    EXPECT_EQ(views, (std::vector<TCustomZOVedu*>{view, &second})) << "in the order they were made";
    EXPECT_EQ(GetConnectedMemo(src()), view);
    EXPECT_EQ(GetConnectedMemoCount(src()), 2);
    TMemoSource unshown(nullptr);
    EXPECT_EQ(GetConnectedMemoCount(&unshown), 0);

    src()->JumpTo(0, 250);
    EXPECT_GT(view->GetWinLine(), 200) << "the active view follows";
    EXPECT_EQ(second.GetWinLine(), 0) << "the other one stays where it was";

    // Detaching lowers the buffer's count but does not unregister the view: it is still the last
    // entry of MemoList at the end of the test.
    second.SetSource(nullptr);
    EXPECT_EQ(GetConnectedMemoCount(src()), 1);
    {
        // Lives only in this block, so its destructor has run by the check that follows. New views
        // go to the back of the list.
        TZOVedu third(nullptr);
        EXPECT_EQ(MemoList().back(), &third);
    }
    EXPECT_EQ(MemoList().back(), &second) << "a freed view leaves the list";
}

TEST_F(ViewCore, StateAndSelectionEvents)
{
    setText("one two\nthree");
    StateLog log;
    // Hooked up after the text is set, so the log holds nothing from loading it.
    view->OnStateChange = TMemoStateEvent(&log, &StateLog::OnState);
    view->OnSelectionChange = TNotifyEvent(&log, &StateLog::OnSelection);
    src()->JumpTo(2, 1);
    ASSERT_FALSE(log.States.empty());
    EXPECT_TRUE(log.States.back() & MemoStateBit(msPositionChanged));
    EXPECT_GE(log.Selections, 1);
    // The first empty call comes before the count is taken, so anything it might still report is
    // not held against the second one.
    view->StateChanged(0);
    const size_t n = log.States.size();
    view->StateChanged(0);
    EXPECT_EQ(log.States.size(), n) << "an empty set is not reported";

    const int selections = log.Selections;
    src()->SetSelection(stStreamSel, 4, 0, 2, 1);
    EXPECT_GT(log.Selections, selections);
    EXPECT_EQ(view->GetSelText(), "two\r\nth");
    EXPECT_EQ(view->SelLength(), 7);
    // A bare LF in the new text also breaks the line: "one " + "2", then "3" + "ree".
    view->SetSelText("2\n3");
    EXPECT_EQ(text(), "one 2\n3ree");
    src()->Undo();
    EXPECT_EQ(text(), "one two\nthree") << "replacing the selection is one step";
    // JumpTo takes column then line, both from 0; the position text shows line then column, both
    // from 1.
    src()->JumpTo(4, 1);
    EXPECT_EQ(view->GetCurPosText(), "2: 5");

    // The selection covers the first five of six characters. In UTF-8 those five take 2 + 1 + 2 +
    // 1 + 3 = 9 bytes, so a length counted in bytes would show up here.
    setText("\u00e9t\u00e9 \u20ac5");
    src()->SetSelection(stStreamSel, 0, 0, 5, 0);
    EXPECT_EQ(view->SelLength(), 5) << "characters, not the selection's UTF-8 bytes";
}

TEST_F(ViewCore, StyleByNameAndTheImageAndStyleToggle)
{
    setText("a\nb\nc");
    EXPECT_LT(view->TempHighlightLineWithStyle(1, "no such style"), 0);
    EXPECT_EQ(view->TempHighlightLineWithStyle(1, "Comment"), view->GetTextStyles()->IndexOfName("Comment"));
    // The breakpoint has both a gutter image and a text style of its name.
    const int style = view->GetTextStyles()->IndexOfName("BreakPoint");
    // The image's index in the list is also the number of its bit in a line's image flags.
    const int bit = view->GetGutterImgs()->IndexOfName("BreakPoint");
    ASSERT_GE(style, 0);
    ASSERT_GE(bit, 0);
    // The toggle takes no line; it works on the caret's, so this jump decides which line is
    // checked.
    src()->JumpTo(0, 1);
    view->ToggleImageAndTextStyle("BreakPoint");
    EXPECT_TRUE(src()->GetImageBit(1, bit));
    EXPECT_EQ(src()->GetLineTextStyle(1), style);
    // The second call takes back both the image bit and the style. The line is then at style 0,
    // which is what the "Comment" call below has to leave unchanged.
    view->ToggleImageAndTextStyle("BreakPoint");
    EXPECT_FALSE(src()->GetImageBit(1, bit));
    EXPECT_EQ(src()->GetLineTextStyle(1), 0);
    view->ToggleImageAndTextStyle("Comment");  // a style without an image of that name
    EXPECT_EQ(src()->GetLineTextStyle(1), 0);
}

TEST_F(ViewCore, TemplatesBelongToTheBuffer)
{
    TMemoSource other(nullptr);
    view->SetTemplatesType("Custom");
    // Emptied first, so the count of 1 at the end can only be the template added here.
    view->GetCodeTemplates()->Clear();
    view->GetCodeTemplates()->AddTemplate("only", "the only one", "code");
    EXPECT_EQ(view->GetCodeTemplates(), src()->GetCodeTemplates());
    view->SetSource(&other);
    EXPECT_EQ(view->GetCodeTemplates(), other.GetCodeTemplates()) << "the shown buffer's templates";
    EXPECT_EQ(view->GetCodeTemplates()->Count(), 0);
    // A null source puts the view back on its first buffer. It also takes the view off the local
    // buffer before that one is destroyed.
    view->SetSource(nullptr);
    EXPECT_EQ(view->GetCodeTemplates()->Count(), 1) << "the first buffer kept its own";
}

TEST_F(ViewCore, WrapAllowsNoColumnBlocksAndGivesTheOptionBack)
{
    // Wrapping removes the column half of the option: both kinds become stream only, and the old
    // value returns when wrapping is switched off.
    src()->SetBlockOption(bkBoth);
    view->SetWordWrap(true);
    EXPECT_EQ(src()->BlockOption, bkStreamSel);
    view->SetWordWrap(false);
    EXPECT_EQ(src()->BlockOption, bkBoth);
    // With column blocks alone allowed, nothing is left under wrapping, so the option becomes
    // bkNone and not bkStreamSel.
    src()->SetBlockOption(bkBlockSel);
    view->SetWordWrap(true);
    EXPECT_EQ(src()->BlockOption, bkNone);
    view->SetWordWrap(false);
    EXPECT_EQ(src()->BlockOption, bkBlockSel);
}

TEST_F(ViewCore, RichTextBlockTravelsAsRichTextInOneUndoStep)
{
    setText("alpha beta gamma");
    view->SetClipboardType(cbRtf);
    src()->SetSelection(stStreamSel, 6, 0, 10, 0);  // "beta"
    TMemoAttributes* a = view->GetSelAttributes();
    // Adding the flag to the current style keeps the other style bits. The bold gives the block
    // formatting to carry besides its letters.
    a->SetStyle(a->GetStyle() | fsBold);
    TAttributeParser* parser = view->AttributeParser();
    ASSERT_NE(parser, nullptr);
    // Selected again so the block to be moved is columns 6 to 10, whatever the attribute change
    // did to the selection.
    src()->SetSelection(stStreamSel, 6, 0, 10, 0);
    // The caret moves to the drop point with the selection kept, as a drag moves it.
    src()->SetOptions(src()->GetOptions() | OptionBit(soPersistentBlocks));

    // Column 7 lies inside the selected columns 6 to 10, so the move is refused and returns false.
    src()->JumpTo(7, 0);
    EXPECT_FALSE(view->MoveBlockToPosEx(true)) << "onto itself: nothing";
    // Column 16 is the end of the line. Taking out the four letters of "beta" before it shifts the
    // drop point to 12, the end of "alpha  gamma", and the block goes in there.
    src()->JumpTo(16, 0);
    const TClipFormat kind = MemoSession().ClipSelType;
    ASSERT_TRUE(view->MoveBlockToPosEx(true));
    EXPECT_EQ(text(), "alpha  gammabeta") << "the drop point followed the text";
    // The first letter was never in the bold block, so its colour byte must still be 0 after the
    // move.
    EXPECT_EQ(byteAt(src(), 0, 0), 0);
    EXPECT_EQ(MemoSession().ClipSelType, kind) << "the clipboard's block kind is left as it was";
    src()->Undo();
    EXPECT_EQ(text(), "alpha beta gamma") << "one undo step";
}

TEST_F(ViewCore, GoToLineCentresTheLine)
{
    std::string t;
    for (int i = 0; i < 300; ++i) t += "line " + std::to_string(i) + "\n";
    setText(t);
    GoToAnswer ui;
    // The answering object is shared by the whole program and this one is a local, so the old one
    // is kept and put back at the end; otherwise a later question would reach a destroyed object.
    TMemoSourceUI* old = SetMemoSourceUI(&ui);
    ui.Line = 150;
    view->PromptedGotoLine();
    EXPECT_EQ(ui.Caption, "Go to line Number");
    EXPECT_EQ(caret().Y, 149);
    EXPECT_EQ(view->GetWinLine(), 149 - (view->VisibleLineCount() - 1) / 2) << "in the middle of the window";
    ui.Line = 0;  // cancelled
    view->PromptedGotoLine();
    EXPECT_EQ(caret().Y, 149);
    SetMemoSourceUI(old);
}

TEST_F(ViewCore, ArrowOverTheGutterAndTheSelection)
{
    setText("first line of text\nsecond line");
    view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawGutter));
    QWidget* w = view->Widget();
    // Read after the gutter is switched on, so that half of x0 falls inside the gutter.
    const int cw = view->CharWidth(), lh = view->LineHeight(), x0 = view->PaintX();
    // Delivered at once: on a real display the pointer's move reaches the widget only later.
    auto shapeAt = [&](int X, int Y) {
        const QPoint p(X, Y);
        QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        return w->cursor().shape();
    };
    EXPECT_EQ(shapeAt(x0 / 2, lh / 2), Qt::ArrowCursor) << "the gutter";
    EXPECT_EQ(shapeAt(x0 + 2 * cw + 1, lh / 2), Qt::IBeamCursor) << "text";
    // Columns 0 to 4 are selected, so the probe in column 3 is over the block and the one in
    // column 8 is past it. The extra pixel keeps each probe off the cell's boundary.
    src()->SetSelection(stStreamSel, 0, 0, 5, 0);
    EXPECT_EQ(shapeAt(x0 + 3 * cw + 1, lh / 2), Qt::ArrowCursor) << "a selection that may be dragged";
    EXPECT_EQ(shapeAt(x0 + 8 * cw + 1, lh / 2), Qt::IBeamCursor);
}

namespace {

// A buffer that keeps double clicks and the focus's arrival for itself.
struct TKeepingSource : TMemoSource {
    using TMemoSource::TMemoSource;
    std::vector<uint32_t> Offered;
    bool Keep = true;
    // Returning false keeps the message from the view, true lets the view handle it. The message
    // is recorded before that choice, so a test can see what was offered either way.
    bool MemoNotify(TObject*, TMessage& M) override
    {
        Offered.push_back(M.Msg);
        return !Keep;
    }
};

// Exit plays a handler that refuses to let the focus go by throwing; Enter only counts its calls.
struct Thrower : TObject {
    void Exit(TObject*) { throw std::runtime_error("stay here"); }
    int Entered = 0;
    void Enter(TObject*) { ++Entered; }
};

}  // namespace

TEST_F(ViewCore, TheBufferIsOfferedMouseAndFocusMessagesFirst)
{
    TKeepingSource s(nullptr);
    s.SetTextUtf8("one two three");
    view->SetSource(&s);
    view->SetOptions(view->GetOptions() | MemoOptionBit(moDblClickLine));
    const QPoint p(view->PaintX() + 5 * view->CharWidth() + 1, 3);
    QTest::mouseDClick(view->Widget(), Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_NE(std::find(s.Offered.begin(), s.Offered.end(), WM_LBUTTONDBLCLK), s.Offered.end());
    EXPECT_EQ(s.GetSelectionType(), stNotSelected) << "the buffer took the double click";

    s.Keep = false;
    // The same click at the same place, so the buffer's answer is the only thing that differs.
    QTest::mouseDClick(view->Widget(), Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_NE(s.GetSelectionType(), stNotSelected) << "the view selects the line";

    Thrower t;
    view->OnEnter = TNotifyEvent(&t, &Thrower::Enter);
    s.Keep = true;
    // Sent straight to the view, so no real change of focus is needed. OnEnter runs only if the
    // buffer lets the message through.
    view->Perform(CM_ENTER, 0, 0);
    EXPECT_EQ(t.Entered, 0) << "refused by the buffer";
    s.Keep = false;
    view->Perform(CM_ENTER, 0, 0);
    EXPECT_EQ(t.Entered, 1);
    // The buffer is a local, so the view has to let go of it before the test ends.
    view->SetSource(nullptr);
}

TEST_F(ViewCore, ARefusedExitKeepsTheFocus)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 300);
    // Both editors are owned by the form, which frees them, so the test deletes neither.
    auto* a = new TZOVedu(&form);
    a->SetParent(&form);
    a->SetBounds(0, 0, 400, 140);
    auto* b = new TZOVedu(&form);
    b->SetParent(&form);
    b->SetBounds(0, 150, 400, 140);
    form.Show();
    QApplication::setActiveWindow(form.Widget());
    // The focus starts on the other editor, so finding it on the first one later proves that the
    // refused exit moved it there.
    b->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b->Focused(); }, 5000));
    Thrower t;
    a->OnExit = TNotifyEvent(&t, &Thrower::Exit);
    // The handler's exception still reaches the caller; taking the focus back does not swallow it.
    // The focus itself may arrive later, hence the wait below.
    EXPECT_THROW(a->Perform(CM_EXIT, 0, 0), std::runtime_error);
    EXPECT_TRUE(QTest::qWaitFor([&] { return a->Focused(); }, 5000)) << "the view took the focus back";
}

TEST_F(ViewCore, FocusRecordsTheBufferAndHandsNavigationBack)
{
    EXPECT_EQ(MemoSession().LastFocusedSource, src());
    EXPECT_TRUE(bool(src()->OnGetNavigation));
    {
        // Given no source, this view shows a buffer of its own, which is destroyed with it at the
        // end of the block. The session must then hold null and not a pointer to that buffer.
        TZOVedu other(nullptr);
        other.SetBounds(0, 300, 300, 100);
        other.Widget()->show();
        QApplication::setActiveWindow(other.Widget());
        other.SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return other.Focused(); }, 5000));
        EXPECT_EQ(MemoSession().LastFocusedSource, other.GetSource());
        EXPECT_FALSE(bool(src()->OnGetNavigation)) << "cleared when the view lost the focus";
        EXPECT_EQ(src()->ActiveMemo, view) << "the buffer keeps its active view";
    }
    EXPECT_EQ(MemoSession().LastFocusedSource, nullptr) << "its buffer went with the view";
    QApplication::setActiveWindow(view->Widget());
    view->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Focused(); }, 5000));
    // The navigation hook is there only while the view has the focus, so getting the focus back
    // must set it again.
    EXPECT_TRUE(bool(src()->OnGetNavigation));
    EXPECT_EQ(MemoSession().LastFocusedSource, src());
}

TEST_F(ViewCore, ASearchMatchIsShownAndTheFindWindowMovesOffIt)
{
    InstallMemoDialogs();
    // The search window must not be modal, because the test goes on working while it is open.
    MemoSession().ModalSearchAndReplace = false;
    std::string t;
    for (int i = 0; i < 200; ++i) {
        if (i == 150) t.append(120, ' ').append("needle");
        t += i == 150 ? "\n" : "hay\n";
    }
    setText(t);
    src()->ShowSearchDialog();
    ASSERT_NE(ZoveduSession().FrmSearRepl, nullptr);
    GetSearchOptions()->TextToFind = "needle";  // the window offered the word at the caret
    // The window stands where the match will be shown.
    const TPoint origin = view->ClientToScreen({0, 0});
    ZoveduSession().FrmSearRepl->SetBounds(origin.X, origin.Y, view->GetWidth(), view->GetHeight());
    ASSERT_TRUE(src()->Find());
    const TMemoRect found = src()->FoundRect;
    EXPECT_EQ(found.Top, 150);
    EXPECT_TRUE(view->IsPointVisible({found.Left, found.Top}));
    EXPECT_LE(view->GetWinChar(), found.Left) << "the match's start is in sight";
    // Taken from text position to client pixels to screen pixels, because the window's bounds are
    // screen coordinates.
    const TPoint at = view->ClientToScreen(view->TextToPixelPoint({found.Left, found.Top}));
    const TRect w = ZoveduSession().FrmSearRepl->BoundsRect();
    // The right and bottom edges count as outside, so a window that ends exactly at the match's
    // corner does not cover it.
    EXPECT_FALSE(w.Top <= at.Y && at.Y < w.Bottom && w.Left <= at.X && at.X < w.Right)
        << "the window no longer covers the match";
    SaveScreenshot(view, "TZOVedu_search_match");
}
