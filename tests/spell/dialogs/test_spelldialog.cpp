// Tests of the spell dialog.
#include "dialog_fixture.h"
#include "when_ready.h"

#include "platform/visual/menus.h"
#include "spell/dialogs/configdialog.h"
#include "xserver.h"

#include <QMenu>

#include <functional>

using namespace qor::spell;

// Each click answers the current word and has moved the check to the next one by the time it
// returns, so the same dialog can be read again without waiting.
TEST_F(SpellDialogTest, ChangeIgnoreAndAddAnswerTheCheck)
{
    text = "teh cat sat on teh mat zorb";
    spell->CheckString(text);
    TSpellDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->Showing());
    EXPECT_EQ(d->GetText(), "Spelling");
    EXPECT_EQ(d->NotFoundEdit->GetText(), "teh");
    // This has to stop the test when it fails, since the next line reads row 0.
    ASSERT_GT(d->SuggestionsListbox->Items()->Count(), 0);
    EXPECT_EQ((*d->SuggestionsListbox->Items())[0], "the");
    EXPECT_EQ(d->ReplaceWithEdit->GetText(), "the");
    EXPECT_EQ(d->SuggestionsListbox->GetItemIndex(), 0);
    EXPECT_FALSE(d->UndoButton->GetEnabled());
    SaveScreenshot(d, "TSpellDialog_prompt_en");

    click(d->ChangeButton);
    EXPECT_EQ(text.substr(0, 3), "the");
    // Change answers for one occurrence only: the text now starts with "the", and the prompt is
    // for the second "teh", which Ignore then leaves as it is.
    EXPECT_EQ(d->NotFoundEdit->GetText(), "teh");
    EXPECT_TRUE(d->UndoButton->GetEnabled());
    click(d->IgnoreButton);
    EXPECT_EQ(d->NotFoundEdit->GetText(), "zorb");
    click(d->AddButton);

    EXPECT_FALSE(spell->Checking());
    EXPECT_EQ(text, "the cat sat on teh mat zorb");
    ASSERT_NE(spell->ActiveCustomDictionary(), nullptr);
    EXPECT_TRUE(spell->ActiveCustomDictionary()->IgnoreExists("zorb"));
    EXPECT_EQ(spell->SpellDialogForm(), nullptr);
    // Adding "zorb" answers the last unknown word, so the check ends by itself. The message about
    // its end is the only one shown in the whole check.
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_EQ(ui.calls()[0].text, "The spelling check is complete.");
}

TEST_F(SpellDialogTest, SuggestionClicksAndTheNotFoundWordFillTheField)
{
    text = "tat cat";
    spell->CheckString(text);
    TSpellDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    const int n = d->SuggestionsListbox->Items()->Count();
    // Two rows are needed: the last one must differ from the first, and row 1 is double-clicked
    // further down.
    ASSERT_GT(n, 1);
    d->SuggestionsListbox->SetItemIndex(n - 1);
    // SetItemIndex only chooses the row here; the handler is called by hand to stand for the
    // click, which keeps the test independent of where the rows are drawn.
    d->SuggestionsListboxClick(d->SuggestionsListbox);
    EXPECT_EQ(d->ReplaceWithEdit->GetText(), (*d->SuggestionsListbox->Items())[n - 1]);
    d->NotFoundEditDblClick(d->NotFoundEdit);
    EXPECT_EQ(d->ReplaceWithEdit->GetText(), "tat");
    // An empty field leaves nothing to change to.
    d->ReplaceWithEdit->SetText("");
    EXPECT_FALSE(d->ChangeButton->GetEnabled());
    EXPECT_FALSE(d->ChangeAllButton->GetEnabled());
    EXPECT_FALSE(d->AutoCorrectButton->GetEnabled());
    d->SuggestionsListbox->SetItemIndex(1);
    // Copied before the double click, because that click answers the only unknown word and ends
    // the check, and the list is not to be read after that.
    const std::string second = (*d->SuggestionsListbox->Items())[1];
    d->SuggestionsListboxDblClick(d->SuggestionsListbox);
    EXPECT_FALSE(spell->Checking());
    EXPECT_EQ(text, second + " cat");
}

