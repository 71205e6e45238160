// Tests of custom dictionaries.
#include "foreign_links.h"
#include "special_files.h"
#include "spell/customdict.h"
#include "spell/spellformats.h"
#include "platform/writetarget.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string tempPath(const std::string& name)
{
    const char* t = std::getenv("TMPDIR");
    return std::string(t ? t : "/tmp") + "/" + name;
}

std::string le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char(v >> (8 * i));
    return s;
}

// A file of the format from its parts.
std::string aduFile(const std::vector<int32_t>& table, const std::string& store, uint32_t words = 0)
{
    std::string f(qor::spell::kAduSignature);
    f += '\0';
    f += '\x1A';
    f += le32(0) + le32(0) + le32(0) + le32(words) + le32(uint32_t(table.size()));
    for (int32_t v : table) f += le32(uint32_t(v));
    f += le32(uint32_t(store.size()));
    f += store;
    return f;
}

}  // namespace

TEST(CustomDictionary, ANewFileIsWrittenEmptyWhenUnloaded)
{
    const std::string name = tempPath("new.adu");
    TCustomDictionary d;
    d.WriteFilename(name);
    EXPECT_EQ(d.Filename(), name);
    d.WriteLoaded(true);
    EXPECT_TRUE(d.Modified());
    d.WriteLoaded(false);
    EXPECT_EQ(readFile(name).size(), 145u);
    EXPECT_EQ(readFile(name), aduFile({}, ""));
}

TEST(CustomDictionary, TableGrowsAtAQuarter)
{
    TCustomDictionary d;
    EXPECT_TRUE(d.AddIgnore("w0"));
    EXPECT_EQ(d.TableSize(), 251);
    for (int i = 1; i < 62; ++i) EXPECT_TRUE(d.AddIgnore("w" + std::to_string(i)));
    EXPECT_EQ(d.TableSize(), 251);
    EXPECT_TRUE(d.AddIgnore("w62"));
    EXPECT_EQ(d.TableSize(), 509);
    for (int i = 0; i < 63; ++i) EXPECT_TRUE(d.IgnoreExists("w" + std::to_string(i)));
    EXPECT_EQ(d.ReadIgnoreCount(), 63);
}

TEST(CustomDictionary, KindsSizesAndCase)
{
    TCustomDictionary d;
    EXPECT_TRUE(d.AddExclude("teh"));
    EXPECT_FALSE(d.AddIgnore("teh"));
    const int32_t used = d.UsedSize();
    EXPECT_TRUE(d.RemoveExclude("teh"));
    EXPECT_TRUE(d.AddIgnore("teh"));
    EXPECT_GT(d.UsedSize(), used);  // the removed record's bytes stay
    EXPECT_TRUE(d.IgnoreExists("teh"));
    EXPECT_FALSE(d.ExcludeExists("teh"));

    EXPECT_TRUE(d.AddAutoCorrect(std::string(250, 'a'), std::string(250, 'b')));
    EXPECT_FALSE(d.AddAutoCorrect(std::string(250, 'c'), std::string(251, 'd')));
    EXPECT_FALSE(d.AddIgnore(std::string(10000, 'x')));
    EXPECT_FALSE(d.AddIgnore(""));
    EXPECT_FALSE(d.AddIgnore(std::string("a\0b", 3)));
    std::string r;
    EXPECT_TRUE(d.AutoCorrectExists(std::string(250, 'a'), r));
    EXPECT_EQ(r, std::string(250, 'b'));

    EXPECT_TRUE(d.AddIgnore("Word"));
    EXPECT_TRUE(d.AddIgnore("word"));
    EXPECT_TRUE(d.RemoveIgnore("Word"));
    EXPECT_TRUE(d.IgnoreExists("word"));
    EXPECT_EQ(d.GetIgnoreWord(d.ReadIgnoreCount()), "");
    EXPECT_EQ(d.GetIgnoreWord(-1), "");
    EXPECT_EQ(d.GetAutoCorrectWord(0, r), std::string(250, 'a'));
    EXPECT_EQ(r, std::string(250, 'b'));
}

