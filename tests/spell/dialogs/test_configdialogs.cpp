// Tests of the spell checker's options and dictionary dialogs.
#include "dialog_fixture.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabBar>
#include <QTreeWidget>
#include "spell/dialogs/configdialog.h"
#include "spell/dialogs/customdialogs.h"
#include "xserver.h"

#include <map>
#include <unistd.h>

using namespace qor::spell;

namespace {
// A dialog of the component's, linked as the component links the ones it shows.
template <class T>
T* linked(TOrtoSpell3* spell, TCustomDictionary* dictionary = nullptr)
{
    auto* form = new T(nullptr);
    spell->SetupDialogControl(form, dictionary);
    form->Show();
    return form;
}

// The middle of a row of a list, in its viewport.
QPoint rowCentre(TCheckListView* list, int row)
{
    return list->Q()->visualItemRect(list->Q()->topLevelItem(row)).center();
}

// A click on a row's check box, as a person gives it.
void clickCheckBox(TCheckListView* list, int row)
{
    QTreeWidget* t = list->Q();
    QStyleOptionViewItem option;
    option.initFrom(t);
    option.rect = t->visualItemRect(t->topLevelItem(row));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = t->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, t);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, box.center());
}

// Types UTF-8 text into a widget, one key per character (a character beyond the 16-bit range
// comes as one key with its two halves, as an input method commits it).
void typeText(QWidget* w, const std::string& text)
{
    for (char32_t c : QString::fromStdString(text).toStdU32String())
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
}

// Renames a row in place: a double click opens its caption for editing, the new text is
// typed over it and Enter ends the edit.
void renameInPlace(TCheckListView* list, int row, const std::string& text)
{
    QTreeWidget* t = list->Q();
    // A person's double click: press and release, then the second press.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rowCentre(list, row));
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, rowCentre(list, row));
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (editor = t->findChild<QLineEdit*>()) && editor->isVisible(); }));
    editor->selectAll();
    typeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        editor = t->findChild<QLineEdit*>();
        return !editor || !editor->isVisible();
    }));
}

std::vector<std::string> visibleOptionCaptions(TSpellCheckConfigDialog* d)
{
    std::vector<std::string> out;
    for (TCheckBox* b : d->Options)
        if (b->GetVisible()) out.push_back(b->GetText());
    return out;
}
}  // namespace

TEST_F(SpellDialogTest, OptionsDialogWritesOptionsAtOnce)
{
    spell->ConfigAvailableOptions = optionBit(soUpcase) | optionBit(soNumbers) | optionBit(soHTML);
    spell->Configuration()->ReadSpellOptions();  // loaded first, so the write below stays
    spell->Configuration()->WriteSpellOptions(optionBit(soNumbers));
    auto* d = linked<TSpellCheckConfigDialog>(spell.get());
    EXPECT_EQ(d->GetText(), "Spelling Options");
    const auto captions = visibleOptionCaptions(d);
    ASSERT_EQ(captions.size(), 3u);
    EXPECT_EQ(captions[0], spell->GetString(lsIgnoreUpcase));
    EXPECT_EQ(d->Options[0]->GetTag(), int(soUpcase));
    EXPECT_FALSE(d->Options[0]->GetChecked());
    EXPECT_TRUE(d->Options[1]->GetChecked());
    // Seven boxes hidden: the form is 7 * 16 pixels shorter.
    EXPECT_EQ(d->ClientHeight(), 397 - 7 * 16);
    SaveScreenshot(d, "TSpellCheckConfigDialog_three_options");

    QTest::mouseClick(d->Options[0]->Widget(), Qt::LeftButton);
    EXPECT_TRUE(hasOption(spell->Configuration()->ReadSpellOptions(), soUpcase));
    QTest::mouseClick(d->Options[1]->Widget(), Qt::LeftButton);
    EXPECT_FALSE(hasOption(spell->Configuration()->ReadSpellOptions(), soNumbers));
    d->Free();
}

TEST_F(SpellDialogTest, OptionsDialogShowsTheFirstTenOptions)
{
    spell->ConfigAvailableOptions = 0x3FFF;  // all fourteen, the user options included
    spell->ConfigUserOption1 = "Mine";
    auto* d = linked<TSpellCheckConfigDialog>(spell.get());
    const auto captions = visibleOptionCaptions(d);
    ASSERT_EQ(captions.size(), 10u);
    EXPECT_EQ(d->Options[9]->GetTag(), int(soRepeated));
    EXPECT_EQ(d->ClientHeight(), 397);
    SaveScreenshot(d, "TSpellCheckConfigDialog_en");
    d->Free();
    spell->UILanguage = ltGerman;
    d = linked<TSpellCheckConfigDialog>(spell.get());
    EXPECT_EQ(d->GetText(), qor::spell::GetString(lsSpellingOptions, ltGerman));
    SaveScreenshot(d, "TSpellCheckConfigDialog_de");
    d->Free();
}

