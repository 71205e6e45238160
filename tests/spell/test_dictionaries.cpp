// Tests of the dictionary list and the spell component's published properties.
#include "platform/writetarget.h"
#include "spell_fixture.h"
#include "tests/foreign_links.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

using namespace qor::spell;

namespace {

// A component over two folders: the user's (writable, first) and an install folder.
struct TwoFolders {
    std::string user, install;
    std::unique_ptr<TOrtoSpell3Base> spell;

    // The folders' names are the same for every test of a run that gives no tag: a test that
    // needs them as no earlier test left them gives a tag of its own.
    explicit TwoFolders(const std::string& Tag = "")
        : user(spellTemp("user-dicts" + Tag)), install(spellTemp("install-dicts" + Tag))
    {
        ADForceDirectories(install);
        compileDictionary(testWords(), install + "/Test.adm");
        spell = std::make_unique<TOrtoSpell3Base>(nullptr);
        spell->WriteConfigStorage(csNone);
        TStringList dirs;
        dirs.Add(user);
        dirs.Add(install);
        spell->WriteConfigDictionaryDir(&dirs);
        TStringList mains;
        mains.Add("Test.adm");
        spell->WriteDefaultMain(&mains);
        spell->ConfigDefaultActiveCustom = "mine.adu";
        spell->WriteLearnSuggestions(false);
    }
};

}  // namespace

TEST(Dictionaries, NewDictionariesGoToTheUserFolderAndTheInstallFolderIsSearchedAfter)
{
    TwoFolders f;
    f.spell->Configuration()->EnsureLoaded();
    ASSERT_EQ(f.spell->MainDictionaries().size(), 1u);
    EXPECT_EQ(f.spell->MainDictionaries()[0]->Filename(), f.install + "/Test.adm");
    ASSERT_NE(f.spell->ActiveCustomDictionary(), nullptr);
    EXPECT_EQ(f.spell->ActiveCustomDictionary()->Filename(), f.user + "/mine.adu");
    EXPECT_TRUE(f.spell->ActiveCustomDictionary()->AddIgnore("qorword"));
    EXPECT_TRUE(f.spell->SaveCustomDictionaries());
    struct stat st;
    EXPECT_EQ(stat((f.user + "/mine.adu").c_str(), &st), 0);
    EXPECT_TRUE(f.spell->WordAcceptable("qorword"));

    // The same name in both folders: the first folder wins, and it is listed once.
    TCustomDictionary other;
    other.WriteFilename(f.install + "/mine.adu");
    other.AddIgnore("installword");
    other.Save();
    f.spell->ReadAvailableCustom()->Clear();
    EXPECT_EQ(f.spell->ReadAvailableCustom()->Count(), 1);
    f.spell->ReloadDictionaries();
    EXPECT_EQ(f.spell->ActiveCustomDictionary()->Filename(), f.user + "/mine.adu");
    EXPECT_FALSE(f.spell->WordAcceptable("installword"));
}

TEST(Dictionaries, CreateRenameRemoveAndEnable)
{
    TwoFolders f;
    f.spell->CreateNewCustomDictionary("Extra words.txt");
    EXPECT_TRUE(FileExists(f.user + "/Extra words.adu"));
    TStringList* customs = f.spell->Configuration()->ReadCustomDictionaries();
    EXPECT_GE(customs->IndexOf("Extra words.adu"), 0);
    EXPECT_GE(f.spell->ReadAvailableCustom()->IndexOf("Extra words.adu"), 0);

    f.spell->CreateNewCustomDictionary("taken");
    EXPECT_FALSE(f.spell->RenameCustomDictionary("Extra words.adu", "taken"));  // exists already
    EXPECT_TRUE(f.spell->RenameCustomDictionary("Extra words.adu", "renamed"));
    EXPECT_FALSE(FileExists(f.user + "/Extra words.adu"));
    EXPECT_TRUE(FileExists(f.user + "/renamed.adu"));
    EXPECT_GE(customs->IndexOf("renamed.adu"), 0);
    EXPECT_LT(customs->IndexOf("Extra words.adu"), 0);

    // Removing the active dictionary makes the first of the list active.
    f.spell->Configuration()->WriteActiveCustom("renamed.adu");
    f.spell->RemoveCustomDictionary("renamed.adu");
    EXPECT_FALSE(FileExists(f.user + "/renamed.adu"));
    EXPECT_NE(f.spell->Configuration()->RawActiveCustom(), "renamed.adu");
    EXPECT_EQ(f.spell->Configuration()->RawActiveCustom(), customs->Count() ? customs->Strings(0) : "");

    // Without folders nothing is found.
    TStringList none;
    f.spell->WriteConfigDictionaryDir(&none);
    EXPECT_TRUE(f.spell->MainDictionaries().empty());
}

