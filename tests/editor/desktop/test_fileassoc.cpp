// The file associations on a real desktop layout: the entry checked by desktop-file-validate,
// the MIME package found by xdg-mime, removal leaving nothing of ours, and the refusals.
#include "desktop_test_util.h"

#include "editor/app/fileassoc.h"
#include "editor/app/instance.h"
#include "editor/app/startup.h"
#include "editor/app/storehelpers.h"
#include "editor/main/desktopcmds.h"
#include "foundation/stringarraystore.h"
#include "realpeers.h"
#include "tests/special_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

using namespace qor::platform;

namespace {

bool present(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

class FileAssociations : public DesktopTest {
protected:
    std::string entry() const { return dataHome + "/" + AssociationDesktopFile; }
    std::string package() const { return dataHome + "/" + AssociationMimePackage; }
    std::string icon() const { return dataHome + "/" + AssociationIconFile; }
    std::string mimeOf(const std::string& file)
    {
        std::string out;
        runCommand("XDG_DATA_HOME='" + dataHome + "' xdg-mime query filetype '" + file + "'", &out);
        return out.substr(0, out.find('\n'));
    }
};

TEST_F(FileAssociations, AddValidateFindAndRemove)
{
    ui.queueAnswer(IDYES);
    ASSERT_EQ(AddFileAssociations(0, 0, true), 1);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].caption, "ZEVE Rezevazev: Success");

    const std::string text = readText(entry());
    EXPECT_NE(text.find("Exec=\"" + folder + "/opt/qor/qor\" %F\n"), std::string::npos) << text;
    for (const char* type :
         {"text/html;", "text/css;", "application/x-php;", "text/x-cfml;", "text/x-shtml;"})
        EXPECT_NE(text.find(type), std::string::npos) << type;
    EXPECT_NE(readText(icon()).find("<svg"), std::string::npos);
    // Never a default application: nothing names the editor as one.
    EXPECT_FALSE(present(dataHome + "/applications/mimeapps.list"));

    if (!MissingProgram("/usr/bin/desktop-file-validate").empty())
        GTEST_SKIP() << "desktop-file-utils missing";
    std::string out;
    EXPECT_EQ(runCommand("desktop-file-validate '" + entry() + "'", &out), 0) << out;
    EXPECT_EQ(out, "");

    if (!MissingProgram("/usr/bin/xdg-mime").empty() ||
        !MissingProgram("/usr/bin/update-mime-database").empty())
        GTEST_SKIP() << "xdg-utils or shared-mime-info missing";
    const std::string page = folder + "/page.shtml";
    writeFile(page, "<html></html>\n");
    EXPECT_EQ(mimeOf(page), "text/x-shtml");
    if (MissingProgram("/usr/bin/update-desktop-database").empty()) {
        EXPECT_NE(
            readText(dataHome + "/applications/mimeinfo.cache").find("text/x-shtml=velmora-qorlite.desktop"),
            std::string::npos);
    }

    ASSERT_EQ(RemoveFileAssociations(0, true), 1);
    EXPECT_EQ(boxes().back().text,
              "The Qor ZEVE Rezevazev Lite file associations were successfully removed from the desktop.");
    EXPECT_FALSE(present(entry()));
    EXPECT_FALSE(present(package()));
    EXPECT_FALSE(present(icon()));
    EXPECT_NE(mimeOf(page), "text/x-shtml");
    // The databases the tools rebuilt mention the editor no more.
    std::string left;
    runCommand("grep -rlE 'velmora|x-shtml|x-cfml' '" + dataHome + "'", &left);
    EXPECT_EQ(left, "");
    // Removing again finds nothing to remove and still succeeds.
    EXPECT_EQ(RemoveFileAssociations(0, false), 1);
}