TEST_F(SpellDialogTest, OptionsDialogMainDictionaryList)
{
    writeFile(folder + "/Broken.adm", "not a dictionary");
    std::string chosenTitle;
    spell->ChooseFolder = [&](const std::string& title) {
        chosenTitle = title;
        return folder + "/more";
    };
    auto* d = linked<TSpellCheckConfigDialog>(spell.get());
    TCheckListView* list = d->MainDictionaries;
    ASSERT_EQ(list->Count(), 3);  // Broken.adm, Test.adm, the browse line
    const int broken = list->SubItem(0) == "Broken.adm" ? 0 : 1, good = 1 - broken;
    EXPECT_EQ(list->Caption(broken), "???");
    EXPECT_EQ(list->Caption(good), "Test");
    EXPECT_TRUE(list->Checked(good));
    EXPECT_FALSE(list->Checked(broken));
    EXPECT_EQ(list->Caption(2), "Locate Dictionaries...");
    SaveScreenshot(d, "TSpellCheckConfigDialog_dictionaries");

    TStringList* inUse = spell->Configuration()->ReadMainDictionaries();
    // A damaged file is not taken: ticking it, by the box or the text, leaves it unticked and
    // unused.
    list->SetChecked(broken, true);
    EXPECT_FALSE(list->Checked(broken));
    QTest::mouseClick(list->Q()->viewport(), Qt::LeftButton, {}, rowCentre(list, broken));
    EXPECT_FALSE(list->Checked(broken));
    EXPECT_EQ(list->Q()->topLevelItem(broken)->checkState(0), Qt::Unchecked);
    EXPECT_LT(inUse->IndexOf("Broken.adm"), 0);
    list->SetChecked(good, false);
    EXPECT_LT(inUse->IndexOf("Test.adm"), 0);

    list->SetChecked(2, true);
    EXPECT_EQ(chosenTitle, spell->GetString(lsDlgBrowseForMainTitle));
    EXPECT_GE(spell->Configuration()->ReadNewDictionaryPaths()->IndexOf(folder + "/more"), 0);
    ASSERT_EQ(d->MainDictionaries->Count(), 3);
    EXPECT_FALSE(d->MainDictionaries->Checked(2));

    // Reset refills everything from the first-run values.
    spell->Configuration()->WriteSpellOptions(0);
    QTest::mouseClick(d->ResetButton->Widget(), Qt::LeftButton);
    EXPECT_GE(inUse->IndexOf("Test.adm"), 0);
    const int goodAgain = d->MainDictionaries->SubItem(0) == "Test.adm" ? 0 : 1;
    EXPECT_TRUE(d->MainDictionaries->Checked(goodAgain));
    d->Free();
}

TEST_F(SpellDialogTest, LocateDictionariesListsWhatItFinds)
{
    // The chosen folder holds a file that is no dictionary and one that is: ticking the last
    // row refills the list under the tick, and each row must show its own file.
    const std::string more = folder + "/more";
    ADForceDirectories(more);
    writeFile(more + "/Broken.adm", "not a dictionary");
    compileDictionary({"zeta"}, more + "/Good.adm");
    spell->ChooseFolder = [&](const std::string&) { return more; };
    auto* d = linked<TSpellCheckConfigDialog>(spell.get());
    TCheckListView* list = d->MainDictionaries;
    ASSERT_EQ(list->Count(), 2);
    clickCheckBox(list, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->Q()->topLevelItemCount() == 4; }));
    SaveScreenshot(d, "TSpellCheckConfigDialog_located");
    const std::pair<std::string, std::string> rows[] = {
        {"Test", "Test.adm"}, {"???", "Broken.adm"}, {"Test", "Good.adm"}, {"Locate Dictionaries...", ""}};
    ASSERT_EQ(list->Count(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list->Caption(i), rows[i].first);
        EXPECT_EQ(list->SubItem(i), rows[i].second);
        EXPECT_EQ(list->Q()->topLevelItem(i)->text(0).toStdString(), rows[i].first);
        EXPECT_EQ(list->Checked(i), i == 0);
    }
    // The unreadable one cannot be ticked, by the same click; the good one found with it can.
    clickCheckBox(list, 1);
    EXPECT_FALSE(list->Checked(1));
    EXPECT_EQ(list->Q()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_LT(spell->Configuration()->ReadMainDictionaries()->IndexOf("Broken.adm"), 0);
    EXPECT_EQ(list->Caption(1), "???");
    clickCheckBox(list, 2);
    EXPECT_TRUE(list->Checked(2));
    EXPECT_GE(spell->Configuration()->ReadMainDictionaries()->IndexOf("Good.adm"), 0);
    d->Free();
}

