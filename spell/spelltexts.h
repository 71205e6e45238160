// Every text the spell checker shows, by string id and interface language. The texts are
// kept as UTF-8; GetString8Bit gives the 8-bit form in the language's code page
// (Windows-1252, Russian Windows-1251, Czech and Polish Windows-1250). An ampersand marks
// the next letter as the access key; group-box texts begin and end with a blank.
#pragma once

#include "spell/codepage.h"

#include <cstdint>
#include <string>

namespace qor::spell {

enum TSpellLanguageType : uint8_t {
    ltEnglish,
    ltSwedish,
    ltBrPort,
    ltAfrikaans,
    ltGerman,
    ltSpanish,
    ltRussian,
    ltCzech,
    ltDutch,
    ltDanish,
    ltPolish,
    ltNorwegianBok,
    ltFrench,
};
inline constexpr int kSpellLanguageCount = 13;

enum TSpellLanguageString : uint8_t {
    lsLiveSpelling,
    lsLiveCorrect,
    lsIgnoreUpcase,
    lsIgnoreNumbers,
    lsHTML,
    lsInternet,
    lsQuoted,
    lsAbbreviations,
    lsPrimaryOnly,
    lsRepeated,
    lsConfirmation,
    lsRemoveCustomDict,
    lsIgnoreAllChangeAll,
    lsSpelling,
    lsSpellingOptions,
    lsDictionaries,
    lsIgnoreAllChangeAllTitle,
    lsNewCustomTitle,
    lsDlgNotFound,
    lsDlgRepeatedWord,
    lsDlgReplaceWith,
    lsDlgSuggestions,
    lsDlgUndo,
    lsDlgOptions,
    lsDlgIgnoreAll,
    lsDlgIgnore,
    lsDlgChangeAll,
    lsDlgChange,
    lsDlgAdd,
    lsDlgAutoCorrect,
    lsDlgHelp,
    lsDlgCancel,
    lsDlgResetDefaults,
    lsDlgOptionsLabel,
    lsDlgDictionariesLabel,
    lsDlgName,
    lsDlgFilename,
    lsDlgCustomDictionary,
    lsDlgDictionaries,
    lsDlgBrowseForMain,
    lsDlgBrowseForMainTitle,
    lsDlgCustomDictionaries,
    lsDlgEdit,
    lsDlgDelete,
    lsDlgNew,
    lsDlgOK,
    lsDlgNewCustom,
    lsDlgAddedWords,
    lsDlgAddedWordsExplanation,
    lsDlgIgnoreThisWord,
    lsDlgAutoCorrectPairs,
    lsDlgAutoCorrectPairsExplanation,
    lsDlgReplace,
    lsDlgWith,
    lsDlgExcludedWords,
    lsDlgExcludedWordsExplanation,
    lsDlgExcludeThisWord,
    lsEndMessage,
    lsWordsChecked,
    lsEndSelectionMessage,
    lsMnNoSuggestions,
    lsMnIgnore,
    lsMnIgnoreAll,
    lsMnAdd,
    lsMnChangeAll,
    lsMnAutoCorrect,
    lsMnSpelling,
};
inline constexpr int kSpellStringCount = 67;

// The text in UTF-8; empty for an id above 66 or a language outside the thirteen.
std::string GetString(int id, int language);
// The same text in the language's 8-bit code page.
std::string GetString8Bit(int id, int language);
CodePage CodePageOf(int language);

}  // namespace qor::spell
