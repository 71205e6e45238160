// Tests of the spell checker's check loop.
#include "spell_fixture.h"

#include "foreign_links.h"
#include "platform/uiservice.h"
#include "platform/writetarget.h"
#include "scoped_env.h"
#include "special_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>

using namespace qor::spell;
using V = std::vector<std::string>;

TEST_F(SpellTest, ChangeIgnoreAndTheWordsOfATextWithoutErrors)
{
    EXPECT_EQ(check("Ths is a tset.", {"change:This", "change:test"}), "This is a test.");
    EXPECT_EQ(script.prompts, (V{"Ths", "tset"}));
    EXPECT_EQ(check("The cat sat on the mat.", {}), "The cat sat on the mat.");
    EXPECT_TRUE(script.prompts.empty());
    EXPECT_EQ(spell->WordCount(), 6);
    // One letter, numbers and possessives of an English dictionary pass; "inf" and "nan" are
    // words like any other. Words with digits, version numbers and dotted names pass by
    // default, and stop when their options are off.
    EXPECT_EQ(check("x 3.14 1e5 cat's CAT'S inf nan 0x1A 4.14.0 adduser.conf", {"ignore", "ignore"}),
              "x 3.14 1e5 cat's CAT'S inf nan 0x1A 4.14.0 adduser.conf");
    EXPECT_EQ(script.prompts, (V{"inf", "nan"}));
    spell->Configuration()->WriteSpellOptions(spell->Configuration()->ReadSpellOptions() &
                                              ~(optionBit(soNumbers) | optionBit(soInternet)));
    EXPECT_EQ(check("cat 0x1A 4.14.0 adduser.conf", {"ignore", "ignore", "ignore"}),
              "cat 0x1A 4.14.0 adduser.conf");
    EXPECT_EQ(script.prompts, (V{"0x1A", "4.14.0", "adduser.conf"}));
}

