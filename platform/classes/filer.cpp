// Object streams: the reader and writer of the binary form and the conversions between the binary
// and the text form.
#include "platform/classes/filer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Moves component trees to and from a tagged binary stream. The writer emits a signature, then for
// each component an optional prefix, class name, object name, a property list and a child list,
// leaving out most values that equal a default or the ancestor's. The reader walks the same layout
// recursively, finding or creating components and setting properties by name. References to other
// components are queued by name and set once the tree is read, and Loaded runs after that. Both
// sides keep the current root, owner, parent, ancestor and name prefix as shared state, so nested
// calls save and restore them. Helpers at the end handle persistent objects that are not
// components by publishing them through a holder component.
QOR_IMPLEMENT_CLASS(TFiler, TObject, "Classes") {}
QOR_IMPLEMENT_CLASS(TReader, TFiler, "Classes") {}
QOR_IMPLEMENT_CLASS(TWriter, TFiler, "Classes") {}
QOR_IMPLEMENT_CLASS(TPersHolder, TComponent, "Vovadeviru")
{
    // Published under a name so that the ordinary property code streams the held object; its own
    // properties then appear under dotted names such as P.Width.
    b.Obj("P", &TPersHolder::GetP, &TPersHolder::SetP, &TPersistent::StaticClass);
}

// Optional hook that finds a component by name outside the tree being read. It may stay null, so
// callers test it first.
TFindGlobalComponent FindGlobalComponent = nullptr;

// The tags ReadInt64 accepts. Callers peek with NextValue and use this to tell a number from other
// values.
static bool isIntType(TValueType t) { return t == vaInt8 || t == vaInt16 || t == vaInt32 || t == vaInt64; }

// ---- global loading ------------------------------------------------------------------------

namespace {
// Counts nested BeginGlobalLoading calls. While it is above zero, finishLoaded collects components
// in the shared list instead of calling Loaded.
int globalLoadingDepth = 0;
std::vector<TComponent*>& globalLoaded()
{
    // A function-local static is built on first use, so the list exists even when it is needed
    // during static initialization elsewhere.
    static std::vector<TComponent*> list;
    return list;
}
}  // namespace

void BeginGlobalLoading() { ++globalLoadingDepth; }

// A component destroyed before its Loaded ran leaves the list.
void qor_forgetLoaded(TComponent* c)
{
    if (globalLoaded().empty()) return;
    auto& g = globalLoaded();
    g.erase(std::remove(g.begin(), g.end(), c), g.end());
}

// Runs the postponed Loaded calls in the order the components were collected. It leaves the
// nesting count alone, so it can also be called in the middle of a global load.
void NotifyGlobalLoading()
{
    std::vector<TComponent*> list;
    // The list is emptied before the first call, so a Loaded that starts another load appends to a
    // fresh list and not to the one being walked.
    list.swap(globalLoaded());
    for (TComponent* c : list) c->Loaded();
}

void EndGlobalLoading()
{
    // Only the outermost End notifies, and a call without a matching Begin is ignored. The count
    // is already zero when Loaded runs, so a load started from there finishes on its own.
    if (globalLoadingDepth > 0 && --globalLoadingDepth == 0) NotifyGlobalLoading();
}

// ---- TReader -------------------------------------------------------------------------------

TReader::~TReader() = default;

// Callers count on this not returning: several value readers end their failure branch with it and
// have no return statement after it.
void TReader::ReadError(const std::string& Message) { throw EReadError(Message); }

// Limits recursion, since nested lists, collections and components in the stream each add stack
// frames. Pair each successful call with leave().
void TReader::enter()
{
    if (++depth_ > MaxNesting) {
        // Undone before throwing because callers enter before their try block, so no leave() runs
        // for a failed enter.
        --depth_;
        ReadError("Object stream nested too deeply");
    }
}

uint8_t TReader::readByte()
{
    uint8_t b;
    if (stream_->Read(&b, 1) != 1) ReadError("Stream read error");
    return b;
}

void TReader::Read(void* Buffer, int64_t Count) { stream_->ReadBuffer(Buffer, Count); }

// Checks the distance first, because a plain seek could move beyond the data without reporting it.
// Ending exactly at the end of the stream is allowed.
void TReader::skipBytes(int64_t n)
{
    if (n < 0 || n > stream_->Remaining()) ReadError("Stream read error");
    stream_->Seek(n, soCurrent);
}

// Reads a four-byte little-endian length; bytes 2C 01 00 00 give 300. The casts to uint32_t come
// before the shifts so that a top byte of 0x80 or more does not shift into the sign bit of an int.
int64_t TReader::readLength()
{
    uint8_t bytes[4];
    Read(bytes, 4);
    int64_t n = int64_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                        uint32_t(bytes[3]) << 24);
    // A length beyond the remaining data is refused here, before a caller allocates a buffer of
    // that size.
    if (n > stream_->Remaining()) ReadError("Stream read error");
    return n;
}

void TReader::ReadSignature()
{
    char sig[4];
    // A stream shorter than four bytes fails in the same way as one with the wrong signature.
    if (stream_->Read(sig, 4) != 4 || std::memcmp(sig, FilerSignature, 4) != 0)
        ReadError("Invalid stream format");
}

// The prefix is optional. A first byte with a high nibble of F carries flags in its low nibble,
// and 0xF4, for example, yields flags 4; a child position follows only if ffChildPos is set.
void TReader::ReadPrefix(uint8_t& Flags, int32_t& AChildPos)
{
    Flags = 0;
    AChildPos = 0;
    uint8_t b;
    if (stream_->Read(&b, 1) != 1) ReadError("Stream read error");
    if ((b & 0xF0) == 0xF0) {
        Flags = b & 0x0F;
        if (Flags & ffChildPos) AChildPos = ReadInteger();
    } else {
        // Without a prefix this byte is the length of the class name, so it goes back for the
        // ReadStr that follows.
        stream_->Seek(-1, soCurrent);
    }
}

// Peeks at the next tag by reading it and stepping back one byte, so the stream must be able to
// seek.
TValueType TReader::NextValue()
{
    TValueType t = ReadValue();
    stream_->Seek(-1, soCurrent);
    return t;
}

TValueType TReader::ReadValue() { return static_cast<TValueType>(readByte()); }

bool TReader::EndOfList() { return NextValue() == vaNull; }

// Consumes the tag on a match. On a mismatch it steps back and skips the whole value before
// raising the error, which leaves the stream at the start of the next item.
void TReader::CheckValue(TValueType Value)
{
    if (ReadValue() != Value) {
        stream_->Seek(-1, soCurrent);
        SkipValue();
        ReadError("Invalid property value");
    }
}

void TReader::ReadListBegin() { CheckValue(vaList); }
void TReader::ReadListEnd() { CheckValue(vaNull); }

// Reads a bare short string: one length byte, then the characters, with no type tag. Class,
// component, property and set element names use this form; an empty result also marks the end of a
// set.
std::string TReader::ReadStr()
{
    uint8_t n = readByte();
    std::string s(n, '\0');
    if (n) Read(s.data(), n);
    return s;
}