TEST_F(FileAssociations, DecliningWritesNothing)
{
    ui.queueAnswer(IDNO);
    EXPECT_EQ(AddFileAssociations(0, 0, true), 1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Add Associations To The Desktop?");
    EXPECT_EQ(boxes()[0].text.find("Options->File Associations"), std::string::npos);
    EXPECT_FALSE(present(dataHome + "/applications"));
    EXPECT_FALSE(present(dataHome + "/mime"));
}

TEST_F(FileAssociations, AnotherProgramsEntryIsNeitherReplacedNorRemoved)
{
    const std::string theirs = "[Desktop Entry]\nType=Application\nName=Other\nExec=other %F\n";
    ASSERT_EQ(::mkdir((dataHome).c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dataHome + "/applications").c_str(), 0755), 0);
    writeFile(entry(), theirs);
    ui.queueAnswer(IDYES);
    EXPECT_EQ(AddFileAssociations(5, 0, false), 0);
    // With an owner window the failure says so even unasked, and names the entry.
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].caption, "ZEVE Rezevazev: Error");
    EXPECT_NE(boxes()[1].text.find("belongs to another program"), std::string::npos);
    EXPECT_EQ(readText(entry()), theirs);
    EXPECT_EQ(RemoveFileAssociations(0, false), 1);
    EXPECT_EQ(readText(entry()), theirs);
}

// A named pipe or a sparse gigabyte where our entry, package or icon should be is no file of
// ours: removing (what "qor -x" runs) neither waits for a writer nor reads the gigabyte, and
// leaves them; adding does not replace them.
TEST_F(FileAssociations, SpecialFilesInOurPlacesAreNeitherReadNorRemoved)
{
    ::mkdir(dataHome.c_str(), 0755);
    for (const std::string& path : {entry(), package(), icon()})
        for (size_t at = dataHome.size(); (at = path.find('/', at + 1)) != std::string::npos;)
            ::mkdir(path.substr(0, at).c_str(), 0755);
    // Both our marks: read whole, either file would be taken for ours.
    const std::string marked =
        "[Desktop Entry]\nX-Velmora-Qor-Associations=true\n"
        "<!-- Written by Qor ZEVE Rezevazev Lite -->\n";
    for (const bool pipeFirst : {true, false}) {
        SCOPED_TRACE(pipeFirst ? "the entry a pipe" : "the entry a sparse file");
        const std::string pipePath = pipeFirst ? entry() : package();
        const std::string sparsePath = pipeFirst ? package() : entry();
        IdlePipe pipe(pipePath);
        ASSERT_TRUE(pipe.made());
        ASSERT_TRUE(makeSparseFile(sparsePath, marked));
        IdlePipe iconPipe(icon());
        ASSERT_TRUE(iconPipe.made());
        EXPECT_EQ(RemoveFileAssociations(0, false), 1);
        EXPECT_TRUE(present(pipePath));
        EXPECT_TRUE(present(sparsePath));
        EXPECT_TRUE(present(icon()));
        ui.queueAnswer(IDYES);
        EXPECT_EQ(AddFileAssociations(0, 0, false), 0);
        struct stat st;
        ASSERT_EQ(::stat(sparsePath.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, int64_t(1) << 30);
        EXPECT_FALSE(pipe.waitedOn());
        EXPECT_FALSE(iconPipe.waitedOn());
        ::unlink(sparsePath.c_str());
    }
}

TEST_F(FileAssociations, UnwritableFolderFailsAndSaysWhy)
{
    // A file where the folder should be: no user, not even root, can write into it.
    ASSERT_EQ(::mkdir(dataHome.c_str(), 0755), 0);
    writeFile(dataHome + "/applications", "");
    ui.queueAnswer(IDYES);
    EXPECT_EQ(AddFileAssociations(7, 0, false), 0);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].owner, 7u);
    EXPECT_NE(boxes()[1].text.find("could not be added successfully to the desktop"), std::string::npos);
    EXPECT_NE(boxes()[1].text.find(dataHome + "/applications"), std::string::npos) << boxes()[1].text;
}

