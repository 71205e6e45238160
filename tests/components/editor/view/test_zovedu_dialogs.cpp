// The find and replace dialogs with their history combos, the modeless find/replace/go-to
// window, the input-line dialog and the reader-error dialog, driven as a person would.
#include "view_fixture.h"

#include "components/editor/view/zovedu_dialogs.h"
#include "platform/classes/sysutils.h"

#include "components/editor/view/zovedu_print.h"
#include "platform/uiservice.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Runs Act on each modal dialog once its loop runs; the hook is cleared when the driver goes.
struct TDialogDriver {
    explicit TDialogDriver(std::function<void(TForm*)> Act, std::string Shot = std::string())
    {
        ZoveduSession().OnDialogShown = [this, Act, Shot](TForm* F) {
            ++Shown;
            SaveScreenshot(F, F->ClassName() + "_" + (Shot.empty() ? std::to_string(Shown) : Shot));
            Act(F);
        };
    }
    ~TDialogDriver() { ZoveduSession().OnDialogShown = nullptr; }
    int Shown = 0;
};

// Types Text into a history combo as a person does, replacing what it shows.
void typeInto(TZcHistoryEditor* Combo, const char* Text)
{
    QApplication::setActiveWindow(Combo->Widget()->window());
    Combo->SetFocus();
    QLineEdit* e = Combo->Q()->lineEdit();
    e->selectAll();
    QTest::keyClicks(e, Text);
}

// A second view with a buffer of its own, beside the fixture's view.
struct SecondView {
    explicit SecondView(const std::string& Text)
    {
        view->SetBounds(0, 300, 500, 200);
        view->GetSource()->SetTextUtf8(Text);
        view->Widget()->show();
    }
    ~SecondView() { delete view; }
    TZOVedu* view = new TZOVedu(nullptr);
};

void focusControl(TWinControl* Control)
{
    QApplication::setActiveWindow(Control->Widget()->window());
    Control->SetFocus();
    QApplication::processEvents();
}

struct DialogTest : ViewTest {
    void SetUp() override
    {
        ViewTest::SetUp();
        InstallMemoDialogs();
    }
    void TearDown() override
    {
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
        s->CaseSens->SetChecked(false);
        s->CancelBut->Click();
    });
    src()->ShowSearchDialog();
    EXPECT_EQ(d.Shown, 1);
    EXPECT_TRUE(GetSearchOptions()->CaseSensitive);  // cancelled: unchanged

    src()->SetSelection(stStreamSel, 0, 0, 14, 0);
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
        r->PromptRepl->SetChecked(false);
        r->OriginGroup->SetItemIndex(1);
        r->ReplBut->Click();
    });
    src()->ShowReplaceDialog();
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
    EXPECT_EQ(h1->GetRegName(), "EditHistory\\SameFormHist");
    h1->RegName = "Mine";
    EXPECT_EQ(h1->GetRegName(), "EditHistory\\Mine");
    h1->RegName.clear();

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
        h2->SetText("entry " + std::to_string(i));
        h2->HistoryChanged();
    }
    EXPECT_EQ(h2->Items()->Count(), TZcHistoryEditor::MaxHistory);
    (void)b;
}