// Steps over one complete value of whatever type without interpreting it. Error recovery depends
// on this covering the same layouts as the reading methods, so a new value type needs a case here
// too.
void TReader::SkipValue()
{
    TValueType t = ReadValue();
    switch (t) {
        case vaNull:
        case vaFalse:
        case vaTrue:
        case vaNil: break;
        case vaList:
            enter();
            while (!EndOfList()) SkipValue();
            ReadListEnd();
            leave();
            break;
        case vaInt8: skipBytes(1); break;
        case vaInt16: skipBytes(2); break;
        case vaInt32:
        case vaSingle: skipBytes(4); break;
        case vaDouble:
        case vaCurrency:
        case vaDate:
        case vaInt64: skipBytes(8); break;
        case vaString:
        // The short forms hold a single length byte, while the long forms below hold four.
        case vaIdent: skipBytes(readByte()); break;
        case vaBinary:
        case vaLString:
        case vaWString: skipBytes(readLength()); break;
        case vaSet:
            // A set is a run of short strings closed by an empty one, so the loop needs no body.
            while (!ReadStr().empty()) {}
            break;
        case vaCollection:
            enter();
            while (!EndOfList()) {
                // An item may carry an integer in front of its list; it is stepped over when
                // present.
                if (isIntType(NextValue())) SkipValue();
                ReadListBegin();
                while (!EndOfList()) {
                    // Inside an item, entries are pairs of an untagged name and a tagged value.
                    ReadStr();
                    SkipValue();
                }
                ReadListEnd();
            }
            ReadListEnd();
            leave();
            break;
        default: ReadError("Invalid property value type");
    }
}

// Accepts an integer of any stored width and widens it with its sign, so the reader need not know
// which width the writer chose.
int64_t TReader::ReadInt64()
{
    TValueType t = ReadValue();
    switch (t) {
        // The cast through int8_t restores the sign: byte FF becomes -1, not 255.
        case vaInt8: return int8_t(readByte());
        case vaInt16: {
            uint8_t bytes[2];
            Read(bytes, 2);
            // Bytes are joined unsigned, then reinterpreted; 38 FF gives 0xFF38, which is -200.
            return int16_t(uint16_t(bytes[0] | bytes[1] << 8));
        }
        case vaInt32: {
            uint8_t bytes[4];
            Read(bytes, 4);
            return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                           uint32_t(bytes[3]) << 24);
        }
        case vaInt64: {
            uint8_t b[8];
            Read(b, 8);
            uint64_t v = 0;
            // Starts at the last byte because the lowest one is stored first; the result does not
            // depend on the byte order of the machine.
            for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
            return int64_t(v);
        }
        default:
            // Goes back to the tag so that SkipValue can pass over the whole unsuitable value
            // before the error is raised.
            stream_->Seek(-1, soCurrent);
            SkipValue();
            ReadError("Invalid property value");
    }
}

int32_t TReader::ReadInteger()
{
    int64_t v = ReadInt64();
    // A value stored in 64 bits is accepted if it fits in 32; otherwise it is an error and not a
    // truncation.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        ReadError("Invalid property value");
    return int32_t(v);
}

bool TReader::ReadBoolean()
{
    TValueType t = ReadValue();
    if (t == vaTrue) return true;
    if (t == vaFalse) return false;
    stream_->Seek(-1, soCurrent);
    SkipValue();
    ReadError("Invalid property value");
}

static double bytesToDouble(const uint8_t* b)
{
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = u << 8 | b[i];
    double d;
    // Copies the bit pattern, which avoids the aliasing problem of a pointer cast.
    std::memcpy(&d, &u, 8);
    return d;
}

// Accepts the floating tags, currency, dates, integers and two identifiers. It peeks first because
// ReadSingle, ReadCurrency and ReadInt64 expect to read the tag themselves.
double TReader::ReadFloat()
{
    TValueType t = NextValue();
    switch (t) {
        case vaDouble:
        case vaDate: {
            ReadValue();
            uint8_t b[8];
            Read(b, 8);
            return bytesToDouble(b);
        }
        case vaSingle: return ReadSingle();
        // Currency is an integer count of ten-thousandths: 123400 becomes 12.34.
        case vaCurrency: return double(ReadCurrency()) / 10000.0;
        case vaIdent: {
            std::string s = ReadIdent();
            double d;
            // NAN and INF are the only identifiers accepted as numbers; the name check keeps other
            // words away from the conversion.
            if ((SameText(s, "NAN") || SameText(s, "INF")) && TryStrToFloat(s, d)) return d;
            ReadError("Invalid property value");
        }
        default:
            if (isIntType(t)) return double(ReadInt64());
            SkipValue();
            ReadError("Invalid property value");
    }
}

