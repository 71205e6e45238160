// Object streams: the reader and writer of the binary form, the conversions between the
// binary and the text form, and the helpers that stream any persistent object. The format is
// described in OBJECT-STREAMS.md beside this file.
//
// Bad input (truncated, corrupt or hostile) raises EReadError (or EParserError for object
// text, EClassNotFound for an unknown class) with a clear message; no input makes the reader
// allocate more than the stream holds or nest deeper than MaxNesting.
#pragma once

#include "platform/classes/lists.h"
#include "platform/classes/streams.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The four bytes every binary object image begins with.
inline constexpr char FilerSignature[4] = {'T', 'P', 'F', '0'};

enum TValueType : uint8_t {
    vaNull = 0,  // end of a list; the Null variant
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaDouble = 5,  // 8-byte IEEE double
    vaString = 6,  // length byte + bytes
    vaIdent = 7,   // length byte + bytes
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,   // 32-bit length + bytes
    vaSet = 11,      // element names, each length byte + bytes, ended by an empty name
    vaLString = 12,  // 32-bit length + bytes
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,    // 4-byte IEEE single
    vaCurrency = 16,  // 64-bit integer, value * 10000
    vaDate = 17,      // 8-byte double, days since 1899-12-30
    vaWString = 18,   // 32-bit length + UTF-8 bytes (an OLE string variant)
    vaInt64 = 19,
};

// Prefix flags of an object entry.
enum : uint8_t { ffInherited = 1, ffChildPos = 2, ffInline = 4 };

inline constexpr int MaxNesting = 64;

using TReaderProc = std::function<void(TReader* Reader)>;
using TWriterProc = std::function<void(TWriter* Writer)>;
using TStreamProc = std::function<void(TStream* Stream)>;

class TFiler : public TObject {
    QOR_CLASS(TFiler)
public:
    explicit TFiler(TStream* Stream) : stream_(Stream) {}
    TStream* Stream() const { return stream_; }
    TComponent* Root() const { return root_; }
    virtual void SetRoot(TComponent* Value) { root_ = Value; }
    TPersistent* Ancestor = nullptr;
    bool IgnoreChildren = false;
    // The object whose DefineProperties is running (so an override can tell whose
    // properties it is asked about).
    TPersistent* DefiningObject() const { return defining_; }

    // A property the object streams itself: ReadData reads its value, WriteData writes it;
    // HasData says whether there is anything to write.
    virtual void DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                                const TWriterProc& WriteData, bool HasData) = 0;
    // The same for raw bytes.
    virtual void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                                      const TStreamProc& WriteData, bool HasData) = 0;

protected:
    TStream* stream_;
    TComponent* root_ = nullptr;
    TPersistent* defining_ = nullptr;
};

class TReader : public TFiler {
    QOR_CLASS(TReader)
public:
    explicit TReader(TStream* Stream) : TFiler(Stream) {}
    ~TReader() override;

    TComponent* Owner = nullptr;
    TComponent* Parent = nullptr;
    // Handled = true skips the property that failed and reading goes on.
    TEvent<void(TReader* Reader, const std::string& Message, bool& Handled)> OnError;
    // A handler name the root does not publish: set Address (a numbered stub is fine) and
    // clear Error to accept it.
    TEvent<void(TReader* Reader, const std::string& MethodName, TMethod& Address, bool& Error)> OnFindMethod;
    TEvent<void(TReader* Reader, const std::string& ClassName, TClass& ComponentClass)> OnFindComponentClass;
    TEvent<void(TReader* Reader, TComponent* Component, std::string& Name)> OnSetName;

    int64_t Position() { return stream_->Position(); }
    void SetPosition(int64_t p) { stream_->SetPosition(p); }
    void FlushBuffer() {}