TEST_F(SpellDialogTest, AClickOnAMainDictionarysTextTicksIt)
{
    auto* d = linked<TSpellCheckConfigDialog>(spell.get());
    TCheckListView* list = d->MainDictionaries;
    TStringList* inUse = spell->Configuration()->ReadMainDictionaries();
    ASSERT_EQ(list->SubItem(0), "Test.adm");
    ASSERT_TRUE(list->Checked(0));
    // On its title and on its file name: off, then on again.
    QTest::mouseClick(list->Q()->viewport(), Qt::LeftButton, {}, rowCentre(list, 0));
    EXPECT_FALSE(list->Checked(0));
    EXPECT_LT(inUse->IndexOf("Test.adm"), 0);
    const QRect file = list->Q()->visualRect(list->Q()->model()->index(0, 1));
    QTest::mouseClick(list->Q()->viewport(), Qt::LeftButton, {}, file.center());
    EXPECT_TRUE(list->Checked(0));
    EXPECT_GE(inUse->IndexOf("Test.adm"), 0);
    EXPECT_EQ(list->Q()->topLevelItem(0)->checkState(0), Qt::Checked);
    // A click on the box itself toggles once, not twice.
    clickCheckBox(list, 0);
    EXPECT_FALSE(list->Checked(0));
    d->Free();
}

TEST_F(SpellDialogTest, OptionsDialogHiddenPartsGiveTheirRoom)
{
    spell->CommandsVisible &=
        ~((1u << sdcCustomDictionaries) | (1u << sdcCustomDictionary) | (1u << sdcMainDictFolderBrowse));
    auto* d = linked<TSpellCheckConfigDialog>(spell.get());
    EXPECT_FALSE(d->CustomCombo->GetVisible());
    EXPECT_FALSE(d->DictionariesButton->GetVisible());
    EXPECT_EQ(d->MainDictionaries->GetTop() + d->MainDictionaries->GetHeight(), 130 + 23);
    EXPECT_EQ(d->MainDictionaries->Count(), 1);  // no browse line
    d->Free();
}

TEST_F(SpellDialogTest, OptionsDialogActiveCustomDictionary)
{
    spell->CreateNewCustomDictionary("other.adu");
    auto* d = linked<TSpellCheckConfigDialog>(spell.get());
    TComboBox* combo = d->CustomCombo;
    ASSERT_GE(combo->Items()->Count(), 2);
    EXPECT_EQ((*combo->Items())[combo->GetItemIndex()], "user.adu");
    combo->SetItemIndex(combo->Items()->IndexOf("other.adu"));
    d->CustomComboChange(combo);
    EXPECT_EQ(spell->Configuration()->ReadActiveCustom(), "other.adu");
    d->Free();
}

TEST_F(SpellDialogTest, SetupShowsTheOptionsDialogUnlessTheOwnerDoes)
{
    bool shown = false;
    whenShown<TSpellCheckConfigDialog>([&](TSpellCheckConfigDialog* d) {
        shown = true;
        QTest::mouseClick(d->OK->Widget(), Qt::LeftButton);
    });
    spell->Setup();
    EXPECT_TRUE(shown);

    struct Owner : TObject {
        int calls = 0;
        void Show(TObject*) { ++calls; }
    } owner;
    spell->OnShowConfigDialog = TNotifyEvent(&owner, &Owner::Show);
    spell->Setup();  // returns at once: nothing modal runs
    EXPECT_EQ(owner.calls, 1);
}

// ---- custom dictionaries ------------------------------------------------------------------

