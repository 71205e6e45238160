// The file-operation engine: copy, move, link, trash and delete over temporary trees, with
// the questions answered by the test and the file system's failures injected.
#include "shell/sxfileops.h"

#include "platform/visual/screenshot.h"
#include "shell/sxfileops_ui.h"
#include "tests/shell/test_sxns_fixture.h"
#include "tests/when_ready.h"
#include "tests/xserver.h"

#include <QApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace {

namespace stdfs = std::filesystem;

// A file system that fails the way the test wants.
class FaultyFs : public TSxFileSystem {
public:
    bool otherDevice = false;  // every rename answers "cross-device"
    int failCopyAt = -1;       // the data copy with this number (from 0) fails with "disk full"
    // Counts every CopyData call, failed ones included, and nothing here sets it back; a test that
    // needs numbering from 0 again assigns a new FaultyFs.
    int copies = 0;
    // Answers before the base class is called, so a refused rename leaves both names untouched on
    // the disk.
    int Rename(int FromDir, const std::string& From, int ToDir, const std::string& To) override
    {
        if (otherDevice) return EXDEV;
        return TSxFileSystem::Rename(FromDir, From, ToDir, To);
    }
    int CopyData(int In, int Out, uint64_t Size, uint64_t& Done) override
    {
        // The post-increment numbers this call before the counter moves on: with failCopyAt 2,
        // calls 0 and 1 pass and the third fails. The default of -1 matches no call, since
        // counting starts at 0.
        if (copies++ == failCopyAt) {
            // Some bytes got out before the disk filled up.
            if (::write(Out, "xx", 2) == 2) Done += 2;
            return ENOSPC;
        }
        return TSxFileSystem::CopyData(In, Out, Size, Done);
    }
};

// Gives each test a source tree, an empty target folder and one route into the engine, run(). A
// test sets answer, progress and the switches of fs before the call, and reads asked and the
// report after it.
class FileOps : public ShellFolderTest {
protected:
    void SetUp() override
    {
        ShellFolderTest::SetUp();
        src = root + "/src";
        dst = root + "/dst";
        mkdirs(src + "/tree/sub");
        mkdirs(dst);
        touch(src + "/a.txt", "A");
        touch(src + "/tree/one", "1");
        touch(src + "/tree/sub/two", "22");
        touch(src + "/tree/sub/three", "333");
    }
    // Builds a new operation for each call, so between two runs only the fixture's members carry
    // over: the copy counter in fs and the targets gathered in asked.
    TSxFileOpReport run(TSxFileOpKind kind, std::vector<std::string> sources, const std::string& to)
    {
        TSxFileOperation op;
        op.Kind = kind;
        op.Sources = std::move(sources);
        op.TargetFolder = to;
        // Notes which target was asked about, then gives the answer the test has set at that
        // moment. The list grows over several runs unless the test clears it.
        op.OnConflict = [this](const TSxConflictQuestion& q) {
            asked.push_back(q.Target);
            return answer;
        };
        op.OnProgress = progress;
        // The operation holds a pointer to the fixture's member, so assigning a new FaultyFs to fs
        // changes what the next run uses.
        op.FileSystem = &fs;
        return op.Run();
    }
    // access() follows links and reports a dangling one as missing, so the second check is what
    // finds a link whose target is gone.
    static bool has(const std::string& p) { return ::access(p.c_str(), F_OK) == 0 || stdfs::is_symlink(p); }
    void expectSourcesWhole()
    {
        EXPECT_EQ(readFile(src + "/a.txt"), "A");
        EXPECT_EQ(readFile(src + "/tree/one"), "1");
        EXPECT_EQ(readFile(src + "/tree/sub/two"), "22");
        EXPECT_EQ(readFile(src + "/tree/sub/three"), "333");
    }

    std::string src, dst;
    FaultyFs fs;
    TSxConflictReply answer;
    std::vector<std::string> asked;
    std::function<bool(const TSxFileOpProgress&)> progress;
};

}  // namespace

