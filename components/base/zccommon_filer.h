// The component filer: saves forms and data modules built while the program runs, and loads
// them back, in the object-stream format (binary or text). Such a form has no class of its
// own and its event handlers exist only as names: the filer writes the root's class as
// ClassPrefix + the component's name and every handler it knows by number under its name;
// while loading, every handler name the root does not publish becomes a numbered stub
// (EventNameByID gives the name back).
//
// Before anything is read into a component, the whole image is checked: its structure, its
// nesting and that every class it names is registered. A truncated, corrupt or hostile
// stream therefore fails with EReadError (EClassNotFound for an unknown class) and changes
// nothing. The inspection functions below never move the stream.
#pragma once

#include "platform/classes/filer.h"
#include "platform/classes/lists.h"
#include "platform/classes/streams.h"

#include <string>
#include <vector>

using TCompFilerErrorEvent = TEvent<void(TReader* Reader, const std::string& Message, bool& Handled)>;
using TZcInitComponentHandler =
    TEvent<void(TComponent* Instance, const std::string& InstanceClass, const std::string& InstanceName)>;
// Asks about a read error: Handled skips the property; IgnoreAll lets every later error of
// the same load pass without asking.
using TReaderErrorProc = void (*)(const std::string& Message, bool& Handled, bool& IgnoreAll);

// Whether the filer saves in the text form (true) or the binary one.
extern bool SaveFormAsText;
// Called after every load with the component, the class name and the object name read.
extern TZcInitComponentHandler ZcInitComponentHandler;
// Installed by the reader-error dialog; null: errors are not asked about.
extern TReaderErrorProc ReaderErrorHandler;

class TCompFiler : public TObject {
    QOR_CLASS(TCompFiler)
public:
    TCompFiler();
    ~TCompFiler() override;
    TCompFiler(const TCompFiler&) = delete;
    TCompFiler& operator=(const TCompFiler&) = delete;

    int NextEventID = 1;
    // Handler names in the order they were added; EventID(i) is the number of the i-th.
    TStringList* Events() const { return events_; }
    int EventID(int Index) const;
    TCompFilerErrorEvent OnError;
    TNotifyEvent OnLoaded;
    // The class name read from the last loaded stream.
    std::string RootClassName;
    // While loading, global component lookup finds only forms and data modules that are not
    // being designed (CreateFromStream).
    bool UseGlobalFind = false;
    // The answer to read errors when no handler decides (set by "ignore all" for one load).
    bool IgnoreErrors = false;
    bool HadErrors = false;
    TPersistent* Ancestor = nullptr;

    // The number of a handler name (a new one when the name is new).
    int AddEvent(const std::string& Name);
    // The name of a handler number, empty when none.
    std::string EventNameByID(int ID) const;
    void Assign(const TCompFiler* Source);

    // The save bracket: the class name "T" + Name and the table of numbered handlers hold
    // for the component between Begin and End.
    void BeginTrick(TComponent* Component, bool DontInstall = false);
    void EndTrick();
    void BeginMethodTrick(TComponent* Component, bool DontInstall = false);
    void EndMethodTrick();
    void BeginClassNameTrick(TComponent* Component);
    void EndClassNameTrick();
    // The class name written for the component inside the bracket (empty outside).
    const std::string& TrickClassName() const { return trickClassName_; }
    // The published-method table of the bracket (empty when there are no events): a 16-bit
    // count, then per event a 16-bit entry size (name length + 7), the 32-bit number and the
    // name as a short string.
    TMemoryStream& MethodTable() { return methodTable_; }

    void SaveToStream(TStream* Output, TComponent* Component);
    void SaveToFile(const std::string& FileName, TComponent* Component);
    void LoadFromStream(TStream* Input, TComponent* Component, std::string& Name);
    void LoadFromFile(const std::string& FileName, TComponent* Component);
    void DoLoadFromStream(TStream* Stream, TComponent* Component, std::string& Name);

    // A form of FormClass, or a data module when the stream holds one, loaded from the
    // stream and named as the stream says; freed again when loading fails. With Design it
    // is in the designing state. (Forms exist only in the windowed build.)
    TComponent* CreateFromStream(TStream* Stream, TClass FormClass, bool Design);
    TComponent* CreateFromFile(const std::string& FileName, TClass FormClass, bool Design);
    // The first form, then the first data module, named Name and not being designed.
    static TComponent* GlobalFindCompWithoutDesigned(const std::string& Name);

protected:
    void ReaderOnMethod(TReader* Reader, const std::string& MethodName, TMethod& Address, bool& Error);
    void ReaderError(TReader* Reader, const std::string& Message, bool& Handled);
    void WriterFindMethodName(TWriter* Writer, const TMethod& Method, std::string& Name);
    void CompLoaded(TComponent* Component);

private:
    TStringList* events_;
    std::vector<int> ids_;  // the numbers of events_, by index
    std::string trickClassName_;
    TComponent* trickComponent_ = nullptr;
    TMemoryStream methodTable_;
};

// True when the stream's next bytes begin "object" or "inherited" (9 bytes are looked at).
bool IsTextStream(TStream* Stream);
// The root's class name: of a text stream from its first line (after the ":" and the blank
// that follows it), of a binary one after the resource header, signature and prefix.
std::string GetClassNameFromStream(TStream* Stream);
// Whether the root's properties are only those of a data module: handlers (On...), Left,
// Top, Width, Height and OldCreateOrder.
bool StreamContainsDataModule(TStream* Stream);
// The binary image of a form stream from its position on (text converted, a resource header
// skipped), positioned at its signature. The input's position is restored.
void FormStreamImage(TStream* Input, TMemoryStream& Image);
// Checks a whole binary image (after an optional resource header) without building
// anything: its structure, nesting and that every class it names is registered. Raises
// EReadError or EClassNotFound; the position is restored.
void CheckFormStream(TStream* Stream);

// Method types compared as a designer does: same kind, same number of parameters, and per
// parameter the same flags and the same type name (ignoring case); names do not count.
struct TMethodParamData {
    uint8_t Flags = 0;
    std::string Name;
    std::string TypeName;
};
struct TMethodTypeData {
    uint8_t MethodKind = 0;
    std::vector<TMethodParamData> Params;
};
bool EqualMethodTypeData(const TMethodTypeData* A, const TMethodTypeData* B);

// Loaded modules: the base addresses of the program and its shared libraries. This program
// keeps no resources in modules (they are compiled-in Qt resources), so the resource-module
// list is the same list and FindResourceInstance finds none.
void ModulesToList(TList* List);
void ResModulesToList(TList* List);
uintptr_t FindResourceInstance(const std::string& Name, const std::string& Type);
// The paths of the loaded modules that are packages (".bpl", ".dpl"); none are loaded here.
void GetLoadedPackagesPaths(TStrings* Strings);
bool FileIsPackage(const std::string& FileName);
// Compares a file's extension with Ext, both without ".", ignoring case.
bool CheckFileExt(const std::string& FileName, const std::string& Ext);