TEST(CustomDictionary, SavedContentReadsBack)
{
    const std::string name = tempPath("words.adu");
    {
        TCustomDictionary d;
        d.WriteFilename(name);
        for (int i = 0; i < 1000; ++i) ASSERT_TRUE(d.AddIgnore("word" + std::to_string(i)));
        d.AddExclude("alot");
        d.AddAutoCorrect("recieve", "receive");
        for (int i = 0; i < 1000; i += 3) d.RemoveIgnore("word" + std::to_string(i));
    }
    TCustomDictionary d;
    d.WriteFilename(name);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(d.IgnoreExists("word" + std::to_string(i)), i % 3 != 0) << i;
    EXPECT_TRUE(d.ExcludeExists("alot"));
    std::string r;
    EXPECT_TRUE(d.AutoCorrectExists("recieve", r));
    EXPECT_EQ(r, "receive");
    EXPECT_EQ(d.ReadIgnoreCount(), 666);
}

TEST(CustomDictionary, TwoWritersMergeInTheOrderOfTheirChanges)
{
    const std::string name = tempPath("shared.adu");
    {
        TCustomDictionary seed;
        seed.WriteFilename(name);
        seed.AddIgnore("alpha");
    }
    TCustomDictionary a, b;
    a.WriteFilename(name);
    b.WriteFilename(name);
    ASSERT_TRUE(a.IgnoreExists("alpha"));
    ASSERT_TRUE(b.IgnoreExists("alpha"));
    EXPECT_TRUE(b.AddIgnore("beta"));
    EXPECT_TRUE(b.Save());
    // Removed, then added again: the word stays.
    EXPECT_TRUE(a.RemoveIgnore("alpha"));
    EXPECT_TRUE(a.AddIgnore("alpha"));
    EXPECT_TRUE(a.AddIgnore("gamma"));
    EXPECT_TRUE(a.Save());
    EXPECT_FALSE(a.IgnoreExists("beta"));  // memory keeps its own content
    TCustomDictionary check;
    check.WriteFilename(name);
    EXPECT_TRUE(check.IgnoreExists("alpha"));
    EXPECT_TRUE(check.IgnoreExists("beta"));
    EXPECT_TRUE(check.IgnoreExists("gamma"));
    // A later save of the same object merges again and still loses nothing.
    EXPECT_TRUE(b.AddIgnore("delta"));
    EXPECT_TRUE(b.Save());
    TCustomDictionary again;
    again.WriteFilename(name);
    for (const char* w : {"alpha", "beta", "gamma", "delta"}) EXPECT_TRUE(again.IgnoreExists(w)) << w;
}

