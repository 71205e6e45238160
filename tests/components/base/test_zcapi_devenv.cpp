// Tests of the development-environment helpers: versions, folders, texts and archives.
#include "components/base/zcapi_devenv.h"

#include "components/base/zcapi.h"
#include "platform/registry.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>
#include <unistd.h>
#include <fstream>

namespace {

// The lines joined by LF.
std::string joined(const TStrings& list)
{
    // The last line gets its LF too, so the expected texts below end in "\n" and an empty list
    // gives "".
    std::string s;
    for (int i = 0; i < list.Count(); ++i) s += list[i] + "\n";
    return s;
}

// Uses lstat, so a symbolic link counts as existing even when its target does not, and the check
// never looks through the link.
bool exists(const std::string& name)
{
    struct stat st;
    return ::lstat(name.c_str(), &st) == 0;
}

// One archive member for makeArchive. The defaults make {"a.txt", "text"} a regular file; a folder
// or link names its AE_IF* type, and linkTarget matters only for a link.
struct Entry {
    Entry(std::string n, std::string d = {}, mode_t t = AE_IFREG, std::string l = {})
        : name(std::move(n)), data(std::move(d)), type(t), linkTarget(std::move(l))
    {}
    std::string name;
    std::string data;
    mode_t type;
    std::string linkTarget;
};

// Writes a tar (or zip) archive with exactly the names given, hostile ones included.
void makeArchive(const std::string& file, const std::vector<Entry>& entries, bool zip = false)
{
    // The ASSERT macros return from the enclosing function, which therefore has to be void; a
    // failure ends this helper and not the test that called it.
    archive* a = archive_write_new();
    if (zip)
        archive_write_set_format_zip(a);
    else
        archive_write_set_format_pax_restricted(a);
    ASSERT_EQ(archive_write_open_filename(a, file.c_str()), ARCHIVE_OK);
    for (const Entry& e : entries) {
        archive_entry* en = archive_entry_new();
        archive_entry_set_pathname(en, e.name.c_str());
        archive_entry_set_filetype(en, e.type);
        archive_entry_set_perm(en, e.type == AE_IFDIR ? 0755 : 0644);
        // The size goes into the header, so it must be set before the header is written. Only
        // regular files carry data; folders and links declare 0.
        archive_entry_set_size(en, e.type == AE_IFREG ? la_int64_t(e.data.size()) : 0);
        if (!e.linkTarget.empty()) archive_entry_set_symlink(en, e.linkTarget.c_str());
        ASSERT_EQ(archive_write_header(a, en), ARCHIVE_OK) << e.name;
        if (e.type == AE_IFREG && !e.data.empty()) archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(en);
    }
    // Closing writes the end of the archive, so the file is complete only after this, when the
    // caller opens it.
    archive_write_close(a);
    archive_write_free(a);
}

void setRootDir(TDelphiVer ver, const std::string& subKey, const std::string& root)
{
    qor::platform::TRegistry reg;
    reg.SetRootKey(qor::platform::HKEY_LOCAL_MACHINE);
    // The second argument creates the key when it is not there yet, so a test needs no registry
    // prepared beforehand.
    ASSERT_TRUE(reg.OpenKey("Software\\Borland\\" + subKey, true));
    reg.WriteString("RootDir", root);
    (void)ver;
}

}  // namespace

TEST(DevEnvVersions, LookupsByNameAndDefine)
{
    EXPECT_EQ(GetDelphiVer("c3"), dvC3);
    EXPECT_EQ(GetDelphiVer("D6"), dvd6);
    // An unknown name is no error here: it falls back to dvD4.
    EXPECT_EQ(GetDelphiVer("unknown"), dvD4);
    TDelphiVer v = dvD2;
    EXPECT_TRUE(ZcGetDelphiVerFromName("ver130", v));
    EXPECT_EQ(v, dvD5);  // the first version with that define
    // v starts as dvD2 so that the next checks can tell an overwritten result from an untouched
    // one: a failed lookup returns false and still sets v to dvD5.
    v = dvD2;
    EXPECT_FALSE(ZcGetDelphiVerFromName("VER999", v));
    EXPECT_EQ(v, dvD5);
    TStringList defines;
    defines.Add("DEBUG");
    defines.Add("VER120");
    defines.Add("VER130");
    // DEBUG matches no version and is passed over; VER120 then decides, although VER130 is in the
    // list as well.
    EXPECT_TRUE(ZcGetDelphiVerFromDefines(&defines, v));
    EXPECT_EQ(v, dvD4);
    EXPECT_EQ(GetThisDelphiVer(), dvC5);
    EXPECT_EQ(GetDelphiPackagesKey(dvC1), "");
    EXPECT_EQ(GetDelphiPackagesKey(dvD4), "Software\\Borland\\Delphi\\4.0\\Known Packages");
    EXPECT_TRUE(VersionCorrect(dvD5));
    EXPECT_FALSE(VersionCorrect(dvD3));
}

