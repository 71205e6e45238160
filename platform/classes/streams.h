// Streams: the abstract TStream with its component helpers, memory, file and string streams,
// and the 16-bit resource header that may precede an object image.
#pragma once

#include "platform/classes/object.h"

#include <cstdint>
#include <string>
#include <vector>

class TComponent;

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// File modes: an open mode combined with a share mode; fmCreate makes (or empties) the file.
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

class TStream : public TObject {
    QOR_CLASS(TStream)
public:
    // Reads or writes up to Count bytes; returns the number moved.
    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t NewSize);
    // Bytes between the position and the end (0 when the position is past it).
    int64_t Remaining();

    // All or nothing: EReadError "Stream read error" / EWriteError "Stream write error".
    void ReadBuffer(void* Buffer, int64_t Count);
    void WriteBuffer(const void* Buffer, int64_t Count);
    // Copies Count bytes from Source (all of it from its start when Count is 0).
    int64_t CopyFrom(TStream* Source, int64_t Count);

    // Object images (filer.h).
    TComponent* ReadComponent(TComponent* Instance);
    void WriteComponent(TComponent* Instance);
    void WriteDescendent(TComponent* Instance, TComponent* Ancestor);
    // With the 16-bit resource header named ResName in front.
    TComponent* ReadComponentRes(TComponent* Instance);
    void WriteComponentRes(const std::string& ResName, TComponent* Instance);
    void WriteDescendentRes(const std::string& ResName, TComponent* Instance, TComponent* Ancestor);
    // Writes a header with a placeholder size and returns where the size is; the fixup
    // writes the bytes written since.
    int64_t WriteResourceHeader(const std::string& ResName);
    void FixupResourceHeader(int64_t FixupInfo);
    // Reads and checks a header (EInvalidImage style EReadError "Invalid stream format").
    void ReadResHeader();
};

// A stream over a file descriptor.
class THandleStream : public TStream {
    QOR_CLASS(THandleStream)
public:
    explicit THandleStream(int Handle) : handle_(Handle) {}
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;
    int Handle() const { return handle_; }

protected:
    int handle_;
};

// Opens (or with fmCreate creates) a file. Raises EFOpenError "Cannot open file "<name>".
// <reason>" or EFCreateError "Cannot create file "<name>". <reason>". fmShareDenyWrite and
// fmShareExclusive take an advisory lock, so two programs of ours do not write one file at once.
class TFileStream : public THandleStream {
    QOR_CLASS(TFileStream)
public:
    TFileStream(const std::string& FileName, uint16_t Mode);
    ~TFileStream() override;
    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
};

// A growable block of memory.
class TCustomMemoryStream : public TStream {
    QOR_CLASS(TCustomMemoryStream)
public:
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return int64_t(data_.size()); }
    void* Memory() { return data_.data(); }
    const std::vector<unsigned char>& Bytes() const { return data_; }
    void SaveToStream(TStream* Stream);
    void SaveToFile(const std::string& FileName);

protected:
    std::vector<unsigned char> data_;
    int64_t pos_ = 0;
};

class TMemoryStream : public TCustomMemoryStream {
    QOR_CLASS(TMemoryStream)
public:
    int64_t Write(const void* Buffer, int64_t Count) override;
    void SetSize(int64_t NewSize) override;
    void Clear();
    void LoadFromStream(TStream* Stream);
    void LoadFromFile(const std::string& FileName);
};

// A memory stream whose bytes are a string.
class TStringStream : public TMemoryStream {
    QOR_CLASS(TStringStream)
public:
    explicit TStringStream(const std::string& s = std::string());
    std::string DataString() const { return std::string(data_.begin(), data_.end()); }
    std::string ReadString(int64_t Count);
    void WriteString(const std::string& s) { WriteBuffer(s.data(), int64_t(s.size())); }
};