TEST_F(Dialogs, ModelessWindowReportsInItsLabels)
{
    MemoSession().ModalSearchAndReplace = false;
    setText("xx yy xx zz xx");
    src()->ShowSearchDialog();
    ASSERT_NE(ZoveduSession().FrmSearRepl, nullptr);
    TFrmSearRepl* f = ZoveduSession().FrmSearRepl;
    EXPECT_EQ(f->GetCaption(), "Find and Replace");
    EXPECT_EQ(f->PageControl->GetActivePageIndex(), 0);
    EXPECT_FALSE(f->PanelShown());
    EXPECT_EQ(f->ExBtn->GetCaption(), "&More");
    SaveScreenshot(f, "TFrmSearRepl_find");

    f->SearText->SetText("a&b");
    f->FindBtn->Click();
    EXPECT_EQ(f->InfoLbl->GetCaption(), "Search string 'a&&b' not found");
    EXPECT_EQ(f->InfoLbl2->GetCaption(), f->InfoLbl->GetCaption());
    f->SearText->SetText("yy");
    f->FindBtn->Click();
    EXPECT_EQ(f->InfoLbl->GetCaption(), "");
    EXPECT_EQ(caret().X, 5);

    src()->ShowReplaceDialog();
    EXPECT_EQ(f->PageControl->GetActivePageIndex(), 1);
    f->SearText1->SetText("qq");
    f->ReplText->SetText("Q");
    f->ReplAllBtn->Click();
    EXPECT_EQ(f->InfoLbl1->GetCaption(), "Search string 'qq' not found");
    f->SearText1->SetText("xx");
    f->ScopeGlobal->SetChecked(true);
    src()->JumpTo(0, 0);
    f->ReplAllBtn->Click();
    EXPECT_EQ(f->InfoLbl1->GetCaption(), "3 replacements have been made");
    EXPECT_EQ(text(), "Q yy Q zz Q");

    // The option panel opens, and the go-to page closes it again.
    f->ExBtn->Click();
    EXPECT_TRUE(f->PanelShown());
    const int tall = f->GetHeight();
    SaveScreenshot(f, "TFrmSearRepl_replace_more");
    src()->ShowGoToLineDialog();
    EXPECT_EQ(f->PageControl->GetActivePageIndex(), 2);
    EXPECT_FALSE(f->PanelShown());
    EXPECT_LT(f->GetHeight(), tall);
    EXPECT_TRUE(f->GoToBtn->GetVisible());
    EXPECT_FALSE(f->ReplAllBtn->GetVisible());
    SaveScreenshot(f, "TFrmSearRepl_goto");
    f->GotoBox->SetItemIndex(1);
    f->LineEd->SetText("7");
    src()->JumpTo(2, 0);
    f->GoToBtn->Click();
    EXPECT_EQ(f->InfoLbl2->GetCaption(), "Bookmark 7 not found");
    EXPECT_EQ(caret().X, 2);
    f->LineEd->SetText("x7");
    EXPECT_THROW(f->GoToBtn->Click(), EConvertError);

    // Closed, it goes away; the next search makes a compact new one.
    f->CloseBtn->Click();
    ProcessMessages();
    QApplication::processEvents();
    EXPECT_EQ(ZoveduSession().FrmSearRepl, nullptr);
    src()->ShowSearchDialog();
    ASSERT_NE(ZoveduSession().FrmSearRepl, nullptr);
    EXPECT_FALSE(ZoveduSession().FrmSearRepl->PanelShown());
}

TEST_F(Dialogs, InputLineReadsIntegersAndScaleFactors)
{
    int32_t n = 5;
    {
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
        EXPECT_TRUE(ReadScaleFactor(f));
        EXPECT_DOUBLE_EQ(double(f), 1.5);
    }
    {
        TDialogDriver d([](TForm* F) { static_cast<TInputLineForm*>(F)->CancelBut->Click(); });
        EXPECT_FALSE(ReadScaleFactor(f));
        EXPECT_DOUBLE_EQ(double(f), 1.0);
    }
    // The view's go-to-line prompt: the person counts lines from 1. The application gets the
    // form once, before it is shown, through the view's OnCreateDialog.
    setText("a\nb\nc\nd\ne\nf");
    struct Hook : TObject {
        std::vector<std::pair<TObject*, TCustomForm*>> made;
        void dialog(TObject* Sender, TCustomForm* F)
        {
            made.push_back({Sender, F});
            F->SetCaption("Line of the page");
        }
    } h;
    view->OnCreateDialog = TViewCreateDialogEvent(&h, &Hook::dialog);
    {
        TDialogDriver d([&](TForm* F) {
            auto* i = static_cast<TInputLineForm*>(F);
            ASSERT_EQ(h.made.size(), 1u);
            EXPECT_EQ(h.made[0], (std::pair<TObject*, TCustomForm*>{view, F}));
            EXPECT_EQ(F->GetCaption(), "Line of the page");
            EXPECT_EQ(i->PropEdit->GetText(), "1");
            i->PropEdit->SetText("5");
            i->OkBut->Click();
        });
        view->PromptedGotoLine();
        EXPECT_EQ(caret().Y, 4);
        EXPECT_EQ(d.Shown, 1);
    }
    EXPECT_EQ(h.made.size(), 1u);
    view->OnCreateDialog = {};
}