TEST_F(SpellDialogTest, NoSuggestionsAndEscCancels)
{
    text = "qqqqxzv cat";
    // With this setting a cancelled check ends without a message, which is why no call is expected
    // at the end.
    spell->EndMessage = emExceptCancel;
    spell->CheckString(text);
    TSpellDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->SuggestionsListbox->GetEnabled());
    // The single row is a notice, not a suggestion. The list is disabled with it, and the notice
    // is not copied to the replacement field, so it cannot end up in the text.
    ASSERT_EQ(d->SuggestionsListbox->Items()->Count(), 1);
    EXPECT_EQ((*d->SuggestionsListbox->Items())[0], "(no suggestions)");
    EXPECT_EQ(d->ReplaceWithEdit->GetText(), "");
    EXPECT_FALSE(d->ChangeButton->GetEnabled());
    EXPECT_FALSE(d->ChangeAllButton->GetEnabled());
    EXPECT_FALSE(d->AutoCorrectButton->GetEnabled());
    EXPECT_TRUE(d->IgnoreButton->GetEnabled());
    SaveScreenshot(d, "TSpellDialog_no_suggestions");
    // The key goes to the replacement field and not to the form, so this also covers Esc reaching
    // the dialog from the control the person types in.
    QTest::keyClick(d->ReplaceWithEdit->Widget(), Qt::Key_Escape);
    EXPECT_FALSE(spell->Checking());
    EXPECT_TRUE(spell->Canceled());
    EXPECT_EQ(text, "qqqqxzv cat");
    EXPECT_EQ(ui.callCount(), 0u);
}

TEST_F(SpellDialogTest, ClosingTheWindowCancels)
{
    text = "zorb cat";
    spell->CheckString(text);
    ASSERT_NE(dialog(), nullptr);
    // Closing the window must leave the check in the same state as the Cancel button: no longer
    // checking, and marked as canceled.
    dialog()->Close();
    EXPECT_FALSE(spell->Checking());
    EXPECT_TRUE(spell->Canceled());
}

TEST_F(SpellDialogTest, RepeatedWordOffersOnlyIgnoreAndChange)
{
    text = "the the cat";
    spell->CheckString(text);
    TSpellDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->Repeated());
    EXPECT_EQ(d->NotFoundText->GetText(), "Repeated Word:");
    EXPECT_EQ(d->NotFoundEdit->GetText(), "the the");
    EXPECT_EQ(d->ReplaceWithEdit->GetText(), "the");  // 7 characters: the first 3
    EXPECT_TRUE(d->IgnoreButton->GetEnabled());
    EXPECT_TRUE(d->ChangeButton->GetEnabled());
    EXPECT_TRUE(d->OptionsButton->GetEnabled());
    // These commands act on a single unknown word or store one, and a repeat has none: each of its
    // words is spelt correctly.
    for (TButton* b : {d->IgnoreAllButton, d->ChangeAllButton, d->AddButton, d->AutoCorrectButton})
        EXPECT_FALSE(b->GetEnabled()) << b->GetText();
    EXPECT_EQ(d->SuggestionsListbox->Items()->Count(), 0);
    SaveScreenshot(d, "TSpellDialog_repeated");
    // Change replaces the pair as a whole, with the space between its words: "the the" becomes
    // "the", and the text "the cat".
    click(d->ChangeButton);
    EXPECT_FALSE(spell->Checking());
    EXPECT_EQ(text, "the cat");
}

TEST_F(SpellDialogTest, CommandSetsAndTheActiveDictionaryDecideTheButtons)
{
    spell->ConfigDefaultActiveCustom = "";
    // Both sets hold one bit per command, at the position of its sdc number. Clearing a bit in the
    // visible set hides the button; clearing one in the enabled set leaves it in view but
    // unusable. The checks below tell the two apart.
    spell->CommandsVisible &= ~(1u << sdcOptions);
    spell->CommandsEnabled &= ~(1u << sdcIgnoreAll);
    text = "teh cat";
    spell->CheckString(text);
    TSpellDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    // Add and AutoCorrect depend on an active custom dictionary, so its absence is made certain
    // before their buttons are looked at.
    ASSERT_EQ(spell->ActiveCustomDictionary(), nullptr);
    EXPECT_FALSE(d->AddButton->GetEnabled());
    EXPECT_FALSE(d->AutoCorrectButton->GetEnabled());
    EXPECT_FALSE(d->IgnoreAllButton->GetEnabled());
    EXPECT_TRUE(d->IgnoreAllButton->GetVisible());
    EXPECT_FALSE(d->OptionsButton->GetVisible());
    EXPECT_EQ(d->UndoButton->GetTop(), 138);
    EXPECT_FALSE(d->HelpButton->GetVisible());  // no help context
    SaveScreenshot(d, "TSpellDialog_no_options");
    click(d->CancelButton);
    EXPECT_FALSE(spell->Checking());
}