float TReader::ReadSingle()
{
    if (ReadValue() != vaSingle) {
        stream_->Seek(-1, soCurrent);
        // ReadFloat calls back here only for a vaSingle tag, which has just been ruled out, so the
        // two cannot recurse endlessly.
        return float(ReadFloat());
    }
    uint8_t bytes[4];
    Read(bytes, 4);
    uint32_t u =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Returns the value scaled by 10000. A value stored as another numeric type is read as a double
// and scaled here, so 12.34 gives 123400.
int64_t TReader::ReadCurrency()
{
    if (ReadValue() != vaCurrency) {
        stream_->Seek(-1, soCurrent);
        double d = ReadFloat();
        // Scaling multiplies by 10000, and 9.2e14 becomes 9.2e18, just under the int64_t maximum
        // of about 9.22e18. NaN and infinity cannot be rounded to an integer either, so they are
        // refused too.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e14) ReadError("Invalid property value");
        return std::llround(d * 10000.0);
    }
    uint8_t b[8];
    Read(b, 8);
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
    return int64_t(v);
}

double TReader::ReadDate() { return ReadFloat(); }

// The long and wide forms are read alike: the length counts bytes, and the bytes are returned
// without conversion.
std::string TReader::ReadString()
{
    TValueType t = ReadValue();
    int64_t n;
    switch (t) {
        case vaString: n = readByte(); break;
        case vaLString:
        case vaWString: n = readLength(); break;
        default:
            stream_->Seek(-1, soCurrent);
            SkipValue();
            ReadError("Invalid property value");
    }
    std::string s(size_t(n), '\0');
    if (n) Read(s.data(), n);
    return s;
}

// The counterpart of WriteIdent, which stores four words as bare tags. Those tags turn back into
// their words here, so an enumeration value named True survives the round trip.
std::string TReader::ReadIdent()
{
    TValueType t = ReadValue();
    switch (t) {
        case vaIdent: {
            std::string s(readByte(), '\0');
            if (!s.empty()) Read(s.data(), int64_t(s.size()));
            return s;
        }
        case vaFalse: return "False";
        case vaTrue: return "True";
        case vaNil: return "nil";
        case vaNull: return "Null";
        default:
            stream_->Seek(-1, soCurrent);
            SkipValue();
            ReadError("Invalid property value");
    }
}

// Takes either a character code, where 65 gives 'A', or a string of exactly one byte. Empty and
// longer strings are errors.
char TReader::ReadChar()
{
    if (isIntType(NextValue())) return char(ReadInteger());
    std::string s = ReadString();
    if (s.size() != 1) ReadError("Invalid property value");
    return s[0];
}

// The stored tag decides the variant type, so the width of an integer is kept. vaNil stands for an
// empty variant and vaNull for a Null one, which are different values.
Variant TReader::ReadVariant()
{
    TValueType t = NextValue();
    switch (t) {
        case vaNil: ReadValue(); return Variant();
        case vaNull: ReadValue(); return Variant::Null();
        case vaInt8: return Variant::ShortInt(int8_t(ReadInt64()));
        case vaInt16: return Variant::SmallInt(int16_t(ReadInt64()));
        case vaInt32: return Variant(int(ReadInt64()));
        case vaInt64: return Variant::Int64(ReadInt64());
        case vaDouble: return Variant(ReadFloat());
        case vaDate: return Variant::Date(ReadFloat());
        case vaSingle: return Variant(ReadSingle());
        case vaCurrency: return Variant::Currency(double(ReadCurrency()) / 10000.0);
        case vaFalse:
        case vaTrue: return Variant(ReadBoolean());
        case vaString:
        case vaLString: return Variant(ReadString());
        case vaWString: return Variant::OleStr(ReadString());
        default: SkipValue(); ReadError("Invalid property value");
    }
}

// Looks in the root's class first and asks OnFindMethod only if that gives nothing.
TMethod TReader::FindMethod(TComponent* Root, const std::string& MethodName)
{
    TMethod m;
    if (Root)
        if (const TMethodEntry* e = Root->ClassType()->FindMethod(MethodName)) {
            m = e->Method;
            // The cast to void pointer yields the address of the complete object. WriteProperty
            // compares Data with the same cast, so both must stay in step.
            m.Data = dynamic_cast<void*>(Root);
            m.Object = Root;
        }
    if (!m.Assigned()) {
        // The handler has to clear this flag to accept the method; filling in m alone still ends
        // in the exception.
        bool error = true;
        if (OnFindMethod) OnFindMethod(this, MethodName, m, error);
        if (error) throw EMethodNotFound("Method '" + MethodName + "' not found");
    }
    return m;
}

// Tries the class registry, then the event. Whichever supplies the class, it must descend from
// TComponent, because the callers construct it as one.
TClass TReader::FindComponentClass(const std::string& ClassName)
{
    TClass c = GetClass(ClassName);
    if (!c && OnFindComponentClass) OnFindComponentClass(this, ClassName, c);
    if (!c) throw EClassNotFound("Class " + ClassName + " not found");
    if (!c->InheritsFrom(TComponent::StaticClass()))
        throw EReadError("Class " + ClassName + " is not a component class");
    return c;
}

// Returns true only if an OnError handler marked the message as handled; without a handler the
// caller has to throw.
bool TReader::Error(const std::string& Message)
{
    bool handled = false;
    if (OnError) OnError(this, Message, handled);
    return handled;
}

void TReader::DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                             const TWriterProc& WriteData, bool HasData)
{
    (void)WriteData;
    (void)HasData;
    // ReadProperty calls the object's DefineProperties with the wanted name in definedName_, and
    // this picks out the one matching entry. The flag is set before the callback, and later
    // entries are ignored once a match is found. The callback must consume exactly the stored
    // value, since nothing skips what it leaves behind.
    if (!propFound_ && ReadData && SameText(Name, definedName_)) {
        propFound_ = true;
        ReadData(this);
    }
}

void TReader::DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                                   const TStreamProc& WriteData, bool HasData)
{
    (void)WriteData;
    (void)HasData;
    if (!propFound_ && ReadData && SameText(Name, definedName_)) {
        propFound_ = true;
        CheckValue(vaBinary);
        int64_t n = readLength();
        // The block is copied into its own stream, so the callback cannot run on into the
        // following properties, and the main stream stands after the block however much the
        // callback reads.
        TMemoryStream ms;
        ms.SetSize(n);
        if (n) Read(ms.Memory(), n);
        ms.SetPosition(0);
        ReadData(&ms);
    }
}

// Reads one value as the property's declared type requires and assigns it. Throwing in the middle
// of a value is fine here, because ReadProperty goes back to the value's start when a handler lets
// reading go on.
void TReader::readPropValue(TPersistent* instance, const TPropInfo* p)
{
    TTypeKind k = p->Kind();
    // A class property may be read-only, since a collection is filled in place; the branches below
    // that assign a reference check for themselves.
    if (k != tkClass && !p->Writable()) ReadError("Property " + p->Name + " is read-only");
    switch (k) {
        case tkInteger: {
            int64_t v;
            // An integer type can have named constants. A name is translated by the type's own
            // IdentToInt, and an unknown one is an error.
            if (NextValue() == vaIdent) {
                std::string id = ReadIdent();
                if (!p->PropType->IdentToInt || !p->PropType->IdentToInt(id, v))
                    ReadError("Invalid property value");
            } else {
                v = ReadInt64();
            }
            SetOrdProp(instance, p, v);
            break;
        }
        // Going through uint8_t keeps character codes above 127 positive where char is signed:
        // 0xE9 is stored as 233, not -23.
        case tkChar: SetOrdProp(instance, p, uint8_t(ReadChar())); break;
        case tkInt64: SetOrdProp(instance, p, ReadInt64()); break;
        case tkEnumeration: {
            TValueType t = NextValue();
            if (p->PropType == &TypeInfoBoolean && (t == vaTrue || t == vaFalse)) {
                SetOrdProp(instance, p, ReadBoolean() ? 1 : 0);
            } else if (isIntType(t)) {
                // Ordinals are accepted as well as names, because the writer falls back to the
                // number when a value has no name.
                SetOrdProp(instance, p, ReadInt64());
            } else {
                int v = p->PropType->GetEnumValue(ReadIdent());
                if (v < 0) ReadError("Invalid property value");
                SetOrdProp(instance, p, v);
            }
            break;
        }
        case tkSet: {
            CheckValue(vaSet);
            int64_t bits = 0;
            bool bad = false;
            // Each name sets the bit of its ordinal, so elements 0 and 3 give 1 + 8 = 9. Unknown
            // names are only noted, and the loop runs to the closing empty string before the error
            // is raised.
            for (std::string n = ReadStr(); !n.empty(); n = ReadStr()) {
                const TTypeInfo* comp = p->PropType->CompType;
                int v = comp ? comp->GetEnumValue(n) : -1;
                if (v < 0 || v > 63)
                    bad = true;
                else
                    bits |= int64_t(1) << v;
            }
            if (bad) ReadError("Invalid property value");
            SetOrdProp(instance, p, bits);
            break;
        }
        case tkFloat: SetFloatProp(instance, p, ReadFloat()); break;
        case tkString: SetStrProp(instance, p, ReadString()); break;
        case tkVariant: SetVariantProp(instance, p, ReadVariant()); break;
        case tkMethod: {
            if (NextValue() == vaNil) {
                ReadValue();
                SetMethodProp(instance, p, TMethod());
            } else {
                SetMethodProp(instance, p, FindMethod(root_, ReadIdent()));
            }
            break;
        }
        case tkClass: {
            TValueType t = NextValue();
            if (t == vaNil) {
                ReadValue();
                if (!p->Writable()) ReadError("Property " + p->Name + " is read-only");
                SetObjectProp(instance, p, nullptr);
            } else if (t == vaCollection) {
                ReadValue();
                auto* coll = dynamic_cast<TCollection*>(GetObjectProp(instance, p));
                if (!coll) {
                    stream_->Seek(-1, soCurrent);
                    SkipValue();
                    ReadError("Invalid property value");
                }
                ReadCollection(coll);
            } else if (t == vaIdent) {
                std::string name = ReadIdent();
                if (!p->Writable()) ReadError("Property " + p->Name + " is read-only");
                auto* owner = dynamic_cast<TComponent*>(instance);
                // The named component may come later in the stream, so the reference is queued.
                // resolveFixups sets it once the whole tree has been read.
                fixups_.push_back({owner, instance, p, name});
            } else {
                SkipValue();
                ReadError("Invalid property value");
            }
            break;
        }
        default: SkipValue(); ReadError("Invalid property value");
    }
}

