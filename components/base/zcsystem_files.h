// File functions of the component library: file names and backups, temporary files, relative
// paths, file searches, attribute changes, placeholder substitution in text files, a simple log
// and shell file-type registration.
//
// Paths are Linux paths: '/' separates folders and "with a trailing slash" means '/'. File
// names compare case-sensitively.
//
// Every file and folder listed, read, written, made, renamed or changed for the caller is
// reached through the door (platform/heldfolder.h): the folder is held by descriptor and the
// work done at it. The person's own links are followed; another user's link on the way leaves
// the name alone (nothing found, made or changed), and one at the name is never followed (a
// file written takes its place, a mode is left as it is).
#pragma once

#include "platform/classes/events.h"
#include "platform/classes/lists.h"
#include "platform/classes/variant.h"

#include <cstdint>
#include <string>
#include <string_view>

// ---- file search records -------------------------------------------------------------------

// Attribute bits of a found entry. On Linux: faReadOnly when the owner may not write, faHidden
// for a name beginning with ".", faDirectory for a folder; plain files carry no bit.
enum : int32_t {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faAnyFile = 0x3F,
};

// One entry found by a file search.
struct TSearchRec {
    int64_t Time = 0;  // last change, seconds since 1970-01-01 UTC
    int64_t Size = 0;  // bytes
    int32_t Attr = 0;  // fa... bits
    std::string Name;  // the name in its folder, without the folder
};

// Called for each entry ForEachFile reports: the folder with a trailing slash, the entry, and
// the flag that goes on with the folder (clearing it stops the enumeration of that folder).
using TFileFoundCallBack = TEvent<void(const std::string& Path, const TSearchRec& SR, bool& Continue)>;

// The collector behind FindFiles: adds the full name of every reported entry to Strings.
class TFindFilesClass : public TObject {
    QOR_CLASS(TFindFilesClass)
public:
    explicit TFindFilesClass(TStrings* AStrings = nullptr) : Strings(AStrings) {}
    void FileFound(const std::string& Path, const TSearchRec& SR, bool& Continue);
    TStrings* Strings;
};

// ---- backups and names ---------------------------------------------------------------------

// The backup name of a file: "~" inserted right after the dot of the extension (".~" appended
// when there is none), so "/web/index.html" gives "/web/index.~html" and "readme" gives
// "readme.~". Different files always get different backup names.
std::string FileBakName(const std::string& FileName);
// When the file exists: deletes an existing file of its backup name and renames the file to
// it; failures are ignored.
void RenameToBak(const std::string& FileName);
// Makes a new empty file in the folder of Template, named with the first three characters of
// Template's name, a unique part and ".tmp"; returns its name. Raises Exception "Can't create
// temporary filename" when no file can be made.
std::string TempFileName(const std::string& Template);
// The program's folder with a trailing slash.
std::string AppFolder();
// The name without folder and extension.
std::string ExtractOnlyName(const std::string& FileName);
// The folder of FileName (with a trailing slash when not empty) followed by NewName.
std::string ChangeFileName(const std::string& FileName, const std::string& NewName);
// NewPath (with a trailing slash when not empty) followed by the name of FileName.
std::string ZcChangeFilePath(const std::string& FileName, const std::string& NewPath);
// ZcChangeFilePath / a change of extension on every line; a sorted TStringList is unsorted for
// the duration and sorted again afterwards.
void ZcChangeFilePathInStrings(TStrings* Strings, const std::string& NewPath);
void ZcChangeFileExtInStrings(TStrings* Strings, const std::string& NewExt);
// Dest (after copying Source into it when they differ) gets the folder of every line, sorted,
// without duplicates.
void ExtractFilePaths(TStrings* Source, TStrings* Dest);
// Every "//" pair made one "/", left to right, without scanning the result again.
std::string RemoveExtraSlash(const std::string& Path);

// ---- relative paths ------------------------------------------------------------------------
// Expansion resolves "." and ".." by the text alone; it changes no current folder.

// Dir with a trailing slash when RelPath is empty; otherwise the absolute form of RelPath taken
// relative to Dir (a trailing slash of RelPath is kept).
std::string ZcExpandRelativePathEx(const std::string& Dir, const std::string& RelPath);
// ZcExpandRelativePathEx(Dir, folder of FileName) followed by the name of FileName.
std::string ZcExpandRelativeFileEx(const std::string& Dir, const std::string& FileName);
// FileName when it exists; otherwise the first existing ZcExpandRelativeFileEx(folder,
// FileName) for the folders of SearchPath (separated by ";"), in order; empty when none.
std::string ZcRelativeFileSearch(const std::string& FileName, const std::string& SearchPath);
// False when Lines is null or the file is not found; otherwise loads the file found into
// Lines (cleared first), sets FileName to its path and returns true.
bool ZcGetUnitSource(std::string& FileName, const std::string& SearchPath, TStrings* Lines);
// The absolute form of RelName taken relative to BaseDir, for names of any file system.
std::string ExpandRelativePath(const std::string& BaseDir, const std::string& RelName,
                               const std::string& FileSystemName);