// The window of the dialog loses activation to another one and gets it back, as when the
// person clicks into the text and then into the dialog.
void activateElsewhereAndBack(TCustomForm* Dialog, const std::function<void()>& Meanwhile)
{
    // This window lives only as long as the function, so the dialog has to be active again before
    // the end. A failed ASSERT here returns from this function but not from the test that called
    // it, which is why callers check the state of the dialog themselves afterwards.
    TForm other(nullptr);
    other.SetBounds(600, 400, 200, 100);
    other.Show();
    QApplication::setActiveWindow(other.Widget());
    // The window system may activate a window some time after the request, so the switch is waited
    // for, at most 5 seconds. Meanwhile must run only once the dialog has really lost activation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == other.Widget(); }, 5000));
    Meanwhile();
    QApplication::setActiveWindow(Dialog->Widget());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == Dialog->Widget(); }, 5000));
}

TEST_F(SpellDialogTest, DeactivationDisablesEveryCommandUntilActivatedAgain)
{
    text = "teh cat";
    spell->CheckString(text);
    TSpellDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    // The dialog must be the active window first: one that never was active could not lose
    // activation to the other window.
    QApplication::setActiveWindow(d->Widget());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == d->Widget(); }, 5000));
    activateElsewhereAndBack(d, [&] {
        EXPECT_TRUE(d->Deactivated());
        EXPECT_TRUE(spell->SpellDialogDeactivated());
        EXPECT_FALSE(d->ChangeButton->GetEnabled());
        EXPECT_FALSE(d->IgnoreButton->GetEnabled());
        // The person edited the text meanwhile: the check looks at the word again.
        text = "tex cat";
    });
    EXPECT_FALSE(d->Deactivated());
    EXPECT_FALSE(spell->SpellDialogDeactivated());
    // Coming back reads the text again instead of repeating the old prompt, so the word typed
    // meanwhile is shown.
    EXPECT_EQ(d->NotFoundEdit->GetText(), "tex");
    EXPECT_TRUE(d->IgnoreButton->GetEnabled());
    EXPECT_TRUE(d->ChangeButton->GetEnabled());
    click(d->CancelButton);
}

// Coming back to the dialog enables the commands again, but at a repeat still only its own:
// Ignore All stays unusable, and Ignore moves on to the next pair.
TEST_F(SpellDialogTest, ARepeatKeepsItsCommandsWhenActivatedAgain)
{
    text = "the the cat the the";
    spell->CheckString(text);
    TSpellDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    QApplication::setActiveWindow(d->Widget());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == d->Widget(); }, 5000));
    activateElsewhereAndBack(d, [&] { EXPECT_TRUE(d->Deactivated()); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d->Deactivated(); }, 5000));
    EXPECT_TRUE(d->Repeated());
    EXPECT_FALSE(d->IgnoreAllButton->GetEnabled());
    click(d->IgnoreButton);
    EXPECT_TRUE(spell->Checking());
    EXPECT_TRUE(d->Repeated());
    EXPECT_FALSE(d->IgnoreAllButton->GetEnabled());
    click(d->ChangeButton);
    EXPECT_FALSE(spell->Checking());
    // Ignore left the first pair as it was and Change shortened the second: "the the cat the the"
    // loses only its last word.
    EXPECT_EQ(text, "the the cat the");
}