// Reads a name and its value. Dots in the name lead through nested objects, and a name with no
// usable published property is offered to DefineProperties.
void TReader::ReadProperty(TPersistent* AInstance)
{
    propName_ = ReadStr();
    // Remembered so that error recovery can restart at the value, wherever the failure left the
    // stream.
    int64_t valueStart = stream_->Position();
    try {
        if (propName_.empty()) ReadError("Invalid property name");
        TPersistent* inst = AInstance;
        std::string_view path = propName_;
        size_t dot;
        // For Font.Size the loop moves from AInstance to its Font object and leaves Size in path.
        // Each step needs an existing object; nothing is created on the way.
        while ((dot = path.find('.')) != std::string_view::npos) {
            std::string_view seg = path.substr(0, dot);
            const TPropInfo* p = inst->ClassType()->FindProp(seg);
            auto* next = p && p->Kind() == tkClass && p->GetObj ? dynamic_cast<TPersistent*>(p->GetObj(inst))
                                                                : nullptr;
            if (!next) ReadError("Invalid property path");
            inst = next;
            path.remove_prefix(dot + 1);
        }
        const TPropInfo* p = inst->ClassType()->FindProp(path);
        if (p && (p->Writable() || p->Kind() == tkClass)) {
            readPropValue(inst, p);
        } else {
            // These fields tell DefineProperty and DefineBinaryProperty which name is wanted and
            // report back whether it was found.
            propFound_ = false;
            definedName_ = std::string(path);
            TPersistent* saved = defining_;
            defining_ = inst;
            try {
                inst->DefineProperties(this);
            } catch (...) {
                defining_ = saved;
                throw;
            }
            defining_ = saved;
            if (!propFound_) {
                if (p) ReadError("Property " + std::string(path) + " is read-only");
                ReadError("Property " + std::string(path) + " does not exist");
            }
        }
    } catch (const Exception& e) {
        std::string owner;
        if (auto* c = dynamic_cast<TComponent*>(AInstance)) owner = c->GetName();
        // A component without a name is reported by its class, so the message still shows where
        // the failure happened.
        if (owner.empty()) owner = AInstance->ClassName();
        std::string msg = "Error reading " + owner + "." + propName_ + ": " + e.Message;
        if (!Error(msg)) throw EReadError(msg);
        // Handled: go on after the value.
        stream_->SetPosition(valueStart);
        SkipValue();
    }
}

// Replaces the existing items with those in the stream. BeginUpdate and EndUpdate stay paired when
// an item fails, so the collection is not left locked.
void TReader::ReadCollection(TCollection* Collection)
{
    enter();
    Collection->BeginUpdate();
    try {
        Collection->Clear();
        while (!EndOfList()) {
            if (isIntType(NextValue())) ReadInteger();  // the item's order; items keep stream order
            ReadListBegin();
            TCollectionItem* item = Collection->Add();
            while (!EndOfList()) ReadProperty(item);
            ReadListEnd();
        }
        ReadListEnd();
    } catch (...) {
        Collection->EndUpdate();
        leave();
        throw;
    }
    Collection->EndUpdate();
    leave();
}

// Wraps readDataInner so that the nesting count is restored on success and on failure.
void TReader::ReadData(TComponent* Instance)
{
    enter();
    try {
        readDataInner(Instance);
    } catch (...) {
        leave();
        throw;
    }
    leave();
}

// Reads two lists in a row, each with its own end mark: the properties, then the child components.
// WriteData produces the same order.
void TReader::readDataInner(TComponent* Instance)
{
    while (!EndOfList()) ReadProperty(Instance);
    ReadListEnd();
    TComponent* savedOwner = Owner;
    TComponent* savedParent = Parent;
    // Children get the owner and parent that Instance names for them; with no owner given, the
    // root owns them. Both fields are put back afterwards because the siblings of Instance need
    // the old values.
    Owner = Instance->GetChildOwner();
    if (!Owner) Owner = root_;
    Parent = Instance->GetChildParent();
    try {
        while (!EndOfList()) ReadComponent(nullptr);
        ReadListEnd();
    } catch (...) {
        Owner = savedOwner;
        Parent = savedParent;
        throw;
    }
    Owner = savedOwner;
    Parent = savedParent;
}

// Reads a list of components without a signature. AOwner also serves as the root, so references
// and event handlers are looked up in it. Proc sees each component before references are resolved
// and before Loaded.
void TReader::ReadComponents(TComponent* AOwner, TComponent* AParent, const TGetChildProc& Proc)
{
    TComponent* savedOwner = Owner;
    TComponent* savedParent = Parent;
    TComponent* savedRoot = root_;
    Owner = AOwner;
    Parent = AParent;
    root_ = AOwner;
    try {
        while (!EndOfList()) {
            TComponent* c = ReadComponent(nullptr);
            if (Proc) Proc(c);
        }
        ReadListEnd();
        resolveFixups();
        finishLoaded(true);
    } catch (...) {
        finishLoaded(false);
        Owner = savedOwner;
        Parent = savedParent;
        root_ = savedRoot;
        throw;
    }
    Owner = savedOwner;
    Parent = savedParent;
    root_ = savedRoot;
}

