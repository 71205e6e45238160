// Every window of the spell checker in every language of its interface: no caption cut off.
#include "dialog_fixture.h"
#include "form_texts.h"

#include "spell/dialogs/configdialog.h"
#include "spell/dialogs/customdialogs.h"

using namespace qor::spell;

namespace {

// Indexed with the number that is cast to TSpellLanguageType, so the order must be that of the
// enumeration; a swapped pair would put the wrong language in traces and picture names. A missing
// entry would be a null pointer, which std::string cannot take.
const char* const LanguageNames[kSpellLanguageCount] = {"en", "sv", "pt", "af", "de", "es", "ru",
                                                        "cs", "nl", "da", "pl", "nb", "fr"};

// Links the new form to the component before showing it. The form has no owner, so the caller must
// free it.
template <class T>
T* shownLinked(TOrtoSpell3* spell, TCustomDictionary* dictionary = nullptr)
{
    auto* form = new T(nullptr);
    spell->SetupDialogControl(form, dictionary);
    form->Show();
    return form;
}

// The pictures of a run at another scale (QT_SCALE_FACTOR) get its percentage in their names.
std::string scaled(const std::string& Shot)
{
    // The 0.5 rounds to the nearest percent, where the cast alone would cut: 1.15 * 100 is
    // slightly below 115 in floating point and would give 114.
    const int percent = int(qApp->devicePixelRatio() * 100 + 0.5);
    return percent == 100 ? Shot : Shot + "_" + std::to_string(percent);
}

void expectWhole(TForm* Form, const std::string& Shot)
{
    // The picture is taken before the checks, so it is there to look at when one of them fails.
    SaveScreenshot(Form, scaled(Shot));
    EXPECT_EQ(CutTexts(Form), std::vector<std::string>{}) << Shot;
    // Only the left and right edges are held against the work area; the height of the form is not
    // checked.
    const TRect work = Screen->MonitorFromRect(Form->BoundsRect()).WorkareaRect;
    EXPECT_GE(Form->GetLeft(), work.Left) << Shot;
    EXPECT_LE(Form->BoundsRect().Right, work.Right) << Shot;
}

}  // namespace

TEST_F(SpellDialogTest, EveryDialogShowsItsTextsWholeInEveryLanguage)
{
    spell->ReloadDictionaries();
    spell->ConfigAvailableOptions = 0x3FFF;  // every option the dialog has room for
    for (int l = 0; l < kSpellLanguageCount; ++l) {
        const std::string lang = LanguageNames[l];
        SCOPED_TRACE(lang);
        spell->UILanguage = TSpellLanguageType(l);
        TForm* f = shownLinked<TSpellCheckConfigDialog>(spell.get());
        expectWhole(f, "TSpellCheckConfigDialog_" + lang);
        f->Free();
        f = shownLinked<TCustomDictionariesDialog>(spell.get());
        expectWhole(f, "TCustomDictionariesDialog_" + lang);
        f->Free();
        f = shownLinked<TNewCustomDictionary>(spell.get());
        expectWhole(f, "TNewCustomDictionary_" + lang);
        f->Free();
        f = shownLinked<TCustomDictionaryEditDialog>(spell.get(), spell->ActiveCustomDictionary());
        expectWhole(f, "TCustomDictionaryEditDialog_" + lang);
        f->Free();

        // This dialog appears only when a check stops at a word, so each language starts a check
        // of its own instead of using shownLinked.
        text = "teh cat";
        spell->CheckString(text);
        TSpellDialog* d = dialog();
        ASSERT_NE(d, nullptr);
        expectWhole(d, "TSpellDialog_" + lang);
        click(d->CancelButton);
        // Runs the messages still pending from the closed dialog before the next language begins.
        Application->ProcessMessages();
    }
}
