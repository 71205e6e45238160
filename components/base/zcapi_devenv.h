// Support for the component library's setup and its development-environment tools: the
// supported environment versions and their tables, folder and help-file lookups, setup
// templates, help contents files, and extracting files from archives.
//
// The environments' compiler, the uninstall records and the installed-package records cannot
// exist here: those calls change nothing and answer their failure value (false, "" or an
// empty list; CompileFile says so in its Output). Archives are read through libarchive (RAR,
// zip, tar and the other formats it reads).
#pragma once

#include "platform/classes/lists.h"

#include <cstdint>
#include <functional>
#include <string>

enum TDelphiVer { dvD2, dvC1, dvD3, dvC3, dvD4, dvC4, dvD5, dvC5, dvd6 };
inline constexpr int DelphiVerCount = 9;

enum TZcDelphiSourceDirsOpt { doAddLibFolder = 1, doExcludeSysUnderD3 = 2 };
using TZcDelphiSourceDirsOpts = int;  // a set of TZcDelphiSourceDirsOpt bits

// The versions' names ("D2" ...), conditional defines ("VER90" ...) and expected file versions
// (-1 for any).
extern const char* const cDelphiVers[DelphiVerCount];
extern const char* const cZcNativeVerDefine[DelphiVerCount];
extern const int64_t DelphiReqVer[DelphiVerCount];

// dvC5, the version the library was made for.
TDelphiVer GetThisDelphiVer();
// The version named Name (letter case ignored); dvD4 when none is.
TDelphiVer GetDelphiVer(const std::string& Name);
// Ver := dvD5, then the first version whose define equals Define (case ignored): true; false
// when none does.
bool ZcGetDelphiVerFromName(const std::string& Define, TDelphiVer& Ver);
// The first line of Defines that names a version decides; false when none does.
bool ZcGetDelphiVerFromDefines(TStrings* Defines, TDelphiVer& Ver);

// The text value of the version's key below HKEY_LOCAL_MACHINE "Software\Borland\"; "" when
// the key or value is missing.
std::string GetDelphiRegKey(TDelphiVer Ver, const std::string& ValueName);
// The version's "RootDir" with a trailing '/' ("" when unknown); GetDelphiDir for this version.
std::string GetSpecificDelphiDir(TDelphiVer Ver);
std::string GetDelphiDir();
std::string GetDelphiIDEFileName(TDelphiVer Ver);
std::string GetDelphiCMDFileName(TDelphiVer Ver);
std::string GetDelphiHelpFolder(TDelphiVer Ver);
std::string GetDelphiHelpCntFile(TDelphiVer Ver);
// The version's known-packages key below HKEY_CURRENT_USER; "" for dvD2 and dvC1.
std::string GetDelphiPackagesKey(TDelphiVer Ver);
// The version's source folders, each followed by ";"; "" when its root folder is unknown.
std::string GetDelphiSourceDirsEx2(TDelphiVer Ver, TZcDelphiSourceDirsOpts Options);
std::string GetDelphiSourceDirsEx(TDelphiVer Ver);  // with doAddLibFolder
std::string GetDelphiSourceDirs();                  // for this version
// The temporary folder + "/DPU_" + the version's name, created.
std::string ZcGenDPUPath(TDelphiVer Ver);
// True for a version that accepts any file version; the file versions of the environment's
// programs cannot be read here, so every other version answers false.
bool VersionCorrect(TDelphiVer Ver);

// The environments' compilers do not exist here: false, with Output saying so.
bool CompileFile(TDelphiVer Ver, const std::string& FileName, const std::string& OutputDir,
                 std::string& Output, std::string& ResultFile);
// The lines of Text (ended by LF) that hold a blank-separated word "Error:", "Borland" or
// "Fatal:" (case ignored), each from its first non-blank character, without the LF.
std::string ConvertErrors(const std::string& Text);

// Uninstall and installed-package records are not kept here: the writing calls answer false,
// the reading calls "" or nothing, IsAppInstalled false.
bool AddUnInstaller(const std::string& App, const std::string& Command);
bool RemoveUnInstaller(const std::string& App);
bool IsAppInstalled(const std::string& App);
bool AddUnInstallInfo(const std::string& App, const std::string& Name, const std::string& Value);
std::string GetUnInstallInfo(const std::string& App, const std::string& Name);
bool AddUnInstallFilesInfo(const std::string& App, TStrings* Files);
void GetUninstallFilesInfo(const std::string& App, TStrings* List);
bool RemoveUninstallFilesInfo(const std::string& App);
bool AddInstalledPackage(TDelphiVer Ver, const std::string& Description, const std::string& PackageFile);
// The environments never run here, and no previous version is recorded: both answer true.
bool InstallCheckDelphiRunning(const std::string& AppName);
bool InstallCheckPrevVersion(const std::string& AppName);

// Replaces every "%SYSTEM%", "%WINDOWS%", "%PROGRAMFILES%", "%C1_HELP%", "%C3_HELP%",
// "%D2_HELP%", "%D3_HELP%" and "%D4_HELP%" by its folder, in that order.
std::string ProcessFileTemplate(const std::string& Text);
// Help contents files: adds the line ":Index <Title> =<HelpFile>" after the ":Index " lines
// (after removing HelpFile's line), or removes the first line whose value part is HelpFile.
// A file that cannot be read or written raises.
void AddHelpToCntFile(const std::string& HelpFile, const std::string& Title, const std::string& CntFile);
void RemoveHelpFromCntFile(const std::string& HelpFile, const std::string& CntFile);

// ---- archives ------------------------------------------------------------------------------

enum TRARFileOperation { opSkip = 0, opTest = 1, opExtract = 2 };

// One entry of an archive as the extraction callback sees it.
struct TZcArchiveEntry {
    std::string FileName;  // the name as stored
    int64_t Size = 0;
    bool Directory = false;
};

// Asked for each entry: may change the destination folder and the (relative) file name and
// answers what to do. The changed name passes the same check as the stored one.
using TZcArchiveCallback = std::function<TRARFileOperation(const TZcArchiveEntry& Entry,
                                                           std::string& DestFolder, std::string& FileName)>;

// Extracts the archive into DestDir (made when missing). The whole archive is read once before
// anything is written: when it cannot be read to its end, or holds an entry whose name is
// absolute or climbs with "..", a link or a special file, nothing is written. Files named in
// SystemFiles are written under their plain name (there is no system folder here). Folders
// made are added to CreatedDirs, files written to ExtractedFiles, and every entry that failed
// to FailedEntries as "<entry>: <reason>". True only when every entry went through.
bool ExtractRARFile(const std::string& ArchiveName, const std::string& DestDir,
                    const TZcArchiveCallback& Callback, TStrings* SystemFiles, TStrings* CreatedDirs,
                    TStrings* ExtractedFiles, TStrings* FailedEntries = nullptr);