TEST_F(SpellDialogTest, DictionaryListNewRenameDisableDelete)
{
    spell->CreateNewCustomDictionary("user.adu");
    auto* d = linked<TCustomDictionariesDialog>(spell.get());
    EXPECT_EQ(d->GetText(), "Dictionaries");
    ASSERT_GE(d->CustomDictionaries->Count(), 1);
    EXPECT_FALSE(d->EditButton->GetEnabled());
    EXPECT_FALSE(d->DeleteButton->GetEnabled());

    d->AskNewName = [] { return std::string("/some/folder/mine.txt"); };
    d->NewButtonClick(d->NewButton);
    const int mine = d->CustomDictionaries->IndexOfCaption("mine.adu", false);
    ASSERT_GE(mine, 0);
    EXPECT_EQ(d->CustomDictionaries->GetSelected(), mine);
    EXPECT_TRUE(d->DeleteButton->GetEnabled());
    EXPECT_GE(spell->ReadAvailableCustom()->IndexOf("mine.adu"), 0);
    SaveScreenshot(d, "TCustomDictionariesDialog_en");

    // Switching one off and on goes to the configuration.
    d->CustomDictionaries->SetChecked(mine, false);
    EXPECT_LT(spell->Configuration()->ReadCustomDictionaries()->IndexOf("mine.adu"), 0);
    d->CustomDictionaries->SetChecked(mine, true);
    EXPECT_GE(spell->Configuration()->ReadCustomDictionaries()->IndexOf("mine.adu"), 0);

    // Renaming in place; a refused name keeps the old caption.
    std::string s = "yours.adu";
    d->CustomDictionariesEdited(d->CustomDictionaries, mine, s);
    EXPECT_EQ(s, "yours.adu");
    EXPECT_GE(spell->ReadAvailableCustom()->IndexOf("yours.adu"), 0);

    // Delete asks first; No keeps it.
    ui.queueAnswer(qor::platform::IDNO);
    d->DeleteButtonClick(d->DeleteButton);
    EXPECT_GE(spell->ReadAvailableCustom()->IndexOf("yours.adu"), 0);
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_EQ(ui.calls()[0].caption, spell->GetString(lsConfirmation));
    d->SelectFile("YOURS.ADU");
    ui.queueAnswer(qor::platform::IDYES);
    d->DeleteButtonClick(d->DeleteButton);
    EXPECT_LT(spell->ReadAvailableCustom()->IndexOf("yours.adu"), 0);
    EXPECT_LT(d->CustomDictionaries->IndexOfCaption("yours.adu", false), 0);
    d->Free();
}

// The Dictionaries list with the person's keys and clicks on the X server: F2 and a slow second
// click on the selected row open its name for editing, Enter ends the edit (not the dialog) and
// renames the file; Esc ends it with the name kept; then Enter is the dialog's OK again.
TEST_F(SpellDialogTest, DictionaryListRenamesWithF2AndASlowSecondClick)
{
    QOR_REQUIRE_XSERVER(x);
    spell->CreateNewCustomDictionary("one.adu");
    bool done = false;
    whenShown<TCustomDictionariesDialog>([&](TCustomDictionariesDialog* d) {
        TCheckListView* list = d->CustomDictionaries;
        QTreeWidget* t = list->Q();
        auto editor = [&]() -> QLineEdit* {
            auto* e = t->findChild<QLineEdit*>();
            return e && e->isVisible() ? e : nullptr;
        };
        auto rename = [&](const char* from, const std::function<void()>& open, const char* typed,
                          const char* file) {
            SCOPED_TRACE(typed);
            ASSERT_TRUE(x->Focus(d->Widget()));
            const int row = list->IndexOfCaption(from, false);
            ASSERT_GE(row, 0);
            open();
            ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr; }, 5000));
            x->Key("ctrl+a");
            x->Type(typed);
            x->Key("Return");
            ASSERT_TRUE(QTest::qWaitFor([&] { return !editor(); }, 5000));
            EXPECT_TRUE(d->Showing()) << "Enter ends the edit, not the dialog";
            EXPECT_GE(list->IndexOfCaption(file, false), 0);
            EXPECT_EQ(::access((folder + "/" + file).c_str(), F_OK), 0);
            EXPECT_NE(::access((folder + "/" + from).c_str(), F_OK), 0);
        };
        auto rowPoint = [&](const char* caption) { return rowCentre(list, list->IndexOfCaption(caption, false)); };
        // F2 on the selected row.
        rename("one.adu",
               [&] {
                   x->Click(t->viewport(), rowPoint("one.adu"));
                   ASSERT_TRUE(QTest::qWaitFor([&] { return list->GetSelected() >= 0; }, 5000));
                   x->Key("F2");
               },
               "Renamed", "Renamed.adu");
        // A second click on the selected row, after the time of a double click.
        rename("Renamed.adu",
               [&] {
                   QElapsedTimer since;
                   since.start();
                   ASSERT_TRUE(QTest::qWaitFor(
                       [&] { return since.elapsed() > QApplication::doubleClickInterval() + 50; }, 5000));
                   x->Click(t->viewport(), rowPoint("Renamed.adu"));
               },
               "Again", "Again.adu");
        SaveScreenshot(d, "TCustomDictionariesDialog_x_renamed");
        // Esc: the edit ends, the name stays, the dialog stays; Enter is then OK.
        ASSERT_TRUE(x->Focus(d->Widget()));
        x->Key("F2");
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr; }, 5000));
        x->Type("Lost");
        x->Key("Escape");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor(); }, 5000));
        EXPECT_TRUE(d->Showing());
        EXPECT_GE(list->IndexOfCaption("Again.adu", false), 0);
        done = true;
        x->Key("Return");
    });
    spell->SetupCustomDictionaries();
    EXPECT_TRUE(done);
    EXPECT_GE(spell->ReadAvailableCustom()->IndexOf("Again.adu"), 0);
}