// Reads one component and its subtree. The target is the one passed in, or one of that name in
// Owner with a suitable class, or a newly created one.
TComponent* TReader::ReadComponent(TComponent* Component)
{
    enter();
    uint8_t flags;
    int32_t pos;
    TComponent* result = Component;
    bool created = false;
    try {
        ReadPrefix(flags, pos);
        std::string className = ReadStr();
        std::string name = ReadStr();
        if (!IsValidIdent(className)) ReadError("Invalid class name in object stream");
        if (!result && Owner) {
            TComponent* existing = Owner->FindComponent(name);
            // The class must match as well as the name; a component of an unrelated class is left
            // alone and a new one is created.
            if (existing && existing->InheritsFromName(className)) result = existing;
        }
        if (!result) {
            TClass cls = FindComponentClass(className);
            TObject* o = cls->Create(Owner);
            result = dynamic_cast<TComponent*>(o);
            created = true;
            if (!result) {
                // The cast failed but the object exists, so it is deleted through the original
                // pointer.
                delete o;
                ReadError("Class " + className + " is not a component class");
            }
            std::string n = name;
            // A handler may change the name before it is set, for instance to avoid a clash with
            // an existing one.
            if (OnSetName) OnSetName(this, result, n);
            result->SetName(n);
        }
        result->IncludeState(csLoading | csReading);
        // The parent is set before the properties are read, so they are applied to a component
        // already in place.
        if (Parent && Parent != result) result->SetParentComponent(Parent);
        if ((flags & ffChildPos) && Parent) Parent->SetChildOrder(result, pos);
        result->ReadState(this);
        // Only csReading ends here. csLoading stays on, because references are still open and
        // Loaded has not run.
        result->ExcludeState(csReading);
        // Added after ReadState, so components completed inside it come earlier in the list. The
        // search keeps a component that is read twice from getting two Loaded calls.
        if (std::find(loaded_.begin(), loaded_.end(), result) == loaded_.end()) loaded_.push_back(result);
    } catch (...) {
        // Only a component created here is freed; a supplied or existing one belongs to someone
        // else. Its entries go first, so that neither list keeps a pointer to it.
        if (created && result) {
            loaded_.erase(std::remove(loaded_.begin(), loaded_.end(), result), loaded_.end());
            fixups_.erase(std::remove_if(fixups_.begin(), fixups_.end(),
                                         [&](const Fixup& f) { return f.Instance == result; }),
                          fixups_.end());
            result->Free();
        }
        leave();
        throw;
    }
    leave();
    return result;
}

// Sets the queued references. A name is tried as the root itself, then as a component of the root,
// then through the global hook. A name that is not found leaves the property as it is, without an
// error.
void TReader::resolveFixups()
{
    std::vector<Fixup> list;
    list.swap(fixups_);
    for (const Fixup& f : list) {
        TComponent* target = nullptr;
        const std::string& n = f.Name;
        if (root_ && SameText(n, root_->GetName())) {
            target = root_;
        } else if (root_ && (target = root_->FindComponent(n))) {
        } else {
            size_t dot = n.find('.');
            std::string first = dot == std::string::npos ? n : n.substr(0, dot);
            TComponent* base = FindGlobalComponent ? FindGlobalComponent(first) : nullptr;
            // For Data1.Table1 the hook finds Data1, and Table1 is then looked up among its
            // components.
            if (base && dot != std::string::npos) base = base->FindComponent(n.substr(dot + 1));
            target = base;
        }
        if (target) {
            try {
                SetObjectProp(f.Target, f.Prop, target);
            } catch (const Exception& e) {
                // A setter that rejects its target goes through the same handler as other read
                // errors; if handled, the remaining references are still processed.
                if (!Error("Error reading " + f.Prop->Name + ": " + e.Message)) throw EReadError(e.Message);
            }
        }
    }
}

// Ends a load. On failure the components lose their loading flags and Loaded is not called; on
// success Loaded runs now, or later if a global load is open.
void TReader::finishLoaded(bool ok)
{
    std::vector<TComponent*> list;
    list.swap(loaded_);
    fixups_.clear();
    if (!ok) {
        for (TComponent* c : list) c->ExcludeState(csLoading | csReading);
        return;
    }
    if (globalLoadingDepth > 0) {
        auto& g = globalLoaded();
        for (TComponent* c : list)
            if (std::find(g.begin(), g.end(), c) == g.end()) g.push_back(c);
    } else {
        for (TComponent* c : list) c->Loaded();
    }
}

// Reads a complete stream into Root, or creates the root from the class name in the stream if Root
// is null. In the latter case the caller owns the result.
TComponent* TReader::ReadRootComponent(TComponent* Root)
{
    bool created = false;
    // Left-over state from an earlier read must not affect this one.
    depth_ = 0;
    loaded_.clear();
    fixups_.clear();
    try {
        ReadSignature();
        uint8_t flags;
        int32_t pos;
        ReadPrefix(flags, pos);
        std::string className = ReadStr();
        std::string name = ReadStr();
        if (!IsValidIdent(className)) ReadError("Invalid class name in object stream");
        if (!Root) {
            TClass cls = FindComponentClass(className);
            TObject* o = cls->Create(nullptr);
            Root = dynamic_cast<TComponent*>(o);
            if (!Root) {
                delete o;
                ReadError("Class " + className + " is not a component class");
            }
            created = true;
        }
        SetRoot(Root);
        // Top-level children are owned by the root unless it names another owner in readDataInner.
        Owner = Root;
        Parent = nullptr;
        Root->IncludeState(csLoading | csReading);
        // At design time the existing name stays. Otherwise the stored name is made unique among
        // global components: if Main is taken by another component, Main_1 and then Main_2 are
        // tried.
        if (!(Root->ComponentState() & csDesigning) && !name.empty() && name != Root->GetName()) {
            std::string n = name;
            if (FindGlobalComponent) {
                TComponent* other = FindGlobalComponent(n);
                for (int i = 1; other && other != Root; ++i) {
                    n = name + "_" + IntToStr(i);
                    other = FindGlobalComponent(n);
                }
            }
            Root->SetName(n);
        }
        // Added before its contents are read, so the root comes first in the list and its Loaded
        // runs before those of its children.
        loaded_.push_back(Root);
        Root->ReadState(this);
        Root->ExcludeState(csReading);
        // References are set before Loaded runs, so Loaded can rely on those that were found.
        resolveFixups();
        finishLoaded(true);
    } catch (...) {
        if (created) {
            // The lists are emptied before the root is freed, so no pointers into the destroyed
            // tree remain. A root supplied by the caller survives and only has its loading flags
            // cleared.
            loaded_.clear();
            fixups_.clear();
            Root->Free();
        } else {
            finishLoaded(false);
        }
        root_ = nullptr;
        throw;
    }
    return Root;
}

// ---- TWriter -------------------------------------------------------------------------------

void TWriter::WriteSignature() { Write(FilerSignature, 4); }

void TWriter::WritePrefix(uint8_t Flags, int32_t AChildPos)
{
    // No flags means no prefix byte at all, and ReadPrefix recognizes that case from the high
    // nibble.
    if (!Flags) return;
    uint8_t b = 0xF0 | (Flags & 0x0F);
    Write(&b, 1);
    if (Flags & ffChildPos) WriteInteger(AChildPos);
}

void TWriter::WriteValue(TValueType Value) { Write(&Value, 1); }