TEST_F(FileOps, CopyKeepsModesTimesAndLinksAndEndsOnALoop)
{
    ::chmod((src + "/tree/one").c_str(), 0750);
    ::chmod((src + "/tree/sub").c_str(), 0710);
    ::symlink("..", (src + "/tree/sub/up").c_str());  // a loop for anything that follows links
    ::symlink("one", (src + "/tree/link").c_str());
    // Sets access and modification time alike. It comes after the links are made, because a new
    // entry in tree/sub would move that folder's modification time to now.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, (src + "/tree/one").c_str(), old, 0);
    ::utimensat(AT_FDCWD, (src + "/tree/sub").c_str(), old, 0);

    TSxFileOpReport r = run(sxfoCopy, {src + "/a.txt", src + "/tree"}, dst);
    ASSERT_TRUE(r.Ok()) << r.Error;
    // Done names the targets, not the sources, in the order the sources were given.
    EXPECT_EQ(r.Done, (std::vector<std::string>{dst + "/a.txt", dst + "/tree"}));
    EXPECT_EQ(readFile(dst + "/a.txt"), "A");
    EXPECT_EQ(readFile(dst + "/tree/sub/three"), "333");
    struct stat st;
    ASSERT_EQ(::stat((dst + "/tree/one").c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    ASSERT_EQ(::stat((dst + "/tree/sub").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0710u);
    // Making entries in a folder changes its modification time, so this holds only if the old time
    // is put on after the folder's contents are in place.
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_TRUE(stdfs::is_symlink(dst + "/tree/sub/up"));
    // The link text must arrive as written; a resolved path would lead back into the source tree.
    EXPECT_EQ(stdfs::read_symlink(dst + "/tree/sub/up"), "..");
    EXPECT_EQ(stdfs::read_symlink(dst + "/tree/link"), "one");
    expectSourcesWhole();
}

TEST_F(FileOps, CopyIntoTheSameFolderMakesNumberedCopies)
{
    // Each pass copies the same two originals again, so the first yields "(copy)", the second
    // "(copy 2)" and the third "(copy 3)".
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(run(sxfoCopy, {src + "/a.txt", src + "/tree"}, src).Ok());
    for (const char* name : {"a (copy).txt", "a (copy 2).txt", "a (copy 3).txt"})
        EXPECT_EQ(readFile(src + "/" + name), "A") << name;
    EXPECT_EQ(readFile(src + "/tree (copy 2)/sub/two"), "22");
    EXPECT_TRUE(asked.empty());  // the own folder is no conflict
    // A name that starts with its dot has no extension to keep apart.
    touch(src + "/.hidden", "H");
    ASSERT_TRUE(run(sxfoCopy, {src + "/.hidden"}, src).Ok());
    EXPECT_EQ(readFile(src + "/.hidden (copy)"), "H");
}

TEST_F(FileOps, ConflictAnswers)
{
    struct Case {
        TSxConflictAnswer answer;
        std::string targetAfter;  // the existing a.txt after the run
        std::string keptBoth;     // what "a (copy).txt" holds ("" : absent)
        bool cancelled;
    } cases[] = {
        {sxcaReplace, "A", "", false},
        {sxcaSkip, "old", "", false},
        {sxcaKeepBoth, "old", "A", false},
        {sxcaCancel, "old", "", true},
    };
    for (const Case& c : cases) {
        // Every case starts from a fresh target folder holding only the old a.txt; otherwise the
        // tree copied by one case would raise a second question in the next.
        stdfs::remove_all(dst);
        mkdirs(dst);
        touch(dst + "/a.txt", "old");
        asked.clear();
        answer = {c.answer, false};
        TSxFileOpReport r = run(sxfoCopy, {src + "/a.txt", src + "/tree"}, dst);
        EXPECT_EQ(asked, std::vector<std::string>{dst + "/a.txt"});
        EXPECT_EQ(readFile(dst + "/a.txt"), c.targetAfter) << c.answer;
        EXPECT_EQ(has(dst + "/a (copy).txt") ? readFile(dst + "/a (copy).txt") : "", c.keptBoth) << c.answer;
        EXPECT_EQ(r.Cancelled, c.cancelled);
        // a.txt comes first in the sources, so a cancel at its question must leave the tree
        // uncopied, while a skip still lets it through.
        EXPECT_EQ(has(dst + "/tree"), !c.cancelled) << "a cancel stops before the next item";
    }
    // Replacing a folder by a file leaves no work files behind.
    stdfs::remove_all(dst);
    // Makes a.txt a folder with something in it, which a plain rename of a file cannot replace.
    mkdirs(dst + "/a.txt/inner");
    answer = {sxcaReplace, false};
    ASSERT_TRUE(run(sxfoMove, {src + "/a.txt"}, dst).Ok());
    EXPECT_EQ(readFile(dst + "/a.txt"), "A");
    EXPECT_FALSE(has(src + "/a.txt"));
    // Counts the direct entries of the target folder: the new a.txt alone gives 1, and a leftover
    // temporary or set-aside entry would make it more.
    EXPECT_EQ(std::distance(stdfs::directory_iterator(dst), stdfs::directory_iterator()), 1);
}

TEST_F(FileOps, ApplyToAllAsksOnceAndOtherCaseIsNoConflict)
{
    touch(src + "/b.txt", "B");
    touch(dst + "/a.txt", "old");
    touch(dst + "/b.txt", "old");
    touch(dst + "/TREE", "other case");
    // The true makes the skip hold for later conflicts too, so b.txt is skipped without a second
    // question.
    answer = {sxcaSkip, true};
    TSxFileOpReport r = run(sxfoCopy, {src + "/a.txt", src + "/b.txt", src + "/tree"}, dst);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(r.Skipped, (std::vector<std::string>{src + "/a.txt", src + "/b.txt"}));
    EXPECT_EQ(readFile(dst + "/b.txt"), "old");
    EXPECT_EQ(readFile(dst + "/tree/one"), "1");
    EXPECT_EQ(readFile(dst + "/TREE"), "other case");
    // Without a question to ask, nothing existing is touched.
    TSxFileOperation quiet;
    // Set up by hand because run() always fills in OnConflict, and this case needs it empty.
    quiet.Sources = {src + "/a.txt"};
    quiet.TargetFolder = dst;
    EXPECT_EQ(quiet.Run().Skipped.size(), 1u);
    EXPECT_EQ(readFile(dst + "/a.txt"), "old");
}

TEST_F(FileOps, ATargetInsideItsOwnSourceIsRefused)
{
    // The third path reaches the same folder through ".." and a trailing slash, so comparing the
    // plain strings would not be enough to recognise it.
    for (TSxFileOpKind kind : {sxfoCopy, sxfoMove})
        for (const std::string& into : {src + "/tree", src + "/tree/sub", src + "/tree/sub/../sub/"}) {
            TSxFileOpReport r = run(kind, {src + "/tree"}, into);
            EXPECT_FALSE(r.Ok()) << into;
            EXPECT_NE(r.Error.find("into itself"), std::string::npos) << r.Error;
            EXPECT_TRUE(r.Done.empty());
        }
    // The refusal has to come before anything is made, so no empty folder may be left behind
    // either.
    EXPECT_FALSE(has(src + "/tree/tree"));
    EXPECT_FALSE(has(src + "/tree/sub/tree"));
    expectSourcesWhole();
    EXPECT_TRUE(SxIsInside("/a/b", "/a"));
    // A shared prefix is not enough: "/ab" begins with "/a" but the match does not end at a slash.
    EXPECT_FALSE(SxIsInside("/ab", "/a"));
    // The root already ends in its slash, so a test that simply adds one to the parent would look
    // for "//" and miss this.
    EXPECT_TRUE(SxIsInside("/x", "/"));
}

TEST_F(FileOps, MoveAcrossDevicesCopiesChecksThenRemoves)
{
    // With renames refused, the move has to go by way of copying and then removing the source.
    fs.otherDevice = true;
    TSxFileOpReport r = run(sxfoMove, {src + "/a.txt", src + "/tree"}, dst);
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(readFile(dst + "/tree/sub/three"), "333");
    EXPECT_EQ(readFile(dst + "/a.txt"), "A");
    EXPECT_FALSE(has(src + "/tree"));
    EXPECT_FALSE(has(src + "/a.txt"));
}

TEST_F(FileOps, AFailurePartWayKeepsSourcesAndNamesPartialTargets)
{
    // Copy: a.txt is done; the disk fills up inside the tree.
    fs.failCopyAt = 2;
    TSxFileOpReport r = run(sxfoCopy, {src + "/a.txt", src + "/tree", src + "/a.txt"}, dst);
    EXPECT_FALSE(r.Ok());
    EXPECT_NE(r.Error.find(strerror(ENOSPC)), std::string::npos) << r.Error;
    EXPECT_EQ(r.Done, std::vector<std::string>{dst + "/a.txt"});
    EXPECT_EQ(r.Partial, std::vector<std::string>{dst + "/tree"});
    // No file under a real name holds half its data.
    for (auto& e : stdfs::recursive_directory_iterator(dst)) {
        if (!e.is_regular_file()) continue;
        // The failing copy wrote "xx", which no source file contains, so a half-written file under
        // its real name would show up here as a difference.
        EXPECT_EQ(readFile(e.path()), readFile(src + "/" + e.path().lexically_relative(dst).string()))
            << e.path();
    }
    expectSourcesWhole();

    // Move across devices: the failed copy goes again and the source stays.
    stdfs::remove_all(dst);
    mkdirs(dst);
    // Starts the counter at 0 again; left where the first run ended, it would already be past 1
    // and the failure below would never come.
    fs = FaultyFs();
    fs.otherDevice = true;
    // Lets one file of the tree through first, so that the failed move has something to take back.
    fs.failCopyAt = 1;
    r = run(sxfoMove, {src + "/tree"}, dst);
    EXPECT_FALSE(r.Ok());
    // Unlike the failed copy above, which leaves its partial tree and reports it, a failed move
    // leaves no target, as the source is still whole.
    EXPECT_FALSE(has(dst + "/tree"));
    expectSourcesWhole();

    // Replace: the old target survives a failed new copy.
    touch(dst + "/a.txt", "old");
    fs = FaultyFs();
    fs.failCopyAt = 0;
    answer = {sxcaReplace, false};
    r = run(sxfoCopy, {src + "/a.txt"}, dst);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(readFile(dst + "/a.txt"), "old");
    // Only the old a.txt may remain; the unfinished new copy must be gone as well.
    EXPECT_EQ(std::distance(stdfs::directory_iterator(dst), stdfs::directory_iterator()), 1);
}

TEST_F(FileOps, CancelStopsBetweenFilesAndAGoneSourceSkipsOnlyItself)
{
    int calls = 0;
    progress = [&](const TSxFileOpProgress& p) {
        // The total counts the sources given, the missing one included, and not the files inside
        // the tree.
        EXPECT_EQ(p.ItemsTotal, 3);
        // Calls 1 to 5 answer true and the sixth answers false, which cancels the run.
        return ++calls < 6;  // stops at the first file inside the tree
    };
    TSxFileOpReport r = run(sxfoCopy, {src + "/gone", src + "/a.txt", src + "/tree"}, dst);
    EXPECT_TRUE(r.Cancelled);
    // The missing source leaves its message in Error although the run went on to copy a.txt and
    // was later cancelled.
    EXPECT_NE(r.Error.find("gone"), std::string::npos);
    EXPECT_EQ(r.Done, std::vector<std::string>{dst + "/a.txt"});
    EXPECT_EQ(r.Partial, std::vector<std::string>{dst + "/tree"});
    expectSourcesWhole();
}

TEST_F(FileOps, LinkTrashAndDelete)
{
    ASSERT_TRUE(run(sxfoLink, {src + "/a.txt", src + "/tree"}, dst).Ok());
    // The link holds the full source path, so it does not depend on the folder it lies in.
    EXPECT_EQ(stdfs::read_symlink(dst + "/a.txt"), src + "/a.txt");
    EXPECT_EQ(readFile(dst + "/tree/one"), "1");
    ASSERT_TRUE(run(sxfoLink, {src + "/a.txt"}, src).Ok());
    // A link made beside its source takes a free name by the same numbering as a copy.
    EXPECT_EQ(stdfs::read_symlink(src + "/a (copy).txt"), src + "/a.txt");

    TSxFileOpReport r = run(sxfoTrash, {src + "/a.txt", src + "/tree"}, "");
    ASSERT_TRUE(r.Ok()) << r.Error;
    const std::string trash = home + "/.local/share/Trash";
    EXPECT_EQ(readFile(trash + "/files/a.txt"), "A");
    EXPECT_EQ(readFile(trash + "/files/tree/sub/two"), "22");
    const std::string info = readFile(trash + "/info/tree.trashinfo");
    EXPECT_NE(info.find("[Trash Info]"), std::string::npos);
    EXPECT_NE(info.find("Path=" + src + "/tree"), std::string::npos) << info;
    EXPECT_NE(info.find("DeletionDate="), std::string::npos);
    EXPECT_FALSE(has(src + "/tree"));

    // Both links dangle by now, since what they point at went to the trash, so the removal has to
    // work on the links themselves.
    r = run(sxfoDelete, {dst + "/tree", dst + "/a.txt"}, "");
    ASSERT_TRUE(r.Ok());
    EXPECT_FALSE(has(dst + "/tree"));
    EXPECT_FALSE(has(dst + "/a.txt"));
    EXPECT_TRUE(has(src + "/a (copy).txt"));  // a link goes, not what it points at
    EXPECT_TRUE(has(trash + "/files/tree/one"));

    // A second item of the same name gets a record of its own.
    touch(src + "/a.txt", "A2");
    ASSERT_TRUE(run(sxfoTrash, {src + "/a.txt"}, "").Ok());
    // The number goes after the whole name, extension included, and the info record below takes
    // the same name.
    EXPECT_EQ(readFile(trash + "/files/a.txt.2"), "A2");
    // The line break in the search text makes sure the recorded path ends at the original a.txt,
    // without the ".2".
    EXPECT_NE(readFile(trash + "/info/a.txt.2.trashinfo").find("Path=" + src + "/a.txt\n"),
              std::string::npos);
}

// The windows of a run: the question and the progress window.
TEST_F(FileOps, ConflictQuestionAnswersByButton)
{
    TSxConflictForm form(nullptr);
    form.SetQuestion({src + "/a.txt", dst + "/a.txt", false, false});
    form.Show();
    SaveScreenshot(&form, "sxfileops-conflict-question");
    EXPECT_EQ(form.GetCaption(), "Replace File");
    EXPECT_LE(form.QuestionLabel->GetLeft() + form.QuestionLabel->GetWidth(), form.ClientWidth());
    // The cancel row ticks the box and still expects ApplyToAll to be false: a cancel ends the
    // run, so it has nothing to apply to.
    struct Case {
        TButton* button;
        bool all;
        TSxConflictAnswer answer;
        bool applyToAll;
    } cases[] = {
        {form.ReplaceBtn, false, sxcaReplace, false},
        {form.SkipBtn, true, sxcaSkip, true},
        {form.KeepBothBtn, true, sxcaKeepBoth, true},
        {form.CancelBtn, true, sxcaCancel, false},
    };
    for (const Case& c : cases) {
        form.ApplyToAllBox->SetChecked(c.all);
        // Clears the result of the previous click, so each round begins as a newly opened question
        // would.
        form.SetModalResult(mrNone);
        c.button->Click();
        EXPECT_EQ(form.Reply().Answer, c.answer);
        EXPECT_EQ(form.Reply().ApplyToAll, c.applyToAll);
    }
}

// A folder too long for the screen is shortened in its middle: the box stays on the screen and
// the question keeps its start and its end.
TEST_F(FileOps, ConflictQuestionShortensALongFolderToFitTheScreen)
{
    // The loop adds 31 characters at a time to the first 13 and ends at 602, after 19 rounds.
    std::string deep = "/home/someone";
    while (deep.size() < 600) deep += "/a folder of a rather long name";
    TSxConflictForm form(nullptr);
    form.SetQuestion({"/srv/b/a.txt", deep + "/a.txt", false, false});
    form.Show();
    SaveScreenshot(&form, "sxfileops-conflict-long-folder");
    EXPECT_LE(form.GetWidth(), Screen->WorkAreaRect().Width());
    EXPECT_LE(form.QuestionLabel->GetLeft() + form.QuestionLabel->GetWidth(), form.ClientWidth());
    const std::string question = form.QuestionLabel->GetCaption();
    // rfind with position 0 can match only at the very start, which makes this a test for the
    // beginning of the text.
    EXPECT_EQ(question.rfind("A file named \"a.txt\" already exists in \"/home/some", 0), 0u) << question;
    EXPECT_NE(question.find("\u2026"), std::string::npos) << question;
    // The last 11 characters are the end of the folder name, the closing quote and the full stop.
    EXPECT_EQ(question.substr(question.size() - 11), "long name\".") << question;
    EXPECT_EQ(form.DetailLabel->GetCaption(), "Replacing it puts the one from \"/srv/b\" in its place.");
}

TEST_F(FileOps, ProgressWindowAfterADelayAndCancelStopsTheRun)
{
    // Brings the tree to 23 files, so the run is still inside it when the eighth step comes.
    for (int i = 0; i < 20; ++i) touch(src + "/tree/f" + std::to_string(i), "x");
    {
        TSxProgressWatch late(sxfoCopy, 60000);
        EXPECT_TRUE(late.Step({}));
        EXPECT_EQ(late.Form(), nullptr);  // a quick run shows no window
    }
    // No delay, so the window is there for the screenshot and the click below.
    TSxProgressWatch watch(sxfoCopy, 0);
    int steps = 0;
    progress = [&](const TSxFileOpProgress& p) {
        // The answer is taken before the click, so step 8 still returns true and the cancel takes
        // effect at step 9.
        bool go = watch.Step(p);
        if (++steps == 8) {
            SaveScreenshot(watch.Form(), "sxfileops-progress");
            EXPECT_TRUE(watch.Form()->GetVisible());
            watch.Form()->CancelBtn->Click();
        }
        return go;
    };
    TSxFileOpReport r = run(sxfoCopy, {src + "/a.txt", src + "/tree", src + "/a.txt"}, dst);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(steps, 9);  // the step after the click stops the run
    EXPECT_EQ(r.Partial, std::vector<std::string>{dst + "/tree"});
    // The 3 is the number of sources; only a.txt was finished, hence "1 of 3" in the text.
    const std::string text = SxFileOpReportText(r, 3);
    EXPECT_NE(text.find("Stopped"), std::string::npos);
    EXPECT_NE(text.find("1 of 3 items done"), std::string::npos) << text;
    EXPECT_NE(text.find("Left incomplete:\n" + dst + "/tree"), std::string::npos) << text;
    // A report with nothing in it gives empty text.
    EXPECT_EQ(SxFileOpReportText(TSxFileOpReport(), 3), "");
    expectSourcesWhole();
}

TEST_F(FileOps, RealKeysAnswerTheConflictQuestion)
{
    QOR_REQUIRE_XSERVER(x);
    touch(dst + "/a.txt", "old");
    bool seen = false;
    // A question nobody answers must not hold the run.
    WhenShown(QApplication::activeModalWidget, [&](QWidget* modal) {
        // Keys reach the active window, so the question must be active before one is sent; the
        // wait gives up after 5 seconds.
        seen = x->Show(modal) && QTest::qWaitFor([modal] { return QApplication::activeWindow() == modal; }, 5000);
        // Closing the question ends its modal loop and lets op.Run() return; seen stays false and
        // fails the test below.
        if (!seen) return (void)modal->close();
        x->Key("Return");  // the answer with the focus: keep both
        // Checks that the key really closed the question, and closes it by hand if not, so that
        // the run cannot hang.
        WhenReady([] { return !QApplication::activeModalWidget(); },
                  [](bool answered) {
                      if (QWidget* m = QApplication::activeModalWidget(); !answered && m) m->close();
                  });
    });
    TSxFileOperation op;
    op.Sources = {src + "/a.txt"};
    op.TargetFolder = dst;
    // The real question window instead of the fixture's prepared answer. Run() blocks while it is
    // open, which is why the key press is arranged beforehand.
    op.OnConflict = SxAskConflict;
    TSxFileOpReport r = op.Run();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(r.Ok());
    // The new copy beside the untouched old file shows that Return chose to keep both.
    EXPECT_EQ(readFile(dst + "/a (copy).txt"), "A");
    EXPECT_EQ(readFile(dst + "/a.txt"), "old");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
