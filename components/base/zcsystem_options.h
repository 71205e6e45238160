// Option sets and typed registry persistence.
//
// The editor components keep their settings below one registry root of their own
// (RegistryKey, in the current user's hive). Every value is addressed by a path relative to
// that root: the text after the last "\" or ":" is the value name, the rest the key
// ("CodeEdit\MemoSource\TabStops" is the value TabStops of the key CodeEdit\MemoSource).
//
// Storage forms: integers, Booleans (as integers 0/1) and texts are the registry's integer and
// text values; doubles, dates and currencies are 8-byte binary values (a date as its double, a
// currency as its value times 10000 in a 64-bit integer); buffers and object images are binary
// values.
//
// Reading never stops the program on bad stored data: a value of another type than expected
// reads as the caller's default, and a property whose stored value cannot be converted keeps
// its current value.
//
// TOptionExt is the base of every option set: one global instance per class, loaded from the
// registry when it is made and saved at program end, and editable copies that push their values
// into it when applied. Option sets are made through their meta-class or New<T>() (the set is
// loaded in the second construction phase, when the derived class is complete), and every
// option-set class declares QOR_CLASS (its class name keys its global instance).
#pragma once

#include "platform/classes/lists.h"
#include "platform/classes/persistent.h"
#include "platform/classes/streams.h"
#include "platform/classes/variant.h"
#include "platform/registry.h"

#include <cstdint>
#include <map>
#include <string>

// The root of every value of this unit.
extern std::string RegistryKey;
// The chunk size of long binary values in the chunked form.
extern int32_t DefaultRegBlockSize;
// When true, option sets are kept in the INI file OptionsFileName instead of the registry.
extern bool StoreOptionsInFile;
extern std::string OptionsFileName;

// ---- typed values --------------------------------------------------------------------------

// Opens the key (creating it) and writes Value by its type: small integer, integer and byte as
// an integer; single and double as a float; currency; date; both string kinds as a text;
// Boolean. Any other type raises Exception "This type isn't supported by WriteToRegistry".
// An empty Path does nothing. A store failure raises ERegistryException.
void WriteToRegistry(const std::string& Path, const Variant& Value);
// Value starts as Default; when the value exists it is read by Default's type (integers give
// an integer, floats a double, strings a string, ...). A stored value of another type leaves
// the default. For a Default of a type the table above does not hold, an existing value raises
// Exception "This type isn't supported by WriteToRegistry($XXXX)" with the type in hexadecimal.
void ReadFromRegistry(const std::string& Path, const Variant& Default, Variant& Value);
// True when the key opens and holds the value.
bool RegValueExists(const std::string& Path);
// The strings' whole text (every line followed by CR LF) as one text value / read back with
// the current text as default.
void WriteStringsToRegistry(const std::string& Path, TStrings* Strings);
void ReadStringsFromRegistry(const std::string& Path, TStrings* Strings);
// The root key of every later access (HKEY_CURRENT_USER until set).
void SetRootRegKey(qor::platform::HKEY RootKey);
// "Software\Didevo (Vavuv OVA)\" followed by SubKey.
std::string GetDuverRegKey(const std::string& SubKey);
// Deletes Key\SubKey below RootKey with its whole subtree, depth first. False when the key
// exists but cannot be opened; otherwise whether the final delete succeeded (true when the key
// does not exist).
bool ZcDeleteRegKey(qor::platform::HKEY RootKey, const std::string& Key, const std::string& SubKey);

// ---- binary buffers ------------------------------------------------------------------------

// Size bytes as a binary value (key created when missing).
void WriteBufToRegistry(const std::string& Path, const void* Buffer, int Size);
// The value's size; -1 when the key does not open or the value is missing.
int GetRegBufSize(const std::string& Path);
// The bytes read: 0 when the key does not open or the value is missing, and when the value is
// not binary or larger than Size (nothing is copied then).
int ReadBufFromRegistry(const std::string& Path, void* Buffer, int Size);
// The same for values of any size.
void WriteLongBufToRegistry(const std::string& Path, const void* Buffer, int Size);
int ReadLongBufFromRegistry(const std::string& Path, void* Buffer, int Size);
int GetLongRegBufSize(const std::string& Path);

// Both forms of long values, chosen by UnderNT; the functions above pass UnderWindowsNT().
// The chunked form: a 36-byte header value at the path ("__Long RegKey__", then the total size
// and the chunk size as "%.10d %.10d"), and the data in chunks of at most DefaultRegBlockSize
// bytes named after the path's value name followed by "__" and the chunk number from 0.
namespace zcsystem_detail {
void WriteLongBuf(const std::string& Path, const void* Buffer, int Size, bool UnderNT);
int ReadLongBuf(const std::string& Path, void* Buffer, int Size, bool UnderNT);
int GetLongBufSize(const std::string& Path, bool UnderNT);
}  // namespace zcsystem_detail

// A memory stream backed by one long binary value. Made with fmCreate (or 65535) it writes an
// empty value at once; with any other mode it reads the value. Destroying it writes the memory
// back when it was written to or its size changed (errors are ignored there).
class TRegistryStream : public TMemoryStream {
    QOR_CLASS(TRegistryStream)
public:
    TRegistryStream(const std::string& AKey, uint32_t Mode);
    ~TRegistryStream() override;
    int64_t Write(const void* Buffer, int64_t Count) override;

    bool Modified = false;
    std::string Key;
    int32_t InitSize = 0;  // the size read at construction; -1 when there was no value
};