// A lower-case word passes as is, capitalised and in capitals; a capitalised one also in
// capitals; one of mixed case only as stored or in capitals. Every other mix is a typo.
TEST_F(SpellTest, CapitalisationAsAReaderExpectsIt)
{
    struct Case {
        const char* word;
        bool accepted;
    };
    // clang-format off
    const Case cases[] = {
        {"hello", true},  {"Hello", true},  {"HELLO", true},  {"hELLO", false}, {"HeLLo", false},
        {"tHE", false},   {"thE", false},
        {"Paris", true},  {"PARIS", true},  {"paris", false}, {"pARIS", false}, {"PaRiS", false},
        {"iPhone", true}, {"IPHONE", true}, {"iphone", false}, {"Iphone", false}, {"IPhone", false},
        {"LaTeX", true},  {"LATEX", true},  {"latex", false}, {"Latex", false},
        {"RECEIVE", true}, {"rECEIVE", false}, {"HELLOS", false}, {"IPHON", false},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(spell->WordAcceptable(c.word), c.accepted) << c.word;
    // The same rules hold in a check.
    EXPECT_EQ(check("HELLO Paris PARIS tHE IPHONE", {"ignore"}), "HELLO Paris PARIS tHE IPHONE");
    EXPECT_EQ(script.prompts, V{"tHE"});
}

TEST_F(SpellTest, RepeatedWords)
{
    EXPECT_EQ(check("the the cat", {"delete"}), "the cat");
    EXPECT_EQ(script.prompts, V{"the the*"});
    EXPECT_EQ(check("The the cat", {}), "The the cat");
    EXPECT_TRUE(script.prompts.empty());
    EXPECT_EQ(check("the  the cat", {}), "the  the cat");
    EXPECT_TRUE(script.prompts.empty());
}

// At a repeat only Ignore and Delete answer: the commands for a misspelling (Ignore All among
// them) leave the check waiting at the pair and remember nothing; Ignore then moves on, and a
// later pair is a stop of its own.
TEST_F(SpellTest, AtARepeatOnlyIgnoreAndDeleteAnswer)
{
    std::string text = "a dog dog sat dog dog";
    script.commands = {"wait"};
    spell->CheckString(text);
    ASSERT_EQ(script.prompts, V{"dog dog*"});
    spell->Check_IgnoreAll();
    spell->Check_Change("x");
    spell->Check_ChangeAll("x");
    spell->Check_Add();
    spell->Check_AutoCorrect("x");
    EXPECT_TRUE(spell->Checking());
    EXPECT_EQ(script.prompts, V{"dog dog*"});
    EXPECT_FALSE(spell->WordExists("dog dog"));
    EXPECT_EQ(text, "a dog dog sat dog dog");

    script.commands = {"ignore"};
    spell->Check_RepeatIgnore();
    EXPECT_EQ(script.prompts, (V{"dog dog*", "dog dog*"}));
    EXPECT_FALSE(spell->Checking());
    EXPECT_EQ(text, "a dog dog sat dog dog");
}

TEST_F(SpellTest, ChangeAllAndOneUndoOfTheWholeChain)
{
    EXPECT_EQ(check("teh cat teh dog teh", {"changeall:the"}), "the cat the dog the");
    EXPECT_EQ(script.prompts, V{"teh"});
    // The pair lives on for the rest of the run.
    EXPECT_EQ(check("teh", {}), "the");

    auto fresh = std::make_unique<TOrtoSpell3Base>(nullptr);
    spell.swap(fresh);
    SetUp();
    // Undo at "zzq" reverts both automatic corrections and the Change All itself.
    EXPECT_EQ(check("teh a teh b teh zzq", {"changeall:the", "undo", "ignore", "ignore", "ignore", "ignore"}),
              "teh a teh b teh zzq");
    EXPECT_EQ(script.prompts, (V{"teh", "zzq", "teh", "teh", "teh", "zzq"}));
}

TEST_F(SpellTest, UndoLimits)
{
    spell->MaxUndo = 0;
    // Nothing to undo: the check stays at the word and goes on with the next answer.
    EXPECT_EQ(check("zza zzb", {"ignore", "undo"}), "zza zzb");
    EXPECT_EQ(script.prompts, (V{"zza", "zzb"}));
    EXPECT_TRUE(spell->Checking());
    spell->Check_Ignore();
    EXPECT_FALSE(spell->Checking());

    spell->MaxUndo = 3;
    EXPECT_EQ(check("zza zzb zzc zzd zze",
                    {"change:a", "change:be", "change:cat", "change:dog", "undo", "undo", "undo", "undo"}),
              "a zzb zzc zzd zze");
    // Three answers undone, back to "zzb"; the fourth Undo finds nothing and leaves the check
    // waiting there.
    EXPECT_EQ(script.prompts, (V{"zza", "zzb", "zzc", "zzd", "zze", "zzd", "zzc", "zzb"}));
    EXPECT_TRUE(spell->Checking());
    spell->Check_Cancel();
    EXPECT_FALSE(spell->Checking());
}

TEST_F(SpellTest, AddAndAutoCorrectGoToTheActiveDictionaryInThePerUserFolder)
{
    EXPECT_EQ(check("qorword qorword wrld", {"add", "autocorrect:world"}), "qorword qorword world");
    EXPECT_EQ(script.prompts, (V{"qorword", "wrld"}));
    ASSERT_NE(spell->ActiveCustomDictionary(), nullptr);
    const std::string file = spell->ActiveCustomDictionary()->Filename();
    EXPECT_EQ(file, folder + "/user.adu");
    ASSERT_TRUE(spell->SaveCustomDictionaries());
    TCustomDictionary d;
    d.WriteFilename(file);
    EXPECT_TRUE(d.IgnoreExists("qorword"));
    std::string r;
    EXPECT_TRUE(d.AutoCorrectExists("wrld", r));
    EXPECT_EQ(r, "world");
    // The auto-correction applies without a stop from now on.
    EXPECT_EQ(check("wrld", {}), "world");
    EXPECT_TRUE(script.prompts.empty());
    // Ignore All: later occurrences pass for the rest of the run.
    EXPECT_EQ(check("zzx a zzx b zzx", {"ignoreall"}), "zzx a zzx b zzx");
    EXPECT_EQ(script.prompts, V{"zzx"});
}

// The install folder of an installed system: the main dictionary and, from an earlier
// version, user dictionaries with the user's words. Nothing may be written there: the user's
// dictionaries move to the per-user folder, their words kept.
TEST_F(SpellTest, UserDictionariesLiveInThePerUserFolderNotTheInstallFolder)
{
    const std::string install = folder + "/install";
    ADForceDirectories(install + "/Dictionary");
    ScopedEnv installDir("QOR_INSTALL_DIR", install);
    compileDictionary(testWords(), install + "/Dictionary/Test.adm");
    for (const char* name : {"user.adu", "old.adu"}) {
        TCustomDictionary d;
        d.WriteFilename(install + "/Dictionary/" + name);
        ASSERT_TRUE(d.AddIgnore(std::string("zorb") + name[0]));
    }
    auto files = [&] {
        std::map<std::string, std::string> r;
        for (const auto& e : std::filesystem::directory_iterator(install + "/Dictionary"))
            r[e.path().filename()] = readFile(e.path());
        return r;
    };
    const auto installed = files();
    ::chmod((install + "/Dictionary").c_str(), 0555);
    const std::string perUser = GetSpecialFolder(CSIDL_APPDATA) + "/Dictionary";

    // Found by name in the install folder: Add writes the per-user copy.
    TStringList dirs;
    dirs.Add("%AppData%/Dictionary");
    dirs.Add("%AppDir%/Dictionary");
    spell->WriteConfigDictionaryDir(&dirs);
    EXPECT_EQ(check("zorbu qorword", {"add"}), "zorbu qorword");
    EXPECT_EQ(script.prompts, V{"qorword"});
    ASSERT_NE(spell->ActiveCustomDictionary(), nullptr);
    EXPECT_EQ(spell->ActiveCustomDictionary()->Filename(), perUser + "/user.adu");
    ASSERT_TRUE(spell->SaveCustomDictionaries());
    {
        TCustomDictionary d;
        d.WriteFilename(perUser + "/user.adu");
        EXPECT_TRUE(d.IgnoreExists("zorbu"));
        EXPECT_TRUE(d.IgnoreExists("qorword"));
    }

    // A stored configuration that names a dictionary inside the install folder is moved on
    // its first load, and says so from then on.
    const std::string cfg = folder + "/Spell.cfg";
    writeFile(cfg, "[tester]\n_FirstRun=+\n_Main_count=1\n_Main_0=Test.adm\n_ActiveCustom=" + install +
                       "/Dictionary/old.adu\n");
    auto stored = std::make_unique<TOrtoSpell3Base>(nullptr);
    stored->WriteConfigDictionaryDir(&dirs);
    stored->WriteConfigStorage(csFile);
    stored->WriteConfigID("tester");
    stored->WriteConfigFilename(cfg);
    EXPECT_EQ(stored->Configuration()->ReadActiveCustom(), perUser + "/old.adu");
    EXPECT_NE(readFile(cfg).find("_ActiveCustom=" + perUser + "/old.adu"), std::string::npos);
    ASSERT_NE(stored->ActiveCustomDictionary(), nullptr);
    EXPECT_EQ(stored->ActiveCustomDictionary()->Filename(), perUser + "/old.adu");
    EXPECT_TRUE(stored->ActiveCustomDictionary()->IgnoreExists("zorbo"));
    stored.reset();
    spell.reset();

    ::chmod((install + "/Dictionary").c_str(), 0755);
    EXPECT_EQ(files(), installed);
    std::filesystem::remove_all(perUser);
}

// A word list of another program named in the settings is read only when it is a regular file:
// a named pipe there (nobody writing to it) is refused at once, another user's link is not read
// through, and both are told with what they are; a list that is missing is simply not used.
TEST_F(SpellTest, AWordProcessorListIsReadOnlyFromARegularFile)
{
    std::vector<std::pair<std::string, std::string>> told;
    TCustomDictionary::OnLoadFailed = [&](const std::string& file, const std::string& why) {
        told.emplace_back(file, why);
    };
    const std::string list = folder + "/words.dic";
    writeFile(list, "zorb\r\nqorword\n");
    const auto d = spell->GetWordProcessorCustomDictionary(list);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->IgnoreExists("zorb"));
    EXPECT_TRUE(d->IgnoreExists("qorword"));
    EXPECT_EQ(spell->GetWordProcessorCustomDictionary(folder + "/missing.dic"), nullptr);
    EXPECT_EQ(told, (std::vector<std::pair<std::string, std::string>>{}));

    IdlePipe pipe(folder + "/pipe.dic");
    ASSERT_TRUE(pipe.made());
    EXPECT_EQ(spell->GetWordProcessorCustomDictionary(pipe.path()), nullptr);
    EXPECT_FALSE(pipe.waitedOn());
    std::vector<std::pair<std::string, std::string>> expected = {
        {pipe.path(), "the file is a named pipe, not a regular file"}};

    ForeignLinks fl;
    if (fl.ready()) {
        const std::string link = fl.plant("words.dic", fl.personFile());
        ASSERT_FALSE(link.empty());
        EXPECT_EQ(spell->GetWordProcessorCustomDictionary(link), nullptr);
        expected.emplace_back(link, "the file is a symbolic link of user " +
                                        qor::platform::userName(fl.other()) + " to \"" + fl.personFile() +
                                        "\", and no file is read through another user's link");
    }
    EXPECT_EQ(told, expected);
    TCustomDictionary::OnLoadFailed = nullptr;
}