// The active dictionary never saved, whose folder is not there yet, is renamed all the same: the
// folder is made as its first save makes it.
TEST(Dictionaries, ADictionaryNeverSavedIsRenamed)
{
    TwoFolders f("-never-saved");
    f.spell->Configuration()->EnsureLoaded();
    ASSERT_FALSE(DirectoryExists(f.user));
    EXPECT_TRUE(f.spell->RenameCustomDictionary("mine.adu", "renamed"));
    EXPECT_EQ(f.spell->DictionaryRefusal(), "");
    EXPECT_TRUE(FileExists(f.user + "/renamed.adu"));
    EXPECT_EQ(f.spell->Configuration()->RawActiveCustom(), "renamed.adu");
}

// The only custom dictionary, the active one, switched off and on again: it is active again,
// so Add goes on writing to it, and the list never holds an empty name.
TEST_F(SpellTest, TheOnlyDictionarySwitchedOffAndOnIsActiveAgain)
{
    TOrtoConfig* config = spell->Configuration();
    TStringList* customs = config->ReadCustomDictionaries();
    ASSERT_EQ(customs->Count(), 1);
    spell->EnableCustomDictionary("user.adu", false);
    EXPECT_EQ(config->RawActiveCustom(), "");
    EXPECT_EQ(customs->Count(), 0);
    EXPECT_EQ(spell->ActiveCustomDictionary(), nullptr);
    spell->EnableCustomDictionary("user.adu", true);
    EXPECT_EQ(config->RawActiveCustom(), "user.adu");
    EXPECT_EQ(customs->Count(), 1);
    ASSERT_NE(spell->ActiveCustomDictionary(), nullptr);
    check("the zorb", {"add"});
    EXPECT_TRUE(spell->ActiveCustomDictionary()->IgnoreExists("zorb"));
}

TEST(Dictionaries, ARefusedFileIsLeftOutAndTheUsersFileIsKept)
{
    TwoFolders f;
    ADForceDirectories(f.user);
    const std::string junk = "this is no dictionary at all";
    writeFile(f.user + "/mine.adu", junk);
    writeFile(f.user + "/Test.adm", junk + std::string(2000, 'x'));
    f.spell->Configuration()->EnsureLoaded();
    EXPECT_EQ(f.spell->ActiveCustomDictionary(), nullptr);  // Add and Auto-Correct have nowhere to go
    ASSERT_EQ(f.spell->MainDictionaries().size(), 1u);      // the install's copy is taken
    EXPECT_EQ(f.spell->MainDictionaries()[0]->Filename(), f.install + "/Test.adm");
    std::string text = "zzz";
    SpellScript script;
    script.spell = f.spell.get();
    script.commands = {"add"};
    f.spell->OnPromptWord = TOrtoSpell3Base::TWordPromptEvent(&script, &SpellScript::Prompt);
    f.spell->CheckString(text);
    EXPECT_FALSE(f.spell->Checking());
    EXPECT_EQ(readFile(f.user + "/mine.adu"), junk);
}

TEST(Dictionaries, OptionsRebuildTheRulesOnlyWhenTheyChange)
{
    TwoFolders f;
    struct Adder : TObject {
        int calls = 0;
        void Add(TObject* sender)
        {
            ++calls;
            static_cast<TOrtoSpell3Base*>(sender)->AddIgnore(new TNumbersIgnore());
        }
    } adder;
    f.spell->OnAddCustomIgnore = TNotifyEvent(&adder, &Adder::Add);
    f.spell->Configuration()->EnsureLoaded();
    const int after = adder.calls;
    EXPECT_GE(after, 1);
    EXPECT_TRUE(f.spell->WordAcceptable("abc1"));  // the added rule is in force
    f.spell->ResynchOptions(false);
    EXPECT_EQ(adder.calls, after);
    EXPECT_TRUE(f.spell->WordAcceptable("abc1"));
    f.spell->ResynchOptions(true);
    EXPECT_EQ(adder.calls, after + 1);

    // Quote characters take effect for the next word.
    f.spell->Configuration()->WriteSpellOptions(f.spell->Configuration()->ReadSpellOptions() |
                                                optionBit(soQuoted));
    EXPECT_TRUE(f.spell->RunLineIgnore("> quoted"));
    f.spell->WriteQuoteChars("|");
    EXPECT_FALSE(f.spell->RunLineIgnore("> quoted"));
    EXPECT_TRUE(f.spell->RunLineIgnore("| quoted"));
}

