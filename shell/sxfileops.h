// The file-operation engine under the shell's verbs, paste, drops and the file-operation
// component: copy, move, link, move to the trash and delete for good, for a list of sources
// into one target folder.
//
// Nothing is lost: an existing target is only replaced after a question (and only once the new
// copy is whole), a target inside its own source is refused, a move across file systems is a
// copy that is checked before the source goes, and a failure part-way leaves every source as
// it was and names the targets it left incomplete. Symbolic links are copied as links, never
// followed, so a loop in a copied tree ends. Permissions and times are kept on copy.
//
// Every name is held through the door (platform/heldfolder.h) before it is used, and every step
// after works at descriptors: a folder a copy makes is held from the moment it is made and gets
// its mode and times through that hold, a removal opens each folder without following a link
// and empties it through its descriptor, and moves and renames happen between held folders. A
// folder another user swaps for a link on the way only moves the work aside with it; the run
// never reaches what the link leads to, and says so.
//
// The file system is reached through TSxFileSystem, so tests can simulate another device or
// a full disk.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum TSxFileOpKind { sxfoCopy, sxfoMove, sxfoLink, sxfoTrash, sxfoDelete };

enum TSxConflictAnswer { sxcaReplace, sxcaSkip, sxcaKeepBoth, sxcaCancel };

struct TSxConflictQuestion {
    std::string Source, Target;
    bool SourceIsFolder = false, TargetIsFolder = false;
};

struct TSxConflictReply {
    TSxConflictAnswer Answer = sxcaCancel;
    bool ApplyToAll = false;  // the same answer for every later conflict of the run
};

struct TSxFileOpProgress {
    int ItemsDone = 0, ItemsTotal = 0;  // top-level sources
    uint64_t FilesDone = 0;             // files, links and folders written so far
    uint64_t BytesDone = 0;
    std::string Current;  // the file being worked on
};

// What a run did. Done holds the finished targets (the sources for trash and delete).
struct TSxFileOpReport {
    std::vector<std::string> Done, Skipped, Partial;
    std::string Error;  // the first failure, for a person
    bool Cancelled = false;
    bool Ok() const { return Error.empty() && !Cancelled; }
};

// The file-system calls a test may replace. Each answers 0 or an errno value.
class TSxFileSystem {
public:
    virtual ~TSxFileSystem();
    // Renames From in the held folder FromDir to To in ToDir, never over an existing name.
    virtual int Rename(int FromDir, const std::string& From, int ToDir, const std::string& To);
    // Copies Size bytes from In to Out, both at offset 0; Done grows as bytes are written.
    virtual int CopyData(int In, int Out, uint64_t Size, uint64_t& Done);
    static TSxFileSystem& Default();
};

class TSxFileOperation {
public:
    TSxFileOpKind Kind = sxfoCopy;
    std::vector<std::string> Sources;
    std::string TargetFolder;  // unused by trash and delete
    // Asked for each existing target; without it nothing existing is touched (skip).
    std::function<TSxConflictReply(const TSxConflictQuestion&)> OnConflict;
    // Called between files; answering false stops the run there.
    std::function<bool(const TSxFileOpProgress&)> OnProgress;
    TSxFileSystem* FileSystem = nullptr;  // the real one when not set

    TSxFileOpReport Run();
};

// True when Target is Source or lies inside it (both made absolute and normal first).
bool SxIsInside(const std::string& Target, const std::string& Source);

// The single steps, for callers that choose their own targets. Each answers 0 or an errno
// value. A copy or move never leaves an incomplete item at To. With Replace an existing To
// goes only once the new item is whole (else EEXIST).
int SxCopyItem(const std::string& From, const std::string& To, bool Replace = false,
               TSxFileSystem& Fs = TSxFileSystem::Default());
int SxMoveItem(const std::string& From, const std::string& To, bool Replace = false,
               TSxFileSystem& Fs = TSxFileSystem::Default());
int SxRemoveItem(const std::string& Path);
// Into the desktop's trash, with the record file managers read to put it back.
int SxTrashItem(const std::string& Path);
// Called between the steps of every run (before each item and each entry of a tree): where a
// test stands in for another user who changes the folders on the way.
extern std::function<void()> SxFileOpBetweenSteps;
// A text for a person for an errno value.
std::string SxFileOpErrorText(int Code);
