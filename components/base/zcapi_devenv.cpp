// The development-environment tables and lookups, setup templates and help contents files.
#include "components/base/zcapi_devenv.h"

#include "components/base/zcapi.h"
#include "platform/classes/sysutils.h"
#include "platform/registry.h"

#include <cstring>

// Maps a TDelphiVer to names, registry values and folders, and edits setup templates and help
// contents files. The enum value is the index into the three tables here and into Info, so their
// rows must stay in enum order. Folder lookups build on one another: GetDelphiRegKey reads the
// registry, GetSpecificDelphiDir adds the slash, and the help and source paths are appended to
// that. Nothing is cached, so each lookup reads the registry again. The compiler, uninstall and
// package calls keep no state and return fixed answers.
const char* const cDelphiVers[DelphiVerCount] = {"D2", "C1", "D3", "C3", "D4", "C4", "D5", "C5", "D6"};
// VER130 stands twice, for D5 and C5. A search from the front stops at D5, so this define alone
// cannot select dvC5.
const char* const cZcNativeVerDefine[DelphiVerCount] = {"VER90",  "VER93",  "VER100", "VER110", "VER120",
                                                        "VER125", "VER130", "VER130", "VER140"};
// -1 accepts any file version; VersionCorrect compares with that value only.
const int64_t DelphiReqVer[DelphiVerCount] = {-1, -1, 0x50053, 0x30046, 0x5006C, 0xE000B, -1, -1, -1};

namespace {

struct VerInfo {
    const char* subKey;        // below "Software\Borland\"
    const char* ideValue;      // the value naming the environment's program
    const char* helpContents;  // the help contents file
};

// Rows follow TDelphiVer, as Info[Ver] is read without a range check. The C++Builder rows keep
// their program under "App", the Delphi rows under a value named after the version.
const VerInfo Info[DelphiVerCount] = {
    {"Delphi\\2.0", "Delphi 2.0", "delphi.cnt"}, {"C++Builder\\1.0", "App", "bcb.cnt"},
    {"Delphi\\3.0", "Delphi 3", "delphi3.cnt"},  {"C++Builder\\3.0", "App", "bcb3.cnt"},
    {"Delphi\\4.0", "Delphi 4", "delphi4.cnt"},  {"C++Builder\\4.0", "App", "bcb4.cnt"},
    {"Delphi\\5.0", "Delphi 5", "delphi5.cnt"},  {"C++Builder\\5.0", "App", "bcb5.cnt"},
    {"Delphi\\6.0", "Delphi 6", "delphi6.cnt"},
};

// Searching resumes after the inserted text, so a replacement that contains the searched word is
// not expanded again and cannot loop forever.
std::string replaceAll(std::string text, const std::string& what, const std::string& with)
{
    // An empty search text matches at every position, so the loop would not end for a non-empty
    // replacement.
    if (what.empty()) return text;
    size_t p = 0;
    while ((p = text.find(what, p)) != std::string::npos) {
        text.replace(p, what.size(), with);
        p += with.size();
    }
    return text;
}

}  // namespace

TDelphiVer GetThisDelphiVer() { return dvC5; }

TDelphiVer GetDelphiVer(const std::string& Name)
{
    for (int v = 0; v < DelphiVerCount; ++v)
        if (SameText(Name, cDelphiVers[v])) return TDelphiVer(v);
    // An unknown name gives the same answer as "D4"; a caller that must tell them apart has to
    // check the name itself.
    return dvD4;
}

bool ZcGetDelphiVerFromName(const std::string& Define, TDelphiVer& Ver)
{
    // Set before the search, so Ver is overwritten even when the result is false.
    Ver = dvD5;
    for (int v = 0; v < DelphiVerCount; ++v)
        if (SameText(Define, cZcNativeVerDefine[v])) {
            Ver = TDelphiVer(v);
            return true;
        }
    return false;
}

// Lines that name no version are passed over, yet each one resets Ver to dvD5. After a failed
// search of a non-empty list Ver is therefore dvD5; with a null or empty list it keeps the
// caller's value.
bool ZcGetDelphiVerFromDefines(TStrings* Defines, TDelphiVer& Ver)
{
    if (!Defines) return false;
    for (int i = 0; i < Defines->Count(); ++i)
        if (ZcGetDelphiVerFromName(Defines->Get(i), Ver)) return true;
    return false;
}