TEST(SpellComponent, PublishedPropertiesWithTheirDefaults)
{
    TOrtoSpell3Base s(nullptr);
    struct Case {
        const char* name;
        int64_t value;
    } ords[] = {
        {"ConfigStorage", csRegistry},  {"DialogInitialPos", ipLastUserPos},
        {"EndMessage", emExceptCancel}, {"MaxUndo", -1},
        {"PhoneticMaxDistance", 4},     {"PhoneticDivisor", 2},
        {"PhoneticDepth", 2},           {"SynchronousCheck", 1},
        {"UIType", suiSilent},          {"UILanguage", ltEnglish},
    };
    for (const Case& c : ords) {
        const TPropInfo* p = GetPropInfo(&s, c.name);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(GetOrdProp(&s, p), c.value) << c.name;
    }
    EXPECT_EQ(GetStrProp(&s, GetPropInfo(&s, "ConfigID")), "%UserName%");
    EXPECT_EQ(GetStrProp(&s, GetPropInfo(&s, "QuoteChars")), ">");
    SetOrdProp(&s, GetPropInfo(&s, "PhoneticDepth"), 3);
    EXPECT_EQ(s.PhoneticsMap()->StartDepth(), 3);
    SetStrProp(&s, GetPropInfo(&s, "QuoteChars"), "|");
    EXPECT_EQ(s.QuoteChars(), "|");
    EXPECT_EQ(s.Version(), "3.2.2 Pro");
}

// Remove and Rename in a shared dictionary folder that another user swapped for a link to the
// person's private folder after the dictionary was found there: nothing of the person's is
// removed, renamed or made.
TEST(Dictionaries, RemoveAndRenameInASwappedSharedFolderLeaveThePersonsFilesAlone)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string dicts = fl.shared() + "/dicts";
    ASSERT_EQ(::mkdir(dicts.c_str(), 0777), 0);
    ::chmod(dicts.c_str(), 0777);
    ASSERT_EQ(::lchown(dicts.c_str(), fl.other(), 0), 0);
    auto spell = std::make_unique<TOrtoSpell3Base>(nullptr);
    spell->WriteConfigStorage(csNone);
    TStringList dirs;
    dirs.Add(dicts);
    spell->WriteConfigDictionaryDir(&dirs);
    spell->WriteLearnSuggestions(false);
    spell->CreateNewCustomDictionary("words");
    ASSERT_TRUE(FileExists(dicts + "/words.adu"));
    // The person's own dictionary of that name, kept in the private folder.
    const std::string bytes = ForeignLinks::read(dicts + "/words.adu");
    ForeignLinks::put(fl.home() + "/words.adu", bytes);

    ASSERT_EQ(::rename(dicts.c_str(), (dicts + ".aside").c_str()), 0);
    ASSERT_FALSE(fl.plant("dicts", fl.home()).empty());
    EXPECT_FALSE(spell->RenameCustomDictionary("words.adu", "renamed"));
    spell->RemoveCustomDictionary("words.adu");
    EXPECT_NE(spell->DictionaryRefusal().find("a symbolic link of user " + qor::platform::userName(fl.other())),
              std::string::npos)
        << spell->DictionaryRefusal();
    EXPECT_EQ(ForeignLinks::read(fl.home() + "/words.adu"), bytes);
    EXPECT_FALSE(ForeignLinks::exists(fl.home() + "/renamed.adu"));
    EXPECT_TRUE(fl.personFileKept());
    DIR* home = ::opendir(fl.home().c_str());
    ASSERT_NE(home, nullptr);
    std::vector<std::string> names;
    while (dirent* e = ::readdir(home))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
    ::closedir(home);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".profile", "words.adu"}));
}

namespace {

// A dictionary after whose name was looked at and taken another user acts: the step between
// the look and the work.
struct ActAfterTheLook : TCustomDictionary {
    std::function<void()> act;
    void WriteFilename(const std::string& name) override
    {
        TCustomDictionary::WriteFilename(name);
        if (auto now = std::exchange(act, nullptr)) now();
    }
};

struct SuppliesActAfterTheLook : TObject {
    std::function<void()> act;
    void Create(TObject*, TCustomDictionary*& d)
    {
        auto* made = new ActAfterTheLook();
        made->act = std::exchange(act, nullptr);
        d = made;
    }
};

}  // namespace