    // Structure.
    void ReadSignature();
    void ReadPrefix(uint8_t& Flags, int32_t& AChildPos);
    TValueType NextValue();
    TValueType ReadValue();
    bool EndOfList();
    void ReadListBegin();
    void ReadListEnd();
    void CheckValue(TValueType Value);
    void SkipValue();

    // Values; each raises EReadError "Invalid property value" on a value of another type.
    std::string ReadStr();  // a bare short string (names)
    int32_t ReadInteger();
    int64_t ReadInt64();
    bool ReadBoolean();
    double ReadFloat();
    float ReadSingle();
    int64_t ReadCurrency();  // scaled by 10000
    double ReadDate();
    std::string ReadString();
    std::string ReadIdent();
    char ReadChar();
    Variant ReadVariant();
    void Read(void* Buffer, int64_t Count);

    // Objects.
    TComponent* ReadRootComponent(TComponent* Root);
    TComponent* ReadComponent(TComponent* Component);
    void ReadComponents(TComponent* AOwner, TComponent* AParent, const TGetChildProc& Proc);
    void ReadCollection(TCollection* Collection);
    // Reads the properties (until the end of the list) and the children of Instance.
    void ReadData(TComponent* Instance);
    void ReadProperty(TPersistent* AInstance);
    const std::string& PropName() const { return propName_; }

    void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                              const TStreamProc& WriteData, bool HasData) override;

    // Whether the error is handled (OnError decides; unhandled by default).
    virtual bool Error(const std::string& Message);
    virtual TMethod FindMethod(TComponent* Root, const std::string& MethodName);
    virtual TClass FindComponentClass(const std::string& ClassName);
    [[noreturn]] void ReadError(const std::string& Message);

    // Components read by this reader whose Loaded is still due; the loaders of ObjectStreams
    // run them at the end of the outermost load.
    std::vector<TComponent*>& LoadedList() { return loaded_; }

private:
    struct Fixup {
        TComponent* Instance;  // the component that owns the property
        TPersistent* Target;   // the object that has the property
        const TPropInfo* Prop;
        std::string Name;
    };
    void readPropValue(TPersistent* instance, const TPropInfo* p);
    void readDataInner(TComponent* instance);
    void resolveFixups();
    void finishLoaded(bool ok);
    void skipBytes(int64_t n);
    int64_t readLength();
    void enter();
    void leave() { --depth_; }
    uint8_t readByte();

    std::string propName_;
    std::string definedName_;
    bool propFound_ = false;
    std::vector<TComponent*> loaded_;
    std::vector<Fixup> fixups_;
    int depth_ = 0;
};

class TWriter : public TFiler {
    QOR_CLASS(TWriter)
public:
    explicit TWriter(TStream* Stream) : TFiler(Stream) {}

    TComponent* RootAncestor = nullptr;
    // When set, a published property is written only where it answers true (on top of the
    // stored and default rules): writing chosen properties of an object.
    std::function<bool(TPersistent* Instance, const TPropInfo* Prop)> PropertyFilter;
    // Names an event handler that the root's class does not publish (empty: not written).
    TEvent<void(TWriter* Writer, const TMethod& Method, std::string& Name)> OnFindMethodName;
    int64_t Position() { return stream_->Position(); }
    void FlushBuffer() {}

    void WriteSignature();
    void WritePrefix(uint8_t Flags, int32_t AChildPos);
    void WriteValue(TValueType Value);
    void WriteListBegin() { WriteValue(vaList); }
    void WriteListEnd() { WriteValue(vaNull); }
    void WriteStr(const std::string& Value);  // bare short string, at most 255 bytes
    void WriteInteger(int64_t Value);         // the smallest integer type that holds it
    void WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }
    void WriteFloat(double Value);
    void WriteSingle(float Value);
    void WriteCurrency(int64_t Scaled);
    void WriteDate(double Value);
    void WriteString(const std::string& Value);
    void WriteIdent(const std::string& Ident);
    void WriteChar(char Value) { WriteString(std::string(1, Value)); }
    void WriteVariant(const Variant& Value);
    void WriteBinary(const void* Buffer, int64_t Count);
    void Write(const void* Buffer, int64_t Count) { stream_->WriteBuffer(Buffer, Count); }

    void WriteRootComponent(TComponent* Root) { WriteDescendent(Root, nullptr); }
    void WriteDescendent(TComponent* Root, TComponent* AAncestor);
    void WriteComponent(TComponent* Component);
    void WriteCollection(TCollection* Value);
    // The properties and the children of a component (what WriteState writes).
    void WriteData(TComponent* Instance);
    void WriteProperties(TPersistent* Instance);
    void WriteProperty(TPersistent* Instance, const TPropInfo* p);

    void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                              const TStreamProc& WriteData, bool HasData) override;