TEST_F(Dialogs, ReaderErrorIgnoreAllAnswersTheRestOfTheRead)
{
    TReaderErrorHandler h;
    TDialogDriver d([](TForm* F) {
        auto* e = static_cast<TReaderErrorDlg*>(F);
        EXPECT_EQ(e->GetCaption(), "Error Reading Form");
        EXPECT_EQ(e->LerrMess->GetCaption().rfind("Property Foo does not exist.  Ignore the error", 0), 0u);
        e->IgnoreAllButton->Click();
    });
    bool handled = false;
    h.HandleError(nullptr, "Property Foo does not exist", handled);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(h.IgnoreAll);
    handled = false;
    h.HandleError(nullptr, "Another", handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(d.Shown, 1);

    TDialogDriver c([](TForm* F) { static_cast<TReaderErrorDlg*>(F)->CancelButton->Click(); });
    bool ignoreAll = false;
    ReaderErrorDialog("Bad", handled, ignoreAll);
    EXPECT_FALSE(handled);
    EXPECT_FALSE(ignoreAll);
}

// The modal dialogs driven by keys only: the view's Ctrl+F and Ctrl+R, text typed into the
// history combos, Enter for the default button; each step's caret and text.
TEST_F(Dialogs, FindAndReplaceThroughTheModalDialogsByKeys)
{
    setText("one two one two one");
    {
        TDialogDriver d(
            [](TForm* F) {
                auto* s = static_cast<TSrchDialog*>(F);
                typeInto(s->SearText, "two");
                QTest::keyClick(s->SearText->Q()->lineEdit(), Qt::Key_Return);
            },
            "typed");
        key(Qt::Key_F, kCtrl);
        EXPECT_EQ(d.Shown, 1);
    }
    EXPECT_EQ(caret(), (TMemoPoint{7, 0}));  // after the first "two"
    EXPECT_EQ(GetSearchOptions()->TextToFind, "two");

    // Without asking: every match, as one undo step.
    {
        TDialogDriver d([](TForm* F) {
            auto* r = static_cast<TReplDialog*>(F);
            typeInto(r->SearText, "one");
            typeInto(r->ReplText, "1");
            r->OriginGroup->SetItemIndex(1);
            QTest::keyClick(r->ReplText->Q()->lineEdit(), Qt::Key_Return);
        });
        key(Qt::Key_R, kCtrl);
        EXPECT_EQ(d.Shown, 1);
    }
    // OK replaces one match at a time: Replace without ReplaceAll stops after the first.
    EXPECT_EQ(text(), "1 two one two one");

    // With asking: Yes replaces one; F3 offers the next: No leaves it, All replaces the rest
    // without asking.
    setText("aa x aa x aa x aa");
    std::vector<int> answers = {mrYes, mrNo, mrAll};
    std::vector<std::string> questions;
    {
        TDialogDriver d([&](TForm* F) {
            if (auto* r = dynamic_cast<TReplDialog*>(F)) {
                typeInto(r->SearText, "aa");
                typeInto(r->ReplText, "b");
                r->PromptRepl->SetChecked(true);
                r->OriginGroup->SetItemIndex(1);
                r->OKBut->Click();
                return;
            }
            auto* q = dynamic_cast<TReplaceQuestion*>(F);
            ASSERT_NE(q, nullptr);
            questions.push_back(q->Question->GetCaption());
            const int a = answers.at(questions.size() - 1);
            (a == mrYes ? q->YesBut : a == mrNo ? q->NoBut : q->AllBut)->Click();
        });
        key(Qt::Key_R, kCtrl);
        EXPECT_EQ(text(), "b x aa x aa x aa");
        key(Qt::Key_F3);
        EXPECT_EQ(text(), "b x aa x aa x aa");
        key(Qt::Key_F3);
        EXPECT_EQ(d.Shown, 4);
    }
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[0], "Replace this occurence of 'aa'?");
    EXPECT_EQ(text(), "b x aa x b x b");
    EXPECT_FALSE(QApplication::overrideCursor());

    // Cancel at the question stops and keeps the rest.
    setText("aa aa");
    {
        TDialogDriver d([](TForm* F) {
            if (auto* r = dynamic_cast<TReplDialog*>(F)) {
                // "All" turned asking off in the shared options: on again.
                EXPECT_FALSE(r->PromptRepl->GetChecked());
                r->PromptRepl->SetChecked(true);
                r->OKBut->Click();
                return;
            }
            static_cast<TReplaceQuestion*>(F)->CancelBut->Click();
        });
        key(Qt::Key_R, kCtrl);
    }
    EXPECT_EQ(text(), "aa aa");
}

