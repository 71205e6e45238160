// Tests of the spell checker's texts.
#include "spell/spelltexts.h"

#include <gtest/gtest.h>

using namespace qor::spell;

TEST(SpellTexts, EveryCellIsFilledAndFitsItsCodePage)
{
    for (int id = 0; id < kSpellStringCount; ++id) {
        for (int lang = 0; lang < kSpellLanguageCount; ++lang) {
            const std::string t = GetString(id, lang);
            EXPECT_FALSE(t.empty()) << id << "/" << lang;
            bool lossless = false;
            fromUtf8(t, CodePageOf(lang), &lossless);
            EXPECT_TRUE(lossless) << id << "/" << lang << ": " << t;
            EXPECT_EQ(toUtf8(GetString8Bit(id, lang), CodePageOf(lang)), t);
            // Group boxes keep their blanks in every language.
            if (id == lsDlgOptionsLabel || id == lsDlgDictionariesLabel || id == lsDlgCustomDictionaries) {
                EXPECT_TRUE(t.front() == ' ' && t.back() == ' ') << id << "/" << lang;
            }
        }
    }
}

TEST(SpellTexts, FixedTextsAndRanges)
{
    EXPECT_EQ(GetString(lsEndSelectionMessage, ltEnglish),
              "The selection has been checked.  Would you like to check the remainder of the document?");
    EXPECT_EQ(GetString(lsDlgOK, ltEnglish), "&OK");
    EXPECT_EQ(GetString(67, ltEnglish), "");
    EXPECT_EQ(GetString(0, 13), "");
    EXPECT_EQ(GetString(-1, 0), "");
    EXPECT_EQ(GetString8Bit(lsSpelling, ltRussian), "\xCE\xF0\xF4\xEE\xE3\xF0\xE0\xF4\xE8\xFF");
    EXPECT_EQ(GetString8Bit(lsDlgDelete, ltPolish), "&Usu\xF1");
}