TEST(CustomDictionary, ProcessesAddingAtOnceLoseNoWord)
{
    const std::string name = tempPath("procs.adu");
    constexpr int kProcs = 4, kWords = 40;
    std::vector<pid_t> pids;
    for (int p = 0; p < kProcs; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            TCustomDictionary d;
            d.WriteFilename(name);
            bool ok = true;
            for (int i = 0; i < kWords; ++i) {
                d.AddIgnore("p" + std::to_string(p) + "w" + std::to_string(i));
                ok = d.Save() && ok;
            }
            _exit(ok ? 0 : 1);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TCustomDictionary d;
    d.WriteFilename(name);
    EXPECT_EQ(d.ReadIgnoreCount(), kProcs * kWords);
    for (int p = 0; p < kProcs; ++p)
        for (int i = 0; i < kWords; ++i)
            EXPECT_TRUE(d.IgnoreExists("p" + std::to_string(p) + "w" + std::to_string(i)));
}

TEST(CustomDictionary, AFailedSaveKeepsTheChangesAndSaysWhy)
{
    const std::string name = tempPath("fail.adu");
    TCustomDictionary d;
    d.WriteFilename(name);
    d.AddIgnore("kept");
    ASSERT_TRUE(d.Save());
    std::string reported;
    TCustomDictionary::OnSaveFailed = [&](const std::string&, const std::string& why) { reported = why; };
    d.AddIgnore("second");
    // The file's place is taken by a folder: the rename cannot succeed, whoever runs this.
    ASSERT_EQ(unlink(name.c_str()), 0);
    ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
    EXPECT_FALSE(d.Save());
    EXPECT_TRUE(d.Modified());
    EXPECT_FALSE(d.LastError().empty());
    EXPECT_EQ(reported, d.LastError());
    d.WriteLoaded(false);  // unloading does not drop what could not be saved
    EXPECT_TRUE(d.Loaded());
    EXPECT_TRUE(d.IgnoreExists("second"));
    ASSERT_EQ(rmdir(name.c_str()), 0);
    EXPECT_TRUE(d.Save());
    TCustomDictionary::OnSaveFailed = nullptr;
    TCustomDictionary check;
    check.WriteFilename(name);
    EXPECT_TRUE(check.IgnoreExists("kept"));
    EXPECT_TRUE(check.IgnoreExists("second"));
}

// A person's own read-only dictionary stays as it is: the first save after an Add says that it
// cannot be changed, and the words stay in memory. Run as an ordinary user (root writes any
// file), in a folder of that user's.
TEST(CustomDictionary, AReadOnlyFileIsNotChanged)
{
    // In the system's temporary folder: the test's own home is closed to other users.
    char pattern[] = "/tmp/qor-readonly-adu-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string name = folder + "/own.adu";
    const std::string runtime = folder + "/runtime";
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    {
        TCustomDictionary d;
        d.WriteFilename(name);
        d.AddIgnore("kept");
        ASSERT_TRUE(d.Save());
    }
    ASSERT_EQ(chmod(name.c_str(), 0444), 0);
    const std::string before = readFile(name);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(name.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(runtime.c_str(), 65534, 65534), 0);
    }
    const auto check = [&]() -> std::string {
        if (root) {
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                return "could not become nobody";
            // The dictionary's lock lives in the user's runtime folder.
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            setenv("TMPDIR", folder.c_str(), 1);
        }
        TCustomDictionary d;
        d.WriteFilename(name);
        d.AddIgnore("added");
        if (d.Save()) return "saved over a read-only file";
        if (d.LastError().find("read-only") == std::string::npos) return "the reason: " + d.LastError();
        if (!d.Modified() || !d.IgnoreExists("added")) return "the word went";
        return std::string();
    };
    if (!root) {
        EXPECT_EQ(check(), "");
    } else {
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(channel[0]);
            const std::string failure = check();
            (void)!write(channel[1], failure.data(), failure.size());
            _exit(0);
        }
        close(channel[1]);
        std::string failure;
        char buffer[256];
        for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) failure.append(buffer, size_t(n));
        close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(failure, "");
    }
    EXPECT_EQ(readFile(name), before);
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    (void)!std::system(("rm -rf '" + folder + "'").c_str());
}

// A dictionary whose name is a link: the person's own is read and written where it points;
// another user's link (to the person's file, to a dictionary of the person's, or to nothing yet)
// is never read or written through: the name is refused in words that say what it is (not "too
// short"), the dictionary keeps the name it had, and a save writes nothing there.
TEST(CustomDictionary, AnotherUsersLinkIsNeverReadOrWrittenThrough)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string fresh = fl.home() + "/new.adu";
    const std::string mine = fl.home() + "/mine.adu";
    // The person's own dictionary, which another user's link names.
    const std::string own = fl.home() + "/own.adu";
    ForeignLinks::put(own, aduFile({}, ""));
    const std::string previous = tempPath("previous.adu");
    struct Row {
        const char* what;
        std::string to;
        bool foreign;
    } rows[] = {{"other's link to a dictionary", own, true},
                {"other's link to the person's file", fl.personFile(), true},
                {"other's dangling link", fresh, true},
                {"the person's link", mine, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ForeignLinks::put(mine, aduFile({}, ""));
        const std::string name = fl.plant("words.adu", row.to, row.foreign);
        TCustomDictionary d;
        d.WriteFilename(previous);
        d.WriteFilename(name);
        if (row.foreign) {
            EXPECT_EQ(d.Filename(), previous) << "refused";
            EXPECT_NE(d.LastError().find("is a symbolic link of user " + qor::platform::userName(fl.other())),
                      std::string::npos)
                << d.LastError();
            EXPECT_EQ(d.LastError().find("too short"), std::string::npos) << d.LastError();
        } else {
            EXPECT_EQ(d.Filename(), name);
            d.WriteLoaded(true);
            ASSERT_TRUE(d.AddIgnore("qor"));
            EXPECT_TRUE(d.Save());
            EXPECT_NE(ForeignLinks::read(mine), aduFile({}, "")) << "followed, as before";
        }
        EXPECT_EQ(ForeignLinks::read(own), aduFile({}, ""));
        EXPECT_TRUE(fl.personFileKept());
        EXPECT_FALSE(ForeignLinks::exists(fresh));
        EXPECT_TRUE(ForeignLinks::isLink(name));
        d.WriteFilename("");
    }
}

