// Tests of the operating-system helpers: paths, temporary files, registry texts and processes.
#include "components/base/zcapi.h"

#include "platform/classes/lists.h"
#include "platform/registry.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <regex>

TEST(ZcapiPaths, SlashesAndParents)
{
    EXPECT_EQ(AddSlash(""), "");
    EXPECT_EQ(AddSlash("/usr"), "/usr/");
    EXPECT_EQ(AddSlash("/usr/"), "/usr/");
    EXPECT_EQ(RemoveSlash("/usr/"), "/usr");
    EXPECT_EQ(RemoveSlash("/usr"), "/usr");
    EXPECT_EQ(ZcUpFolder(""), "");
    EXPECT_EQ(ZcUpFolder("/a/b/c/"), "/a/b");
    EXPECT_EQ(ZcUpFolder("/a/b"), "/a");
    EXPECT_EQ(ZcUpFolder("name"), "name");
}

TEST(ZcapiPaths, CreateAllDirectoriesListsMissingFoldersParentsFirst)
{
    const std::string root = newTempFolder("zcapi");
    ASSERT_FALSE(root.empty());
    TStringList created;
    CreateAllDirectories(root + "/one/two/three/", &created);
    ASSERT_EQ(created.Count(), 3);
    EXPECT_EQ(created[0], root + "/one");
    EXPECT_EQ(created[1], root + "/one/two");
    EXPECT_EQ(created[2], root + "/one/two/three");
    EXPECT_TRUE(DirectoryExists(root + "/one/two/three"));
    // Existing folders are neither made again nor listed.
    created.Clear();
    CreateAllDirectories(root + "/one/two", &created);
    EXPECT_EQ(created.Count(), 0);
    CreateAllDirectories("");
}

TEST(ZcapiPaths, TemporaryFilesAndUniqueNames)
{
    const std::string tmp = GetTemporaryPath();
    ASSERT_FALSE(tmp.empty());
    EXPECT_NE(tmp.back(), '/');
    const std::string a = GetTemporaryFileName("tempfile");
    const std::string b = GetTemporaryFileName("tempfile");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind(tmp + "/tempfile", 0), 0u);
    struct stat st;
    EXPECT_EQ(::stat(a.c_str(), &st), 0);  // the file is made
    EXPECT_TRUE(RemoveFile(a));
    EXPECT_TRUE(RemoveFile(b));
    EXPECT_FALSE(RemoveFile(a));  // gone: reported, not retried
    EXPECT_EQ(GetTemporaryFileName("a/b"), "");

    const std::regex guid(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})");
    const std::string u1 = GetUniqueString("Pfx");
    const std::string u2 = GetUniqueString("Pfx");
    EXPECT_EQ(u1.rfind("Pfx", 0), 0u);
    EXPECT_TRUE(std::regex_match(u1.substr(3), guid)) << u1;
    EXPECT_NE(u1, u2);
    EXPECT_EQ(StringToGUID(StringFromGUID(StringToGUID(u1.substr(3)))), StringToGUID(u1.substr(3)));
}

TEST(ZcapiRegistry, KeysAndTextValues)
{
    using namespace qor::platform;
    const TZcRegKey key = CreateRegKey(HKEY_CURRENT_USER, "Software\\ZcapiTest\\Sub");
    ASSERT_TRUE(key.Valid);
    EXPECT_TRUE(ChangeRegStrValue(key, "Name", "Value one"));
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\ZcapiTest\\Sub"));
    EXPECT_EQ(reg.ReadString("Name"), "Value one");
    EXPECT_FALSE(ChangeRegStrValue(TZcRegKey{}, "Name", "x"));
    EXPECT_FALSE(CreateRegKey(HKEY_CURRENT_USER, "Software\\\\Bad").Valid);
}

TEST(ZcapiText, NameValueHelpers)
{
    EXPECT_EQ(ExtractNamePart("a=b=c"), "a");
    EXPECT_EQ(ExtractValuePart("a=b=c"), "b=c");
    EXPECT_EQ(ExtractNamePart("abc"), "");
    EXPECT_EQ(ExtractValuePart("abc"), "");
    EXPECT_EQ(ExtractNamePartEx("key: value", ": "), "key");
    EXPECT_EQ(ExtractValuePartEx("key: value", ": "), "value");
    TStringList lines;
    lines.Add("first=1");
    lines.Add("other name=two");
    lines.Add("third=two");
    EXPECT_EQ(IndexOfValue(&lines, "two"), 1);  // only the value part is compared
    EXPECT_EQ(IndexOfValue(&lines, "Two"), -1);
    EXPECT_EQ(QuoteFileName("a b"), "\"a b\"");
    EXPECT_EQ(Quote("x", '\''), "'x'");
}

TEST(ZcapiRun, ExitCodesAndCapturedOutput)
{
    std::string out = "previous";
    EXPECT_TRUE(RunProgram({"/bin/sh", "-c", "echo one; echo two"}, "", out, true));
    EXPECT_EQ(out, "one\r\ntwo\r\n");

    EXPECT_FALSE(RunProgram({"/bin/sh", "-c", "echo partial; echo oops >&2; exit 3"}, "", out, true));
    EXPECT_EQ(out, "Program failed with code (3)\r\npartial\r\noops\r\n");

    // Arguments reach the program as they are: no shell takes them apart.
    EXPECT_TRUE(RunProgram({"printf", "%s|", "a b", "$HOME", "; echo x"}, "", out, true));
    EXPECT_EQ(out, "a b|$HOME|; echo x|\r\n");

    const std::string dir = newTempFolder("zcapi");
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(RunProgram({"pwd"}, dir, out, true));
    char real[4096];
    ASSERT_TRUE(::realpath(dir.c_str(), real));
    EXPECT_EQ(out, std::string(real) + "\r\n");

    const TZcProcessResult r =
        ZcRunProcess({"/bin/sh", "-c", "printf out; printf err >&2; exit 7"}, "", true);
    EXPECT_TRUE(r.Started);
    EXPECT_EQ(r.ExitCode, 7);
    EXPECT_EQ(r.StdOut, "out");
    EXPECT_EQ(r.StdErr, "err");
    EXPECT_FALSE(r.TimedOut);

    EXPECT_EQ(RunBatFileEx({"/bin/sh", "-c", "exit 5"}, true), 5);
    EXPECT_EQ(RunBatFile({"/bin/sh", "-c", "exit 0"}), STILL_ACTIVE);
}

