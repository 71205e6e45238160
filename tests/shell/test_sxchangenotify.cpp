// Change notification: changes made by another process reach the control's window as the
// slot's message, filtered by the slot's filter; removed folders free their posted; sub-folders
// are watched, also those made later; a full watch table fails quietly.
#include "shell/sxchangenotify.h"

#include "platform/uiservice.h"
#include "tests/shell/test_sxns_fixture.h"

#include <QTest>

#include <spawn.h>
#include <sys/wait.h>
#include <algorithm>

extern char** environ;

namespace {

// A hidden window that records the messages it is posted.
struct Recorder {
    Recorder()
    {
        window = AllocateHWnd([this](TMessage& m) {
            if (m.Msg == AM_CHANGENOTIFY) posted.push_back(int(m.WParam));
        });
    }
    ~Recorder() { DeallocateHWnd(window); }
    bool waitFor(size_t count)
    {
        return QTest::qWaitFor([&] { return posted.size() >= count; }, 5000);
    }
    HWND window = 0;
    std::vector<int> posted;
};

// Runs a program as another process and waits for it.
void run(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

TEST_F(ShellFolderTest, ChangesByAnotherProcessReachTheWindowByFilter)
{
    mkdirs(home + "/w");
    Recorder rec;
    TSxChangeHandler h(rec.window, AM_CHANGENOTIFY);
    int all = -1, folders = -1;
    ASSERT_TRUE(h.AddChangeHandler(home + "/w", FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME,
                                   all, false));
    ASSERT_TRUE(h.AddChangeHandler(home + "/w", FILE_NOTIFY_CHANGE_DIR_NAME, folders, false));
    EXPECT_EQ(all, 0);
    EXPECT_EQ(folders, 1);
    EXPECT_EQ(h.ActiveSlots(), 2);

    run({"touch", home + "/w/a.txt", home + "/w/b.txt", home + "/w/c.txt"});
    ASSERT_TRUE(rec.waitFor(1));
    // Both posted heard the same read of the kernel's queue: the folder-only slot stayed quiet.
    QCoreApplication::processEvents();
    for (int s : rec.posted) EXPECT_EQ(s, all);
    EXPECT_LE(rec.posted.size(), 3u);  // changes read together are one message

    rec.posted.clear();
    run({"mkdir", home + "/w/sub"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::count(rec.posted.begin(), rec.posted.end(), folders) >= 1; }, 5000));
    EXPECT_GE(std::count(rec.posted.begin(), rec.posted.end(), all), 1);

    // After removing every watch nothing more arrives.
    h.RemoveAllChangeHandlers();
    EXPECT_EQ(h.ActiveSlots(), 0);
}

TEST_F(ShellFolderTest, NoWatchForWhatIsNoFolder)
{
    touch(home + "/file");
    ASSERT_EQ(::mkfifo((home + "/fifo").c_str(), 0600), 0);
    TSxChangeHandler h(0, AM_CHANGENOTIFY);
    int slot = 7;
    EXPECT_FALSE(h.AddChangeHandler("", FILE_NOTIFY_CHANGE_FILE_NAME, slot, false));
    EXPECT_EQ(slot, -1);
    EXPECT_FALSE(h.AddChangeHandler(home + "/missing", FILE_NOTIFY_CHANGE_FILE_NAME, slot, false));
    EXPECT_FALSE(h.AddChangeHandler(home + "/file", FILE_NOTIFY_CHANGE_FILE_NAME, slot, false));
    EXPECT_FALSE(h.AddChangeHandler(home + "/fifo", FILE_NOTIFY_CHANGE_FILE_NAME, slot, false));
    EXPECT_EQ(h.ActiveSlots(), 0);
}

TEST_F(ShellFolderTest, ARemovedFolderPostsOnceMoreAndFreesItsSlot)
{
    mkdirs(home + "/gone");
    mkdirs(home + "/stays");
    Recorder rec;
    TSxChangeHandler h(rec.window, AM_CHANGENOTIFY);
    int gone = -1, stays = -1;
    ASSERT_TRUE(h.AddChangeHandler(home + "/gone", FILE_NOTIFY_CHANGE_FILE_NAME, gone, false));
    ASSERT_TRUE(h.AddChangeHandler(home + "/stays", FILE_NOTIFY_CHANGE_FILE_NAME, stays, false));
    run({"rmdir", home + "/gone"});
    ASSERT_TRUE(rec.waitFor(1));
    EXPECT_EQ(rec.posted[0], gone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.ActiveSlots() == 1; }, 5000));
    // The freed slot is taken by the next watch.
    mkdirs(home + "/next");
    int next = -1;
    ASSERT_TRUE(h.AddChangeHandler(home + "/next", FILE_NOTIFY_CHANGE_FILE_NAME, next, false));
    EXPECT_EQ(next, gone);
}

TEST_F(ShellFolderTest, SubtreesAreWatchedAlsoWhereFoldersAreMadeLater)
{
    mkdirs(home + "/t/a/b");
    Recorder rec;
    TSxChangeHandler h(rec.window, AM_CHANGENOTIFY);
    int slot = -1;
    ASSERT_TRUE(h.AddChangeHandler(home + "/t", FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME,
                                   slot, true));
    EXPECT_EQ(h.WatchCount(), 3);
    run({"touch", home + "/t/a/b/deep.txt"});
    ASSERT_TRUE(rec.waitFor(1));
    run({"mkdir", home + "/t/new"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.WatchCount() == 4; }, 5000));
    rec.posted.clear();
    run({"touch", home + "/t/new/x"});
    ASSERT_TRUE(rec.waitFor(1));
    EXPECT_EQ(rec.posted[0], slot);
}

TEST_F(ShellFolderTest, AFullWatchTableFailsQuietly)
{
    for (const char* d : {"/a", "/b", "/c"}) mkdirs(home + d);
    const int limit = TSxChangeHandler::GetWatchLimit();
    TSxChangeHandler::SetWatchLimit(2);
    qor::platform::ScriptedUiService ui;
    qor::platform::setUiService(&ui);
    TSxChangeHandler h(0, AM_CHANGENOTIFY);
    int slot = -1;
    EXPECT_TRUE(h.AddChangeHandler(home + "/a", FILE_NOTIFY_CHANGE_FILE_NAME, slot, false));
    EXPECT_TRUE(h.AddChangeHandler(home + "/b", FILE_NOTIFY_CHANGE_FILE_NAME, slot, false));
    EXPECT_FALSE(h.AddChangeHandler(home + "/c", FILE_NOTIFY_CHANGE_FILE_NAME, slot, false));
    EXPECT_EQ(slot, -1);
    // A subtree stops where the table is full and still watches its top.
    h.RemoveAllChangeHandlers();
    EXPECT_TRUE(h.AddChangeHandler(home, FILE_NOTIFY_CHANGE_FILE_NAME, slot, true));
    EXPECT_EQ(h.WatchCount(), 2);
    qor::platform::setUiService(nullptr);
    TSxChangeHandler::SetWatchLimit(limit);
    EXPECT_EQ(ui.callCount(), 0u);
}
