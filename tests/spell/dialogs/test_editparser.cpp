// Tests of the spell checker's cursor over edit and memo controls.
#include "dialog_fixture.h"

#include "spell/dialogs/editparser.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using namespace qor::spell;

namespace {
// The memo and the edit name the form as their owner, so freeing the form in the destructor takes
// both with it and they must not be freed on their own.
struct Host {
    TForm* form = new TForm(nullptr);
    TMemo* memo = nullptr;
    TEdit* edit = nullptr;
    Host()
    {
        form->SetBounds(40, 40, 320, 160);
        memo = new TMemo(form);
        memo->SetParent(form);
        memo->SetBounds(8, 8, 300, 100);
        edit = new TEdit(form);
        edit->SetParent(form);
        edit->SetBounds(8, 116, 300, 24);
        form->Show();
    }
    ~Host() { form->Free(); }
};

// Reads from the parser's current position until GetChar gives 0 or MoveNext fails, and leaves the
// parser there, so a test can go on from the end. The cap of 1000 characters keeps a parser that
// never reports its end from hanging the run; a longer text would come back cut.
std::string readAll(TControlParser& p)
{
    std::string out;
    for (int guard = 0; guard < 1000; ++guard) {
        const char c = p.GetChar();
        if (c == 0) break;
        out += c;
        if (!p.MoveNext()) break;
    }
    return out;
}
}  // namespace

TEST_F(SpellDialogTest, EditParserReadsLinesWithTheirEnds)
{
    Host h;
    h.memo->Q()->setPlainText("one\ntwo");
    TEditControlParser p;
    p.Initialize(h.memo);
    // A line break in the memo is one character but reads as two, and the last line gets an end as
    // well: 7 characters in the memo become 3 + 2 + 3 + 2 = 10.
    EXPECT_EQ(readAll(p), "one\r\ntwo\r\n");
    EXPECT_EQ(p.GetChar(), 0);
    // The column comes first, then the line, both from 0: (0, 1) is the 't' of "two". One step
    // back crosses into the line before and lands on the second half of its end.
    p.SetPosition(0, 1, ptCurrent);
    EXPECT_EQ(p.GetChar(), 't');
    EXPECT_TRUE(p.MovePrevious());
    EXPECT_EQ(p.GetChar(), '\n');
    p.SetPosition(0, 0, ptCurrent);
    EXPECT_FALSE(p.MovePrevious());

    // Characters outside the code page read as one '?' per unit: columns stay in step.
    h.edit->Q()->setText(QString::fromUtf8("a\u0416b"));
    TEditControlParser e;
    e.Initialize(h.edit);
    EXPECT_EQ(readAll(e), "a?b\r\n");
}

TEST_F(SpellDialogTest, CheckOfAMemoThroughTheDialog)
{
    Host h;
    h.memo->Q()->setPlainText(QString::fromUtf8("the cat sat\non teh mat\n\u00e9t\u00e9 zorb"));
    // The tests never delete a parser after passing it to CheckParser; one they keep for
    // themselves they delete.
    auto* p = new TEditControlParser;
    p->Initialize(h.memo);
    spell->CheckParser(p, ctAll);
    TSpellDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->NotFoundEdit->GetText(), "teh");
    // The word is selected in the memo while the dialog asks.
    EXPECT_EQ(h.memo->Q()->textCursor().selectedText().toStdString(), "teh");
    SaveScreenshot(h.form, "TEditControlParser_memo_check");
    QTest::mouseClick(d->ChangeButton->Widget(), Qt::LeftButton);
    // Change does not close the dialog: the same window goes on to the next unknown word, so d
    // stays usable until Cancel.
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(d->NotFoundEdit->GetText(), "\u00e9t\u00e9");
    QTest::mouseClick(d->IgnoreButton->Widget(), Qt::LeftButton);
    EXPECT_EQ(d->NotFoundEdit->GetText(), "zorb");
    EXPECT_FALSE(d->ChangeButton->GetEnabled());  // no suggestion for it
    QTest::mouseClick(d->CancelButton->Widget(), Qt::LeftButton);
    EXPECT_FALSE(spell->Checking());
    // Cancel ends the check but takes nothing back: the change already made stays in the memo.
    EXPECT_EQ(h.memo->Q()->toPlainText().toStdString(), "the cat sat\non the mat\n\u00e9t\u00e9 zorb");
}

TEST_F(SpellDialogTest, CheckOfASelectionReachesItsLastWordAndKeepsTheCaret)
{
    Host h;
    h.edit->Q()->setText("teh cat tat mat");
    // Start 4 and length 7 cover columns 4 to 10. The misspelt "teh" before them must not be
    // prompted.
    h.edit->Q()->setSelection(4, 7);  // "cat tat"
    std::vector<std::string> prompts;
    struct Script : TObject {
        std::vector<std::string>* prompts;
        TOrtoSpell3Base* spell;
        void Prompt(TObject*, const std::string& w, bool)
        {
            prompts->push_back(w);
            // The answer is given inside the event itself, so the silent check has run to its end
            // when CheckParser returns and the results can be compared at once.
            spell->Check_Change("mat");
        }
    } script;
    script.prompts = &prompts;
    script.spell = spell.get();
    spell->UIType = suiSilent;
    spell->OnPromptWord = TOrtoSpell3Base::TWordPromptEvent(&script, &Script::Prompt);
    auto* p = new TEditControlParser;
    p->Initialize(h.edit);
    spell->CheckParser(p, ctSelected);
    ASSERT_EQ(prompts, std::vector<std::string>{"tat"});
    EXPECT_EQ(h.edit->Q()->text().toStdString(), "teh cat mat mat");
    int32_t x, y;
    p = new TEditControlParser;
    p->Initialize(h.edit);
    p->GetCursorPosition(x, y);
    EXPECT_EQ(x, 4);  // back where the selection began
    delete p;
}