std::string GetDelphiRegKey(TDelphiVer Ver, const std::string& ValueName)
{
    // A missing key and a standard exception both end as "", so callers need no handler of their
    // own but cannot tell the causes apart.
    try {
        qor::platform::TRegistry reg(qor::platform::KEY_READ);
        reg.SetRootKey(qor::platform::HKEY_LOCAL_MACHINE);
        if (!reg.OpenKeyReadOnly(std::string("Software\\Borland\\") + Info[Ver].subKey)) return {};
        return reg.ReadString(ValueName);
    } catch (const std::exception&) {
        return {};  // a value of another type, or a store that cannot be read
    }
}

std::string GetSpecificDelphiDir(TDelphiVer Ver) { return AddSlash(GetDelphiRegKey(Ver, "RootDir")); }

std::string GetDelphiDir() { return GetSpecificDelphiDir(GetThisDelphiVer()); }

std::string GetDelphiIDEFileName(TDelphiVer Ver) { return GetDelphiRegKey(Ver, Info[Ver].ideValue); }

std::string GetDelphiCMDFileName(TDelphiVer Ver)
{
    const std::string ide = GetDelphiIDEFileName(Ver);
    const size_t slash = ide.rfind('/');
    // The compiler is looked for beside the environment's program: "/d5/bin/x.exe" gives
    // "/d5/bin/dcc32.exe". Without a '/' in the name the result is the bare "dcc32.exe".
    return (slash == std::string::npos ? std::string() : ide.substr(0, slash + 1)) + "dcc32.exe";
}

std::string GetDelphiHelpFolder(TDelphiVer Ver) { return GetSpecificDelphiDir(Ver) + "HELP/"; }

std::string GetDelphiHelpCntFile(TDelphiVer Ver) { return GetDelphiHelpFolder(Ver) + Info[Ver].helpContents; }

std::string GetDelphiPackagesKey(TDelphiVer Ver)
{
    if (Ver == dvD2 || Ver == dvC1) return {};
    return std::string("Software\\Borland\\") + Info[Ver].subKey + "\\Known Packages";
}

// Builds one string of folders from the root, without checking that they exist. For root "/c5/" it
// starts "/c5/Doc;/c5/Source/Vcl;".
std::string GetDelphiSourceDirsEx2(TDelphiVer Ver, TZcDelphiSourceDirsOpts Options)
{
    const std::string r = GetSpecificDelphiDir(Ver);
    if (r.empty()) return {};
    std::string s = r + "Doc;" + r + "Source/Vcl;";
    // The Sys folder is left out only when the option is set and the version is dvD3 or dvC3; the
    // option has no effect on the others.
    if (!((Options & doExcludeSysUnderD3) && (Ver == dvD3 || Ver == dvC3))) s += r + "Source/Rtl/Sys;";
    s += r + "Source/Rtl/Win;" + r + "Source/Toolsapi;" + r + "Source/Internet;" + r + "Source/Samples;" + r +
         "Source/Rtl/Corba;";
    if (Ver == dvD5 || Ver == dvC5 || Ver == dvd6)
        s += r + "Source/Decision Cube;" + r + "Source/Property Editors;" + r + "Source/WebMidas;";
    if (Ver == dvd6)
        s += r + "Source/Rtl/Common;" + r + "Source/Rtl/Corba40;" + r + "Source/Clx;" + r + "Source/Soap;";
    if (Options & doAddLibFolder) s += r + "Lib;" + r + "Lib/Obj;" + r + "Lib/Delphi2;";
    return s;
}

std::string GetDelphiSourceDirsEx(TDelphiVer Ver) { return GetDelphiSourceDirsEx2(Ver, doAddLibFolder); }

std::string GetDelphiSourceDirs() { return GetDelphiSourceDirsEx(GetThisDelphiVer()); }

std::string ZcGenDPUPath(TDelphiVer Ver)
{
    const std::string path = GetTemporaryPath() + "/DPU_" + cDelphiVers[Ver];
    CreateAllDirectories(path);
    return path;
}

bool VersionCorrect(TDelphiVer Ver) { return DelphiReqVer[Ver] == -1; }

bool CompileFile(TDelphiVer Ver, const std::string& FileName, const std::string&, std::string& Output,
                 std::string&)
{
    // Only Output is set; the result file name keeps whatever the caller had in it.
    Output = "Cannot compile " + FileName + ": the " + cDelphiVers[Ver] +
             " command-line compiler is not available on this system.";
    return false;
}

