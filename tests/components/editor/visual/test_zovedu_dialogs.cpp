// The find and replace dialogs with their history combos, the modeless find/replace/go-to
// window, the input-line dialog and the reader-error dialog, driven as a person would.
#include "view_fixture.h"

#include "components/editor/zovedu_dialogs.h"
#include "platform/classes/sysutils.h"

#include <QPushButton>

namespace {

// Runs Act on the next modal dialog (once its loop runs), then clears the hook.
struct TDialogDriver {
    // A modal dialog does not return to its caller until it closes, so the driver must exist
    // before the call that opens the dialog. The hook captures this, so the driver must stay alive
    // and in place until then.
    explicit TDialogDriver(std::function<void(TForm*)> Act)
    {
        OnDialogShown = [this, Act](TForm* F) {
            ++Shown;
            // The picture is taken before Act, which usually closes the dialog. The count keeps
            // the names of several pictures from one driver apart.
            SaveScreenshot(F, F->ClassName() + "_" + std::to_string(Shown));
            Act(F);
        };
    }
    // Left set, the hook would call into a destroyed driver when the next dialog opens.
    ~TDialogDriver() { OnDialogShown = nullptr; }
    // Lets a test prove that a call opened no further dialog.
    int Shown = 0;
};

// Gives each test the dialogs in modal mode and known search options, and removes a modeless
// window that a test leaves open.
struct DialogTest : ViewTest {
    void SetUp() override
    {
        ViewTest::SetUp();
        InstallMemoDialogs();
        ModalSearchAndReplace = true;
        TSearchOptions o;
        // The current options are copied first, so fields not reset below keep their values when
        // the whole set is stored again.
        o.Assign(GetSearchOptions());
        o.TextToFind = "";
        o.ReplaceWith = "";
        o.CaseSensitive = false;
        o.Direction = sdForward;
        o.Scope = ssGlobal;
        o.Origin = soEntireScope;
        SetSearchOptions(&o);
    }
    void TearDown() override
    {
        // The mode is a global that the modeless test changes, so it is put back here as well as
        // in SetUp.
        ModalSearchAndReplace = true;
        // The modeless window works on the view's text, so it goes before ViewTest::TearDown
        // deletes the view.
        if (FrmSearRepl) delete FrmSearRepl;
        ViewTest::TearDown();
        ProcessMessages();
    }
};

}  // namespace

using Dialogs = DialogTest;

TEST_F(Dialogs, FindDialogShowsAndStoresTheSharedOptions)
{
    GetSearchOptions()->TextToFind = "needle";
    GetSearchOptions()->CaseSensitive = true;
    setText("hay needle hay");
    // Column 6 lies inside "needle", which covers columns 4 to 9.
    src()->JumpTo(6, 0);  // the text at the caret is offered
    TDialogDriver d([](TForm* F) {
        auto* s = dynamic_cast<TSrchDialog*>(F);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetCaption(), "Find Text");
        EXPECT_EQ(s->SearText->GetText(), "needle");
        EXPECT_TRUE(s->CaseSens->GetChecked());
        EXPECT_FALSE(s->HelpBut->GetVisible());
        EXPECT_FALSE(s->FileFindPage->TabVisible);
        EXPECT_EQ(s->PageControl->GetActivePage(), s->EditorFindPage);
        // The box is changed and the dialog then cancelled, which shows that edits stay in the
        // dialog until it is accepted.
        s->CaseSens->SetChecked(false);
        s->CancelBut->Click();
    });
    src()->ShowSearchDialog();
    EXPECT_EQ(d.Shown, 1);
    EXPECT_TRUE(GetSearchOptions()->CaseSensitive);  // cancelled: unchanged

    // The selection covers all 14 characters of the line, for the selected-text scope that the
    // next dialog chooses with item 1.
    src()->SetSelection(stStreamSel, 0, 0, 14, 0);
    // This driver replaces the hook of d, which is still in scope, so d.Shown stays at 1 from here
    // on.
    TDialogDriver ok([](TForm* F) {
        auto* s = static_cast<TSrchDialog*>(F);
        s->dirBackward->SetChecked(true);
        s->dirForward->SetChecked(false);
        s->ScopeGroup->SetItemIndex(1);
        s->SearText->SetText("hay");
        s->OKBut->Click();
    });
    src()->ShowSearchDialog();
    EXPECT_EQ(GetSearchOptions()->Direction, sdBackward);
    EXPECT_EQ(GetSearchOptions()->Scope, ssSelectedText);
    EXPECT_EQ(GetSearchOptions()->TextToFind, "hay");
}