// The list's changes are made as they are chosen: Esc closes it as OK does, from the list too.
TEST_F(SpellDialogTest, EscapeClosesTheDictionaryList)
{
    spell->CreateNewCustomDictionary("one.adu");
    bool pressed = false;
    whenShown<TCustomDictionariesDialog>([&](TCustomDictionariesDialog* d) {
        pressed = true;
        QTest::keyClick(d->CustomDictionaries->Q(), Qt::Key_Escape);
        EXPECT_EQ(d->GetModalResult(), mrOk) << "Esc left the dialog open";
        if (d->GetModalResult() == mrNone) d->SetModalResult(mrCancel);
    });
    spell->SetupCustomDictionaries();
    EXPECT_TRUE(pressed);
}

TEST_F(SpellDialogTest, RenamedDictionaryKeepsTheWordsAddedToIt)
{
    spell->CreateNewCustomDictionary("user.adu");
    SpellScript script;
    script.spell = spell.get();
    spell->OnPromptWord = TOrtoSpell3Base::TWordPromptEvent(&script, &SpellScript::Prompt);
    auto prompts = [&] {
        script.prompts.clear();
        script.commands.assign(4, "ignore");
        std::string text = "the frobnitz sat";
        spell->CheckString(text);
        return script.prompts;
    };
    const std::vector<std::string> flagged = {"frobnitz"}, none;

    struct Case {
        const char* from;
        const char* typed;
        const char* file;
        const char* listed = nullptr;  // the row's caption when it is not the file's name
    };
    // clang-format off
    const Case cases[] = {
        {"one.adu",   "Renamed",     "Renamed.adu"},
        {"two.adu",   "Again.adu",   "Again.adu"},
        {"three.adu", "Text.txt",    "Text.adu"},
        {"user.adu",  "Mine",        "Mine.adu"},  // the active one: Add goes on writing to it
        // Names are the person's text, UTF-8 as typed, whatever the words' code page holds.
        {"four.adu",  "日本",         "日本.adu"},
        {"five.adu",  "日本語é😀",    "日本語é😀.adu"},
        // A name an 8-bit system wrote (é as one byte) is listed readable and can be renamed.
        {"caf\xE9.adu", "Café",      "Café.adu", "café.adu"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const bool active = std::string(c.from) == "user.adu";
        spell->CreateNewCustomDictionary(c.from);
        ASSERT_TRUE(FileExists(folder + "/" + c.from));
        auto* d = linked<TCustomDictionariesDialog>(spell.get());
        TCheckListView* list = d->CustomDictionaries;
        int row = list->IndexOfCaption(c.listed ? c.listed : c.from, false);
        ASSERT_GE(row, 0);
        renameInPlace(list, row, c.typed);
        row = list->IndexOfCaption(c.file, false);
        ASSERT_GE(row, 0);
        EXPECT_EQ(list->Q()->topLevelItem(row)->text(0).toStdString(), c.file);
        EXPECT_TRUE(FileExists(folder + "/" + c.file));
        EXPECT_FALSE(FileExists(folder + "/" + c.from));
        EXPECT_GE(spell->Configuration()->ReadCustomDictionaries()->IndexOf(c.file), 0);
        if (active) {
            EXPECT_EQ(spell->Configuration()->ReadActiveCustom(), c.file);
        }

        // Edit adds a word to the renamed file, and the next check knows it.
        whenShown<TCustomDictionaryEditDialog>([&c](TCustomDictionaryEditDialog* e) {
            EXPECT_EQ(e->GetText(), c.file);
            e->IgnoreEdit->SetText("frobnitz");
            click(e->AddIgnoreButton);
            click(e->OK);
        });
        list->SetSelected(row);
        click(d->EditButton);
        EXPECT_EQ(prompts(), none);
        EXPECT_FALSE(FileExists(folder + "/" + c.typed) && std::string(c.typed) != c.file);

        // Switched off, its word is unknown again.
        clickCheckBox(list, row);
        EXPECT_LT(spell->Configuration()->ReadCustomDictionaries()->IndexOf(c.file), 0);
        EXPECT_EQ(prompts(), flagged);

        // Deleted, its file goes.
        list->SetSelected(row);
        ui.queueAnswer(qor::platform::IDYES);
        click(d->DeleteButton);
        EXPECT_FALSE(FileExists(folder + "/" + c.file));
        EXPECT_LT(list->IndexOfCaption(c.file, false), 0);
        d->Free();
    }
}

// A Delete or a rename that leaves the file as it was is told in a box that names the file and
// says why; the row keeps its name.
TEST_F(SpellDialogTest, ARefusedDeleteOrRenameIsTold)
{
    spell->CreateNewCustomDictionary("one.adu");
    spell->CreateNewCustomDictionary("two.adu");
    const std::string junk = "this is no dictionary at all";
    writeFile(folder + "/junk.adu", junk);
    auto* d = linked<TCustomDictionariesDialog>(spell.get());
    TCheckListView* list = d->CustomDictionaries;
    const auto told = [this](const std::string& words) {
        Application->ProcessMessages();
        for (const auto& call : ui.calls())
            if (call.kind == "messageBox" && call.text.find(words) != std::string::npos) return true;
        return false;
    };

    int row = list->IndexOfCaption("junk.adu", false);
    ASSERT_GE(row, 0);
    list->SetSelected(row);
    ui.queueAnswer(qor::platform::IDYES);
    click(d->DeleteButton);
    EXPECT_TRUE(told("The user dictionary \"" + folder + "/junk.adu\" was not removed: the file is too short to be a user dictionary."));
    EXPECT_EQ(readFile(folder + "/junk.adu"), junk);
    EXPECT_GE(list->IndexOfCaption("junk.adu", false), 0);

    row = list->IndexOfCaption("two.adu", false);
    ASSERT_GE(row, 0);
    renameInPlace(list, row, "one");
    EXPECT_TRUE(told("The user dictionary \"" + folder + "/two.adu\" was not renamed to \"one.adu\": that name is taken"));
    EXPECT_EQ(list->Q()->topLevelItem(row)->text(0).toStdString(), "two.adu");
    EXPECT_TRUE(FileExists(folder + "/two.adu"));
    SaveScreenshot(d, "TCustomDictionariesDialog_refused");
    d->Free();
}

// New takes the name as typed into its dialog: the file's name is those UTF-8 bytes.
TEST_F(SpellDialogTest, NewDictionaryKeepsTheTypedName)
{
    auto* d = linked<TCustomDictionariesDialog>(spell.get());
    for (const std::string name : {"日本", "日本語é😀"}) {
        SCOPED_TRACE(name);
        whenShown<TNewCustomDictionary>([&](TNewCustomDictionary* n) {
            typeText(n->NameEdit->Widget(), name);
            click(n->OKButton);
        });
        click(d->NewButton);
        const std::string file = name + ".adu";
        EXPECT_TRUE(FileExists(folder + "/" + file));
        const int row = d->CustomDictionaries->IndexOfCaption(file, false);
        ASSERT_GE(row, 0);
        EXPECT_EQ(d->CustomDictionaries->GetSelected(), row);
        EXPECT_GE(spell->Configuration()->ReadCustomDictionaries()->IndexOf(file), 0);
    }
    SaveScreenshot(d, "TCustomDictionariesDialog_wide_names");
    d->Free();
}

TEST_F(SpellDialogTest, NewDictionaryNames)
{
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"mine", "mine.adu"}, {"mine.txt", "mine.adu"}, {"a/b/mine.adu", "mine.adu"},
        {"C:\\x\\mine", "mine.adu"}, {"", ""}, {"dir/", ""},
    };
    // clang-format on
    for (auto& [in, out] : cases) EXPECT_EQ(TCustomDictionariesDialog::NewDictionaryName(in), out) << in;
}

