// Option sets and typed values kept below the editor components' registry root.
#include "components/base/zcsystem_options.h"

#include "components/base/vovadeviru_props.h"
#include "components/base/zcsystem_classreg.h"
#include "components/base/zcsystem_strings.h"
#include "platform/classes/filer.h"
#include "platform/classes/inifiles.h"
#include "platform/classes/sysutils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using qor::platform::HKEY;
using qor::platform::TRegistry;

// Keeps typed values, string lists, byte buffers and whole objects in the registry below
// RegistryKey, and builds option sets on top. Reads and writes by path meet in withValue, which
// opens the key on one shared registry object and closes it again. Objects are stored property by
// property, and the path grows with each nested object. The first option set made of a class
// becomes its global instance and loads itself; later ones start as copies and give their values
// back through ApplyOptions. At program end UnitEnd saves the global sets, then frees them.
std::string RegistryKey = "Software\\Didevo (Vavuv OVA)\\Vuzizav Uvorez\\Version 4.11";
// Chunk size for writing long values; a setting below 1 counts as 8192. The size used goes into
// the header, so changing it leaves values already stored readable.
int32_t DefaultRegBlockSize = 8192;
// Switches LoadConfig and SaveConfig between the registry and the INI file OptionsFileName. A
// global set loads while it is being made, so both variables must be set before the first one.
bool StoreOptionsInFile = false;
std::string OptionsFileName;