private:
    void writePropName(const std::string& name);
    bool isDefault(TPersistent* instance, const TPropInfo* p, TPersistent* ancestor);
    std::string referenceName(TComponent* c);
    std::string prefix_;
    int depth_ = 0;
};

// ---- conversions ---------------------------------------------------------------------------

// Binary image (from "TPF0") to object text and back. The input is read from its current
// position; the output is written at the output's position.
void ObjectBinaryToText(TStream* Input, TStream* Output);
void ObjectTextToBinary(TStream* Input, TStream* Output);
// The same with a 16-bit resource header in front of the binary image; the text-to-resource
// conversion names the resource after the root's class in upper case.
void ObjectResourceToText(TStream* Input, TStream* Output);
void ObjectTextToResource(TStream* Input, TStream* Output);

enum TStreamOriginalFormat { sofUnknown, sofBinary, sofText };
// Looks at the next bytes without moving: "TPF0" (or a resource header) is binary, "object",
// "inherited" or "inline" is text.
TStreamOriginalFormat TestStreamFormat(TStream* Stream);

// ---- global loading ------------------------------------------------------------------------

// Inside the bracket, components read by any reader are collected and their Loaded runs when
// the outermost bracket ends (NotifyGlobalLoading runs them early).
void BeginGlobalLoading();
void NotifyGlobalLoading();
void EndGlobalLoading();

// Replaceable lookup of a component by name outside the root being read ("Form1").
using TFindGlobalComponent = TComponent* (*)(const std::string& Name);
extern TFindGlobalComponent FindGlobalComponent;

// ---- any persistent object -----------------------------------------------------------------

// The holder component through which an object that is not a component is streamed: its
// one published property "P" is the object.
class TPersHolder : public TComponent {
    QOR_CLASS(TPersHolder)
public:
    explicit TPersHolder(TComponent* AOwner) : TComponent(AOwner) {}
    TPersistent* GetP() const { return p_; }
    void SetP(TPersistent* v) { p_ = v; }

private:
    TPersistent* p_ = nullptr;
};

// The file mode for reading object files: read, others may not write.
inline constexpr uint16_t DefaultOpenMode = fmOpenRead | fmShareDenyWrite;

// A component is streamed as itself; any other persistent object as "P" of a TPersHolder.
void WriteObjToStream(TStream* Stream, TPersistent* Instance);
void ReadObjFromStream(TStream* Stream, TPersistent* Instance);
void WriteObjToTextStream(TStream* Stream, TPersistent* Instance);
void ReadObjFromTextStream(TStream* Stream, TPersistent* Instance);
void WriteObjToFile(TPersistent* Instance, const std::string& FileName);
void WriteObjToTextFile(TPersistent* Instance, const std::string& FileName);
void ReadObjFromFile(TPersistent* Instance, const std::string& FileName);
void ReadObjFromTextFile(TPersistent* Instance, const std::string& FileName);

// The 16-bit resource header: FF 0A 00, the name (upper case) NUL-terminated, flags word
// 0x1030, 32-bit size. Returns the header's length (name length + 10).
int WriteResHeader(TStream* Stream, const std::string& Name, uint32_t Size);