TEST(CustomDictionary, CorruptFilesAreRefusedAndNeverWrittenOver)
{
    const std::string good = aduFile(std::vector<int32_t>(251, 0), "");
    std::string store = std::string("Iword") + '\0';
    std::vector<int32_t> t(251, 0);
    t[10] = 2;  // points into the word, not at a kind byte's follower
    std::vector<int32_t> tOut(251, 0);
    tOut[3] = 999;
    std::vector<int32_t> tNeg(251, 0);
    tNeg[3] = -7;
    const std::string noNul = "Iword";
    std::vector<int32_t> tNoNul(251, 0);
    tNoNul[0] = 1;
    const std::vector<std::string> bad = {
        "",
        good.substr(0, 100),
        good.substr(0, good.size() - 1),
        good + "x",
        "not a dictionary at all, but long enough to pass the first size check......................"
        "....................................................................",
        aduFile({0}, ""),  // a table of one slot
        aduFile(t, store),
        aduFile(tOut, store),
        aduFile(tNeg, store),
        aduFile(tNoNul, noNul),
        aduFile({}, "").substr(0, 137) + le32(0x7FFFFFFF) + le32(0),
        aduFile(std::vector<int32_t>(2, 0), "").substr(0, 149) + le32(0xFFFFFFF0),
    };
    const std::string previous = tempPath("previous.adu");
    for (size_t i = 0; i < bad.size(); ++i) {
        const std::string name = tempPath("bad" + std::to_string(i) + ".adu");
        writeFile(name, bad[i]);
        TCustomDictionary d;
        d.WriteFilename(previous);
        d.WriteFilename(name);
        EXPECT_EQ(d.Filename(), previous) << i;
        EXPECT_FALSE(d.LastError().empty()) << i;
        EXPECT_EQ(readFile(name), bad[i]) << i;
    }
    // A file that turns bad after it was read: the save refuses to write over it.
    const std::string name = tempPath("turns.adu");
    writeFile(name, good);
    TCustomDictionary d;
    d.WriteFilename(name);
    d.AddIgnore("mine");
    writeFile(name, "garbage");
    EXPECT_FALSE(d.Save());
    EXPECT_EQ(readFile(name), "garbage");
    EXPECT_TRUE(d.Modified());
}

TEST(CustomDictionary, AProbeWithNoFreeSlotEnds)
{
    // Every slot removed: a lookup walks the table once and ends; an insertion grows.
    const std::string name = tempPath("full.adu");
    writeFile(name, aduFile(std::vector<int32_t>(251, -1), ""));
    TCustomDictionary d;
    d.WriteFilename(name);
    EXPECT_EQ(d.Filename(), name);
    EXPECT_FALSE(d.IgnoreExists("anything"));
    EXPECT_TRUE(d.AddIgnore("anything"));
    EXPECT_TRUE(d.IgnoreExists("anything"));
    // Every slot taken by one live entry: the same.
    std::vector<int32_t> all(7, 1);
    writeFile(name, aduFile(all, std::string("Ix") + '\0'));
    TCustomDictionary e;
    e.WriteFilename(name);
    EXPECT_EQ(e.Filename(), name);
    EXPECT_FALSE(e.IgnoreExists("absent"));
    EXPECT_TRUE(e.AddIgnore("absent"));
    EXPECT_TRUE(e.IgnoreExists("absent"));
}