QOR_IMPLEMENT_CLASS(TRegistryStream, TMemoryStream, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(TOptionExt, TPersistent, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(TOptionExtList, TList, "Zcsystem") {}

namespace {

// ---- the unit's shared state ---------------------------------------------------------------
// Plain pointers, made on first use; the unit's end (armed at first use, so it runs before the
// registry store it writes to goes away) saves the option sets and frees everything.

TRegistry* gRegistry = nullptr;
// The table owns its objects: what is still in it at program end is saved and freed. The class
// name is the string searched for, which gives one global set per class.
TStringList* gOptionSets = nullptr;  // class name -> global instance
TList* gInitializators = nullptr;
bool gUnitEnding = false;

struct UnitEnd {
    ~UnitEnd();
};

void armUnitEnd()
{
    // The static object is built on the first call alone, and its destructor runs at program end.
    // Once the end has begun, gUnitEnding keeps a late use of the registry or the table from
    // arming it again.
    if (!gUnitEnding) static UnitEnd end;
}

TRegistry& sharedRegistry()
{
    if (!gRegistry) {
        armUnitEnd();
        gRegistry = new TRegistry();
    }
    return *gRegistry;
}

TStringList* optionSets()
{
    if (!gOptionSets) {
        armUnitEnd();
        gOptionSets = new TStringList();
    }
    return gOptionSets;
}

// The order matters: saving needs both the sets and the registry, so it comes first, and the
// registry goes last.
UnitEnd::~UnitEnd()
{
    gUnitEnding = true;
    try {
        SaveGlobalOptions();
    } catch (...) {
        // Nothing can be reported any more at program end.
    }
    if (gOptionSets) {
        TStringList* sets = gOptionSets;
        // Counts by the present Count, as freeing a set may change the list. Each entry is taken
        // out before its object is freed, so the destructor of TOptionExt finds nothing left to
        // remove.
        while (sets->Count() > 0) {
            const int last = sets->Count() - 1;
            TObject* o = sets->Objects(last);
            sets->Delete(last);
            try {
                if (o) o->Free();
            } catch (...) {}
        }
        gOptionSets = nullptr;
        delete sets;
    }
    delete gInitializators;
    gInitializators = nullptr;
    delete gRegistry;
    gRegistry = nullptr;
}

// ---- paths ---------------------------------------------------------------------------------

std::string withBackslash(const std::string& s) { return s.empty() || s.back() == '\\' ? s : s + '\\'; }

// Splits a path below RegistryKey into the key (from the root) and the value name.
bool splitPath(const std::string& path, std::string& key, std::string& name)
{
    if (path.empty()) return false;
    const std::string full = withBackslash(RegistryKey) + path;
    // Either a backslash or a colon ends the key. With RegistryKey "Software\X", the path
    // "Editor\Tab" gives key "\Software\X\Editor" and name "Tab".
    const size_t p = full.find_last_of("\\:");
    name = p == std::string::npos ? full : full.substr(p + 1);
    key = p == std::string::npos ? std::string() : full.substr(0, p + 1);
    while (!key.empty() && key.back() == '\\') key.pop_back();
    size_t lead = 0;
    while (lead < key.size() && key[lead] == '\\') ++lead;
    key = "\\" + key.substr(lead);
    return true;
}

// Runs f with the shared registry opened on the path's key (created when create is set) and
// closes the key afterwards. Returns false, without calling f, when the key does not open.
// A failure of the store comes back as the class library's registry error.
template <class F>
bool withValue(const std::string& path, bool create, F f)
{
    std::string key, name;
    if (!splitPath(path, key, name)) return false;
    TRegistry& reg = sharedRegistry();
    try {
        // The registry object is shared and has one open key at a time, so it starts closed. For
        // the same reason f must not reach another path through withValue.
        reg.CloseKey();
        // Reading opens without creating, so asking for a missing value leaves no empty key
        // behind.
        const bool open = create ? reg.OpenKey(key, true) : reg.OpenKeyReadOnly(key);
        if (!open && !create) return false;
        // A key that cannot be made leaves the write to the registry object, which refuses it.
        f(reg, name);
        reg.CloseKey();
    } catch (const qor::platform::ERegistryException& e) {
        reg.CloseKey();
        throw ERegistryException(e.what());
    } catch (...) {
        reg.CloseKey();
        throw;
    }
    return true;
}

[[noreturn]] void unsupported(const char* suffix = "")
{
    throw Exception(std::string("This type isn't supported by WriteToRegistry") + suffix);
}

// ---- long values ---------------------------------------------------------------------------

constexpr char kLongMagic[] = "__Long RegKey__";
constexpr int kLongMagicLen = 15;
// The mark, 10 digits of total size, a space and 10 digits of chunk size: 15 + 10 + 1 + 10 = 36.
// The total therefore starts at 15 and the chunk size at 26.
constexpr int kLongHeaderLen = 36;

// Chunks lie beside the header under names numbered from 0: "Data" has "Data__0", "Data__1" and so
// on.
std::string chunkPath(const std::string& path, int n) { return path + "__" + IntToStr(n); }

// The decimal number in header[from, from + len), 0 when it is not one.
int headerNumber(const char* header, int from, int len)
{
    int32_t v;
    return TryStrToInt(std::string_view(header + from, size_t(len)), v) ? v : 0;
}

// Whether the value at path is a header of the chunked form; its sizes when it is.
bool readHeader(const std::string& path, bool underNT, int& total, int& block)
{
    if (underNT) return false;
    // The exact length is checked first, so values of another size are ruled out without being
    // read. A plain value of 36 bytes is still told apart by the mark.
    if (GetRegBufSize(path) != kLongHeaderLen) return false;
    char header[kLongHeaderLen];
    if (ReadBufFromRegistry(path, header, kLongHeaderLen) != kLongHeaderLen) return false;
    if (std::memcmp(header, kLongMagic, kLongMagicLen) != 0) return false;
    total = headerNumber(header, 15, 10);
    block = headerNumber(header, 26, 10);
    return true;
}

// ---- objects by property -------------------------------------------------------------------

struct PropWalk {
    std::vector<const TObject*> active;  // the objects being walked, outermost first
    // An option set's values as last read or written, by path: a write then writes only what
    // changed since, over what another program may have saved meanwhile. Null: everything.
    std::map<std::string, Variant>* noted = nullptr;
    // The option set being read, which may refuse a stored number (null: none).
    TOptionExt* set = nullptr;
    bool entered(const TObject* o) const
    {
        // Only objects on the way from the outermost to here count. That stops endless recursion
        // through a cycle, while an object held by two properties is still walked under both
        // paths.
        for (const TObject* a : active)
            if (a == o) return true;
        return false;
    }
};

// Whether a write of the value at path is due, noting `mine` as written: always without notes;
// with them, when the value changed here since it was noted, or the store lacks it. A value
// nobody changed here keeps what the store holds (another program may have saved it).
bool changedHere(PropWalk& walk, const std::string& path, const Variant& mine)
{
    if (!walk.noted) return true;
    const auto noted = walk.noted->find(path);
    // Must be settled before the next line replaces the note it compares with.
    const bool same = noted != walk.noted->end() && noted->second == mine;
    (*walk.noted)[path] = mine;
    return !same || !RegValueExists(path);
}

// Goes through the stored properties, giving each the path of key plus its name. String lists
// become one value, collections a text image, and other objects come back here with the longer
// path. Collections have no note, so they are written on each pass.
void writeProps(TObject* obj, const std::string& key, PropWalk& walk)
{
    if (!obj || walk.entered(obj)) return;
    walk.active.push_back(obj);
    try {
        const std::string base = withBackslash(key);
        for (const TPropInfo* p : GetPropList(obj)) {
            if (!IsStoredProp(obj, p)) continue;
            const std::string path = base + p->Name;
            if (p->Kind() == tkClass) {
                TObject* value = GetObjectProp(obj, p);
                if (!value) continue;
                if (auto* strings = dynamic_cast<TStrings*>(value)) {
                    if (!changedHere(walk, path, Variant(strings->Text()))) continue;
                    WriteStringsToRegistry(path, strings);
                } else if (auto* collection = dynamic_cast<TCollection*>(value))
                    WriteObjTextToRegistry(path, collection);
                else
                    writeProps(value, path, walk);
                continue;
            }
            Variant v;
            GetPropValueByPropInfo(obj, p, v);
            // The earlier note is looked up and copied first, because changedHere overwrites it
            // and the merge below needs the old value.
            const auto noted =
                walk.noted ? walk.noted->find(path) : std::map<std::string, Variant>::iterator();
            const bool known = walk.noted && noted != walk.noted->end();
            const Variant before = known ? noted->second : Variant();
            if (!changedHere(walk, path, v)) continue;
            if (known && p->Kind() == tkSet && before.IsOrdinal() && RegValueExists(path)) {
                // A set is a packed word: only the members changed here are written, over
                // the members the store holds now.
                Variant now;
                // v is the default here, so a stored value that cannot be read makes the merge
                // result equal to v.
                ReadFromRegistry(path, v, now);
                // The changed members are the bits that differ from the note. Note 3, property 1
                // and store 7 give changed 2 and the result (7 & ~2) | (1 & 2) = 5: bit 1, removed
                // here, goes, and bit 2, added elsewhere, stays.
                const int64_t changed = before.AsInt64() ^ v.AsInt64();
                if (now.IsOrdinal()) v = Variant(int((now.AsInt64() & ~changed) | (v.AsInt64() & changed)));
            }
            WriteToRegistry(path, v);
        }
    } catch (...) {
        // The walk must lose this object on an error too, or entered would go on reporting it as
        // active.
        walk.active.pop_back();
        throw;
    }
    walk.active.pop_back();
}

// A stored number naming no value of its property's enumeration is not taken, nor one the
// option set being read refuses: the property keeps its default.
bool takesStored(const PropWalk& walk, TObject* obj, const TPropInfo* p, const Variant& v)
{
    if (!v.IsInteger()) return true;
    const int64_t n = v.AsInt64();
    // An enumeration with 3 names takes 0 to 2; without a list of names the range is not tested.
    // Numbers that pass, and those of other kinds, go on to the option set.
    if (p->Kind() == tkEnumeration && p->PropType && !p->PropType->EnumNames.empty() &&
        (n < 0 || n >= int64_t(p->PropType->EnumNames.size())))
        return false;
    return !walk.set || walk.set->TakesStoredNumber(obj, p->Name, n);
}

// Mirrors writeProps path for path. The property's present value serves as the default, so what
// the store lacks stays as it is.
void readProps(TObject* obj, const std::string& key, PropWalk& walk)
{
    if (!obj || walk.entered(obj)) return;
    walk.active.push_back(obj);
    try {
        const std::string base = withBackslash(key);
        for (const TPropInfo* p : GetPropList(obj)) {
            if (!IsStoredProp(obj, p)) continue;
            const std::string path = base + p->Name;
            if (p->Kind() == tkClass) {
                TObject* value = GetObjectProp(obj, p);
                if (!value) continue;
                if (auto* strings = dynamic_cast<TStrings*>(value)) {
                    ReadStringsFromRegistry(path, strings);
                    if (walk.noted) (*walk.noted)[path] = Variant(strings->Text());
                } else if (auto* collection = dynamic_cast<TCollection*>(value)) {
                    // A damaged stored collection leaves what could not be read.
                    try {
                        ReadObjTextFromRegistry(path, collection);
                    } catch (const EStreamError&) {}
                } else {
                    readProps(value, path, walk);
                }
                continue;
            }
            Variant current, read;
            GetPropValueByPropInfo(obj, p, current);
            ReadFromRegistry(path, current, read);
            // What was read is noted even when it is refused below. The property then differs from
            // its note, so the next save writes the property's value over the refused number.
            if (walk.noted) (*walk.noted)[path] = read;
            if (!takesStored(walk, obj, p, read)) continue;
            try {
                SetPropValueByPropInfo(obj, p, read);
            } catch (const EConvertError&) {
                // A stored value that does not convert leaves the property as it is.
            } catch (const EVariantError&) {}
        }
    } catch (...) {
        walk.active.pop_back();
        throw;
    }
    walk.active.pop_back();
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// ---- typed values --------------------------------------------------------------------------

void WriteToRegistry(const std::string& Path, const Variant& Value)
{
    if (Path.empty()) return;
    // The type is checked before a key is opened, so a refused type raises without creating one.
    switch (Value.VarType()) {
        case varSmallint:
        case varInteger:
        case varByte:
        case varSingle:
        case varDouble:
        case varCurrency:
        case varDate:
        case varOleStr:
        case varBoolean:
        case varString: break;
        default: unsupported();
    }
    withValue(Path, true, [&](TRegistry& reg, const std::string& name) {
        switch (Value.VarType()) {
            case varSmallint:
            case varInteger:
            case varByte: reg.WriteInteger(name, Value.AsInteger()); break;
            case varSingle:
            case varDouble:
            case varDate: reg.WriteFloat(name, Value.AsDouble()); break;
            case varCurrency: {
                // Currency is kept as a 64-bit count of ten-thousandths in 8 raw bytes, which
                // avoids rounding: 12.5 becomes 125000.
                const int64_t scaled = Value.AsCurrencyScaled();
                reg.WriteBinaryData(name, &scaled, int(sizeof scaled));
                break;
            }
            case varBoolean: reg.WriteBool(name, Value.AsBoolean()); break;
            default: reg.WriteString(name, Value.AsString()); break;
        }
    });
}

void ReadFromRegistry(const std::string& Path, const Variant& Default, Variant& Value)
{
    // Set first, so a missing key or value leaves the default. The type of Default also picks how
    // the value is read, so callers pass one of the type they expect.
    Value = Default;
    withValue(Path, false, [&](TRegistry& reg, const std::string& name) {
        if (!reg.ValueExists(name)) return;
        const TVarType vt = Default.VarType();
        try {
            switch (vt) {
                case varSmallint:
                case varInteger:
                case varByte: Value = Variant(int(reg.ReadInteger(name))); break;
                case varSingle:
                case varDouble: Value = Variant(reg.ReadFloat(name)); break;
                case varDate: Value = Variant::Date(reg.ReadFloat(name)); break;
                case varCurrency: {
                    int64_t scaled = 0;
                    // Anything but exactly 8 bytes keeps the default; otherwise 125000 / 10000
                    // gives 12.5 back.
                    if (reg.GetDataSize(name) != int(sizeof scaled) ||
                        reg.ReadBinaryData(name, &scaled, int(sizeof scaled)) != int(sizeof scaled))
                        break;
                    Value = Variant::Currency(double(scaled) / 10000.0);
                    break;
                }
                case varBoolean: Value = Variant(reg.ReadBool(name)); break;
                case varOleStr:
                case varString: Value = Variant(reg.ReadString(name)); break;
                default: unsupported(("($" + IntToHex(vt, 4) + ")").c_str());
            }
        } catch (const qor::platform::ERegistryException&) {
            // A value of another type than expected: the default stands.
            Value = Default;
        }
    });
}

bool RegValueExists(const std::string& Path)
{
    bool exists = false;
    withValue(Path, false, [&](TRegistry& reg, const std::string& name) { exists = reg.ValueExists(name); });
    return exists;
}

void WriteStringsToRegistry(const std::string& Path, TStrings* Strings)
{
    if (!Strings) return;
    std::string text;
    for (int i = 0; i < Strings->Count(); ++i) text += Strings->Get(i) + "\r\n";
    WriteToRegistry(Path, Variant(text));
}

void ReadStringsFromRegistry(const std::string& Path, TStrings* Strings)
{
    if (!Strings) return;
    Variant text;
    ReadFromRegistry(Path, Variant(Strings->Text()), text);
    Strings->SetText(text.AsString());
}

// Applies to all path functions from now on, as they share this registry object; ZcDeleteRegKey
// uses its own.
void SetRootRegKey(HKEY RootKey) { sharedRegistry().SetRootKey(RootKey); }

std::string GetDuverRegKey(const std::string& SubKey) { return "Software\\Didevo (Vavuv OVA)\\" + SubKey; }

bool ZcDeleteRegKey(HKEY RootKey, const std::string& Key, const std::string& SubKey)
{
    std::string path = (Key.empty() ? std::string() : withBackslash(Key)) + SubKey;
    // The leading backslash is taken off here and put back at each use, so "\A" and "A" name the
    // same key and a lone "\" counts as the root.
    if (!path.empty() && path[0] == '\\') path.erase(0, 1);
    if (path.empty()) return false;  // never the root itself
    try {
        TRegistry reg;
        reg.SetRootKey(RootKey);
        if (!reg.KeyExists("\\" + path)) return true;
        if (!reg.OpenKey("\\" + path, false)) return false;
        std::vector<std::string> subKeys;
        // Names are collected and the key closed before anything is deleted, so the list does not
        // shift during the walk. Subkeys go first; their results are not looked at, and the final
        // DeleteKey gives the answer.
        reg.GetKeyNames(subKeys);
        reg.CloseKey();
        for (const std::string& sub : subKeys) ZcDeleteRegKey(RootKey, path, sub);
        return reg.DeleteKey("\\" + path);
    } catch (const qor::platform::ERegistryException&) {
        return false;
    }
}

// ---- binary buffers ------------------------------------------------------------------------

void WriteBufToRegistry(const std::string& Path, const void* Buffer, int Size)
{
    withValue(Path, true,
              [&](TRegistry& reg, const std::string& name) { reg.WriteBinaryData(name, Buffer, Size); });
}

int GetRegBufSize(const std::string& Path)
{
    int size = -1;
    withValue(Path, false, [&](TRegistry& reg, const std::string& name) { size = reg.GetDataSize(name); });
    return size;
}

int ReadBufFromRegistry(const std::string& Path, void* Buffer, int Size)
{
    int read = 0;
    withValue(Path, false, [&](TRegistry& reg, const std::string& name) {
        try {
            read = reg.ReadBinaryData(name, Buffer, Size);
        } catch (const qor::platform::ERegistryException&) {
            read = 0;  // not binary, or larger than the buffer
        }
    });
    return read;
}

void zcsystem_detail::WriteLongBuf(const std::string& Path, const void* Buffer, int Size, bool UnderNT)
{
    if (UnderNT) {
        WriteBufToRegistry(Path, Buffer, Size);
        return;
    }
    // The block must be positive, or the loop below would not advance.
    const int block = DefaultRegBlockSize > 0 ? DefaultRegBlockSize : 8192;
    char header[kLongHeaderLen + 1];
    // Size 20000 with block 8192 gives the numbers 0000020000 and 0000008192, then chunks of 8192,
    // 8192 and 3616 bytes. The array has one byte more for the terminator, which is not stored.
    std::snprintf(header, sizeof header, "%s%.10d %.10d", kLongMagic, Size, block);
    WriteBufToRegistry(Path, header, kLongHeaderLen);
    const auto* bytes = static_cast<const unsigned char*>(Buffer);
    for (int done = 0, n = 0; done < Size; done += block, ++n)
        WriteBufToRegistry(chunkPath(Path, n), bytes + done, Size - done < block ? Size - done : block);
}

int zcsystem_detail::GetLongBufSize(const std::string& Path, bool UnderNT)
{
    int total, block;
    // With a header, the size is that of the whole value and not the 36 bytes of the header.
    // Without one, the plain size is returned, -1 when the key does not open.
    if (readHeader(Path, UnderNT, total, block)) return total;
    return GetRegBufSize(Path);
}

int zcsystem_detail::ReadLongBuf(const std::string& Path, void* Buffer, int Size, bool UnderNT)
{
    int total, block;
    if (!readHeader(Path, UnderNT, total, block)) return ReadBufFromRegistry(Path, Buffer, Size);
    const int want = Size < total ? Size : total;
    auto* out = static_cast<unsigned char*>(Buffer);
    int done = 0;
    std::vector<unsigned char> chunk;
    for (int n = 0; done < want; ++n) {
        // Each chunk goes through a buffer of its own size, so no chunk writes past Size.
        const std::string name = chunkPath(Path, n);
        const int size = GetRegBufSize(name);
        if (size <= 0) break;
        chunk.resize(size_t(size));
        const int got = ReadBufFromRegistry(name, chunk.data(), size);
        // The chunk size comes from the header, not from DefaultRegBlockSize. Asking for 10000 of
        // 20000 bytes takes 8192 from chunk 0 and 1808 from chunk 1.
        const int asked = block > 0 ? std::min(block, want - done) : want - done;
        const int take = std::min(got, asked);
        std::memcpy(out + done, chunk.data(), size_t(take));
        done += take;
        // After a short chunk, later bytes would land at the wrong offset, so the read stops and
        // the result tells how much arrived.
        if (take < asked) break;
    }
    return done;
}

void WriteLongBufToRegistry(const std::string& Path, const void* Buffer, int Size)
{
    // This and the two functions below pass on the same UnderWindowsNT answer, so writer and
    // readers agree on the plain or the chunked form.
    zcsystem_detail::WriteLongBuf(Path, Buffer, Size, UnderWindowsNT());
}

int ReadLongBufFromRegistry(const std::string& Path, void* Buffer, int Size)
{
    return zcsystem_detail::ReadLongBuf(Path, Buffer, Size, UnderWindowsNT());
}

int GetLongRegBufSize(const std::string& Path)
{
    return zcsystem_detail::GetLongBufSize(Path, UnderWindowsNT());
}

TRegistryStream::TRegistryStream(const std::string& AKey, uint32_t Mode) : Key(AKey)
{
    if (Mode == fmCreate || Mode == 65535) {
        WriteLongBufToRegistry(Key, nullptr, 0);
        return;
    }
    InitSize = GetLongRegBufSize(Key);
    if (InitSize > 0) {
        // The base call and the read straight into Memory go round this class's Write, which would
        // mark the stream as modified.
        TMemoryStream::SetSize(InitSize);
        const int got = ReadLongBufFromRegistry(Key, Memory(), InitSize);
        if (got < InitSize) TMemoryStream::SetSize(got < 0 ? 0 : got);
    }
}

TRegistryStream::~TRegistryStream()
{
    // Besides Modified, a size that differs from the loaded one triggers the write; an InitSize of
    // -1 switches that second test off.
    if (Modified || (InitSize != -1 && InitSize != Size())) {
        try {
            WriteLongBufToRegistry(Key, Memory(), int(Size()));
        } catch (...) {
            // A destructor cannot report; the registry store reports its own failures.
        }
    }
}

int64_t TRegistryStream::Write(const void* Buffer, int64_t Count)
{
    Modified = true;
    return TMemoryStream::Write(Buffer, Count);
}

void WriteObjToRegistry(const std::string& Path, TPersistent* Obj)
{
    // The image is made first and written in one go, so a failure on the way leaves the stored
    // value as it was.
    TMemoryStream image;
    WriteObjToStream(&image, Obj);
    WriteLongBufToRegistry(Path, image.Memory(), int(image.Size()));
}

void ReadObjFromRegistry(const std::string& Path, TPersistent* Obj)
{
    TRegistryStream stream(Path, fmOpenRead);
    if (stream.Size() == 0) return;
    stream.SetPosition(0);
    ReadObjFromStream(&stream, Obj);
}

void WriteObjTextToRegistry(const std::string& Path, TPersistent* Obj)
{
    TMemoryStream text;
    WriteObjToTextStream(&text, Obj);
    WriteLongBufToRegistry(Path, text.Memory(), int(text.Size()));
}

void ReadObjTextFromRegistry(const std::string& Path, TPersistent* Obj)
{
    TRegistryStream stream(Path, fmOpenRead);
    if (stream.Size() == 0) return;
    stream.SetPosition(0);
    ReadObjFromTextStream(&stream, Obj);
}

// ---- objects by property -------------------------------------------------------------------

void WritePropsToRegistry(TObject* Obj, const std::string& Key)
{
    PropWalk walk;
    writeProps(Obj, Key, walk);
}

void ReadPropsFromRegistry(TObject* Obj, const std::string& Key)
{
    PropWalk walk;
    readProps(Obj, Key, walk);
}

// ---- INI-file images -----------------------------------------------------------------------

void BufferToText(const void* Buffer, int Size, TStrings* Lines)
{
    static const char digits[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const unsigned char*>(Buffer);
    // 32 bytes make a line of 64 digits: 70 bytes give lines of 64, 64 and 12 characters, and an
    // empty buffer gives none.
    for (int i = 0; i < Size; i += 32) {
        std::string line;
        for (int k = i; k < Size && k < i + 32; ++k) {
            line += digits[bytes[k] >> 4];
            line += digits[bytes[k] & 15];
        }
        Lines->Add(line);
    }
}

void TextToStream(TStrings* Lines, TStream* Stream)
{
    // All lines are decoded before Stream is touched, so a bad line raises with nothing written.
    // "4F" decodes to 4 * 16 + 15 = 79.
    std::string bytes;
    for (int i = 0; i < Lines->Count(); ++i) {
        const std::string line = Lines->Get(i);
        if (line.size() % 2) throw EReadError("Invalid stream format");
        for (size_t k = 0; k < line.size(); k += 2) {
            const int hi = hexValue(line[k]), lo = hexValue(line[k + 1]);
            if (hi < 0 || lo < 0) throw EReadError("Invalid stream format");
            bytes += char(hi * 16 + lo);
        }
    }
    if (!bytes.empty()) Stream->WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

// ---- INI-file storage ----------------------------------------------------------------------

void SaveComponentToIniFile(TPersistent* Obj, const std::string& Section)
{
    if (!Obj) return;
    // The writer takes a component, so another kind of object travels as a property of this
    // temporary holder.
    TPersHolder holder(nullptr);
    auto* component = dynamic_cast<TComponent*>(Obj);
    if (!component) {
        holder.SetName("PersHolder");
        holder.SetP(Obj);
        component = &holder;
    }
    TMemoryStream image;
    TWriter writer(&image);
    writer.SetRoot(component);
    writer.WriteComponent(component);
    TStringList lines;
    BufferToText(image.Memory(), int(image.Size()), &lines);
    TIniFile ini(OptionsFileName);
    // The section is emptied first, so a shorter image leaves no lines of a longer one behind. The
    // image is complete by now, so an error while making it leaves the file alone.
    ini.EraseSection(Section);
    ini.WriteSectionLines(Section, &lines);
}

void LoadComponentFromIniFile(TPersistent* Obj, const std::string& Section)
{
    if (!Obj) return;
    TIniFile ini(OptionsFileName);
    TStringList lines;
    ini.ReadSectionLines(Section, &lines);
    TStringStream text;
    TextToStream(&lines, &text);
    const std::string bytes = text.DataString();
    if (bytes.empty()) return;
    TPersHolder holder(nullptr);
    auto* component = dynamic_cast<TComponent*>(Obj);
    if (!component) {
        holder.SetP(Obj);
        component = &holder;
    }
    TStringStream image(bytes);
    TReader reader(&image);
    uint8_t flags;
    int32_t childPos;
    // Prefix, class name and object name are read by hand and dropped, so that ReadState fills the
    // existing component and no new one is created. They must be consumed in this order to reach
    // the properties.
    reader.ReadPrefix(flags, childPos);
    reader.ReadStr();  // class name
    reader.ReadStr();  // object name
    reader.SetRoot(component);
    reader.Owner = component;
    // Marks the component as loading while its properties are set; the mark is cleared on both
    // ways out.
    component->IncludeState(csReading);
    try {
        component->ReadState(&reader);
    } catch (...) {
        component->ExcludeState(csReading);
        throw;
    }
    component->ExcludeState(csReading);
}

// ---- option sets ---------------------------------------------------------------------------

TOptionExt::~TOptionExt()
{
    if (FIsGlobal && gOptionSets) {
        // Searched by object, since ExchangeGlobalOptions may have put another instance under the
        // class name.
        const int i = gOptionSets->IndexOfObject(this);
        if (i >= 0) gOptionSets->Delete(i);
    }
}

void TOptionExt::AfterConstruction()
{
    TPersistent::AfterConstruction();
    TStringList* sets = optionSets();
    const int i = sets->IndexOf(ClassName());
    if (i >= 0) {
        FGlobalOptions = static_cast<TOptionExt*>(sets->Objects(i));
        FIsGlobal = false;
        // A copy starts with the present values of the global set and does not read the store
        // itself.
        Assign(FGlobalOptions);
        return;
    }
    FIsGlobal = true;
    // Entered in the table before the values are set, so an initializator that asks
    // GetOptionsByClass for this class gets this object and not a second one.
    sets->AddObject(ClassName(), this);
    // Later steps win: first InitValues, then the initializators, the last registered first, then
    // what LoadConfig finds stored.
    InitValues();
    if (gInitializators)
        for (int k = gInitializators->Count() - 1; k >= 0; --k) {
            // An initializator may take others off the list, so the index is checked against the
            // present count.
            if (k >= gInitializators->Count()) continue;
            reinterpret_cast<TOptionsInitializator>(gInitializators->Get(k))(this);
        }
    LoadConfig();
}

void TOptionExt::Assign(TPersistent* Source)
{
    // Holds Update back until the copying is over. The bracket is closed on an error too, or the
    // count would stay raised and hold back later updates.
    BeginUpdate();
    try {
        AssignAllProps(Source, this);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TOptionExt::EndUpdate()
{
    // A surplus EndUpdate is ignored. Of nested pairs only the outermost, going from 1 to 0, calls
    // Update.
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount == 0) Update();
}

void TOptionExt::LoadConfig()
{
    BeginUpdate();
    try {
        if (!StoreOptionsInFile) {
            PropWalk walk;
            // Old notes go first, so FStored describes this reading alone, with which SaveConfig
            // later compares.
            FStored.clear();
            walk.noted = &FStored;
            walk.set = this;
            readProps(GetOptionControl(), GetKey(), walk);
        } else {
            LoadComponentFromIniFile(GetOptionControl(), GetKey());
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TOptionExt::SaveConfig()
{
    if (!StoreOptionsInFile) {
        // In one transaction, so that no other program's save comes between a read and its
        // write.
        qor::platform::RegistryBatch batch;
        PropWalk walk;
        walk.noted = &FStored;
        writeProps(GetOptionControl(), GetKey(), walk);
    } else {
        SaveComponentToIniFile(GetOptionControl(), GetKey());
    }
}

// Drops the first letter of the class name: "TMyOptions" is stored under "MyOptions".
std::string TOptionExt::GetKey() { return ClassName().substr(1); }

bool TOptionExt::TakesStoredNumber(TObject*, const std::string&, int64_t) { return true; }

void TOptionExt::ApplyOptions()
{
    if (FIsGlobal) {
        Update();
        return;
    }
    BeginUpdate();
    try {
        // The copy's values go into the global set, whose own Assign brackets the change and ends
        // with its Update.
        if (FGlobalOptions) FGlobalOptions->Assign(this);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

TOptionExtList::TOptionExtList()
{
    TObjectParamList* registry = ObjectParamList();
    for (int i = 0; i < registry->Count(); ++i) {
        TObjectParamListItem* item = registry->Item(i);
        TClass cls = item->GetClassPtr();
        if (!cls || !cls->InheritsFrom(TOptionExt::StaticClass()) || !cls->CanCreate()) continue;
        // The first object of a class without a global instance becomes the global one.
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto* options = dynamic_cast<TOptionExt*>(cls->Create());
            if (!options) break;
            // A global set is not added, because the list frees its objects. It stays in the
            // table, and the second attempt makes the copy that the list keeps.
            if (!options->IsGlobal()) {
                Add(options);
                break;
            }
        }
    }
}

TOptionExtList::~TOptionExtList()
{
    // The list owns its copies and frees them from the end; the global sets are left to the table.
    for (int i = Count() - 1; i >= 0; --i) Items(i)->Free();
    Clear();
}

TOptionExt* TOptionExtList::GetOptionWithClass(const std::string& ClassName) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameText(Items(i)->ClassName(), ClassName)) return Items(i);
    return nullptr;
}

void TOptionExtList::ApplyOptions()
{
    for (int i = 0; i < Count(); ++i) Items(i)->ApplyOptions();
}

void RegisterOptionExt(TOptionExtClass OptionClass)
{
    RegisterClassExt(OptionClass, {"Environment.Options"}, {Variant(123)});
}

TOptionExt* GetOptionsByClass(TOptionExtClass OptionClass)
{
    if (!OptionClass || !OptionClass->InheritsFrom(TOptionExt::StaticClass())) return nullptr;
    TStringList* sets = optionSets();
    const int i = sets->IndexOf(OptionClass->ClassName());
    if (i >= 0) return static_cast<TOptionExt*>(sets->Objects(i));
    // The new object enters the table itself in AfterConstruction and is freed from there, so the
    // caller does not free it.
    return dynamic_cast<TOptionExt*>(OptionClass->Create());
}

TOptionExt* ExchangeGlobalOptions(TOptionExtClass OptionClass, TOptionExt* Instance)
{
    if (!OptionClass) return nullptr;
    TStringList* sets = optionSets();
    const int i = sets->IndexOf(OptionClass->ClassName());
    TOptionExt* old = i >= 0 ? static_cast<TOptionExt*>(sets->Objects(i)) : nullptr;
    // The old set leaves the table without being freed: the unit's end no longer saves or frees
    // it, so the caller takes it over. Instance, when given, gets both from now on.
    if (i >= 0) sets->Delete(i);
    if (Instance) sets->AddObject(OptionClass->ClassName(), Instance);
    return old;
}

void SaveGlobalOptions()
{
    if (!gOptionSets) return;
    for (int i = 0; i < gOptionSets->Count(); ++i)
        static_cast<TOptionExt*>(gOptionSets->Objects(i))->SaveConfig();
}

void RegisterOptionsInitializator(TOptionsInitializator Proc)
{
    if (!Proc) return;
    if (!gInitializators) {
        armUnitEnd();
        gInitializators = new TList();
    }
    // Affects only global sets made later. A procedure registered twice runs twice.
    gInitializators->Add(reinterpret_cast<void*>(Proc));
}

void UnRegisterOptionsInitializator(TOptionsInitializator Proc)
{
    if (!gInitializators) return;
    gInitializators->Remove(reinterpret_cast<void*>(Proc));
    // An empty list is removed, so the null test in AfterConstruction skips the step until the
    // next registration.
    if (gInitializators->Count() == 0) {
        delete gInitializators;
        gInitializators = nullptr;
    }
}