TEST_F(SpellTest, ExcludedWordWithACorrectionIsReplacedAndUndoneWithTheNextAnswer)
{
    spell->Configuration()->EnsureLoaded();
    ASSERT_NE(spell->ActiveCustomDictionary(), nullptr);
    spell->ActiveCustomDictionary()->AddExclude("cat");
    EXPECT_EQ(check("a cat", {"ignore"}), "a cat");
    EXPECT_EQ(script.prompts, V{"cat"});
    spell->ActiveCustomDictionary()->RemoveExclude("cat");
    spell->ActiveCustomDictionary()->AddAutoCorrect("recieve", "receive");
    // Undo at "zzr" reverts both automatic corrections with the Ignore before them; checked
    // again, the words are corrected again.
    EXPECT_EQ(check("zzq recieve recieve zzr", {"ignore", "undo", "ignore", "ignore"}),
              "zzq receive receive zzr");
    EXPECT_EQ(script.prompts, (V{"zzq", "zzr", "zzq", "zzr"}));
    EXPECT_EQ(script.replaceStates, (std::vector<int32_t>{2, 2, 3, 3, 2, 2}));
}

TEST_F(SpellTest, MarkupBinaryAndHugeWords)
{
    spell->ConfigDefaultOptions |= optionBit(soHTML);
    spell->Configuration()->ResetConfigurationDefaults();
    spell->Configuration()->EnsureLoaded();
    const std::string html = "<p class=\"intro\">Helo <b>wrld</b> &nbsp; &amp;<!-- commment --></p>";
    EXPECT_EQ(check(html, {"ignore", "ignore"}), html);
    EXPECT_EQ(script.prompts, (V{"Helo", "wrld"}));
    EXPECT_EQ(check("<html><head><title></title></head><body><br/><img src=\"x.png\"></body></html>", {}),
              "<html><head><title></title></head><body><br/><img src=\"x.png\"></body></html>");
    EXPECT_TRUE(script.prompts.empty());

    std::string binary;
    for (int i = 0; i < 20000; ++i) binary += char((i * 2654435761u) >> 24);
    std::vector<std::string> ignores(20000, "ignore");
    check(binary, ignores);
    EXPECT_FALSE(spell->Checking());

    const std::string huge(10000, 'q');
    EXPECT_EQ(check("a " + huge + " cat", {"ignore"}), "a " + huge + " cat");
    EXPECT_EQ(script.prompts, V{huge});
    TSuggestionList list;
    spell->Suggest(huge, list);
    EXPECT_TRUE(list.empty());
}