// Remove and Rename in a shared dictionary folder: another user swaps the folder for a link to
// the person's private folder after the dictionary was looked at, or after it was listed (behind
// a folder of the person's, where it must not be looked for instead), or puts a link of theirs at
// the dictionary's name. Nothing of the person's is removed, renamed or made, and the refusal is
// told in words that name the file and say why.
TEST(Dictionaries, RemoveAndRenameRefusedBetweenTheStepsAreToldInWords)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string dicts = fl.shared() + "/dicts", mine = fl.home() + "/mine";
    const std::string nobody = "a symbolic link of user " + qor::platform::userName(fl.other());
    enum When { AfterTheLook, AfterTheList, LinkAtTheName };
    struct Case {
        const char* what;
        bool rename;
        When when;
    };
    const Case cases[] = {
        {"remove, folder swapped after the look", false, AfterTheLook},
        {"rename, folder swapped after the look", true, AfterTheLook},
        {"remove, folder swapped after the list", false, AfterTheList},
        {"rename, folder swapped after the list", true, AfterTheList},
        {"remove, link at the name", false, LinkAtTheName},
        {"rename, link at the name", true, LinkAtTheName},
    };
    ASSERT_EQ(::mkdir(mine.c_str(), 0700), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::mkdir(dicts.c_str(), 0777), 0);
        ::chmod(dicts.c_str(), 0777);
        ASSERT_EQ(::lchown(dicts.c_str(), fl.other(), 0), 0);
        SuppliesActAfterTheLook supplier;
        auto spell = std::make_unique<TOrtoSpell3Base>(nullptr);
        spell->WriteConfigStorage(csNone);
        TStringList dirs;
        if (c.when == AfterTheList) dirs.Add(mine);
        dirs.Add(dicts);
        spell->WriteConfigDictionaryDir(&dirs);
        spell->WriteLearnSuggestions(false);
        spell->CreateNewCustomDictionary("made");
        const std::string bytes = ForeignLinks::read(dirs.Strings(0) + "/made.adu");
        ASSERT_FALSE(bytes.empty());
        ForeignLinks::put(dicts + "/words.adu", bytes);
        ForeignLinks::put(fl.home() + "/words.adu", bytes);
        ASSERT_GE(spell->ReadAvailableCustom()->IndexOf("words.adu"), 0);
        const auto swapFolder = [&] {
            ASSERT_EQ(::rename(dicts.c_str(), (dicts + ".aside").c_str()), 0);
            ASSERT_FALSE(fl.plant("dicts", fl.home()).empty());
        };
        if (c.when == AfterTheLook) {
            supplier.act = swapFolder;
            spell->OnCreateCustomDictionary =
                TOrtoSpell3Base::TCreateCustomDictEvent(&supplier, &SuppliesActAfterTheLook::Create);
        } else if (c.when == AfterTheList) {
            swapFolder();
        } else {
            ASSERT_EQ(::unlink((dicts + "/words.adu").c_str()), 0);
            ASSERT_EQ(::symlink((fl.home() + "/words.adu").c_str(), (dicts + "/words.adu").c_str()), 0);
            ASSERT_EQ(::lchown((dicts + "/words.adu").c_str(), fl.other(), 0), 0);
        }
        if (c.rename)
            EXPECT_FALSE(spell->RenameCustomDictionary("words.adu", "renamed"));
        else
            spell->RemoveCustomDictionary("words.adu");
        const std::string told = spell->DictionaryRefusal();
        EXPECT_NE(told.find("The user dictionary \"" + dicts + "/words.adu\" was not " +
                            (c.rename ? "renamed to \"renamed.adu\": " : "removed: ")),
                  std::string::npos)
            << told;
        EXPECT_NE(told.find(nobody), std::string::npos) << told;
        EXPECT_EQ(ForeignLinks::read(fl.home() + "/words.adu"), bytes);
        EXPECT_FALSE(ForeignLinks::exists(fl.home() + "/renamed.adu"));
        EXPECT_FALSE(ForeignLinks::exists(mine + "/words.adu"));
        EXPECT_FALSE(ForeignLinks::exists(mine + "/renamed.adu"));
        EXPECT_TRUE(fl.personFileKept());
        if (c.when != LinkAtTheName) {
            EXPECT_EQ(ForeignLinks::read(dicts + ".aside/words.adu"), bytes);
        }
        spell.reset();
        std::system(("rm -rf '" + dicts + "' '" + dicts + ".aside' '" + mine + "'/*").c_str());
    }
}