TEST_F(Dialogs, ReplaceAllClosesWithAllAndReplaces)
{
    setText("one two one two one");
    TDialogDriver d([](TForm* F) {
        auto* r = dynamic_cast<TReplDialog*>(F);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetCaption(), "Replace Text");
        EXPECT_EQ(r->ReplBut->GetCaption(), "Replace &All");
        r->SearText->SetText("one");
        r->ReplText->SetText("1");
        // With the prompt off, the three replacements run without a question for each match.
        r->PromptRepl->SetChecked(false);
        r->OriginGroup->SetItemIndex(1);
        r->ReplBut->Click();
    });
    src()->ShowReplaceDialog();
    // The button's answer is kept in the shared options as ReplaceAll, and the buffer has already
    // been changed when the call returns.
    EXPECT_TRUE(GetSearchOptions()->ReplaceAll);
    EXPECT_EQ(GetSearchOptions()->ReplaceWith, "1");
    EXPECT_EQ(text(), "1 two 1 two 1");
}

TEST_F(Dialogs, HistoryCombosShareTheirRegistryValue)
{
    TForm a(nullptr), b(nullptr);
    a.SetName("SameForm");
    b.SetName("SameForm2");
    auto* h1 = new TZcHistoryEditor(&a);
    h1->SetName("Hist");
    // The default name joins the owner's name and the control's own name; RegName, when set, takes
    // the place of both.
    EXPECT_EQ(h1->GetRegName(), "EditHistory\\SameFormHist");
    h1->RegName = "Mine";
    EXPECT_EQ(h1->GetRegName(), "EditHistory\\Mine");
    // Back to the default name, so that SaveHistory writes where h2, which has no RegName, will
    // look.
    h1->RegName.clear();

    // The newest text goes to the top, so entering them in reverse leaves "first" at 0 and "third"
    // at 2.
    for (const char* t : {"third", "second", "first"}) {
        h1->SetText(t);
        h1->HistoryChanged();
    }
    ASSERT_EQ(h1->Items()->Count(), 3);
    // A text that is third moves to the top; an empty text is not added.
    h1->SetText("third");
    h1->HistoryChanged();
    EXPECT_EQ(h1->Items()->Strings(0), "third");
    EXPECT_EQ(h1->Items()->Count(), 3);
    h1->SetText("");
    h1->HistoryChanged();
    EXPECT_EQ(h1->Items()->Count(), 3);
    h1->SaveHistory();

    // Same owner name and same own name: the same history.
    TForm c(nullptr);
    c.SetName("SameForm");
    auto* h2 = new TZcHistoryEditor(&c);
    h2->SetName("Hist");
    h2->LoadHistory();
    ASSERT_EQ(h2->Items()->Count(), 3);
    EXPECT_EQ(h2->Items()->Strings(0), "third");

    // The history stays bounded however much is typed.
    for (int i = 0; i < TZcHistoryEditor::MaxHistory + 20; ++i) {
        // Every text is new, so with the three loaded ones there are 23 more than the list may
        // hold.
        h2->SetText("entry " + std::to_string(i));
        h2->HistoryChanged();
    }
    EXPECT_EQ(h2->Items()->Count(), TZcHistoryEditor::MaxHistory);
    (void)b;
}