TEST(DevEnvVersions, FoldersFromTheRegistry)
{
    EXPECT_EQ(GetDelphiSourceDirsEx(dvC4), "");  // no root folder known
    // The root is stored without a closing slash here and with one for dvd6 below; both give paths
    // with exactly one slash after the root.
    setRootDir(dvD3, "Delphi\\3.0", "/opt/d3");
    EXPECT_EQ(GetSpecificDelphiDir(dvD3), "/opt/d3/");
    EXPECT_EQ(GetDelphiHelpCntFile(dvD3), "/opt/d3/HELP/delphi3.cnt");
    const std::string r = "/opt/d3/";
    // With doExcludeSysUnderD3 the list holds Source/Rtl/Win but no Source/Rtl/Sys, the folder
    // that the dvd6 list below does contain. Each folder is followed by a semicolon, the last one
    // included.
    EXPECT_EQ(GetDelphiSourceDirsEx2(dvD3, doExcludeSysUnderD3),
              r + "Doc;" + r + "Source/Vcl;" + r + "Source/Rtl/Win;" + r + "Source/Toolsapi;" + r +
                  "Source/Internet;" + r + "Source/Samples;" + r + "Source/Rtl/Corba;");
    setRootDir(dvd6, "Delphi\\6.0", "/opt/d6/");
    const std::string six = GetDelphiSourceDirsEx(dvd6);
    EXPECT_NE(six.find("/opt/d6/Source/Rtl/Sys;"), std::string::npos);
    EXPECT_NE(six.find("/opt/d6/Source/Soap;"), std::string::npos);
    EXPECT_NE(six.find("/opt/d6/Source/WebMidas;"), std::string::npos);
    // The two closing folders take 16 + 20 = 36 characters with their semicolons, so this compares
    // the exact end of the list and its order.
    EXPECT_EQ(six.substr(six.size() - 36), "/opt/d6/Lib/Obj;/opt/d6/Lib/Delphi2;");

    // Every occurrence of a placeholder is replaced, not only the first.
    EXPECT_EQ(ProcessFileTemplate("1=%D3_HELP%one;2=%D3_HELP%two;%PROGRAMFILES%;%SYSTEM%"),
              "1=/opt/d3/HELP/one;2=/opt/d3/HELP/two;/opt/;");
    // The call also makes the folder, as the DirectoryExists check shows, and returns the path
    // without a closing slash.
    const std::string dpu = ZcGenDPUPath(dvD4);
    EXPECT_EQ(dpu, GetTemporaryPath() + "/DPU_D4");
    EXPECT_TRUE(DirectoryExists(dpu));
}

TEST(DevEnvText, ConvertErrorsKeepsErrorAndBannerLines)
{
    // Five input lines, three kept. The hint is dropped, and "ErrorX:" does not count as "Error:".
    // The kept error line loses its leading spaces, "fatal:" matches in lower case, and each CRLF
    // becomes a single CR.
    const std::string out =
        "Borland Delphi Version 13.0\r\n"
        "unit1.pas(5) Hint: variable unused\r\n"
        "  unit1.pas(9) Error: Undeclared identifier\r\n"
        "ErrorX: not a match\r\n"
        "unit1.pas(9) fatal: Could not compile\r\n";
    EXPECT_EQ(ConvertErrors(out),
              "Borland Delphi Version 13.0\r"
              "unit1.pas(9) Error: Undeclared identifier\r"
              "unit1.pas(9) fatal: Could not compile\r");
    EXPECT_EQ(ConvertErrors(""), "");
}