void TWriter::WriteStr(const std::string& Value)
{
    // The length is stored in one byte, so 255 characters is the limit. The message quotes only
    // the first 64 characters.
    if (Value.size() > 255) throw EWriteError("Name too long for an object stream: " + Value.substr(0, 64));
    uint8_t n = uint8_t(Value.size());
    Write(&n, 1);
    Write(Value.data(), n);
}

static void putLE(TWriter* w, uint64_t v, int bytes)
{
    uint8_t b[8];
    // Stores the lowest byte first, using shifts and not the memory layout, so files are the same
    // on every machine. 300 in two bytes is 2C 01. At most 8 bytes fit the buffer.
    for (int i = 0; i < bytes; ++i) b[i] = uint8_t(v >> (8 * i));
    w->Write(b, bytes);
}

// Picks the narrowest tag that holds the value: 100 takes one byte after the tag, 200 takes two
// because a signed byte ends at 127, and 40000 takes four.
void TWriter::WriteInteger(int64_t Value)
{
    if (Value >= -128 && Value <= 127) {
        WriteValue(vaInt8);
        putLE(this, uint64_t(Value), 1);
    } else if (Value >= -32768 && Value <= 32767) {
        WriteValue(vaInt16);
        putLE(this, uint64_t(Value), 2);
    } else if (Value >= std::numeric_limits<int32_t>::min() && Value <= std::numeric_limits<int32_t>::max()) {
        WriteValue(vaInt32);
        putLE(this, uint64_t(Value), 4);
    } else {
        WriteValue(vaInt64);
        putLE(this, uint64_t(Value), 8);
    }
}

static void putDouble(TWriter* w, double v)
{
    uint64_t u;
    std::memcpy(&u, &v, 8);
    putLE(w, u, 8);
}

void TWriter::WriteFloat(double Value)
{
    WriteValue(vaDouble);
    putDouble(this, Value);
}

void TWriter::WriteSingle(float Value)
{
    WriteValue(vaSingle);
    uint32_t u;
    std::memcpy(&u, &Value, 4);
    putLE(this, u, 4);
}

void TWriter::WriteCurrency(int64_t Scaled)
{
    WriteValue(vaCurrency);
    putLE(this, uint64_t(Scaled), 8);
}

void TWriter::WriteDate(double Value)
{
    WriteValue(vaDate);
    putDouble(this, Value);
}

// Up to 255 bytes use a one-byte length, longer strings a four-byte one: 255 bytes take the short
// form, 256 the long one.
void TWriter::WriteString(const std::string& Value)
{
    if (Value.size() <= 255) {
        WriteValue(vaString);
        uint8_t n = uint8_t(Value.size());
        Write(&n, 1);
    } else {
        if (Value.size() > 0xFFFFFFFFu) throw EWriteError("String too long for an object stream");
        WriteValue(vaLString);
        putLE(this, Value.size(), 4);
    }
    Write(Value.data(), int64_t(Value.size()));
}

void TWriter::WriteIdent(const std::string& Ident)
{
    // These words have tags of their own, compared without regard to case, so their original
    // spelling is not kept: TRUE comes back as True.
    if (SameText(Ident, "False"))
        WriteValue(vaFalse);
    else if (SameText(Ident, "True"))
        WriteValue(vaTrue);
    else if (SameText(Ident, "nil"))
        WriteValue(vaNil);
    else if (SameText(Ident, "Null"))
        WriteValue(vaNull);
    else {
        WriteValue(vaIdent);
        WriteStr(Ident);
    }
}

void TWriter::WriteVariant(const Variant& Value)
{
    switch (Value.VarType()) {
        case varEmpty: WriteValue(vaNil); break;
        case varNull: WriteValue(vaNull); break;
        case varShortInt:
            WriteValue(vaInt8);
            putLE(this, uint64_t(Value.AsInt64()), 1);
            break;
        case varSmallint:
        // The stored integers are signed, so an unsigned type moves up one width: byte 200 would
        // read back as -56 from vaInt8. The same holds for words and long words below. After
        // reading, the variant has the wider signed type.
        case varByte:
            WriteValue(vaInt16);
            putLE(this, uint64_t(Value.AsInt64()), 2);
            break;
        case varInteger:
        case varWord:
            WriteValue(vaInt32);
            putLE(this, uint64_t(Value.AsInt64()), 4);
            break;
        case varLongWord:
        case varInt64:
            WriteValue(vaInt64);
            putLE(this, uint64_t(Value.AsInt64()), 8);
            break;
        case varSingle: WriteSingle(float(Value.AsDouble())); break;
        case varDouble: WriteFloat(Value.AsDouble()); break;
        case varDate: WriteDate(Value.AsDouble()); break;
        case varCurrency: WriteCurrency(Value.AsCurrencyScaled()); break;
        case varBoolean: WriteBoolean(Value.AsBoolean()); break;
        case varString: WriteString(Value.AsString()); break;
        case varOleStr: {
            std::string s = Value.AsString();
            WriteValue(vaWString);
            // The length is the byte count of the string as AsString returns it, which is what
            // ReadString expects.
            putLE(this, s.size(), 4);
            Write(s.data(), int64_t(s.size()));
            break;
        }
        default: throw EWriteError("Invalid variant type " + Variant::TypeName(Value.VarType()));
    }
}

void TWriter::WriteBinary(const void* Buffer, int64_t Count)
{
    WriteValue(vaBinary);
    putLE(this, uint64_t(Count), 4);
    Write(Buffer, Count);
}

// The prefix holds the path to the nested object being written, so Size inside Font is stored as
// Font.Size.
void TWriter::writePropName(const std::string& name) { WriteStr(prefix_ + name); }

void TWriter::DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                             const TWriterProc& WriteData, bool HasData)
{
    (void)ReadData;
    // HasData is the object's own decision on whether there is something to store; if false, not
    // even the name is written.
    if (HasData && WriteData) {
        writePropName(Name);
        WriteData(this);
    }
}

void TWriter::DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                                   const TStreamProc& WriteData, bool HasData)
{
    (void)ReadData;
    if (HasData && WriteData) {
        writePropName(Name);
        // The length comes before the data in the stream, so the block is collected in memory
        // first.
        TMemoryStream ms;
        WriteData(&ms);
        WriteBinary(ms.Memory(), ms.Size());
    }
}

// Starts a complete stream. With an ancestor, the root's properties that equal the ancestor's are
// left out, so the result has to be read into an object that already has those values.
void TWriter::WriteDescendent(TComponent* Root, TComponent* AAncestor)
{
    SetRoot(Root);
    RootAncestor = AAncestor;
    Ancestor = AAncestor;
    prefix_.clear();
    depth_ = 0;
    WriteSignature();
    WriteComponent(Root);
}

