// Tests of the file-operation component and the long-path helpers.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "components/design/zcfileop.h"
#include "tests/foreign_links.h"
#include "tests/test_files.h"

namespace fs = std::filesystem;

namespace {

// A small tree: a.txt, b.txt, notes.md and sub/c.txt.
struct FileOp : ::testing::Test {
    void SetUp() override
    {
        root = newTempFolder("zcfileop");
        // Without a folder the paths below would start at the root of the file system. A fatal
        // failure here also keeps the test body from running.
        ASSERT_FALSE(root.empty());
        src = root + "/src";
        fs::create_directories(src + "/sub");
        // Each file holds its own letter, so the content of a copy tells which source it came
        // from.
        writeFile(src + "/a.txt", "A");
        writeFile(src + "/b.txt", "B");
        writeFile(src + "/notes.md", "N");
        writeFile(src + "/sub/c.txt", "C");
    }
    // Removes the sources along with the outputs, which the tests place under the same root.
    void TearDown() override { fs::remove_all(root); }

    struct Errors : TObject {
        std::vector<std::string> messages;
        void OnError(TObject*, const std::string& Message, bool& Handled)
        {
            // Each error has to arrive as not yet handled. This handler leaves the flag alone and
            // only collects the messages.
            EXPECT_FALSE(Handled);
            messages.push_back(Message);
        }
    };
    std::string root, src;
};

// The later tests rely on these defaults and clear single flags where they need another behaviour.
TEST_F(FileOp, StartsAsACopyThatMayBeUndoneAndRenamesCollisions)
{
    TZcFileOperation op(nullptr);
    EXPECT_EQ(op.Operation, foCopy);
    EXPECT_EQ(op.Options,
              FileOpFlag(ffAllowUndo) | FileOpFlag(ffFilesOnly) | FileOpFlag(ffRenameCollision));
}

TEST_F(FileOp, PairsCopyIntoTheDestFolderAndSkipLinesWithoutEquals)
{
    TZcFileOperation op(nullptr);
    op.DestFolder = root + "/out";
    // The right side of a pair is a name below DestFolder, so a.txt arrives as out/first.txt. The
    // plain line after it is passed over and does not make Execute() fail.
    op.GetSourceFiles()->Add(src + "/a.txt=first.txt");
    op.GetSourceFiles()->Add(src + "/b.txt");
    EXPECT_TRUE(op.Execute());
    EXPECT_EQ(readFile(root + "/out/first.txt"), "A");
    EXPECT_FALSE(fileExists(root + "/out/b.txt"));
    EXPECT_FALSE(fileExists(root + "/out/a.txt"));
}

TEST_F(FileOp, CopyMoveAndRenameIntoAFolder)
{
    TZcFileOperation op(nullptr);
    op.DestFolder = root + "/out";
    // A folder named outright is copied with its content although ffFilesOnly is set; that flag
    // concerns what a pattern matches.
    op.GetSourceFiles()->Add(src + "/sub");
    op.GetSourceFiles()->Add(src + "/a.txt");
    EXPECT_TRUE(op.Copy());
    EXPECT_EQ(readFile(root + "/out/sub/c.txt"), "C");
    EXPECT_EQ(readFile(root + "/out/a.txt"), "A");
    // A second copy onto the same names makes copies beside them.
    EXPECT_TRUE(op.Copy());
    EXPECT_EQ(readFile(root + "/out/Copy of a.txt"), "A");
    // Without this flag an existing target is replaced. The new content A2 tells a replaced file
    // from one left alone.
    op.Options &= ~FileOpFlag(ffRenameCollision);
    writeFile(src + "/a.txt", "A2");
    EXPECT_TRUE(op.Copy());
    EXPECT_EQ(readFile(root + "/out/a.txt"), "A2") << "replaced without the collision flag";
    EXPECT_FALSE(fileExists(root + "/out/Copy (2) of a.txt"));

    // The list is not emptied by a run, so the earlier sources have to be removed before the move.
    op.GetSourceFiles()->Clear();
    op.GetSourceFiles()->Add(src + "/b.txt");
    EXPECT_TRUE(op.Move());
    EXPECT_FALSE(fileExists(src + "/b.txt"));
    EXPECT_EQ(readFile(root + "/out/b.txt"), "B");

    TZcFileOperation ren(nullptr);
    ren.Operation = foRename;
    // For a rename DestFolder holds the new name and not a folder, and the file stays where it is.
    ren.DestFolder = "renamed.md";
    ren.GetSourceFiles()->Add(src + "/notes.md");
    EXPECT_TRUE(ren.Execute());
    EXPECT_EQ(readFile(src + "/renamed.md"), "N");
}

TEST_F(FileOp, PatternsTakeFilesOnlyAndAnEmptyMatchRaisesNoError)
{
    TZcFileOperation op(nullptr);
    Errors e;
    op.OnError.Bind(&e, &Errors::OnError);
    op.DestFolder = root + "/out";
    op.GetSourceFiles()->Add(src + "/*");
    EXPECT_TRUE(op.Copy());
    EXPECT_TRUE(fileExists(root + "/out/a.txt"));
    EXPECT_TRUE(fileExists(root + "/out/notes.md"));
    EXPECT_FALSE(fileExists(root + "/out/sub")) << "folders are left out with ffFilesOnly";

    op.GetSourceFiles()->Clear();
    // A pattern without a match makes the call return false with a result code of its own, but
    // OnError is not called for it.
    op.GetSourceFiles()->Add(src + "/*.none");
    EXPECT_FALSE(op.Copy());
    EXPECT_EQ(op.LastResult(), kFileOpNoMoreFiles);
    EXPECT_TRUE(e.messages.empty());
}

TEST_F(FileOp, FailuresGoToOnErrorOnly)
{
    TZcFileOperation op(nullptr);
    Errors e;
    op.OnError.Bind(&e, &Errors::OnError);
    op.DestFolder = root + "/out";
    // The missing file comes first, to show that a failure does not stop the items after it.
    op.GetSourceFiles()->Add(src + "/missing.txt");
    op.GetSourceFiles()->Add(src + "/a.txt");
    EXPECT_FALSE(op.Copy());
    ASSERT_EQ(e.messages.size(), 1u);
    // LastResult() still holds the failure although a later item succeeded, and the message is the
    // system's text for that code. Code 0 gives an empty text.
    EXPECT_EQ(e.messages[0], TZcFileOperation::GetSystemError(op.LastResult()));
    EXPECT_TRUE(fileExists(root + "/out/a.txt")) << "the other items are still done";
    EXPECT_EQ(TZcFileOperation::GetSystemError(0), "");
}

// Another user's link in a shared folder, in place of a destination folder or of a folder on a
// source's way, leads nothing into the person's home: no folder is made there and nothing of the
// person's is copied or removed; a source that is such a link is the link, never its target.
TEST_F(FileOp, AnotherUsersLinksLeadNoStepIntoThePersonsHome)
{
    ForeignLinks fl;
    // Such links cannot be set up everywhere; the test is skipped where they cannot.
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    ASSERT_FALSE(fl.plant("site", fl.home()).empty());
    TZcFileOperation op(nullptr);
    Errors e;
    op.OnError.Bind(&e, &Errors::OnError);
    // The path goes through the link, so making the folder "new" would create it in the person's
    // home. The last check looks for it there.
    op.DestFolder = fl.shared() + "/site/new";
    op.GetSourceFiles()->Add(src + "/a.txt");
    EXPECT_FALSE(op.Copy());
    EXPECT_EQ(op.LastResult(), EPERM);
    EXPECT_EQ(e.messages.size(), 1u);

    op.DestFolder = root + "/out";
    op.GetSourceFiles()->Clear();
    // Here the link is a folder on the way to the source, and the move has to stop with EPERM
    // before it touches the file.
    op.GetSourceFiles()->Add(fl.shared() + "/site/.profile");
    EXPECT_FALSE(op.Move());
    EXPECT_EQ(op.LastResult(), EPERM);

    ASSERT_FALSE(fl.plant("profile.txt", fl.personFile()).empty());
    op.GetSourceFiles()->Clear();
    // Now the link itself is the source, found by a pattern in the shared folder.
    op.GetSourceFiles()->Add(fl.shared() + "/*.txt");
    // Without undo the delete below removes the link directly instead of taking it to the trash.
    op.Options &= ~FileOpFlag(ffAllowUndo);
    EXPECT_TRUE(op.Copy());
    // The copy is a link again and not the content of the person's file.
    EXPECT_TRUE(ForeignLinks::isLink(root + "/out/profile.txt"));
    op.Operation = foDelete;
    EXPECT_TRUE(op.Execute());
    EXPECT_FALSE(ForeignLinks::exists(fl.shared() + "/profile.txt"));

    EXPECT_TRUE(fl.personFileKept());
    EXPECT_FALSE(ForeignLinks::exists(fl.home() + "/new"));
}

TEST_F(FileOp, DeleteWithUndoGoesToTheTrash)
{
    const std::string data = root + "/data";
    // The desktop trash lives below XDG_DATA_HOME, so this keeps the deleted file inside the
    // test's own folder and out of the user's trash.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    TZcFileOperation op(nullptr);
    op.Operation = foDelete;
    op.GetSourceFiles()->Add(src + "/a.txt");
    EXPECT_TRUE(op.Execute());
    // Unset before the checks, so that a failing one cannot leave the variable to later tests.
    unsetenv("XDG_DATA_HOME");
    EXPECT_FALSE(fileExists(src + "/a.txt"));
    EXPECT_EQ(readFile(data + "/Trash/files/a.txt"), "A");
    std::string info = readFile(data + "/Trash/info/a.txt.trashinfo");
    // The trash keeps the original path in a record beside the file. The line break in the
    // searched text makes sure that the path ends there.
    EXPECT_NE(info.find("Path=" + src + "/a.txt\n"), std::string::npos) << info;
}

// The result is true when there is nothing to remove: for an empty name, a missing folder and a
// plain file, which stays.
TEST_F(FileOp, DeleteFolder)
{
    EXPECT_TRUE(DeleteFolder(""));
    EXPECT_TRUE(DeleteFolder(root + "/missing"));
    EXPECT_TRUE(DeleteFolder(src + "/a.txt")) << "a file is no folder: nothing happens";
    EXPECT_TRUE(fileExists(src + "/a.txt"));
    // A trailing slash is accepted, and the folder goes although it still holds c.txt.
    EXPECT_TRUE(DeleteFolder(src + "/sub/"));
    EXPECT_FALSE(fileExists(src + "/sub"));
    EXPECT_TRUE(fileExists(src + "/a.txt"));
}

// Unlike the pairs of the component, the right side here is a full path, and the missing folder x
// is made on the way.
TEST_F(FileOp, CopyFileListCopiesPairs)
{
    TStringList list;
    list.Add(src + "/a.txt=" + root + "/x/one.txt");
    list.Add(src + "/b.txt=" + root + "/x/two.txt");
    EXPECT_TRUE(CopyFileList(&list));
    EXPECT_EQ(readFile(root + "/x/one.txt"), "A");
    EXPECT_EQ(readFile(root + "/x/two.txt"), "B");
}

// A list is split at the semicolons and each path is judged alone, so only /my docs/x gets quotes
// and the separator stays outside them. An empty list stays empty, without quotes.
TEST(LongPaths, QuotesOnlyPathsWithBlanks)
{
    EXPECT_EQ(ZcEnsureLongPathIsOk("/a b/c"), "\"/a b/c\"");
    EXPECT_EQ(ZcEnsureLongPathIsOk("/ab/c"), "/ab/c");
    EXPECT_EQ(ZcEnsureLongPathsAreOk("/my docs/x;/usr/bin"), "\"/my docs/x\";/usr/bin");
    EXPECT_EQ(ZcEnsureLongPathsAreOk(""), "");
}

}  // namespace