// A named pipe or a sparse gigabyte where a user dictionary should be is refused unread, and
// the reason reaches the program (which tells the person) when the file is chosen and when the
// dictionary is loaded.
TEST(CustomDictionary, SpecialAndHugeFilesAreRefusedUnreadWithTheirReason)
{
    const std::string good = aduFile(std::vector<int32_t>(251, 0), "");
    const std::string pipePath = tempPath("pipe.adu");
    const std::string hugePath = tempPath("huge.adu");
    std::vector<std::pair<std::string, std::string>> reported;
    TCustomDictionary::OnLoadFailed = [&](const std::string& file, const std::string& why) {
        reported.emplace_back(file, why);
    };
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {pipePath, "the file is not a regular file"},
        {hugePath, "the file is 1 GB (1,073,741,824 bytes), more than the 64 MB such a file may hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        reported.clear();
        // Chosen as the dictionary's file: refused and told.
        {
            IdlePipe pipe(pipePath);
            ASSERT_TRUE(pipe.made());
            ASSERT_TRUE(makeSparseFile(hugePath, good));
            TCustomDictionary d;
            d.WriteFilename(c.path);
            EXPECT_EQ(d.Filename(), "");
            EXPECT_EQ(d.LastError(), c.reason);
            EXPECT_FALSE(pipe.waitedOn());
            ::unlink(hugePath.c_str());
        }
        EXPECT_EQ(reported, (std::vector<std::pair<std::string, std::string>>{{c.path, c.reason}}));
        reported.clear();
        // Put in the place of a dictionary already chosen, before it is loaded: told.
        writeFile(c.path, good);
        TCustomDictionary d;
        d.WriteFilename(c.path);
        ASSERT_EQ(d.Filename(), c.path);
        ::unlink(c.path.c_str());
        std::unique_ptr<IdlePipe> pipe;
        if (c.path == pipePath) {
            pipe = std::make_unique<IdlePipe>(pipePath);
            ASSERT_TRUE(pipe->made());
        } else {
            ASSERT_TRUE(makeSparseFile(hugePath, good));
        }
        d.WriteLoaded(true);
        EXPECT_FALSE(d.Loaded());
        EXPECT_EQ(reported, (std::vector<std::pair<std::string, std::string>>{{c.path, c.reason}}));
        if (pipe) {
            EXPECT_FALSE(pipe->waitedOn());
        }
        ::unlink(hugePath.c_str());
    }
    TCustomDictionary::OnLoadFailed = nullptr;
}

namespace {

// A dictionary whose own steps a test can take, as a kind of dictionary made from this one does.
class StepDictionary : public TCustomDictionary {
public:
    using TCustomDictionary::AddWord;
    using TCustomDictionary::RemoveWord;
};

// The counts of a file's header: ignore, exclude, auto-correct, all words.
std::vector<int32_t> headerCounts(const std::string& file)
{
    const std::string bytes = readFile(file);
    std::vector<int32_t> counts;
    for (size_t at = qor::spell::kAduHeaderSize;
         at < size_t(qor::spell::kAduHeaderSize) + 16 && at + 4 <= bytes.size(); at += 4) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + size_t(i)]);
        counts.push_back(int32_t(v));
    }
    return counts;
}

}  // namespace