TEST(ZcapiRun, ProgramThatCannotStart)
{
    std::string out;
    EXPECT_FALSE(RunProgram({"/no/such/program"}, "", out, true));
    EXPECT_NE(out.find(". ErrorCode=2"), std::string::npos) << out;
    EXPECT_FALSE(RunProgram({}, "", out, true));
    EXPECT_NE(out.find("ErrorCode="), std::string::npos);
    EXPECT_EQ(RunBatFileEx({"/no/such/program"}, true), -1);
    EXPECT_FALSE(RunProgram({"pwd"}, "/no/such/folder", out, true));
}

namespace {

// The process id a script wrote to File, 0 when there is none.
pid_t pidIn(const std::string& File)
{
    std::ifstream in(File);
    long pid = 0;
    in >> pid;
    return pid_t(pid);
}

// Whether the process has ended (an unreaped end counts as ended).
bool ended(pid_t Pid)
{
    std::ifstream stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Waits until the process has ended; false when it is still there after a limit that only a
// process nobody stops reaches.
bool waitUntilEnded(pid_t Pid)
{
    for (int i = 0; i < 3000 && !ended(Pid); ++i) ::usleep(20000);
    return ended(Pid);
}

}  // namespace

TEST(ZcapiRun, TimeLimitStopsTheProgramAndWhatItStarted)
{
    // The limit leaves a busy machine time to start the shell and have it write its line. A call
    // that waited for the child's 1000 seconds would hang the test to its time limit.
    const int limitMs = 2000;
    const std::string dir = newTempFolder("zcapi");
    ASSERT_FALSE(dir.empty());
    const std::string pidFile = dir + "/child.pid";
    std::string out;
    // The script starts a child that holds the output pipe and ignores the polite request.
    EXPECT_FALSE(RunProgram(
        {"/bin/sh", "-c", "echo started; trap '' TERM; sleep 1000 & echo $! > \"$0\"; wait", pidFile}, "",
        out, true, limitMs));
    EXPECT_EQ(out, "Program stopped at its time limit of 2000 ms\r\nstarted\r\n");
    const pid_t child = pidIn(pidFile);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(waitUntilEnded(child)) << "the script's child outlived the time limit";
    if (!ended(child)) ::kill(child, SIGKILL);

    const TZcProcessResult r = ZcRunProcess({"sleep", "1000"}, "", false, 200);
    EXPECT_TRUE(r.TimedOut);
    EXPECT_EQ(r.ExitCode, 128 + SIGTERM);

    // A program that ends in time is not affected by the limit.
    EXPECT_TRUE(RunProgram({"/bin/sh", "-c", "echo quick"}, "", out, true, 5000));
    EXPECT_EQ(out, "quick\r\n");
}

TEST(ZcapiRun, OutputOfABackgroundChildDoesNotKeepTheCallerWaiting)
{
    // The child holds the output pipe for 1000 seconds: a caller that waited for the pipe's end
    // would hang the test to its time limit. The child is still there when the call returns.
    const std::string dir = newTempFolder("zcapi");
    ASSERT_FALSE(dir.empty());
    const std::string pidFile = dir + "/child.pid";
    std::string out;
    EXPECT_TRUE(
        RunProgram({"/bin/sh", "-c", "sleep 1000 & echo $! > \"$0\"; echo done", pidFile}, "", out, true));
    EXPECT_EQ(out, "done\r\n");
    const pid_t child = pidIn(pidFile);
    ASSERT_GT(child, 0);
    EXPECT_FALSE(ended(child));
    ::kill(child, SIGKILL);
}

TEST(ZcapiLinks, DesktopFileQuotesTheTarget)
{
    const std::string dir = newTempFolder("zcapi");
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(CreateLink(dir + "/My Tool.lnk", "/opt/my tool/run$it\"%", "Starts it", "/opt/my tool"));
    const std::string text = readFile(dir + "/My Tool.desktop");
    EXPECT_EQ(text,
              "[Desktop Entry]\nType=Application\nName=My Tool\nComment=Starts it\n"
              "Exec=\"/opt/my tool/run\\\\$it\\\\\"%%\"\nPath=/opt/my tool\n");
    EXPECT_FALSE(CreateLink(dir + "/missing/x", "/bin/true", "", ""));
}

TEST(ZcapiNotAvailable, AnswerTheFailureValue)
{
    std::string computer = "kept";
    EXPECT_FALSE(QueryComp("Computer", computer, 0));
    EXPECT_EQ(computer, "kept");
    EXPECT_FALSE(ExecuteDialog("DLG"));
    EXPECT_THROW(TResDialog("DLG"), Exception);
    EXPECT_FALSE(AddStringResource("/bin/true", "X", "text"));
    EXPECT_EQ(GetCDDeviceID(), -1);
    EXPECT_EQ(GetCDAudioVolume(), -1);
    EXPECT_EQ(SetCDAudioVolume(10), -1);
    EXPECT_EQ(SystemDirectory(), "");
    EXPECT_EQ(LoadStringFromRCData("no such resource"), "");
}
