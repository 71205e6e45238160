// Operating-system helpers of the component library: folder paths and folder creation,
// temporary files and unique names, registry keys and text values, program resources, the
// user's standard folders, links, name=value text helpers, running programs with their output
// captured, and deleting files.
//
// Paths are Linux paths: '/' separates folders and "with a trailing slash" means '/'.
// Registry key paths keep '\'. Programs are started with an argument vector through
// posix_spawnp; nothing is ever handed to a shell.
//
// Services this system has no counterpart for answer their failure value and do nothing:
// the computer browser (QueryComp), dialogs from dialog templates (ExecuteDialog), writing
// resources into an executable (AddRCDataResource, AddStringResource) and the audio-device
// volume (GetCDDeviceID, GetCDAudioVolume, SetCDAudioVolume).
#pragma once

#include "components/base/zcsystem_strings.h"
#include "platform/classes/lists.h"
#include "platform/heldfolder.h"
#include "platform/registry.h"

#include <cstdint>
#include <string>
#include <vector>

// ---- paths and folders ---------------------------------------------------------------------

// Path with a trailing '/' added when it is not empty and does not end with one.
std::string AddSlash(const std::string& Path);
// Path without one trailing '/'.
std::string RemoveSlash(const std::string& Path);
// The parent folder: RemoveSlash, then the text before the last '/'; "" for an empty path;
// Path itself when it holds no '/'.
std::string ZcUpFolder(const std::string& Path);
// True when Path names an existing folder.
bool DirectoryExists(const std::string& Path);
// Makes the folder and every missing parent, parents first; each folder made is appended to
// Created (when given) in that order. Nothing for an empty path.
void CreateAllDirectories(const std::string& Path, TStrings* Created = nullptr);
// CreateAllDirectories for each line.
void CreateFolders(TStrings* Paths);
// CreateAllDirectories through held folders: the folder that stands is held (the person's own
// links on the way followed, another user's refused), each missing one is made at its parent's
// descriptor and held in turn, so that no link put on the way chooses where folders are made.
// Answers the last folder held; nothing held, with *Why (a clause after the name), when the
// way is refused or a folder cannot be made.
qor::platform::HeldFolder HoldAllDirectories(const std::string& Path, TStrings* Created = nullptr,
                                             std::string* Why = nullptr);
// There is no system or system-library folder a program may write to here: both answer "".
std::string SystemDirectory();
std::string WindowsDirectory();
// The folder for add-on programs: "/opt/".
std::string ProgramFilesDirectory();
// The folder of the user's program launchers ($XDG_DATA_HOME/applications/).
std::string StartMenuProgramsFolder();
// The temporary folder without a trailing '/' ("/" itself keeps it).
std::string GetTemporaryPath();
// Makes a new empty file in the temporary folder whose name starts with Prefix and returns
// its name; "" when no file can be made.
std::string GetTemporaryFileName(const std::string& Prefix);
// Makes a new empty file (mode 0600) in Folder ("" the current one, else ending in '/') named
// Stem, six random letters and digits, and Ext; answers Folder and that name, "" when none can
// be made. The folder is held first and the file made at its descriptor, never through a link.
std::string NewFileIn(const std::string& Folder, const std::string& Stem, const std::string& Ext);
// Prefix followed by a new GUID in registry form ("{8-4-4-4-12}", upper-case digits).
std::string GetUniqueString(const std::string& Prefix);
// The GUID in registry form.
std::string StringFromGUID(const TGUID& Guid);

// ---- registry and resources ----------------------------------------------------------------

// An opened registry key: the root and the path below it. Valid is false for "no key".
struct TZcRegKey {
    qor::platform::HKEY Root = 0;
    std::string Path;
    bool Valid = false;
};
// Opens the key, making it when needed; an invalid key when that fails.
TZcRegKey CreateRegKey(qor::platform::HKEY Root, const std::string& SubKey);
// Stores a text value (REG_SZ) under the key; false when the key is invalid or the write fails.
bool ChangeRegStrValue(const TZcRegKey& Key, const std::string& Name, const std::string& Value);

// The program's resource data are its compiled-in resources (":/rcdata/" + Name). True and
// Data filled when the resource exists.
bool GetResData(const std::string& Name, std::string& Data);
// The resource's bytes as text; "" when there is none.
std::string LoadStringFromRCData(const std::string& Name);
// Resources cannot be written into an executable here: both answer false and change nothing.
bool AddRCDataResource(const std::string& ExeFile, const std::string& Name, const void* Data, int Size);
bool AddStringResource(const std::string& ExeFile, const std::string& Name, const std::string& Text);