// Back from Options..., OK (and from the person's work elsewhere) the keys go where they went
// before, the replacement field after the options, never into the not-found word that is only
// shown; on the X server with the person's own keys.
TEST_F(SpellDialogTest, KeysGoToTheReplacementAfterOptions)
{
    // Null when the run has no X server to use; each step below then takes its Qt branch, with
    // simulated clicks and keys.
    XServer* x = XServer::Get();
    text = "teh cat";
    spell->CheckString(text);
    TSpellDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    auto activate = [&](TCustomForm* f) {
        if (x) return x->Focus(f->Widget());
        QApplication::setActiveWindow(f->Widget());
        return QTest::qWaitFor([&] { return QApplication::activeWindow() == f->Widget(); }, 5000);
    };
    if (x) {
        ASSERT_TRUE(x->Show(d->Widget()));
    }
    ASSERT_TRUE(activate(d));
    // The Qt branch asks for the focused widget and names no field, so the keys show where the
    // focus really is. Typing straight into ReplaceWithEdit would pass even with the focus
    // elsewhere.
    auto typeInto = [&](const char* keys) {
        if (x) {
            x->Type(keys);
            x->Settle();
        } else {
            QTest::keyClicks(QApplication::focusWidget(), keys);
        }
    };
    // The second round shows that the focus also returns when the options have been opened before.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        bool answered = false;
        // Set up before the button is pressed: the options are modal, and the press may not return
        // until something has answered them.
        whenShown<TSpellCheckConfigDialog>([&](TSpellCheckConfigDialog* o) {
            answered = true;
            if (!x) {
                click(o->OK);
                return;
            }
            ASSERT_TRUE(x->Focus(o->Widget()));
            x->Key("Return");
        });
        if (x)
            x->Click(d->OptionsButton->Widget(), d->OptionsButton->Widget()->rect().center());
        else
            click(d->OptionsButton);
        // The flag is set as soon as the options appear, before they are answered, so the wait
        // also asks that no modal window is left.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered && !QApplication::activeModalWidget(); }, 10000));
        ASSERT_TRUE(activate(d));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d->Deactivated(); }, 5000));
        d->ReplaceWithEdit->SetText("");
        typeInto("the");
        EXPECT_EQ(d->ReplaceWithEdit->GetText(), "the");
        EXPECT_EQ(d->NotFoundEdit->GetText(), "teh");
    }
    SaveScreenshot(d, "TSpellDialog_after_options");
    // A button that had the keys has them again when the person comes back from the text.
    d->IgnoreButton->SetFocus();
    activateElsewhereAndBack(d, [] {});
    if (x) {
        ASSERT_TRUE(activate(d));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return d->IgnoreButton->Focused(); }, 5000));
    // Uses the word typed in the last round, which is still in the field.
    click(d->ChangeButton);
    EXPECT_EQ(text, "the cat");
}

// What the owner of the component hears and does around the spell dialog: it may supply the
// dialog and takes it back at the end, places it with ipUserDefined, and hears the dialog lose
// and regain activation, after which an edit made meanwhile is found.
struct DialogOwner {
    TOrtoSpell3* spell = nullptr;
    // Chooses the case: with false, CreateDialog only notes the call and leaves Form alone, and
    // the component makes its own dialog.
    bool supply = true;
    // Set only between the creation and the release of a dialog made here.
    TSpellDialog* supplied = nullptr;
    std::vector<std::string> events;

    // Called at both ends of a check: with Create true to ask for a dialog, with false to give it
    // back. Form carries the answer both ways: a pointer stored in it supplies the dialog, and
    // null after the release says that the owner has taken care of it.
    void CreateDialog(TObject*, TSpellDialogHost*& Form, bool Create)
    {
        if (Create) {
            events.push_back("create");
            if (!supply) return;
            supplied = new TSpellDialog(nullptr);
            Form = supplied;
            return;
        }
        // The test for null comes first because, without a supplied dialog, a null Form would
        // compare equal and be taken for the owner's.
        const bool own = supplied && Form == supplied;
        events.push_back(own ? "release supplied" : "release the component's");
        if (!own) return;  // the component releases its own
        // Release and not Free: the call can come from inside one of the dialog's own handlers,
        // such as the click on Cancel, and Release puts off the destruction until those have
        // returned.
        supplied->Release();
        supplied = nullptr;
        Form = nullptr;
    }
    void Position(TObject*)
    {
        events.push_back("position");
        // SpellDialog gives the host interface, which has to be cast to a form to be placed. Only
        // the position is changed; the size stays.
        auto* form = dynamic_cast<TCustomForm*>(spell->SpellDialog());
        ASSERT_NE(form, nullptr);
        form->SetBounds(123, 77, form->GetWidth(), form->GetHeight());
    }
    void Deactivate(TObject*) { events.push_back("deactivate"); }
    void Activate(TObject*) { events.push_back("activate"); }
};