// Writes the header that ReadComponent expects, then hands over to the component's WriteState.
// csWriting is cleared on failure too.
void TWriter::WriteComponent(TComponent* Component)
{
    if (++depth_ > MaxNesting) {
        --depth_;
        throw EWriteError("Objects nested too deeply to write");
    }
    Component->IncludeState(csWriting);
    try {
        uint8_t flags = 0;
        if (Component->ComponentState() & csInline) flags |= ffInline;
        // Depth 1 is the root, so only the root is marked as a descendant of the ancestor.
        if (Ancestor && depth_ == 1) flags |= ffInherited;
        WritePrefix(flags, 0);
        WriteStr(Component->ClassName());
        WriteStr(Component->GetName());
        Component->WriteState(this);
    } catch (...) {
        Component->ExcludeState(csWriting);
        --depth_;
        throw;
    }
    Component->ExcludeState(csWriting);
    --depth_;
}

void TWriter::WriteData(TComponent* Instance)
{
    std::string savedPrefix = prefix_;
    // Children are called while the parent's prefix may be set, but a component's property names
    // start afresh at the component.
    prefix_.clear();
    WriteProperties(Instance);
    WriteListEnd();
    prefix_ = savedPrefix;
    TPersistent* savedAncestor = Ancestor;
    // The ancestor given belongs to Instance and not to its children, so they are compared with
    // plain defaults.
    Ancestor = nullptr;
    if (!IgnoreChildren) Instance->GetChildren([this](TComponent* c) { WriteComponent(c); }, root_);
    Ancestor = savedAncestor;
    // The end mark of the child list is written even when children are ignored, because the reader
    // expects both lists.
    WriteListEnd();
}

void TWriter::WriteProperties(TPersistent* Instance)
{
    for (const TPropInfo* p : Instance->ClassType()->Properties()) {
        if (!p->IsStored(Instance)) continue;
        // A read-only simple property could not be assigned on reading. Read-only class properties
        // pass, since their contents are written.
        if (p->Kind() != tkClass && !p->Writable()) continue;
        if (PropertyFilter && !PropertyFilter(Instance, p)) continue;
        WriteProperty(Instance, p);
    }
    TPersistent* saved = defining_;
    defining_ = Instance;
    try {
        // Runs after the published properties; the object calls back into DefineProperty or
        // DefineBinaryProperty of this writer.
        Instance->DefineProperties(this);
    } catch (...) {
        defining_ = saved;
        throw;
    }
    defining_ = saved;
}

// The ancestor's value of the same property, when the ancestor has it.
static const TPropInfo* ancestorProp(TPersistent* ancestor, const TPropInfo* p)
{
    if (!ancestor) return nullptr;
    const TPropInfo* a = ancestor->ClassType()->FindProp(p->Name);
    // The kinds must agree because isDefault reads both values with the same getter.
    return a && a->Kind() == p->Kind() ? a : nullptr;
}

// Tells whether a value can be left out. If the ancestor has the property, its value alone
// decides; the declared default then plays no part.
bool TWriter::isDefault(TPersistent* instance, const TPropInfo* p, TPersistent* ancestor)
{
    const TPropInfo* a = ancestorProp(ancestor, p);
    switch (p->Kind()) {
        case tkInteger:
        case tkChar:
        case tkEnumeration:
        case tkSet:
        case tkInt64: {
            int64_t v = GetOrdProp(instance, p);
            if (a) return v == GetOrdProp(ancestor, a);
            // An ordinal property without a declared default is always written, even when it is
            // zero.
            return p->HasDefault && v == p->Default;
        }
        case tkFloat: {
            double v = GetFloatProp(instance, p);
            // NaN equals nothing, itself included, so it is always written.
            return a ? v == GetFloatProp(ancestor, a) : v == 0;
        }
        case tkString: {
            std::string v = GetStrProp(instance, p);
            return a ? v == GetStrProp(ancestor, a) : v.empty();
        }
        case tkVariant: {
            Variant v = GetVariantProp(instance, p);
            return a ? v.SameTypeAndValue(GetVariantProp(ancestor, a)) : v.IsEmpty();
        }
        case tkMethod: {
            TMethod m = GetMethodProp(instance, p);
            return a ? m.SameCode(GetMethodProp(ancestor, a)) : !m.Assigned();
        }
        default: return false;
    }
}

// Builds the name that resolveFixups can look up: the plain name for the root and its own
// components, Owner.Name for a component of another owner. An empty result means that it cannot be
// referred to.
std::string TWriter::referenceName(TComponent* c)
{
    if (c->GetName().empty()) return std::string();
    if (c == root_ || c->GetOwnerComponent() == root_) return c->GetName();
    TComponent* owner = c->GetOwnerComponent();
    if (owner && !owner->GetName().empty()) return owner->GetName() + "." + c->GetName();
    return std::string();
}