// Tab and Shift+Tab go through the whole of the Find and Replace dialogs: every check box, the
// chosen button of each group (Direction, Scope, Origin) and the buttons, and back.
TEST_F(Dialogs, TabAndShiftTabReachEveryGroupOfFindAndReplace)
{
    auto walk = [](TForm* F, TWinControl* First, Qt::Key Key) {
        focusControl(First);
        std::vector<std::string> reached;
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Key,
                            Key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            TWinControl* now = F->GetActiveControl();
            if (!now || now == First) break;
            reached.push_back(now->GetName());
        }
        return reached;
    };
    // The Help button only when help is offered; the Find dialog's page tab last.
    const std::vector<std::string> find = {"CaseSens",    "WholeWord",    "RegExpr", "dirForward",
                                           "ScopeGroup0", "OriginGroup0", "OKBut",   "CancelBut",
                                           "HelpBut",     "PageControl"};
    const std::vector<std::string> replace = {"ReplText",   "CaseSens",   "WholeWord",   "RegExpr",
                                              "PromptRepl", "dirForward", "ScopeGroup0", "OriginGroup0",
                                              "OKBut",      "ReplBut",    "CancelBut",   "HelpBut"};
    GetSearchOptions()->Direction = sdForward;
    GetSearchOptions()->Scope = ssGlobal;
    GetSearchOptions()->Origin = soFromCursor;
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "Replace" : "Find");
        std::vector<std::string> forward, backward;
        bool help = false;
        TDialogDriver d(
            [&](TForm* F) {
                auto* s = static_cast<TSearchFormBase*>(F);
                help = s->HelpBut->GetVisible();
                forward = walk(F, s->SearText, Qt::Key_Tab);
                backward = walk(F, s->SearText, Qt::Key_Backtab);
                // In a group the arrows choose: Down from Forward chooses Backward, which Tab
                // then stops at.
                focusControl(s->dirForward);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
                EXPECT_EQ(F->GetActiveControl(), s->dirBackward);
                EXPECT_TRUE(s->dirBackward->GetChecked());
                EXPECT_FALSE(s->dirForward->GetChecked());
                focusControl(s->RegExpr);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                if (replacing)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // Prompt on replace
                EXPECT_EQ(F->GetActiveControl(), s->dirBackward);
                SaveScreenshot(F, F->ClassName() + "_tab_walked");
                s->CancelBut->Click();
            },
            "tab_walk");
        key(replacing ? Qt::Key_R : Qt::Key_F, kCtrl);
        ASSERT_EQ(d.Shown, 1);
        std::vector<std::string> expected = replacing ? replace : find;
        if (!help) expected.erase(std::find(expected.begin(), expected.end(), "HelpBut"));
        EXPECT_EQ(forward, expected);
        EXPECT_EQ(backward, std::vector<std::string>(expected.rbegin(), expected.rend()));
    }
}

