// File systems: an abstract component through which streams are opened and files tested,
// renamed and deleted, so that a "file" need not be a disk file. TWin32FileSystem is the disk;
// TResFileSystem reads the program's own compiled-in resources. A file system is identified by
// its filer ID (its component image as bytes), so a file name and its file system can be stored
// together; file systems made from an ID are shared with a reference count.
//
// Resources cannot be written into a program here: they are compiled in. Opening a resource for
// writing, writing to a resource stream and patching a program file raise; ResourceUpdate and
// AddResFromFile answer false.
#pragma once

#include "platform/classes/persistent.h"
#include "platform/classes/streams.h"

#include <cstdint>
#include <string>
#include <variant>

enum TFileSystemLevel { flFullSupport, flOnlyGetStream };

class TFileSystem : public TComponent {
    QOR_CLASS(TFileSystem)
public:
    explicit TFileSystem(TComponent* AOwner) : TComponent(AOwner) {}

    // RenameFile, raising Exception "Can't rename file <old> to file <new>" when it fails.
    virtual void RenameFileExcept(const std::string& OldName, const std::string& NewName);
    // When the file exists and DeleteFile fails: Exception "Can't delete file <name>".
    virtual void DeleteFileExcept(const std::string& FileName);
    virtual std::string GetCurrentDir() { return {}; }
    virtual void SetCurrentDir(const std::string&) {}
    // A new stream the caller frees.
    virtual TStream* GetFileStream(const std::string& FileName, uint16_t Mode) = 0;
    // Last change in seconds since 1970; 0 when unknown.
    virtual int64_t FileAge(const std::string&) { return 0; }
    virtual bool RenameFile(const std::string&, const std::string&) { return true; }
    virtual bool IsReadonly(const std::string&) { return false; }
    virtual bool DeleteFile(const std::string&) { return true; }
    virtual bool FileExists(const std::string& FileName) = 0;
    virtual std::string GetTempFileName(const std::string& Template) { return Template; }
    virtual std::string GetBackupFileName(const std::string& FileName);
    virtual TFileSystemLevel GetFileSystemLevel() { return flFullSupport; }
    virtual std::string ChangeFileExt(const std::string& FileName, const std::string& Ext);
};

// The disk. Renames, deletes, temporary files and the current folder go through the door
// (platform/heldfolder.h): another user's link on the way refuses the name; a rename never
// replaces what stands at the new name.
class TWin32FileSystem : public TFileSystem {
    QOR_CLASS(TWin32FileSystem)
public:
    explicit TWin32FileSystem(TComponent* AOwner) : TFileSystem(AOwner) {}
    std::string GetCurrentDir() override;
    void SetCurrentDir(const std::string& Dir) override;
    TStream* GetFileStream(const std::string& FileName, uint16_t Mode) override;  // a TFileStream
    int64_t FileAge(const std::string& FileName) override;
    bool RenameFile(const std::string& OldName, const std::string& NewName) override;
    bool IsReadonly(const std::string& FileName) override;
    bool DeleteFile(const std::string& FileName) override;
    bool FileExists(const std::string& FileName) override;
    std::string GetTempFileName(const std::string& Template) override;  // TempFileName
};

// File names are TYPE '\' NAME (the extension removed first); TYPE "RT_" plus a standard name
// stands for that type number. The resources live at ":/<type name in lower case>/<NAME>"
// (":/rcdata/TFORM1" for type 10), and only those of the running program are readable:
// FileName empty or naming this program's executable.
class TResFileSystem : public TFileSystem {
    QOR_CLASS(TResFileSystem)
public:
    explicit TResFileSystem(TComponent* AOwner) : TFileSystem(AOwner) {}
    const std::string& GetFileName() const { return fileName_; }
    void SetFileName(const std::string& Value) { fileName_ = Value; }

    // A TResWriteStream holding the resource.
    TStream* GetFileStream(const std::string& FileName, uint16_t Mode) override;
    bool FileExists(const std::string& FileName) override;
    TFileSystemLevel GetFileSystemLevel() override { return flOnlyGetStream; }

private:
    std::string fileName_;
};

// A resource address: a type number (Type > 0) or a type name, and the name.
struct TResName {
    int Type = 0;
    std::string TypeName;
    std::string Name;
};
// Splits a resource file name; a name without '\' has neither type nor name.
TResName SplitResFileName(const std::string& FileName);
// The 22 standard type names without "RT_" ("CURSOR" ... "ANIICON"; "" at 13, 15 and 18).
extern const char* const PredefinedResourcesTypesNames[22];
// A resource type or name as callers give it: a number or a text.
using TResId = std::variant<int, std::string>;
// A text type as it is; a number 1 to 22 is the standard name at that position ("" at 13, 15
// and 18), any other number its decimal form.
std::string StringFromRType(const TResId& Type);
// A text name as it is; a number in decimal.
std::string StringFromRName(const TResId& Name);
// The Qt resource path of a resource ("" when it has no type or name).
std::string ResourcePath(const TResName& Res);

// The disk file system (one, made on first use).
TFileSystem* Win32FileSystem();
// The component image of the file system as bytes.
std::string GetFilerID(TFileSystem* FileSystem);
std::string GetResFileSystemFilerID(const std::string& FileName);
// The disk for an empty ID; otherwise the shared file system of that ID (read from it on first
// use; raises when the image cannot be read).
TFileSystem* GetFileSystem(const std::string& FilerID);
// Drops one reference of a shared file system, freeing it with the last.
void ReleaseFileSystem(TFileSystem* FileSystem);

// A resource of the running program as a memory stream, opened with the file modes of a
// file stream. The resources are compiled in and cannot be written back, so every write mode
// raises EFCreateError, and writing to or resizing the stream once it is open raises
// EStreamError: Modified stays false and no change is dropped silently. A missing resource
// raises EFOpenError.
class TResWriteStream : public TMemoryStream {
    QOR_CLASS(TResWriteStream)
public:
    TResWriteStream(const std::string& FileName, uint16_t Mode, const TResName& Res);
    int64_t Write(const void* Buffer, int64_t Count) override;
    void SetSize(int64_t NewSize) override;
    bool Modified() const { return false; }
    int64_t InitSize() const { return initSize_; }

private:
    std::string describe() const;

    int64_t initSize_ = 0;
    std::string resName_;
    std::string fileName_;
};

// Patching a resource inside a program file in place has no counterpart here (resources are
// compiled in): making one raises Exception.
class TResourceWriter : public TObject {
public:
    TResourceWriter(const std::string& FileName, const std::string& ResName, const void* Data, int Size);
};

// Resources are not written into programs here: false.
bool ResourceUpdate(const std::string& FileName, const TResName& Res, const void* Data, int Size,
                    int Language);
bool AddResFromFile(const std::string& FileName, const std::string& ModuleName, const std::string& ResName);
// Whether the program's resource begins with FilerSignature ("TPF0"). Raises
// Exception "Can't open module <name>\r\nError code : 2" for a module other than this program.
bool IsFormInResource(const std::string& ModuleName, const std::string& ResName, int ResType);