TEST_F(SpellDialogTest, InternalDictionaryIsListedOnlyWithWordsAndStaysOn)
{
    auto* d = linked<TCustomDictionariesDialog>(spell.get());
    EXPECT_LT(d->CustomDictionaries->IndexOfCaption(spell->GetString(lsIgnoreAllChangeAll), false), 0);
    d->Free();
    spell->InternalDictionary()->AddIgnore("zorb");
    d = linked<TCustomDictionariesDialog>(spell.get());
    const int i = d->CustomDictionaries->IndexOfCaption(spell->GetString(lsIgnoreAllChangeAll), false);
    ASSERT_EQ(i, 0);
    EXPECT_TRUE(d->Entry(i)->Internal);
    d->CustomDictionaries->SetChecked(i, false);
    EXPECT_TRUE(d->CustomDictionaries->Checked(i));
    d->CustomDictionaries->SetSelected(i);
    EXPECT_FALSE(d->DeleteButton->GetEnabled());
    EXPECT_TRUE(d->EditButton->GetEnabled());
    bool allow = true;
    d->CustomDictionariesEditing(d->CustomDictionaries, i, allow);
    EXPECT_FALSE(allow);
    d->Free();
}

TEST_F(SpellDialogTest, EditDialogAddedAndExcludedWords)
{
    spell->ReloadDictionaries();
    TCustomDictionary* dict = spell->ActiveCustomDictionary();
    ASSERT_NE(dict, nullptr);
    dict->AddIgnore("alpha");
    dict->AddIgnore("beta");
    dict->AddExclude("gamma");
    auto* d = linked<TCustomDictionaryEditDialog>(spell.get(), dict);
    EXPECT_EQ(d->GetText(), "user.adu");
    EXPECT_TRUE(d->ExcludedWordsSheet->TabVisible);
    ASSERT_EQ(d->IgnoreList->Items()->Count(), 2);
    SaveScreenshot(d, "TCustomDictionaryEditDialog_en");

    d->IgnoreEdit->SetText("gamma");  // an excluded word cannot be added
    EXPECT_FALSE(d->AddIgnoreButton->GetEnabled());
    d->IgnoreEdit->SetText("delta");
    EXPECT_TRUE(d->AddIgnoreButton->GetEnabled());
    QTest::keyClick(d->IgnoreEdit->Widget(), Qt::Key_Return);
    EXPECT_TRUE(dict->IgnoreExists("delta"));
    EXPECT_EQ(d->IgnoreList->Items()->Count(), 3);
    EXPECT_FALSE(d->AddIgnoreButton->GetEnabled());
    EXPECT_TRUE(d->DeleteIgnoreButton->GetEnabled());

    // Deleting the last item selects the new last one.
    d->IgnoreEdit->SetText("delta");
    d->DeleteIgnoreButtonClick(d->DeleteIgnoreButton);
    EXPECT_FALSE(dict->IgnoreExists("delta"));
    EXPECT_EQ(d->IgnoreList->GetItemIndex(), 1);
    EXPECT_EQ(d->IgnoreEdit->GetText(), "beta");

    d->Pages->SetActivePage(d->ExcludedWordsSheet);
    d->PagesChange(d->Pages);
    ASSERT_EQ(d->ExcludeList->Items()->Count(), 1);
    d->ExcludeEdit->SetText("alpha");  // an added word cannot be excluded
    EXPECT_FALSE(d->AddExcludeButton->GetEnabled());
    d->ExcludeEdit->SetText("omega");
    d->AddExcludeButtonClick(d->AddExcludeButton);
    EXPECT_TRUE(dict->ExcludeExists("omega"));
    SaveScreenshot(d, "TCustomDictionaryEditDialog_excluded");
    d->Free();
}