// The history lives in the registry: a text typed and left (by Tab) moves to the top, and a
// new dialog reads the list back.
TEST_F(Dialogs, HistoryFollowsWhatIsTypedAndLeft)
{
    setText("alpha beta gamma");
    for (const char* t : {"gamma", "beta", "alpha"}) {
        TDialogDriver d([t](TForm* F) {
            auto* s = static_cast<TSrchDialog*>(F);
            if (std::string(t) == "gamma") s->SearText->EmptyHistory();
            typeInto(s->SearText, t);
            QTest::keyClick(s->SearText->Q()->lineEdit(), Qt::Key_Tab);  // leaves the field
            EXPECT_EQ(s->SearText->Items()->Strings(0), t);
            s->CancelBut->Click();
        });
        src()->ShowSearchDialog();
    }
    std::vector<std::string> seen;
    TDialogDriver d([&](TForm* F) {
        auto* s = static_cast<TSrchDialog*>(F);
        for (int i = 0; i < s->SearText->Items()->Count(); ++i)
            seen.push_back(s->SearText->Items()->Strings(i));
        // Third in the list, typed again: back to the top, once.
        typeInto(s->SearText, "gamma");
        QTest::keyClick(s->SearText->Q()->lineEdit(), Qt::Key_Tab);
        EXPECT_EQ(s->SearText->Items()->Strings(0), "gamma");
        EXPECT_EQ(s->SearText->Items()->Count(), 3);
        s->CancelBut->Click();
    });
    src()->ShowSearchDialog();
    EXPECT_EQ(seen, (std::vector<std::string>{"alpha", "beta", "gamma"}));
}

// The modeless window acts on the buffer of the view that last had the focus, and closes
// when that buffer goes.
TEST_F(Dialogs, ModelessWindowFollowsTheFocusedView)
{
    MemoSession().ModalSearchAndReplace = false;
    setText("first buffer word");
    auto* other = new SecondView("second word, and word again");
    src()->ShowSearchDialog();
    ASSERT_NE(ZoveduSession().FrmSearRepl, nullptr);
    TFrmSearRepl* f = ZoveduSession().FrmSearRepl;
    EXPECT_EQ(ZoveduSession().CurrentFindSource, src());

    focusControl(other->view);
    EXPECT_EQ(ZoveduSession().CurrentFindSource, other->view->GetSource());
    f->SearText->SetText("word");
    f->FindBtn->Click();
    EXPECT_EQ(other->view->GetSource()->GetCaretPoint(), (TMemoPoint{11, 0}));
    EXPECT_EQ(caret(), (TMemoPoint{0, 0}));  // the first view did not move

    focusControl(view);
    f->FindBtn->Click();
    EXPECT_EQ(caret(), (TMemoPoint{17, 0}));

    // The other buffer was not the last focused: its going leaves the window open.
    delete other;
    QApplication::processEvents();
    EXPECT_EQ(ZoveduSession().FrmSearRepl, f);
    // The last focused buffer goes: the window has nothing to act on and closes.
    auto* doc = new TMemoSource(nullptr);
    view->SetSource(doc);
    focusControl(f->SearText);
    focusControl(view);
    EXPECT_EQ(ZoveduSession().CurrentFindSource, doc);
    delete doc;
    EXPECT_EQ(ZoveduSession().CurrentFindSource, nullptr);
    EXPECT_EQ(ZoveduSession().FrmSearRepl, nullptr);
    QApplication::processEvents();
}