TEST(DevEnvText, HelpContentsFile)
{
    const std::string dir = newTempFolder("devenv");
    ASSERT_FALSE(dir.empty());
    const std::string cnt = dir + "/x.cnt";
    writeFile(cnt, ":Base main.hlp\n:Title Main\n:Index Main =main.hlp\n:Index Old =tools.hlp\n1 Contents\n");
    // The old entry is found by its help file, not by its title: "Old" and "Tools" both point to
    // tools.hlp, so one replaces the other and the count stays at five.
    AddHelpToCntFile("tools.hlp", "Tools", cnt);
    TStringList lines;
    lines.LoadFromFile(cnt);
    ASSERT_EQ(lines.Count(), 5);
    EXPECT_EQ(lines[2], ":Index Main =main.hlp");
    EXPECT_EQ(lines[3], ":Index Tools =tools.hlp");  // the old line is gone, the new one after the others
    RemoveHelpFromCntFile("tools.hlp", cnt);
    lines.LoadFromFile(cnt);
    EXPECT_EQ(lines.Count(), 4);
    // A missing contents file is reported by an exception; it is not created.
    EXPECT_THROW(AddHelpToCntFile("a.hlp", "A", dir + "/missing.cnt"), Exception);
}

TEST(DevEnvNotAvailable, CompilerAndInstallerRecords)
{
    // result starts with a marker text to prove that a failed compile leaves it alone, while
    // output receives the explanation.
    std::string output, result = "kept";
    EXPECT_FALSE(CompileFile(dvD5, "/src/unit1.pas", "/out", output, result));
    EXPECT_NE(output.find("not available"), std::string::npos);
    EXPECT_EQ(result, "kept");
    EXPECT_FALSE(AddUnInstaller("App", "/bin/true"));
    EXPECT_FALSE(IsAppInstalled("App"));
    EXPECT_EQ(GetUnInstallInfo("App", "Name"), "");
    TStringList files;
    GetUninstallFilesInfo("App", &files);
    EXPECT_EQ(files.Count(), 0);
    EXPECT_FALSE(AddInstalledPackage(dvD5, "Pkg", "pkg.bpl"));
    // These two checks answer true, unlike the record functions above, which answer false or
    // empty.
    EXPECT_TRUE(InstallCheckPrevVersion("App"));
    EXPECT_TRUE(InstallCheckDelphiRunning("App"));
}

TEST(DevEnvArchive, ExtractsAnArchiveAndListsWhatItMade)
{
    // Both formats use the same file name, good.arc, so the extension cannot tell the extractor
    // which one it is reading. Each round gets a new folder, because the list of created folders
    // depends on nothing being there yet.
    for (const bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "tar");
        const std::string dir = newTempFolder("devenv");
        ASSERT_FALSE(dir.empty());
        const std::string arc = dir + "/good.arc";
        // "deep/er/" has no entry of its own, so its folders must be made from the path of b.txt.
        // "./" stands for the destination itself, and empty.txt must appear although it has no
        // data.
        makeArchive(arc,
                    {{"./", "", AE_IFDIR},
                     {"sub/", "", AE_IFDIR},
                     {"sub/a.txt", "alpha"},
                     {"deep/er/b.txt", "beta"},
                     {"lib.so", "sys"},
                     {"empty.txt", ""}},
                    zip);
        TStringList sys, created, extracted, failed;
        sys.Add("lib.so");
        ASSERT_TRUE(ExtractRARFile(arc, dir + "/out/", nullptr, &sys, &created, &extracted, &failed))
            << joined(failed);
        EXPECT_EQ(failed.Count(), 0);
        EXPECT_EQ(readFile(dir + "/out/sub/a.txt"), "alpha");
        EXPECT_EQ(readFile(dir + "/out/deep/er/b.txt"), "beta");
        EXPECT_EQ(readFile(dir + "/out/lib.so"), "sys");
        EXPECT_TRUE(exists(dir + "/out/empty.txt"));
        // Only files are listed as extracted, in archive order. The file named in the sys list is
        // written and listed like the others.
        EXPECT_EQ(joined(extracted), dir + "/out/sub/a.txt\n" + dir + "/out/deep/er/b.txt\n" + dir +
                                         "/out/lib.so\n" + dir + "/out/empty.txt\n");
        // Parents come before their children and each folder appears once, even where a folder
        // entry and a file path both ask for it. The destination is listed without the slash it
        // was passed with.
        EXPECT_EQ(joined(created),
                  dir + "/out\n" + dir + "/out/sub\n" + dir + "/out/deep\n" + dir + "/out/deep/er\n");
    }
}