TEST_F(Dialogs, ModelessWindowReportsInItsLabels)
{
    // In this mode the call returns with the window still open, so the test needs no driver and
    // works on FrmSearRepl directly.
    ModalSearchAndReplace = false;
    setText("xx yy xx zz xx");
    src()->ShowSearchDialog();
    ASSERT_NE(FrmSearRepl, nullptr);
    TFrmSearRepl* f = FrmSearRepl;
    EXPECT_EQ(f->GetCaption(), "Find and Replace");
    EXPECT_EQ(f->PageControl->GetActivePageIndex(), 0);
    EXPECT_FALSE(f->PanelShown());
    EXPECT_EQ(f->ExBtn->GetCaption(), "&More");
    SaveScreenshot(f, "TFrmSearRepl_find");

    f->SearText->SetText("a&b");
    f->FindBtn->Click();
    // A label takes a single & as the mark of a shortcut key, so the one in the search text is
    // doubled to show as itself.
    EXPECT_EQ(f->InfoLbl->GetCaption(), "Search string 'a&&b' not found");
    EXPECT_EQ(f->InfoLbl2->GetCaption(), f->InfoLbl->GetCaption());
    f->SearText->SetText("yy");
    f->FindBtn->Click();
    EXPECT_EQ(f->InfoLbl->GetCaption(), "");
    // "yy" covers columns 3 and 4, and a forward find leaves the caret after the match.
    EXPECT_EQ(caret().X, 5);

    // The open window is used again and only changes its page, so f remains valid: page 0 finds, 1
    // replaces and 2 goes to a line.
    src()->ShowReplaceDialog();
    EXPECT_EQ(f->PageControl->GetActivePageIndex(), 1);
    f->SearText1->SetText("qq");
    f->ReplText->SetText("Q");
    f->ReplAllBtn->Click();
    EXPECT_EQ(f->InfoLbl1->GetCaption(), "Search string 'qq' not found");
    f->SearText1->SetText("xx");
    f->ScopeGlobal->SetChecked(true);
    // The find left the caret at 5, past the first "xx" at 0. From the start of the line the
    // matches at 0, 6 and 12 all lie ahead.
    src()->JumpTo(0, 0);
    f->ReplAllBtn->Click();
    EXPECT_EQ(f->InfoLbl1->GetCaption(), "3 replacements have been made");
    EXPECT_EQ(text(), "Q yy Q zz Q");

    // The option panel opens, and the go-to page closes it again.
    f->ExBtn->Click();
    EXPECT_TRUE(f->PanelShown());
    // The height with the panel open, to show below that closing the panel makes the window
    // shorter.
    const int tall = f->GetHeight();
    SaveScreenshot(f, "TFrmSearRepl_replace_more");
    src()->ShowGoToLineDialog();
    EXPECT_EQ(f->PageControl->GetActivePageIndex(), 2);
    EXPECT_FALSE(f->PanelShown());
    EXPECT_LT(f->GetHeight(), tall);
    EXPECT_TRUE(f->GoToBtn->GetVisible());
    EXPECT_FALSE(f->ReplAllBtn->GetVisible());
    SaveScreenshot(f, "TFrmSearRepl_goto");
    // Item 1 makes the number a bookmark. No bookmark 7 was set, so the caret must stay at the
    // column 2 given to it below.
    f->GotoBox->SetItemIndex(1);
    f->LineEd->SetText("7");
    src()->JumpTo(2, 0);
    f->GoToBtn->Click();
    EXPECT_EQ(f->InfoLbl2->GetCaption(), "Bookmark 7 not found");
    EXPECT_EQ(caret().X, 2);
    f->LineEd->SetText("x7");
    // Text that is no number raises out of Click itself, so the test can catch it here.
    EXPECT_THROW(f->GoToBtn->Click(), EConvertError);

    // Closed, it goes away; the next search makes a compact new one.
    f->CloseBtn->Click();
    // The window is not gone when Click returns; it takes a run of the message queues. From here
    // on f must not be used.
    ProcessMessages();
    QApplication::processEvents();
    EXPECT_EQ(FrmSearRepl, nullptr);
    src()->ShowSearchDialog();
    ASSERT_NE(FrmSearRepl, nullptr);
    EXPECT_FALSE(FrmSearRepl->PanelShown());
}