// Empty when RelName is empty; otherwise ExpandRelativePath(folder of FileName, RelName, ...).
std::string ExpandRelativeFileName(const std::string& FileName, const std::string& RelName,
                                   const std::string& FileSystemName);

// ---- searching files -----------------------------------------------------------------------

// Enumerates Mask (a folder and a wildcard name with "*" and "?"; "*.*" matches every name)
// and reports, with the callback, each entry whose attributes share a bit with Attr, or that
// has no attribute bit while Attr holds one of faReadOnly, faHidden, faSysFile, faVolumeID,
// faArchive. Hidden entries and folders are left out unless Attr asks for them; "." and ".."
// are never reported. With Recursive every subfolder whose name does not begin with "." is
// searched the same way (symbolic links to folders are not followed). Returns the number of
// entries reported; 0 and nothing done without a callback.
int ForEachFile(const std::string& Mask, int32_t Attr, bool Recursive, const TFileFoundCallBack& CallBack);
// Clears Strings and fills it with the full name (folder + name) of every entry reported.
void FindFiles(const std::string& Mask, int32_t Attr, bool Recursive, TStrings* Strings);
// FindFiles on Dir for each mask of Masks (separated by ";", "*.*" when empty, blank entries
// dropped); Strings gets the names of all masks merged, sorted, each once.
void FindFilesEx(const std::string& Dir, const std::string& Masks, int32_t Attr, bool Recursive,
                 TStrings* Strings);

// ---- attributes ----------------------------------------------------------------------------

// Sets the file's attributes to (current and not RemoveAttr) or AddAttr (on Linux only
// faReadOnly changes anything: it takes away or gives back the write permission) and writes
// "Setting file attr to <name>" to the log.
void ModifyFileAttr(const std::string& FileName, int32_t RemoveAttr, int32_t AddAttr);
void ModifyFilesAttr(TStrings* Strings, int32_t RemoveAttr, int32_t AddAttr);
// For every file FindFiles(Mask, 0x2F, Recursive) finds.
void ModifyFilesAttrInFolder(const std::string& Mask, int32_t RemoveAttr, int32_t AddAttr, bool Recursive);

// ---- writing and substitution --------------------------------------------------------------

// Creates the missing folders of the path, then writes Text as lines, each ended by CR LF (a
// file that stands is written in place). Raises EFCreateError with the door's words when the
// folder or the file cannot be had.
void SaveStringToFile(const std::string& FileName, const std::string& Text);
// For each "Name=Value" line of Params in order (both parts trimmed; lines with an empty name
// are skipped), replaces every Delim + Name + Delim in Text, ignoring case, by Value.
std::string ChangeParamsEx(const std::string& Text, TStrings* Params, const std::string& Delim);
void ChangeParamsInStringsEx(TStrings* Strings, TStrings* Params, const std::string& Delim);
// With Delim "%".
void ChangeParamsInStrings(TStrings* Strings, TStrings* Params);
// Loads the file as lines, substitutes with "%" and saves it back in place (the same file, its
// mode kept) with its own line ends. Raises EFOpenError or EFCreateError with the door's words.
void ChangeParamsInFile(const std::string& FileName, TStrings* Params);
void ChangeParamsInFiles(const std::string& Dir, const std::string& Masks, int32_t Attr, TStrings* Params,
                         bool Recursive);

// ---- log -----------------------------------------------------------------------------------

using TWriteLogEvent = void (*)(const Variant& Value);
// Called by WriteToLog when set.
extern TWriteLogEvent WriteLogEvent;
extern bool ZcLogFileShowGUID;
extern bool ZcLogFileShowTime;
extern bool ZcLogFileWriteln;
// The log file is written only while this is 0 or less.
extern int32_t ZcLogSuspend;

void WriteToLog(const Variant& Value);
// Makes WriteLogEvent write each value as a line to the standard output.
void MapLogFileToWriteln();
// A WriteLogEvent that appends one line to the log file (the program's name with ".LOG" in the
// per-user data folder): the run's GUID and a blank when ZcLogFileShowGUID, the date and time
// and two blanks when ZcLogFileShowTime, then the value; with ZcLogFileWriteln the line also
// goes to the standard output. Errors while logging are swallowed.
void DoWriteToLog(const Variant& Value);
// The run's GUID (made once per run), in registry form.
const std::string& RunGUIDText();
// Makes the folder "LOGS" in the per-user data folder when missing and returns a new file name
// in it: the folder, a new GUID, ".log".
std::string GetLogDataFileName();

// ---- shell file types ----------------------------------------------------------------------

// Below HKEY_CLASSES_ROOT: key Ext gets FileType as its default value; FileType\DefaultIcon gets
// IconFile + "," + IconIndex; FileType\Shell\Open\Command gets OpenCommand + " \"%1\"".
void AssociateFileExt(const std::string& Ext, const std::string& FileType, const std::string& OpenCommand,
                      const std::string& IconFile, int IconIndex);
// Deletes Ext, FileType\DefaultIcon, FileType\Shell\Open\Command, FileType\Shell\Open,
// FileType\Shell and FileType, in this order.
void UnAssociateFileExt(const std::string& Ext, const std::string& FileType);