TEST(DevEnvArchive, HostileArchiveWritesNothing)
{
    const std::string dir = newTempFolder("devenv");
    ASSERT_FALSE(dir.empty());
    const std::string abs = dir + "/absolute.txt";
    const std::string arc = dir + "/hostile.tar";
    // The first entry is harmless on purpose: it must not be written either, so the names have to
    // be checked before anything is extracted. "a/../../climb.txt" goes down one level and up two,
    // ending beside the destination, and "..\\back.txt" shows that a backslash also separates
    // folders.
    makeArchive(arc, {{"good.txt", "fine"},
                      {"../evil.txt", "x"},
                      {abs, "x"},
                      {"a/../../climb.txt", "x"},
                      {"..\\back.txt", "x"},
                      {"link", "", AE_IFLNK, "/etc"},
                      {"link/passwd", "x"}});
    TStringList failed, extracted;
    EXPECT_FALSE(ExtractRARFile(arc, dir + "/out", nullptr, nullptr, nullptr, &extracted, &failed));
    // The refused entries are reported in archive order, each with its reason. "link/passwd" gets
    // no line of its own; the link it depends on is already refused.
    EXPECT_EQ(joined(failed), "../evil.txt: the name is absolute or leaves the destination folder\n" + abs +
                                  ": the name is absolute or leaves the destination folder\n"
                                  "a/../../climb.txt: the name is absolute or leaves the destination folder\n"
                                  "..\\back.txt: the name is absolute or leaves the destination folder\n"
                                  "link: links are not extracted\n");
    EXPECT_EQ(extracted.Count(), 0);
    // Not even the destination folder is made when the archive is refused.
    EXPECT_FALSE(exists(dir + "/out"));
    EXPECT_FALSE(exists(dir + "/evil.txt"));
    EXPECT_FALSE(exists(abs));
    EXPECT_FALSE(exists(dir + "/climb.txt"));
}