TEST_F(SpellDialogTest, EditDialogAutoCorrectPairs)
{
    spell->ReloadDictionaries();
    TCustomDictionary* dict = spell->ActiveCustomDictionary();
    ASSERT_NE(dict, nullptr);
    dict->AddAutoCorrect("teh", "the");
    auto* d = linked<TCustomDictionaryEditDialog>(spell.get(), dict);
    d->Pages->SetActivePage(d->AutoCorrectWordsSheet);
    d->PagesChange(d->Pages);
    ASSERT_EQ(d->AutoCorrectList->Count(), 1);
    EXPECT_EQ(d->AutoCorrectList->ColumnWidth(0), 88);
    EXPECT_EQ(d->AutoCorrectList->SubItem(0), "the");

    d->ReplaceEdit->SetText("recieve");
    EXPECT_FALSE(d->AddAutoCorrectButton->GetEnabled());  // no replacement yet
    d->WithEdit->SetText("receive");
    EXPECT_TRUE(d->AddAutoCorrectButton->GetEnabled());
    QTest::keyClick(d->WithEdit->Widget(), Qt::Key_Return);
    std::string r;
    EXPECT_TRUE(dict->AutoCorrectExists("recieve", r));
    EXPECT_EQ(r, "receive");
    ASSERT_EQ(d->AutoCorrectList->Count(), 2);

    // Editing the replacement of the selected pair rewrites it at every change.
    d->AutoCorrectList->SetSelected(d->AutoCorrectList->IndexOfCaption("teh", false));
    EXPECT_EQ(d->ReplaceEdit->GetText(), "teh");
    d->WithEdit->SetText("thee");
    EXPECT_TRUE(dict->AutoCorrectExists("teh", r));
    EXPECT_EQ(r, "thee");
    EXPECT_EQ(d->AutoCorrectList->SubItem(d->AutoCorrectList->GetSelected()), "thee");
    SaveScreenshot(d, "TCustomDictionaryEditDialog_autocorrect");

    d->DeleteAutoCorrectButtonClick(d->DeleteAutoCorrectButton);
    EXPECT_FALSE(dict->AutoCorrectExists("teh", r));
    EXPECT_EQ(d->AutoCorrectList->Count(), 1);
    d->Free();
}