// Splits the text at LF, then each line into blank-separated words, and keeps a line at its first
// matching word. "  a.pas Error: x" is kept as "a.pas Error: x", while "Error:x" does not match
// because the whole word is compared.
std::string ConvertErrors(const std::string& Text)
{
    std::string result;
    size_t start = 0;
    while (start < Text.size()) {
        size_t end = Text.find('\n', start);
        if (end == std::string::npos) end = Text.size();
        const std::string line = Text.substr(start, end - start);
        start = end + 1;
        bool keep = false;
        size_t p = 0;
        while (!keep && p < line.size()) {
            while (p < line.size() && std::strchr(" \t\r", line[p])) ++p;
            // The last word has no blank after it, so the search gives npos and the line's length
            // is taken instead. That also ends the loop when only blanks were left.
            const size_t q = std::min(line.find_first_of(" \t\r", p), line.size());
            const std::string word = line.substr(p, q - p);
            keep = SameText(word, "Error:") || SameText(word, "Borland") || SameText(word, "Fatal:");
            p = q;
        }
        if (keep) {
            const size_t first = line.find_first_not_of(" \t");
            result += line.substr(first);
        }
    }
    return result;
}

bool AddUnInstaller(const std::string&, const std::string&) { return false; }

bool RemoveUnInstaller(const std::string&) { return false; }

bool IsAppInstalled(const std::string&) { return false; }

bool AddUnInstallInfo(const std::string&, const std::string&, const std::string&) { return false; }

std::string GetUnInstallInfo(const std::string&, const std::string&) { return {}; }

bool AddUnInstallFilesInfo(const std::string&, TStrings*) { return false; }

// The list is left as it was, not cleared.
void GetUninstallFilesInfo(const std::string&, TStrings*) {}

bool RemoveUninstallFilesInfo(const std::string&) { return false; }

bool AddInstalledPackage(TDelphiVer, const std::string&, const std::string&) { return false; }

bool InstallCheckDelphiRunning(const std::string&) { return true; }

bool InstallCheckPrevVersion(const std::string& AppName) { return !IsAppInstalled(AppName); }

// The replacements run one after another on the same text, so a folder name inserted early is
// itself searched for the later words. The words match with exact letter case.
std::string ProcessFileTemplate(const std::string& Text)
{
    std::string s = Text;
    s = replaceAll(s, "%SYSTEM%", SystemDirectory());
    s = replaceAll(s, "%WINDOWS%", WindowsDirectory());
    s = replaceAll(s, "%PROGRAMFILES%", ProgramFilesDirectory());
    s = replaceAll(s, "%C1_HELP%", GetDelphiHelpFolder(dvC1));
    s = replaceAll(s, "%C3_HELP%", GetDelphiHelpFolder(dvC3));
    s = replaceAll(s, "%D2_HELP%", GetDelphiHelpFolder(dvD2));
    s = replaceAll(s, "%D3_HELP%", GetDelphiHelpFolder(dvD3));
    s = replaceAll(s, "%D4_HELP%", GetDelphiHelpFolder(dvD4));
    return s;
}

void AddHelpToCntFile(const std::string& HelpFile, const std::string& Title, const std::string& CntFile)
{
    // This saves the file, so it must come before the load below. Adding the same help file again
    // thus moves its line to the end of the group.
    RemoveHelpFromCntFile(HelpFile, CntFile);
    TStringList lines;
    lines.LoadFromFile(CntFile);
    // Finds the first line holding ":Index ", then passes the unbroken run of lines starting with
    // it. With such lines at 1 and 2, the new one goes in at 3; with none, it goes at the end.
    int i = 0;
    while (i < lines.Count() && lines[i].find(":Index ") == std::string::npos) ++i;
    while (i < lines.Count() && lines[i].rfind(":Index ", 0) == 0) ++i;
    lines.Insert(i, ":Index " + Title + " =" + HelpFile);
    lines.SaveToFile(CntFile);
}

void RemoveHelpFromCntFile(const std::string& HelpFile, const std::string& CntFile)
{
    TStringList lines;
    lines.LoadFromFile(CntFile);
    const int i = IndexOfValue(&lines, HelpFile);
    // Without a matching line the file is not written at all.
    if (i < 0) return;
    lines.Delete(i);
    lines.SaveToFile(CntFile);
}