TEST_F(SpellDialogTest, OwnerSuppliesPlacesAndHearsTheDialog)
{
    const struct {
        const char* name;
        bool supply;
        const char* released;
    } cases[] = {{"the owner's dialog", true, "release supplied"},
                 {"the component's dialog", false, "release the component's"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh owner for each case, so the events of one do not run into the list of the other.
        DialogOwner owner;
        owner.spell = spell.get();
        owner.supply = c.supply;
        spell->OnCreateSpellDialog =
            TOrtoSpell3Base::TCustomSpellDialogEvent(&owner, &DialogOwner::CreateDialog);
        spell->OnPositionDialog = TNotifyEvent(&owner, &DialogOwner::Position);
        spell->OnDialogDeactivate = TNotifyEvent(&owner, &DialogOwner::Deactivate);
        spell->OnDialogActivate = TNotifyEvent(&owner, &DialogOwner::Activate);
        spell->DialogInitialPos = ipUserDefined;
        text = "teh cat";
        spell->CheckString(text);
        TSpellDialog* d = dialog();
        ASSERT_NE(d, nullptr);
        // Covers both cases: a supplied dialog must be the very one on screen, while without one
        // supplied is null and cannot equal d.
        EXPECT_EQ(d == owner.supplied, c.supply);
        EXPECT_EQ(spell->SpellDialog(), static_cast<TSpellDialogHost*>(d));
        EXPECT_EQ(d->NotFoundEdit->GetText(), "teh") << "the dialog is linked and prompted";
        EXPECT_NEAR(d->GetLeft(), 123, 4) << "where the owner put it (the window frame may shift it)";
        EXPECT_NEAR(d->GetTop(), 77, 4);
        QApplication::setActiveWindow(d->Widget());
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == d->Widget(); }, 5000));
        activateElsewhereAndBack(d, [&] { text = "tex cat"; });
        EXPECT_EQ(d->NotFoundEdit->GetText(), "tex") << "the edit made while inactive is found";
        click(d->CancelButton);
        EXPECT_FALSE(spell->Checking());
        EXPECT_EQ(spell->SpellDialog(), nullptr);
        EXPECT_EQ(spell->SpellDialogForm(), nullptr);
        // The last deactivation is the dialog hidden for the end message.
        const std::vector<std::string> expected = {"create",   "position",   "deactivate",
                                                   "activate", "deactivate", c.released};
        // The first activation, before the window switch, is not in the list: the owner hears
        // "activate" only as the return from a deactivation.
        EXPECT_EQ(owner.events, expected);
        // The dialog went: a second check starts with a new one.
        Application->ProcessMessages();
        // The handlers hold the address of owner, which ends with this round of the loop, so they
        // are cleared before anything can call them again.
        spell->OnCreateSpellDialog = TOrtoSpell3Base::TCustomSpellDialogEvent();
        spell->OnPositionDialog = spell->OnDialogDeactivate = spell->OnDialogActivate = TNotifyEvent();
    }
}

TEST_F(SpellDialogTest, GermanTexts)
{
    // Set before the check starts, as the check creates the dialog. The expected texts come from
    // the same table by identifier, so a reworded translation does not break the test.
    spell->UILanguage = ltGerman;
    text = "teh cat";
    spell->CheckString(text);
    TSpellDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetText(), qor::spell::GetString(lsSpelling, ltGerman));
    EXPECT_EQ(d->IgnoreAllButton->GetText(), qor::spell::GetString(lsDlgIgnoreAll, ltGerman));
    SaveScreenshot(d, "TSpellDialog_prompt_de");
    click(d->CancelButton);
}