TEST_F(Dialogs, InputLineReadsIntegersAndScaleFactors)
{
    int32_t n = 5;
    {
        // Each driver has a block of its own, so its hook is cleared before the next one is set.
        TDialogDriver d([](TForm* F) {
            auto* f = static_cast<TInputLineForm*>(F);
            EXPECT_EQ(f->PropEdit->GetText(), "5");
            EXPECT_FALSE(f->HelpBut->GetVisible());
            f->PropEdit->SetText("12");
            f->OkBut->Click();
        });
        EXPECT_TRUE(ReadInteger("Go to line Number", "&Enter new line number:", 0, n));
        EXPECT_EQ(n, 12);
    }
    {
        TDialogDriver d([](TForm* F) {
            static_cast<TInputLineForm*>(F)->PropEdit->SetText("abc");
            static_cast<TInputLineForm*>(F)->OkBut->Click();
        });
        // The conversion fails after OK, and n keeps the 12 of the last good answer.
        EXPECT_THROW(ReadInteger("Go", "Line:", 0, n), EConvertError);
        EXPECT_EQ(n, 12);
    }
    long double f = 0;
    {
        TDialogDriver d([](TForm* F) {
            auto* i = static_cast<TInputLineForm*>(F);
            EXPECT_EQ(i->GetCaption(), "Scale");
            EXPECT_EQ(i->PropEdit->GetText(), "100");
            i->PropEdit->SetText("150");
            i->OkBut->Click();
        });
        // The person types a percentage and the caller gets a factor: 150 becomes 1.5. The prompt
        // starts at 100 although f is 0.
        EXPECT_TRUE(ReadScaleFactor(f));
        EXPECT_DOUBLE_EQ(double(f), 1.5);
    }
    {
        TDialogDriver d([](TForm* F) { static_cast<TInputLineForm*>(F)->CancelBut->Click(); });
        // Cancel sets the factor to 1.0 instead of keeping the earlier 1.5.
        EXPECT_FALSE(ReadScaleFactor(f));
        EXPECT_DOUBLE_EQ(double(f), 1.0);
    }
    // The view's go-to-line prompt: the person counts lines from 1.
    setText("a\nb\nc\nd\ne\nf");
    {
        TDialogDriver d([](TForm* F) {
            static_cast<TInputLineForm*>(F)->PropEdit->SetText("5");
            static_cast<TInputLineForm*>(F)->OkBut->Click();
        });
        view->PromptedGotoLine();
        // The typed 5 is line index 4.
        EXPECT_EQ(caret().Y, 4);
    }
}

TEST_F(Dialogs, ReaderErrorIgnoreAllAnswersTheRestOfTheRead)
{
    TReaderErrorHandler h;
    TDialogDriver d([](TForm* F) {
        auto* e = static_cast<TReaderErrorDlg*>(F);
        EXPECT_EQ(e->GetCaption(), "Error Reading Form");
        // rfind with position 0 tests only how the message begins; the rest of its wording is left
        // open.
        EXPECT_EQ(e->LerrMess->GetCaption().rfind("Property Foo does not exist.  Ignore the error", 0), 0u);
        e->IgnoreAllButton->Click();
    });
    bool handled = false;
    h.HandleError(nullptr, "Property Foo does not exist", handled);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(h.IgnoreAll);
    // Reset, so that the second true can only come from the second call, which the handler answers
    // from its IgnoreAll without a dialog.
    handled = false;
    h.HandleError(nullptr, "Another", handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(d.Shown, 1);

    TDialogDriver c([](TForm* F) { static_cast<TReaderErrorDlg*>(F)->CancelButton->Click(); });
    bool ignoreAll = false;
    // handled is still true on entry, so the false below shows that Cancel writes the answer.
    ReaderErrorDialog("Bad", handled, ignoreAll);
    EXPECT_FALSE(handled);
    EXPECT_FALSE(ignoreAll);
}