// A read-only applications folder: adding fails and names the folder, removing fails without a
// box and leaves the entry, and once the folder is writable again removing takes it out.
TEST_F(FileAssociations, ReadOnlyApplicationsFolderFailsBothWays)
{
    ui.queueAnswer(IDYES);
    ASSERT_EQ(AddFileAssociations(0, 0, false), 1);
    const std::string apps = dataHome + "/applications";
    // Permission bits do not hold back the superuser; the immutable flag does, where the file
    // system has it.
    const bool super = ::geteuid() == 0;
    auto setReadOnly = [&](bool on) {
        if (super) return runCommand(std::string("chattr ") + (on ? "+i" : "-i") + " '" + apps + "'") == 0;
        return ::chmod(apps.c_str(), on ? 0555 : 0755) == 0;
    };
    struct Writable {
        std::function<bool(bool)> set;
        ~Writable() { set(false); }
    } writable{setReadOnly};
    const std::string probe = apps + "/probe";
    const bool readOnly = setReadOnly(true) && ::close(::open(probe.c_str(), O_CREAT | O_WRONLY, 0644)) != 0;
    if (!readOnly) {
        ::unlink(probe.c_str());
        GTEST_SKIP() << "the applications folder cannot be made read-only here";
    }

    ui.clear();
    ::unlink(entry().c_str());  // fails: the entry stays
    ui.queueAnswer(IDYES);
    EXPECT_EQ(AddFileAssociations(0, 0, true), 0);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].caption, "ZEVE Rezevazev: Error");
    EXPECT_NE(boxes()[1].text.find(apps), std::string::npos) << boxes()[1].text;

    ui.clear();
    EXPECT_EQ(RemoveFileAssociations(0, true), 0);
    EXPECT_TRUE(boxes().empty()) << "no box when removing fails";
    EXPECT_TRUE(present(entry()));

    ASSERT_TRUE(setReadOnly(false));
    EXPECT_EQ(RemoveFileAssociations(0, false), 1);
    EXPECT_FALSE(present(entry()));
    EXPECT_FALSE(present(package()));
}

TEST_F(FileAssociations, ExecLineQuotesThePath)
{
    struct Case {
        const char* path;
        const char* exec;
    };
    // clang-format off
    const Case cases[] = {
        {"/opt/my editor/qor", "Exec=\"/opt/my editor/qor\" %F\n"},
        {"/opt/100%/qor", "Exec=\"/opt/100%%/qor\" %F\n"},
        {"/opt/a\"b$c`d/qor", "Exec=\"/opt/a\\\\\"b\\\\$c\\\\`d/qor\" %F\n"},
        {"/opt/back\\slash/qor", "Exec=\"/opt/back\\\\\\\\slash/qor\" %F\n"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_NE(AssociationDesktopEntry(c.path).find(c.exec), std::string::npos)
            << c.path << "\n"
            << AssociationDesktopEntry(c.path);
}

TEST_F(FileAssociations, FirstStartQueueAsksWithTheLaterHint)
{
    StringArrayStore queue;
    addString(queue, "-6", AddQueue);
    RemoteCommandActions actions;
    BindDesktopRemoteCommands(actions);
    ui.queueAnswer(IDYES);
    ProcessCommandQueue(queue, actions);
    ASSERT_GE(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].text.find("you can do it later by selecting 'Add File Associations to the Desktop' in the Options->File Associations menu"),
              std::string::npos);
    EXPECT_TRUE(present(entry()));
    // No report asked and no main window: success is silent.
    EXPECT_EQ(boxes().size(), 1u);

    // "-x" on the command line removes them and ends the start.
    prg = new prgclass;
    EXPECT_EQ(ProcessCommandLine(0, {"-x", "ignored.html"}), 0);
    delete prg;
    prg = nullptr;
    EXPECT_FALSE(present(entry()));
}

TEST_F(FileAssociations, QuestionOnScreen)
{
    RealBoxes real;
    real.Expect("FileAssociations-question", "No");
    EXPECT_EQ(AddFileAssociations(0, AssociationsLaterHint, false), 1);
    ASSERT_EQ(real.texts.size(), 1u);
    EXPECT_FALSE(present(dataHome + "/applications"));
}

}  // namespace