// A dictionary folder the options list, in a folder another user may write, swapped for that
// user's link to the person's private folder before the dictionaries load: every dictionary
// that would be looked for in it is told once, naming its file and why, and nothing of the
// private folder is read as a dictionary, nor is a new dictionary made in its place. Checking
// words afterwards tells nothing more.
TEST(Dictionaries, AFolderSwappedForAnotherUsersLinkIsToldOnceAtLoad)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string mine = fl.home() + "/mine", install = fl.home() + "/install";
    const std::string dicts = fl.shared() + "/dicts";
    ASSERT_EQ(::mkdir(mine.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(install.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dicts.c_str(), 0777), 0);
    ::chmod(dicts.c_str(), 0777);
    ASSERT_EQ(::lchown(dicts.c_str(), fl.other(), 0), 0);
    compileDictionary(testWords(), install + "/Test.adm");
    compileDictionary({"teamword"}, dicts + "/Team.adm");
    // The person's private folder holds dictionaries of the same names with private words.
    compileDictionary({"privateword"}, fl.home() + "/Team.adm");
    {
        TCustomDictionary team;
        team.WriteFilename(dicts + "/team.adu");
        team.AddIgnore("teamsword");
        ASSERT_TRUE(team.Save());
        TCustomDictionary own;  // the person's active dictionary, in the first folder
        own.WriteFilename(mine + "/mine.adu");
        own.AddIgnore("ownword");
        ASSERT_TRUE(own.Save());
        TCustomDictionary secret;
        secret.WriteFilename(fl.home() + "/team.adu");
        secret.AddIgnore("secretword");
        ASSERT_TRUE(secret.Save());
    }
    ASSERT_EQ(::rename(dicts.c_str(), (dicts + ".aside").c_str()), 0);
    ASSERT_FALSE(fl.plant("dicts", fl.home()).empty());
    struct stat homeBefore;
    ASSERT_EQ(::stat(fl.home().c_str(), &homeBefore), 0);

    std::vector<std::string> told;
    const auto tell = [&told](const std::string& file, const std::string& why) {
        told.push_back(file + ": " + why);
    };
    auto loadFailed = std::exchange(TCustomDictionary::OnLoadFailed, tell);
    auto refused = std::exchange(TMainDictionary::OnRefused, tell);
    {
        auto spell = std::make_unique<TOrtoSpell3Base>(nullptr);
        spell->WriteConfigStorage(csNone);
        TStringList dirs;
        dirs.Add(mine);
        dirs.Add(dicts);
        dirs.Add(install);
        spell->WriteConfigDictionaryDir(&dirs);
        TStringList mains;
        mains.Add("Test.adm");
        mains.Add("Team.adm");
        spell->WriteDefaultMain(&mains);
        TStringList customs;
        customs.Add("team.adu");
        spell->WriteDefaultCustom(&customs);
        spell->ConfigDefaultActiveCustom = "mine.adu";
        spell->WriteLearnSuggestions(false);
        spell->Configuration()->EnsureLoaded();
        for (int i = 0; i < 3; ++i)
            for (const char* word :
                 {"cat", "ownword", "teamword", "privateword", "teamsword", "secretword", "zzyzx"})
                spell->WordAcceptable(word);
        for (const char* word : {"cat", "ownword"}) EXPECT_TRUE(spell->WordAcceptable(word)) << word;
        for (const char* word : {"privateword", "secretword"})
            EXPECT_FALSE(spell->WordAcceptable(word)) << word;
        const std::string nobody = "a symbolic link of user " + qor::platform::userName(fl.other());
        std::string all;
        for (const std::string& t : told) all += t + "\n";
        for (const std::string& file : {dicts + "/Team.adm", dicts + "/team.adu"}) {
            const auto count = std::count_if(told.begin(), told.end(), [&](const std::string& t) {
                return t.rfind(file + ": ", 0) == 0 && t.find(nobody) != std::string::npos;
            });
            EXPECT_EQ(count, 1) << file << " in:\n" << all;
        }
        EXPECT_EQ(told.size(), 2u) << all;
        spell.reset();
    }
    TCustomDictionary::OnLoadFailed = std::move(loadFailed);
    TMainDictionary::OnRefused = std::move(refused);
    // Nothing made in the person's folders in the swapped folder's stead.
    EXPECT_FALSE(ForeignLinks::exists(mine + "/team.adu"));
    struct stat homeAfter;
    ASSERT_EQ(::stat(fl.home().c_str(), &homeAfter), 0);
    EXPECT_EQ(homeAfter.st_mtim.tv_nsec, homeBefore.st_mtim.tv_nsec);
    EXPECT_EQ(homeAfter.st_mtim.tv_sec, homeBefore.st_mtim.tv_sec);
    EXPECT_TRUE(fl.personFileKept());
}