void TWriter::WriteProperty(TPersistent* Instance, const TPropInfo* p)
{
    TPersistent* anc = Ancestor;
    switch (p->Kind()) {
        case tkInteger:
        case tkChar:
        case tkEnumeration:
        case tkSet:
        case tkInt64: {
            // Tested before the name is written, because a name without a value would break the
            // list.
            if (isDefault(Instance, p, anc)) return;
            int64_t v = GetOrdProp(Instance, p);
            writePropName(p->Name);
            const TTypeInfo* t = p->PropType;
            if (p->Kind() == tkEnumeration) {
                if (t == &TypeInfoBoolean) {
                    WriteBoolean(v != 0);
                } else {
                    std::string n = t->GetEnumName(v);
                    if (n.empty())
                        WriteInteger(v);
                    else
                        WriteIdent(n);
                }
            } else if (p->Kind() == tkSet) {
                WriteValue(vaSet);
                for (int i = 0; i < 64; ++i)
                    if (v & (int64_t(1) << i)) {
                        std::string n = t->CompType ? t->CompType->GetEnumName(i) : std::string();
                        if (n.empty()) n = "_" + IntToStr(i);
                        WriteStr(n);
                    }
                // The empty string closes the set; for an empty set it is all that follows the
                // tag.
                WriteStr(std::string());
            } else if (p->Kind() == tkChar) {
                WriteChar(char(v));
            } else {
                std::string ident;
                if (t->IntToIdent && t->IntToIdent(v, ident))
                    WriteIdent(ident);
                else
                    WriteInteger(v);
            }
            break;
        }
        case tkFloat: {
            if (isDefault(Instance, p, anc)) return;
            double v = GetFloatProp(Instance, p);
            writePropName(p->Name);
            if (p->PropType->FloatType == ftSingle)
                WriteSingle(float(v));
            else if (p->PropType->FloatType == ftCurr)
                WriteCurrency(std::llround(v * 10000.0));
            else if (p->PropType == &TypeInfoDateTime)
                WriteDate(v);
            else
                WriteFloat(v);
            break;
        }
        case tkString:
            if (isDefault(Instance, p, anc)) return;
            writePropName(p->Name);
            WriteString(GetStrProp(Instance, p));
            break;
        case tkVariant:
            if (isDefault(Instance, p, anc)) return;
            writePropName(p->Name);
            WriteVariant(GetVariantProp(Instance, p));
            break;
        case tkMethod: {
            if (isDefault(Instance, p, anc)) return;
            TMethod m = GetMethodProp(Instance, p);
            // An unassigned method gets this far only if the ancestor has one, so nil is written
            // to clear the inherited handler.
            if (!m.Assigned()) {
                writePropName(p->Name);
                WriteValue(vaNil);
                break;
            }
            std::string name;
            // The root's class can name the method only if the method is bound to the root object;
            // in other cases the event gets a chance.
            if (root_ && m.Data == dynamic_cast<void*>(root_)) name = root_->ClassType()->MethodName(m);
            if (name.empty() && OnFindMethodName) OnFindMethodName(this, m, name);
            // Without a name there is nothing the reader could look up, so the property is left
            // out.
            if (name.empty()) return;
            writePropName(p->Name);
            WriteIdent(name);
            break;
        }
        case tkClass: {
            TObject* obj = GetObjectProp(Instance, p);
            const TPropInfo* a = ancestorProp(anc, p);
            TObject* ancObj = a ? GetObjectProp(anc, a) : nullptr;
            if (!obj) {
                // Nil is stored only to override an object that the ancestor has; otherwise a
                // missing object needs no entry.
                if (ancObj && p->Writable()) {
                    writePropName(p->Name);
                    WriteValue(vaNil);
                }
                return;
            }
            auto* comp = dynamic_cast<TComponent*>(obj);
            // An independent component is stored as a reference by name. A subcomponent belongs to
            // its holder, so it falls through and has its properties written in place.
            if (comp && !(comp->ComponentStyle() & csSubComponent)) {
                if (!p->Writable()) return;
                std::string ref = referenceName(comp);
                if (ref.empty()) return;
                if (auto* ac = dynamic_cast<TComponent*>(ancObj); ac && SameText(referenceName(ac), ref))
                    return;
                writePropName(p->Name);
                WriteIdent(ref);
            } else if (auto* coll = dynamic_cast<TCollection*>(obj)) {
                // Collections are written whole, without comparison with the ancestor, since
                // reading clears the old items first.
                writePropName(p->Name);
                WriteCollection(coll);
            } else if (auto* pers = dynamic_cast<TPersistent*>(obj)) {
                if (++depth_ > MaxNesting) {
                    --depth_;
                    throw EWriteError("Objects nested too deeply to write");
                }
                std::string savedPrefix = prefix_;
                TPersistent* savedAnc = Ancestor;
                // Nested properties are flattened into the current list under a longer prefix, so
                // a nested object adds no begin or end mark. One whose properties are all defaults
                // may leave no trace.
                prefix_ += p->Name + ".";
                // The comparison moves down in step with the prefix. If the ancestor has no such
                // object, this is null and plain defaults apply.
                Ancestor = dynamic_cast<TPersistent*>(ancObj);
                try {
                    WriteProperties(pers);
                } catch (...) {
                    prefix_ = savedPrefix;
                    Ancestor = savedAnc;
                    --depth_;
                    throw;
                }
                prefix_ = savedPrefix;
                Ancestor = savedAnc;
                --depth_;
            }
            break;
        }
        default: break;
    }
}

// Each item is a list of its own, and one more end mark closes the collection. ReadCollection
// reverses this.
void TWriter::WriteCollection(TCollection* Value)
{
    if (++depth_ > MaxNesting) {
        --depth_;
        throw EWriteError("Objects nested too deeply to write");
    }
    WriteValue(vaCollection);
    std::string savedPrefix = prefix_;
    TPersistent* savedAnc = Ancestor;
    try {
        for (int i = 0; i < Value->Count(); ++i) {
            WriteListBegin();
            // Names inside an item are relative to the item, and items have no counterpart in the
            // ancestor, so both are reset here and restored after the loop.
            prefix_.clear();
            Ancestor = nullptr;
            WriteProperties(Value->Items(i));
            WriteListEnd();
        }
        WriteListEnd();
    } catch (...) {
        prefix_ = savedPrefix;
        Ancestor = savedAnc;
        --depth_;
        throw;
    }
    prefix_ = savedPrefix;
    Ancestor = savedAnc;
    --depth_;
}

// ---- any persistent object -----------------------------------------------------------------

void WriteObjToStream(TStream* Stream, TPersistent* Instance)
{
    if (auto* c = dynamic_cast<TComponent*>(Instance)) {
        Stream->WriteComponent(c);
        return;
    }
    // Streams hold components, so any other persistent object travels as a property of a temporary
    // holder. ReadObjFromStream must wrap it in the same way.
    TPersHolder holder(nullptr);
    holder.SetP(Instance);
    Stream->WriteComponent(&holder);
}

// Reads into an existing object, the counterpart of WriteObjToStream. Loaded calls are held back
// until the whole read has succeeded.
void ReadObjFromStream(TStream* Stream, TPersistent* Instance)
{
    BeginGlobalLoading();
    try {
        auto* c = dynamic_cast<TComponent*>(Instance);
        TPersHolder holder(nullptr);
        holder.SetP(Instance);
        Stream->ReadComponent(c ? c : &holder);
        // Must run inside this block: the holder is a local that may itself be waiting in the
        // list, and it is destroyed when the block ends.
        NotifyGlobalLoading();
    } catch (...) {
        // The nesting count has to drop on failure too, or later loads would keep postponing their
        // Loaded calls.
        EndGlobalLoading();
        throw;
    }
    EndGlobalLoading();
}

// The text form is made from the binary one, so property selection and defaults are the same in
// both. Stream receives nothing until the binary form is complete.
void WriteObjToTextStream(TStream* Stream, TPersistent* Instance)
{
    TMemoryStream ms;
    WriteObjToStream(&ms, Instance);
    // Writing left the position at the end, and the conversion reads from the current position.
    ms.SetPosition(0);
    ObjectBinaryToText(&ms, Stream);
}

void ReadObjFromTextStream(TStream* Stream, TPersistent* Instance)
{
    TMemoryStream ms;
    // The whole text is converted before Instance is touched, so text that fails to convert leaves
    // the object unchanged.
    ObjectTextToBinary(Stream, &ms);
    ms.SetPosition(0);
    ReadObjFromStream(&ms, Instance);
}

void WriteObjToFile(TPersistent* Instance, const std::string& FileName)
{
    // The file is opened before the object is written, so a failure while writing can leave an
    // incomplete file behind.
    TFileStream f(FileName, fmCreate);
    WriteObjToStream(&f, Instance);
}

void WriteObjToTextFile(TPersistent* Instance, const std::string& FileName)
{
    TFileStream f(FileName, fmCreate);
    WriteObjToTextStream(&f, Instance);
}

void ReadObjFromFile(TPersistent* Instance, const std::string& FileName)
{
    // The file holds the binary form; files from WriteObjToTextFile need ReadObjFromTextFile.
    TFileStream f(FileName, DefaultOpenMode);
    ReadObjFromStream(&f, Instance);
}

void ReadObjFromTextFile(TPersistent* Instance, const std::string& FileName)
{
    TFileStream f(FileName, DefaultOpenMode);
    ReadObjFromTextStream(&f, Instance);
}