// The option button shows the left half of its picture while the panel is hidden and the
// right half while it is shown.
TEST_F(Dialogs, ModelessOptionButtonPicture)
{
    TFrmSearRepl f(nullptr);
    const QImage& whole = f.ExImage();
    ASSERT_EQ(whole.width(), 2 * whole.height());
    auto shown = [&] {
        return f.ExBtn->Q()
            ->icon()
            .pixmap(whole.height(), whole.height())
            .toImage()
            .convertToFormat(whole.format());
    };
    const int h = whole.height();
    EXPECT_FALSE(f.PanelShown());
    EXPECT_EQ(shown(), whole.copy(0, 0, h, h));
    f.ExBtn->Click();
    EXPECT_TRUE(f.PanelShown());
    EXPECT_EQ(shown(), whole.copy(h, 0, h, h));
    EXPECT_NE(whole.copy(0, 0, h, h), whole.copy(h, 0, h, h));
}

// A document closed while one of its modal dialogs is open: the answer is dropped, nothing
// is searched, moved or printed, and nothing freed is touched.
TEST_F(Dialogs, DocumentClosedDuringAModalDialog)
{
    using Close = std::function<void(TForm*)>;
    struct Case {
        const char* name;
        std::function<void(TCustomZOVedu*)> open;
        Close answer;
    };
    const Case cases[] = {
        {"find", [](TCustomZOVedu* v) { v->GetSource()->ShowSearchDialog(); },
         [](TForm* F) { static_cast<TSrchDialog*>(F)->OKBut->Click(); }},
        {"replace", [](TCustomZOVedu* v) { v->GetSource()->ShowReplaceDialog(); },
         [](TForm* F) { static_cast<TReplDialog*>(F)->ReplBut->Click(); }},
        {"go to", [](TCustomZOVedu* v) { v->PromptedGotoLine(); },
         [](TForm* F) {
             static_cast<TInputLineForm*>(F)->PropEdit->SetText("2");
             static_cast<TInputLineForm*>(F)->OkBut->Click();
         }},
        {"print", [](TCustomZOVedu* v) { EXPECT_FALSE(v->PrintWithDialog()); },
         [](TForm* F) { static_cast<TMemoPrintForm*>(F)->OkBut->Click(); }},
    };
    GetSearchOptions()->TextToFind = "x";
    GetSearchOptions()->ReplaceWith = "y";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The document only closes: the view stays and shows its own buffer again.
        setText("kept");
        auto* doc = new TMemoSource(nullptr);
        doc->SetTextUtf8("x\nx x\n");
        view->SetSource(doc);
        TDialogDriver d([&](TForm* F) {
            delete doc;
            c.answer(F);
        });
        c.open(view);
        EXPECT_EQ(d.Shown, 1);
        EXPECT_EQ(view->GetMemoSource(), nullptr);
        EXPECT_EQ(caret(), (TMemoPoint{0, 0}));
    }
    // The whole view closes during the go-to question.
    TDialogDriver d([&](TForm* F) {
        delete view;
        view = nullptr;
        static_cast<TInputLineForm*>(F)->OkBut->Click();
    });
    auto* v = view;
    v->PromptedGotoLine();
    EXPECT_EQ(view, nullptr);
    view = new TZOVedu(nullptr);  // for the fixture's tear-down
}

// Saving before a document is dropped asks Yes / No / Cancel through the desktop's box.
TEST_F(Dialogs, SaveQuestionGoesToTheDesktopBox)
{
    qor::platform::ScriptedUiService ui;
    qor::platform::UiService* old = qor::platform::setUiService(&ui);
    src()->SetObjectName("page.html");
    setText("changed");
    src()->SetModified(true);
    ui.queueAnswer(qor::platform::IDCANCEL);
    EXPECT_FALSE(src()->SaveWithQuestion());
    ui.queueAnswer(qor::platform::IDNO);
    EXPECT_TRUE(src()->SaveWithQuestion());
    qor::platform::setUiService(old);
    const auto calls = ui.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, " Save changes to page.html ?");
    EXPECT_EQ(calls[0].flags & qor::platform::MB_TYPEMASK, unsigned(qor::platform::MB_YESNOCANCEL));
}