TEST_F(SpellTest, SuggestionsRanking)
{
    TSuggestionList list;
    spell->Suggest("teh", list);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0], "the");
    spell->MaxSuggestions = 5;
    spell->Suggest("tha", list);
    EXPECT_LE(list.size(), 5u);
    // A learned replacement comes first, even when nothing near the word would give it.
    EXPECT_EQ(check("zzfriend", {"change:friend"}), "friend");
    list.clear();
    spell->Suggest("zzfriend", list);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0], "friend");
    // A mapping dictionary's pair is the one suggestion.
    TCustomDictionary mapping;
    mapping.WriteFilename(folder + "/mapping.adu");
    mapping.AddAutoCorrect("colour", "color");
    mapping.Save();
    spell->WriteMappingDictionary("mapping.adu");
    spell->ReloadDictionaries();
    list.clear();
    spell->Suggest("colour", list);
    EXPECT_EQ(list, TSuggestionList{"color"});
    EXPECT_EQ(check("colour", {}), "color");
}

TEST_F(SpellTest, SmartCheckWrapsAroundTheCaretAndCounts)
{
    std::string text = "zza cat zzb dog zzc";
    auto* p = new TStringParser();
    p->Initialize(&text);
    p->SetPosition(9, 0, ptCurrent);  // inside "zzb"
    script.commands = {"ignore", "ignore", "ignore"};
    spell->CheckParser(p, ctSmart);
    EXPECT_EQ(script.prompts, (V{"zzb", "zzc", "zza"}));
    EXPECT_EQ(spell->WordCount(), 5);
    EXPECT_FALSE(spell->Checking());
}