TEST_F(SpellDialogTest, EditDialogOfTheInternalDictionary)
{
    spell->InternalDictionary()->AddIgnore("zorb");
    spell->UILanguage = ltFrench;
    auto* d = linked<TCustomDictionaryEditDialog>(spell.get(), spell->InternalDictionary());
    EXPECT_FALSE(d->ExcludedWordsSheet->TabVisible);
    EXPECT_EQ(d->GetText(), qor::spell::GetString(lsIgnoreAllChangeAllTitle, ltFrench));
    EXPECT_EQ(d->AddedWordsSheet->GetText(), qor::spell::GetString(lsDlgIgnoreAll, ltFrench));
    SaveScreenshot(d, "TCustomDictionaryEditDialog_internal_fr");
    d->Free();
}

// The dictionary editor opens with the keys in its word field: what is typed at once lands
// there (on the X server with the person's keys).
TEST_F(SpellDialogTest, EditDialogStartsInTheWordField)
{
    XServer* x = XServer::Get();
    spell->ReloadDictionaries();
    ASSERT_NE(spell->ActiveCustomDictionary(), nullptr);
    bool typed = false;
    whenShown<TCustomDictionaryEditDialog>([&](TCustomDictionaryEditDialog* e) {
        typed = true;
        if (x) {
            ASSERT_TRUE(x->Focus(e->Widget()));
            x->Type("zorb");
            x->Settle();
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == e->Widget(); }, 5000));
            QTest::keyClicks(QApplication::focusWidget(), "zorb");
        }
        EXPECT_EQ(e->IgnoreEdit->GetText(), "zorb");
        EXPECT_TRUE(e->AddIgnoreButton->GetEnabled());
        click(e->OK);
    });
    spell->EditCustomDictionary(spell->ActiveCustomDictionary());
    EXPECT_TRUE(typed);
}

TEST_F(SpellDialogTest, EditingADictionaryReloadsTheDictionaries)
{
    struct Counter : TObject {
        int calls = 0;
        void Changed(TObject*) { ++calls; }
    } counter;
    spell->OnDictionariesChanged = TNotifyEvent(&counter, &Counter::Changed);
    whenShown<TCustomDictionaryEditDialog>(
        [](TCustomDictionaryEditDialog* d) { QTest::mouseClick(d->OK->Widget(), Qt::LeftButton); });
    spell->ReloadDictionaries();
    ASSERT_NE(spell->ActiveCustomDictionary(), nullptr);
    spell->EditCustomDictionary(spell->ActiveCustomDictionary());
    EXPECT_GE(counter.calls, 1);
}

TEST_F(SpellDialogTest, NameDialog)
{
    spell->UILanguage = ltRussian;
    auto* d = linked<TNewCustomDictionary>(spell.get());
    EXPECT_EQ(d->GetText(), qor::spell::GetString(lsNewCustomTitle, ltRussian));
    SaveScreenshot(d, "TNewCustomDictionary_ru");
    d->Free();
}

TEST_F(SpellDialogTest, EditDialogTabsFitInEveryLanguage)
{
    spell->ReloadDictionaries();
    const std::map<int, std::string> shots = {
        {ltEnglish, "en"}, {ltGerman, "de"}, {ltFrench, "fr"}, {ltRussian, "ru"}};
    for (TCustomDictionary* dict : {spell->ActiveCustomDictionary(), spell->InternalDictionary()}) {
        ASSERT_NE(dict, nullptr);
        const bool internal = dict == spell->InternalDictionary();
        for (int l = 0; l < qor::spell::kSpellLanguageCount; ++l) {
            SCOPED_TRACE(testing::Message() << "language " << l << (internal ? ", internal" : ""));
            spell->UILanguage = TSpellLanguageType(l);
            auto* d = linked<TCustomDictionaryEditDialog>(spell.get(), dict);
            QTabBar* bar = d->Pages->Widget()->findChild<QTabBar*>();
            ASSERT_NE(bar, nullptr);
            ASSERT_EQ(bar->count(), internal ? 2 : 3);
            // Every tab whole inside the row, so no scroll arrows are needed.
            EXPECT_GE(bar->tabRect(0).left(), 0);
            EXPECT_LE(bar->tabRect(bar->count() - 1).right(), bar->width() - 1);
            EXPECT_EQ(d->Pages->GetWidth(), 313);
            if (!internal && shots.count(l))
                SaveScreenshot(d, "TCustomDictionaryEditDialog_tabs_" + shots.at(l));
            d->Free();
        }
    }
}