TEST_F(SpellDialogTest, InterfaceFontsOnlyWhenAsked)
{
    spell->UILanguageFontControls()->SetName("DejaVu Serif");
    spell->UILanguageFontText()->SetName("DejaVu Sans Mono");
    text = "teh cat";
    spell->CheckString(text);
    // The fonts are already named, but without UILanguageUseFonts the dialog keeps its own.
    EXPECT_EQ(dialog()->IgnoreButton->GetFont()->GetName(), "MS Sans Serif");
    click(dialog()->CancelButton);
    spell->UILanguageUseFonts = true;
    text = "teh cat";
    spell->CheckString(text);
    TSpellDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    // The two fonts have separate places: the controls font goes to buttons and labels, the text
    // font to the field and the list that show words.
    EXPECT_EQ(d->IgnoreButton->GetFont()->GetName(), "DejaVu Serif");
    EXPECT_EQ(d->NotFoundText->GetFont()->GetName(), "DejaVu Serif");
    EXPECT_EQ(d->ReplaceWithEdit->GetFont()->GetName(), "DejaVu Sans Mono");
    EXPECT_EQ(d->SuggestionsListbox->GetFont()->GetName(), "DejaVu Sans Mono");
    click(d->CancelButton);
}

TEST_F(SpellDialogTest, ModalDialogRunsTheCheckInsideItsLoop)
{
    spell->DialogShowModal = true;
    text = "teh cat zorb";
    int prompts = 0;
    // A std::function, because the handler has to name itself to be set up again for the second
    // word.
    std::function<void(TSpellDialog*)> answer = [&](TSpellDialog* d) {
        ++prompts;
        EXPECT_EQ(d->NotFoundEdit->GetText(), prompts == 1 ? "teh" : "zorb");
        if (prompts == 1) {
            QTest::mouseClick(d->ChangeButton->Widget(), Qt::LeftButton);
            // The dialog stays open with the next word after Change, so the handler is set up once
            // more and finds it still shown. The last answer does not do this, or a handler would
            // be left waiting after the check.
            whenShown<TSpellDialog>(answer);
        } else {
            QTest::mouseClick(d->IgnoreButton->Widget(), Qt::LeftButton);
        }
    };
    // Must come before CheckString, which in modal mode returns only when the whole check is over;
    // set up later, nothing would answer the dialog.
    whenShown<TSpellDialog>(answer);
    spell->CheckString(text);
    EXPECT_EQ(prompts, 2);
    EXPECT_FALSE(spell->Checking());
    EXPECT_EQ(text, "the cat zorb");
}

TEST_F(SpellDialogTest, CorrectionMenuReplacesWithTheChosenWord)
{
    auto* owner = new TForm(nullptr);
    std::string word = "teh";
    std::vector<std::string> captions;
    // Also set up ahead of the call it answers: ShowPopupMenu waits for the person's choice.
    WhenShown(QApplication::activePopupWidget, [&](QWidget* popup) {
        auto* m = qobject_cast<QMenu*>(popup);
        ASSERT_NE(m, nullptr);
        SaveScreenshot(m, "TOrtoSpell3_popup_menu");
        // Menu texts carry an '&' before the access key; it is removed so that the captions
        // compare as plain words.
        for (QAction* a : m->actions()) captions.push_back(a->text().remove('&').toStdString());
        m->actions().first()->trigger();
        // Triggering an action from code does not close its menu, so the menu is closed by hand to
        // let ShowPopupMenu return.
        m->close();
    });
    const TSpellPopupOptions all = 0xFF;
    // The word goes in misspelt and comes back as the chosen suggestion; the return value says
    // only what kind of choice was made.
    EXPECT_EQ(spell->ShowPopupMenu(owner, all, 100, 100, word), spReplace);
    EXPECT_EQ(word, "the");
    ASSERT_GE(captions.size(), 4u);
    EXPECT_EQ(captions[0], "the");
    EXPECT_NE(std::find(captions.begin(), captions.end(), "Ignore All"), captions.end());
    owner->Free();
}

TEST_F(SpellDialogTest, CorrectionMenuDismissedAnswersCancel)
{
    std::string word = "teh";
    WhenShown(QApplication::activePopupWidget, [](QWidget* m) { m->close(); });
    // A menu closed without a choice must leave the word as it was. The call also works here
    // without an owner form.
    EXPECT_EQ(spell->ShowPopupMenu(nullptr, 0xFF, 10, 10, word), spCancel);
    EXPECT_EQ(word, "teh");
}
