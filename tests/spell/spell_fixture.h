// A spell checker over small dictionaries of the test's own, answered by a script: every
// stop of a silent check takes the next command of the script ("ignore", "change:word",
// "changeall:word", "add", "autocorrect:word", "ignoreall", "undo", "delete", "cancel",
// "wait": leave the check waiting).
#pragma once

#include "spell/ortospell.h"
#include "test_files.h"
#include "tools/admcompile/admwriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

inline std::string spellTemp(const std::string& name)
{
    const char* t = std::getenv("TMPDIR");
    return std::string(t ? t : "/tmp") + "/" + name;
}

inline std::string compileDictionary(const std::vector<std::string>& words, const std::string& path,
                                     uint32_t language = 1033)
{
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_TRUE(qor::spell::buildAdm(words, "Test", language, bytes, error)) << error;
    writeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

inline const std::vector<std::string>& testWords()
{
    static const std::vector<std::string> w = {
        "a",     "I",      "the",   "cat",     "dog",     "sat",   "on",     "mat",   "this",
        "is",    "test",   "hello", "world",   "word",    "be",    "to",     "and",   "text",
        "of",    "in",     "it",    "that",    "was",     "for",   "with",   "his",   "they",
        "at",    "from",   "by",    "receive", "believe", "their", "there",  "which", "would",
        "about", "friend", "house", "little",  "color",   "Paris", "iPhone", "LaTeX",
    };
    return w;
}

class SpellScript : public TObject {
public:
    std::deque<std::string> commands;
    std::vector<std::string> prompts;    // "word" or "word word*" for a repeat
    std::vector<int32_t> replaceStates;  // the reason of each replacement, in order
    TOrtoSpell3Base* spell = nullptr;

    void Replaced(TObject*, bool before, const std::string&, int32_t state)
    {
        if (!before) replaceStates.push_back(state);
    }

    void Prompt(TObject*, const std::string& word, bool repeated)
    {
        prompts.push_back(repeated ? word + "*" : word);
        if (commands.empty()) {
            spell->Check_Cancel();
            return;
        }
        const std::string c = commands.front();
        commands.pop_front();
        const size_t colon = c.find(':');
        const std::string verb = c.substr(0, colon);
        const std::string arg = colon == std::string::npos ? "" : c.substr(colon + 1);
        if (verb == "ignore")
            spell->Check_Ignore();
        else if (verb == "ignoreall")
            spell->Check_IgnoreAll();
        else if (verb == "change")
            spell->Check_Change(arg);
        else if (verb == "changeall")
            spell->Check_ChangeAll(arg);
        else if (verb == "add")
            spell->Check_Add();
        else if (verb == "autocorrect")
            spell->Check_AutoCorrect(arg);
        else if (verb == "undo")
            spell->Check_Undo();
        else if (verb == "delete")
            spell->Check_RepeatDelete();
        else if (verb == "cancel")
            spell->Check_Cancel();
    }
};

// Gives the running test a folder of its own (named `prefix` and the test's name), so that what
// one test learns never meets another, with the test dictionary in it, and points `spell` at
// it: no stored settings, Test.adm as the main dictionary, user.adu as the custom one,
// learned.adl for what suggestions learn. Answers the folder.
inline std::string useTestDictionaries(TOrtoSpell3Base& spell, const std::string& prefix)
{
    const std::string folder =
        spellTemp(prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    qor::spell::ADForceDirectories(folder);
    compileDictionary(testWords(), folder + "/Test.adm");
    spell.WriteConfigStorage(qor::spell::csNone);
    TStringList dirs;
    dirs.Add(folder);
    spell.WriteConfigDictionaryDir(&dirs);
    TStringList mains;
    mains.Add("Test.adm");
    spell.WriteDefaultMain(&mains);
    spell.ConfigDefaultActiveCustom = "user.adu";
    spell.WriteSuggestionsDictFN(folder + "/learned.adl");
    return folder;
}

class SpellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        spell = std::make_unique<TOrtoSpell3Base>(nullptr);
        folder = useTestDictionaries(*spell, "dicts-");
        script.spell = spell.get();
        spell->OnPromptWord = TOrtoSpell3Base::TWordPromptEvent(&script, &SpellScript::Prompt);
        spell->OnParserReplaceWord = TOrtoSpell3Base::TReplaceWordEvent(&script, &SpellScript::Replaced);
    }

    // Checks the text with these commands; answers the text afterwards.
    std::string check(std::string text, std::vector<std::string> commands)
    {
        script.commands.assign(commands.begin(), commands.end());
        script.prompts.clear();
        script.replaceStates.clear();
        spell->CheckString(text);
        return text;
    }

    std::string folder;
    std::unique_ptr<TOrtoSpell3Base> spell;
    SpellScript script;
};