TEST_F(SpellTest, Counts)
{
    EXPECT_EQ(spell->GetWordCountString("The cat sat on zzz mat."), 6);
    EXPECT_EQ(spell->GetErrorCountString("The cat zzz sat the the zzy"), 3);
    EXPECT_TRUE(spell->ErrorsPresetInString("zzz"));
    EXPECT_FALSE(spell->ErrorsPresetInString("the cat"));
    std::string text = "one two";
    auto* p = new TStringParser();
    p->Initialize(&text);
    EXPECT_EQ(spell->GetWordCountParser(p, ctFromCursor), 0);
}

TEST_F(SpellTest, EndMessageThroughTheUiService)
{
    qor::platform::ScriptedUiService ui;
    auto* previous = qor::platform::setUiService(&ui);
    spell->UIType = suiDialog;
    spell->EndMessage = emAlways;
    spell->EndMessageWordCount = true;
    check("the cat", {});
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_EQ(ui.calls()[0].caption, "Spelling");
    EXPECT_EQ(ui.calls()[0].text, "The spelling check is complete.\r\n\r\nWords checked: 2");
    ui.clear();
    spell->EndMessage = emNoDialog;
    check("the cat", {});
    EXPECT_EQ(ui.callCount(), 0u);
    spell->EndMessage = emExceptCancel;
    check("zzz", {"cancel"});
    EXPECT_EQ(ui.callCount(), 0u);
    spell->UILanguage = ltGerman;
    spell->EndMessageWordCount = false;
    check("cat", {});
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_EQ(ui.calls()[0].text, "Die Rechtschreibprüfung ist abgeschlossen.");
    qor::platform::setUiService(previous);
}