// An object in the binary object-stream form / the object text form; reading does nothing when
// the stored value is empty or missing. Stream errors of a damaged image propagate.
void WriteObjToRegistry(const std::string& Path, TPersistent* Obj);
void ReadObjFromRegistry(const std::string& Path, TPersistent* Obj);
void WriteObjTextToRegistry(const std::string& Path, TPersistent* Obj);
void ReadObjTextFromRegistry(const std::string& Path, TPersistent* Obj);

// ---- objects by property -------------------------------------------------------------------

// Every stored published property of Obj, in declaration order, as the value Key + its name: a
// string list as one text, a collection as object text, any other object as the subkey named
// after the property (an object already being written higher up is skipped), a missing object
// not at all, and any other property by its value. A property kind without a value (events,
// 64-bit integers) raises the unsupported-type exception.
void WritePropsToRegistry(TObject* Obj, const std::string& Key);
// The same walk reading: a missing value, or a number that names no value of the property's
// enumeration, leaves the property as it is.
void ReadPropsFromRegistry(TObject* Obj, const std::string& Key);

// ---- INI-file images -----------------------------------------------------------------------

// Bytes as lines of upper-case hexadecimal digits, 32 bytes a line, added to Lines.
void BufferToText(const void* Buffer, int Size, TStrings* Lines);
// Such lines back into bytes, written at the stream's position. Either case of digit is read;
// any other character or a line of odd length raises EReadError "Invalid stream format"
// before anything is written.
void TextToStream(TStrings* Lines, TStream* Stream);

// ---- INI-file storage of option sets -------------------------------------------------------

// The object's stream image (a non-component wrapped in a TPersHolder named "PersHolder") as
// lines of hexadecimal digits, 32 bytes a line, replacing the section of OptionsFileName.
void SaveComponentToIniFile(TPersistent* Obj, const std::string& Section);
// Reads that image back into Obj; nothing when the section is empty. EReadError for a
// section that is not such an image.
void LoadComponentFromIniFile(TPersistent* Obj, const std::string& Section);

// ---- option sets ---------------------------------------------------------------------------

class TOptionExt;
using TOptionExtClass = TClass;
using TOptionsInitializator = void (*)(TOptionExt* Options);

class TOptionExt : public TPersistent {
    QOR_CLASS(TOptionExt)
public:
    TOptionExt() = default;
    // The global instance leaves the option-set registry (a later construction makes a new one).
    ~TOptionExt() override;
    // The rest of the construction: a copy of the global instance when one exists (this object
    // takes its values), otherwise the global instance itself (InitValues, the initializators
    // from the last registered to the first, LoadConfig).
    void AfterConstruction() override;

    // Copies every published property of Source, inside an update bracket.
    void Assign(TPersistent* Source) override;
    // Reads / writes the stored properties of GetOptionControl below GetKey (or the INI file).
    virtual void LoadConfig();
    virtual void SaveConfig();
    // The subkey below RegistryKey: the class name without its first letter in the base.
    virtual std::string GetKey();
    // Sets the defaults; nothing in the base.
    virtual void InitValues() {}
    // Runs when an update bracket closes; nothing in the base. Descendants return at once
    // while UpdateDisabled.
    virtual void Update() {}
    // The global instance: Update. A copy: assigns itself to the global instance inside an
    // update bracket of its own. Nothing is saved.
    virtual void ApplyOptions();
    // The object whose published properties are stored; the option set itself in the base.
    virtual TPersistent* GetOptionControl() { return this; }
    // Whether a number read from the store is taken for the property Name of Obj (the set's
    // control or an object it owns): a person's hand, another version or a damaged store may
    // give anything, and a value the set refuses leaves the property at its default. The base
    // takes every number.
    virtual bool TakesStoredNumber(TObject* Obj, const std::string& Name, int64_t Value);

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // False only for the global instance outside any update bracket.
    bool UpdateDisabled() const { return !FIsGlobal || FUpdateCount > 0; }

    int32_t UpdateCount() const { return FUpdateCount; }
    TOptionExt* GlobalOptions() const { return FGlobalOptions; }
    bool IsGlobal() const { return FIsGlobal; }

private:
    int32_t FUpdateCount = 0;
    TOptionExt* FGlobalOptions = nullptr;
    bool FIsGlobal = false;
    // The stored values as this set last read or saved them (by path below the root): a save
    // writes only what changed here since, so that what another running program saved to the
    // store is kept; of a set property, only the members changed here.
    std::map<std::string, Variant> FStored;
};

// Editable copies of every registered option set, in registration order.
class TOptionExtList : public TList {
    QOR_CLASS(TOptionExtList)
public:
    TOptionExtList();
    ~TOptionExtList() override;
    TOptionExt* Items(int Index) const { return static_cast<TOptionExt*>(Get(Index)); }
    // The first copy whose class name equals ClassName without regard to case; null when none.
    TOptionExt* GetOptionWithClass(const std::string& ClassName) const;
    // ApplyOptions on every copy, first to last.
    void ApplyOptions();
};

// Registers the class in the class and parameter registry with "Environment.Options" = 123.
void RegisterOptionExt(TOptionExtClass OptionClass);
// The global instance of the class, made (and loaded) when there is none yet; null for a class
// that is not an option set.
TOptionExt* GetOptionsByClass(TOptionExtClass OptionClass);
// Takes the global instance of the class out of the registry without freeing it and puts
// Instance (one taken out before, or none when null) in its place; returns the one taken out,
// null when there was none. The editor's sessions keep option sets of their own this way.
TOptionExt* ExchangeGlobalOptions(TOptionExtClass OptionClass, TOptionExt* Instance);
// SaveConfig on every global instance, in the order they were made.
void SaveGlobalOptions();
void RegisterOptionsInitializator(TOptionsInitializator Proc);
void UnRegisterOptionsInitializator(TOptionsInitializator Proc);