TEST(DevEnvArchive, DamagedOrMissingArchiveWritesNothing)
{
    const std::string dir = newTempFolder("devenv");
    ASSERT_FALSE(dir.empty());
    const std::string arc = dir + "/good.tar";
    makeArchive(arc, {{"first.txt", std::string(2000, 'a')}, {"second.txt", std::string(20000, 'b')}});
    const std::string bytes = readFile(arc);
    // first.txt takes a 512-byte header and 2000 bytes padded to 2048, so it ends at 2560. The cut
    // at 5000 falls inside second.txt, and still the complete first file must not be left behind.
    writeFile(dir + "/cut.tar", bytes.substr(0, 5000));
    TStringList failed;
    EXPECT_FALSE(ExtractRARFile(dir + "/cut.tar", dir + "/out", nullptr, nullptr, nullptr, nullptr, &failed));
    EXPECT_GE(failed.Count(), 1);
    EXPECT_FALSE(exists(dir + "/out"));

    failed.Clear();
    EXPECT_FALSE(
        ExtractRARFile(dir + "/none.rar", dir + "/out", nullptr, nullptr, nullptr, nullptr, &failed));
    ASSERT_EQ(failed.Count(), 1);
    // A failure of the archive as a whole is reported under the archive's path, where a refused
    // entry is reported under its own name.
    EXPECT_EQ(failed[0].rfind(dir + "/none.rar: ", 0), 0u);

    writeFile(dir + "/junk.rar", "Rar!\x1a\x07\x00 not really");
    // The list of failures is optional: with a null pointer the result alone tells that the call
    // failed.
    EXPECT_FALSE(
        ExtractRARFile(dir + "/junk.rar", dir + "/out", nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(exists(dir + "/out"));
}

TEST(DevEnvArchive, ExistingLinksInTheDestinationAreNeverFollowed)
{
    const std::string dir = newTempFolder("devenv");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(::mkdir((dir + "/out").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir + "/outside").c_str(), 0755), 0);
    writeFile(dir + "/outside/target.txt", "original");
    // The two links test different positions: "sub" stands on the way to an entry, "file.txt" at
    // the name of the entry itself.
    ASSERT_EQ(::symlink((dir + "/outside").c_str(), (dir + "/out/sub").c_str()), 0);
    ASSERT_EQ(::symlink((dir + "/outside/target.txt").c_str(), (dir + "/out/file.txt").c_str()), 0);
    const std::string arc = dir + "/a.tar";
    makeArchive(arc, {{"sub/new.txt", "x"}, {"file.txt", "replaced"}, {"plain.txt", "p"}});
    TStringList failed, extracted;
    // The result is false because one entry failed, yet the other two are written. A conflict
    // found in the destination stops only its own entry, while a bad name inside the archive stops
    // the whole extraction.
    EXPECT_FALSE(ExtractRARFile(arc, dir + "/out", nullptr, nullptr, nullptr, &extracted, &failed));
    ASSERT_EQ(failed.Count(), 1);
    EXPECT_EQ(failed[0], "sub/new.txt: a part of the path is not a folder");
    EXPECT_FALSE(exists(dir + "/outside/new.txt"));
    // The link itself is replaced by the file; what it pointed at stays as it was.
    EXPECT_EQ(readFile(dir + "/outside/target.txt"), "original");
    EXPECT_EQ(readFile(dir + "/out/file.txt"), "replaced");
    EXPECT_EQ(readFile(dir + "/out/plain.txt"), "p");
    EXPECT_EQ(extracted.Count(), 2);
}

TEST(DevEnvArchive, CallbackChoosesOperationAndName)
{
    const std::string dir = newTempFolder("devenv");
    ASSERT_FALSE(dir.empty());
    const std::string arc = dir + "/a.tar";
    makeArchive(arc, {{"skip.txt", "s"}, {"test.txt", "t"}, {"rename.txt", "r"}, {"escape.txt", "e"}});
    std::vector<std::string> seen;
    // Called once per entry, in archive order. It returns the operation, and may change the folder
    // and the name through the references; what it leaves unchanged keeps the normal destination.
    const TZcArchiveCallback cb = [&](const TZcArchiveEntry& e, std::string& folder, std::string& name) {
        seen.push_back(e.FileName + ":" + std::to_string(e.Size));
        if (e.FileName == "skip.txt") return opSkip;
        if (e.FileName == "test.txt") return opTest;
        if (e.FileName == "rename.txt") {
            // The callback may choose a folder outside the destination. The name is then taken
            // relative to that folder, and its missing subfolders are made.
            folder = dir + "/other";
            name = "renamed/r.txt";
        }
        if (e.FileName == "escape.txt") name = "../escaped.txt";
        return opExtract;
    };
    TStringList failed, extracted;
    // A bad name from the callback fails only that entry, so the renamed file is still written.
    // The message shows the name from the archive, "escape.txt", not the replacement.
    EXPECT_FALSE(ExtractRARFile(arc, dir + "/out", cb, nullptr, nullptr, &extracted, &failed));
    EXPECT_EQ(seen, (std::vector<std::string>{"skip.txt:1", "test.txt:1", "rename.txt:1", "escape.txt:1"}));
    EXPECT_EQ(joined(failed), "escape.txt: the name is absolute or leaves the destination folder\n");
    // Skipped and tested entries are in neither list: they count as no failure, and nothing is
    // written for them.
    EXPECT_EQ(joined(extracted), dir + "/other/renamed/r.txt\n");
    EXPECT_EQ(readFile(dir + "/other/renamed/r.txt"), "r");
    EXPECT_FALSE(exists(dir + "/out/skip.txt"));
    EXPECT_FALSE(exists(dir + "/out/test.txt"));
    EXPECT_FALSE(exists(dir + "/escaped.txt"));
}