// The header's counts follow every change of the table, by any way in, and say what the
// lists hold: the dialog's lists and a later load agree with the file as written.
TEST(CustomDictionary, TheStoredCountsFollowEveryAddAndRemove)
{
    using Step = std::function<void(StepDictionary&)>;
    struct Case {
        const char* name;
        Step steps;
        std::vector<int32_t> counts;  // ignore, exclude, auto-correct, all words
    };
    const Step seed = [](StepDictionary& d) {
        d.AddIgnore("color");
        d.AddIgnore("honor");
        d.AddExclude("alot");
        d.AddAutoCorrect("teh", "the");
    };
    const Case cases[] = {
        {"adds of each kind", seed, {2, 1, 1, 4}},
        {"each kind removed",
         [&](StepDictionary& d) {
             seed(d);
             d.RemoveIgnore("color");
             d.RemoveExclude("alot");
             d.RemoveAutoCorrect("teh");
         },
         {1, 0, 0, 1}},
        {"a removal under another kind, an add of a word there under another kind",
         [&](StepDictionary& d) {
             seed(d);
             d.RemoveExclude("color");
             d.RemoveIgnore("teh");
             d.AddExclude("honor");
             d.AddIgnore("alot");
         },
         {2, 1, 1, 4}},
        {"a word moved to another kind",
         [&](StepDictionary& d) {
             seed(d);
             d.RemoveExclude("alot");
             d.AddIgnore("alot");
             d.RemoveAutoCorrect("teh");
             d.AddExclude("teh");
         },
         {3, 1, 0, 4}},
        {"a pair given another replacement",
         [&](StepDictionary& d) {
             seed(d);
             d.RemoveAutoCorrect("teh");
             d.AddAutoCorrect("teh", "tea");
         },
         {2, 1, 1, 4}},
        {"the dictionary's own steps",
         [](StepDictionary& d) {
             d.AddWord(TCustomDictionary::kIgnore, "color", "");
             d.AddWord(TCustomDictionary::kExclude, "alot", "");
             d.AddWord(TCustomDictionary::kAutoCorrect, "teh", "the");
             d.AddWord(TCustomDictionary::kAutoCorrect, "recieve", "receive");
             d.RemoveWord(TCustomDictionary::kAutoCorrect, "recieve");
         },
         {1, 1, 1, 3}},
        {"a removal of whatever kind the word has",
         [&](StepDictionary& d) {
             seed(d);
             d.RemoveWord(TCustomDictionary::kAnyKind, "alot");
             d.RemoveWord(TCustomDictionary::kAnyKind, "teh");
         },
         {2, 0, 0, 2}},
        {"an entry of no kind is refused",
         [](StepDictionary& d) {
             d.AddWord('X', "odd", "");
             d.AddWord(TCustomDictionary::kAnyKind, "odder", "");
         },
         {0, 0, 0, 0}},
        {"emptied, then added to",
         [&](StepDictionary& d) {
             seed(d);
             d.RemoveAll();
             d.AddExclude("alot");
         },
         {0, 1, 0, 1}},
        {"grown past its first table",
         [&](StepDictionary& d) {
             for (int i = 0; i < 300; ++i) d.AddIgnore("w" + std::to_string(i));
             for (int i = 0; i < 300; i += 2) d.RemoveIgnore("w" + std::to_string(i));
             for (int i = 0; i < 10; ++i) d.AddAutoCorrect("a" + std::to_string(i), "b");
         },
         {150, 0, 10, 160}},
    };
    const std::string name = tempPath("counts.adu");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(name.c_str());
        {
            StepDictionary d;
            d.WriteFilename(name);
            c.steps(d);
            EXPECT_EQ(d.ReadIgnoreCount(), c.counts[0]);
            EXPECT_EQ(d.ReadExcludeCount(), c.counts[1]);
            EXPECT_EQ(d.ReadAutoCorrectCount(), c.counts[2]);
            EXPECT_EQ(d.WordCount(), c.counts[3]);
            ASSERT_TRUE(d.Save());
            EXPECT_EQ(headerCounts(name), c.counts);
            // Once more after the save, which leaves the counts as they were.
            d.AddIgnore("again");
            d.RemoveIgnore("again");
            ASSERT_TRUE(d.SaveAs(name + ".copy"));
            EXPECT_EQ(headerCounts(name + ".copy"), c.counts);
        }
        // Read back, the file's counts are those of its table.
        TCustomDictionary back;
        back.WriteFilename(name);
        EXPECT_EQ(back.ReadIgnoreCount(), c.counts[0]);
        EXPECT_EQ(back.ReadExcludeCount(), c.counts[1]);
        EXPECT_EQ(back.ReadAutoCorrectCount(), c.counts[2]);
        ::unlink((name + ".copy").c_str());
    }
}

// A save that meets another writer's file writes the merged table with its own counts.
TEST(CustomDictionary, AMergedFileCountsWhatItHolds)
{
    const std::string name = tempPath("mergedcounts.adu");
    ::unlink(name.c_str());
    {
        TCustomDictionary seed;
        seed.WriteFilename(name);
        seed.AddIgnore("alpha");
        seed.AddExclude("beta");
    }
    TCustomDictionary a, b;
    a.WriteFilename(name);
    b.WriteFilename(name);
    ASSERT_TRUE(a.IgnoreExists("alpha"));
    ASSERT_TRUE(b.IgnoreExists("alpha"));
    b.AddAutoCorrect("teh", "the");
    b.RemoveExclude("beta");
    ASSERT_TRUE(b.Save());
    a.AddIgnore("gamma");
    a.AddExclude("delta");
    ASSERT_TRUE(a.Save());
    // alpha, gamma; delta; teh (beta removed by b).
    EXPECT_EQ(headerCounts(name), (std::vector<int32_t>{2, 1, 1, 4}));
}