// ---- links and dialogs ---------------------------------------------------------------------

// Writes a desktop launcher for Target as LinkFile (a ".lnk" extension becomes ".desktop",
// a name without one gets ".desktop"): the description and working folder when given, mode
// 0755. The file is written whole in the held folder and renamed over the name: the person's
// own link there is followed, another user's is replaced. False when it cannot be written.
bool CreateLink(const std::string& LinkFile, const std::string& Target, const std::string& Description,
                const std::string& WorkingDir);
// The folder browser (TZcPathDialog, QueryDir) is in zcapi_pathdialog.h.
// There is no computer browser here: false, Computer unchanged.
bool QueryComp(const std::string& Caption, std::string& Computer, uint32_t ParentWnd);
// There are no dialog templates here: false.
bool ExecuteDialog(const std::string& ResourceName);
// A dialog made from a dialog template. Windows here are built in code, never from templates,
// so making one raises Exception naming the template.
class TResDialog : public TObject {
public:
    explicit TResDialog(const std::string& ResourceName);
    virtual void InitDialog() {}
    bool Finished = false;
    bool DlgResult = false;
};

// ---- text helpers --------------------------------------------------------------------------

// The text before / after the first Sep; "" when Sep does not occur.
std::string ExtractNamePartEx(const std::string& S, const std::string& Sep);
std::string ExtractValuePartEx(const std::string& S, const std::string& Sep);
std::string ExtractNamePart(const std::string& S);   // Sep "="
std::string ExtractValuePart(const std::string& S);  // Sep "="
// The first line whose value part equals Value exactly; -1 when none.
int IndexOfValue(TStrings* Strings, const std::string& Value);
std::string Quote(const std::string& S, char Ch);
std::string QuoteFileName(const std::string& S);

// ---- processes and files -------------------------------------------------------------------

// The exit code RunBatFileEx answers for a program it did not wait for.
inline constexpr int STILL_ACTIVE = 259;

// How a program run by ZcRunProcess ended.
struct TZcProcessResult {
    bool Started = false;   // false: the program could not be started (Error says why)
    int ExitCode = -1;      // the exit status; 128 + the signal when a signal ended it
    bool TimedOut = false;  // stopped at the time limit
    std::string StdOut;     // captured standard output
    std::string StdErr;     // captured standard error
    int ErrorCode = 0;      // errno of a failed start
    std::string Error;      // the system's text for ErrorCode
};

// Runs Args[0] (found along PATH) with Args as its argument vector in Folder (the current
// folder when empty), standard input from /dev/null. With Capture its standard output and
// standard error are collected; otherwise they are the caller's. With TimeLimitMs > 0 a
// program still running then is stopped (its whole process group: first asked to end, then
// killed). Waits for the end otherwise.
TZcProcessResult ZcRunProcess(const std::vector<std::string>& Args, const std::string& Folder, bool Capture,
                              int TimeLimitMs = 0);

// Starts the program; with Wait answers its exit code after it ended, without it STILL_ACTIVE;
// -1 when it cannot be started. RunBatFile does not wait.
int RunBatFileEx(const std::vector<std::string>& Args, bool Wait);
int RunBatFile(const std::vector<std::string>& Args);

// Runs the program and waits for it (at most TimeLimitMs when that is > 0). With Capture,
// Output becomes the lines of its standard output followed by those of its standard error,
// each ended by CR LF. True when it ended with exit code 0. Otherwise Output is prefixed with
// "Program failed with code (N)" and CR LF, or "Program stopped at its time limit of N ms" and
// CR LF; a program that cannot be started gives the system's message, ". " and
// "ErrorCode=" with the error number.
bool RunProgram(const std::vector<std::string>& Args, const std::string& Folder, std::string& Output,
                bool Capture, int TimeLimitMs = 0);

// Deletes the file's own entry (a link, not its target) at its held folder. False (and nothing
// retried) when it cannot be deleted or another user's link lies on the way.
bool RemoveFile(const std::string& FileName);
// A file's own entry, to remove or rename it: its folder held as the door holds a folder the
// person chose, the entry taken as it stands (a link is the entry, never its target). A name
// ending in '/' names a folder, and is refused.
qor::platform::HeldName HoldFileEntry(const std::string& FileName);

// ---- audio ---------------------------------------------------------------------------------

// No auxiliary audio device is controlled here: each answers -1.
int GetCDDeviceID();
int SetCDAudioVolume(int Volume);
int GetCDAudioVolume();
