// Small additions to the class library's component streaming: writing only chosen published
// properties of a component (a partial property image) and reading them back, recognising
// and skipping the 16-bit resource header in front of a form image, the class of a streamed
// component without reading the component, length-prefixed strings and a few raw writers.
//
// Partial property image (WritePropsToStream / ReadPropsFromStream), little-endian:
//   N (32-bit): the number of bytes that follow
//   N bytes:    the component as TWriter::WriteDescendent writes it without ancestor ("TPF0",
//               prefix, class name, name, the chosen properties, end of list, no children,
//               end of list)
#pragma once

#include "platform/classes/filer.h"

#include <cstdint>
#include <string>

// A writer that leaves out the properties its root object defines itself (DefineProperties);
// those of every other object are written as usual.
class TMWriter : public TWriter {
    QOR_CLASS(TMWriter)
public:
    explicit TMWriter(TStream* Stream) : TWriter(Stream) {}

    void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                              const TStreamProc& WriteData, bool HasData) override;

    TComponent* RootObject = nullptr;
};

// The reader of partial property images. It mirrors TMWriter: properties that the root object
// defines itself are not read (an image holding one fails like an unknown property), those of
// other objects are read as usual.
class TPropReader : public TReader {
    QOR_CLASS(TPropReader)
public:
    explicit TPropReader(TStream* Stream) : TReader(Stream) {}

    void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                              const TStreamProc& WriteData, bool HasData) override;

    TComponent* RootObject = nullptr;
};

// Writes the partial image of Component with only the published properties named in PropNames
// (compared without regard to case; null names none); nothing for a null component. The
// component's other properties are left out for this write only, also when it fails.
void WritePropsToStream(TStream* Stream, TComponent* Component, TStrings* PropNames);
// The same through a given writer (a TMWriter gets Component as its RootObject).
void _WritePropsToStream(TWriter* Writer, TComponent* Component, TStrings* PropNames);
// Reads a partial image into Root (nothing for a null root): the count is read and ignored,
// then the image is read as Root. Errors are the class library's read errors.
void ReadPropsFromStream(TStream* Stream, TComponent* Root);

// Looks at the next bytes: true when they begin FF 0A (a 16-bit resource header). Unless
// OnlyTest, the stream is then left just after the header (name length + 10 bytes);
// otherwise, and when there is no header, the position is unchanged. A header cut short or
// without the end of its name raises EReadError "Invalid stream format" (position unchanged).
bool SmartSkipResHeader(TStream* Stream, bool OnlyTest);
// The registered class of the component image at the stream's position (after an optional
// resource header), null when no class of that name is registered. A stream without the
// signature raises EReadError. The position is restored in every case.
TClass GetClassFromStream(TStream* Stream);

// A 32-bit little-endian length and the characters, no terminator.
void ZcWriteStrWithLenToStream(TStream* Stream, const std::string& S);
// The inverse; a stream shorter than the text raises EReadError "Stream read error" (the
// length is checked against the stream before anything is allocated).
std::string ZcReadStrWithLenFromStream(TStream* Stream);

// One length byte and at most 255 characters (longer text is cut).
void WriteShortStr(TStream* Stream, const std::string& S);
void WriteInt(TStream* Stream, int32_t Value);    // 4 bytes, little-endian
void WriteWord(TStream* Stream, uint16_t Value);  // 2 bytes, little-endian
// Reads a length byte and that many characters at Cursor into S and moves Cursor past them.
// The caller vouches for the memory.
void PReadShortStr(const unsigned char*& Cursor, std::string& S);
// The same within [Cursor, End): a string running past End raises EReadError "Stream read
// error" and leaves Cursor unchanged.
void PReadShortStr(const unsigned char*& Cursor, const unsigned char* End, std::string& S);
