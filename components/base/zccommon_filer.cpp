// The component filer: saving and loading components in the object-stream format, checked first.
#include "components/base/zccommon_filer.h"

#include "components/base/zcsystem_design.h"
#include "components/base/zcsystem_streams.h"
#include "platform/classes/sysutils.h"

#include <link.h>

#include <algorithm>
#include <cstring>

// Saves a component as a form, loads one back, and inspects form streams in text or binary form. A
// load first turns the input into a plain binary image, walks it completely to validate it, and
// only then reads it into the component. Event handler names become numbers in a table during
// loading, and saving turns the numbers back into names, so handlers survive a round trip without
// real code behind them. Saving brackets its work with BeginTrick and EndTrick, which set and
// clear the substitute class name written for the root. The stream inspection functions put the
// position back when they finish.
bool SaveFormAsText = true;
TZcInitComponentHandler ZcInitComponentHandler;
TReaderErrorProc ReaderErrorHandler = nullptr;

QOR_IMPLEMENT_CLASS(TCompFiler, TObject, "Zccommon") {}

namespace {

// Restores a stream's position when it goes out of scope.
struct KeepPosition {
    TStream* s;
    int64_t pos;
    explicit KeepPosition(TStream* stream) : s(stream), pos(stream->Position()) {}
    ~KeepPosition() { s->SetPosition(pos); }
};

// The header of a binary image: signature, prefix, class name, object name.
struct ImageHead {
    std::string className;
    std::string name;
};
ImageHead readHead(TReader& r)
{
    r.ReadSignature();
    uint8_t flags;
    int32_t pos;
    r.ReadPrefix(flags, pos);
    ImageHead h;
    h.className = r.ReadStr();
    h.name = r.ReadStr();
    return h;
}

}  // namespace

// Gives out a binary image without resource header, whichever form in has, positioned at 0 for
// reading. The position of in is restored; out is written from where it stands, so callers pass an
// empty stream.
void FormStreamImage(TStream* in, TMemoryStream& out)
{
    if (IsTextStream(in)) {
        KeepPosition keep(in);
        ObjectTextToBinary(in, &out);
    } else {
        KeepPosition keep(in);
        SmartSkipResHeader(in, false);
        out.CopyFrom(in, in->Size() - in->Position());
    }
    out.SetPosition(0);
}

namespace {

// Walks one object entry without building anything: names, values, children. The root's
// class is not looked up: a form built at run time has none (it is read into a given root).
void checkObject(TReader& r, int depth)
{
    if (depth > MaxNesting) r.ReadError("Objects nested too deeply");
    uint8_t flags;
    int32_t pos;
    // An entry is prefix, class name, object name, a list of name and value pairs, then a list of
    // child entries. Each list's end marker must be consumed before the next part is read.
    r.ReadPrefix(flags, pos);
    std::string cls = r.ReadStr();
    r.ReadStr();
    if (!IsValidIdent(cls)) r.ReadError("Invalid class name in object stream");
    if (depth > 1) {
        TClass c = GetClass(cls);
        if (!c) throw EClassNotFound("Class " + cls + " not found");
        if (!c->InheritsFrom(TComponent::StaticClass()))
            r.ReadError("Class " + cls + " is not a component class");
    }
    while (!r.EndOfList()) {
        r.ReadStr();
        r.SkipValue();
    }
    r.ReadListEnd();
    while (!r.EndOfList()) checkObject(r, depth + 1);
    r.ReadListEnd();
}

}  // namespace

// ---- the filer -------------------------------------------------------------------------------

TCompFiler::TCompFiler() : events_(new TStringList) {}
TCompFiler::~TCompFiler() { delete events_; }

// Gives the number for a handler name, adding the name when it is new. Names match exactly, case
// included: after a load has reset the counter, "A", "B", "A" give 1, 2, 1. events_ and ids_ grow
// together, so an index means the same event in both.
int TCompFiler::AddEvent(const std::string& Name)
{
    for (int i = 0; i < events_->Count(); ++i)
        if (events_->Strings(i) == Name) return ids_[size_t(i)];
    events_->Add(Name);
    ids_.push_back(NextEventID);
    return NextEventID++;
}

std::string TCompFiler::EventNameByID(int ID) const
{
    for (size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i] == ID) return events_->Strings(int(i));
    return {};
}

int TCompFiler::EventID(int Index) const { return ids_.at(size_t(Index)); }

void TCompFiler::Assign(const TCompFiler* Source)
{
    if (!Source || Source == this) return;
    // The counter is copied with the table, so numbers handed out later do not collide with copied
    // ones.
    NextEventID = Source->NextEventID;
    events_->Assign(Source->events_);
    ids_ = Source->ids_;
}

void TCompFiler::BeginTrick(TComponent* Component, bool DontInstall)
{
    BeginMethodTrick(Component, DontInstall);
    BeginClassNameTrick(Component);
}

void TCompFiler::EndTrick()
{
    EndClassNameTrick();
    EndMethodTrick();
}

void TCompFiler::BeginMethodTrick(TComponent* Component, bool DontInstall)
{
    (void)DontInstall;  // nothing is patched: the writer asks the filer for handler names
    trickComponent_ = Component;
    methodTable_.Clear();
    if (events_->Count() == 0) return;
    auto put16 = [this](uint16_t v) { methodTable_.WriteBuffer(&v, 2); };
    put16(uint16_t(events_->Count()));
    for (int i = 0; i < events_->Count(); ++i) {
        std::string name = events_->Strings(i).substr(0, 255);
        // 7 is the fixed part of an entry: 2 bytes for this size, 4 for the number, 1 for the name
        // length. "OnClick" gives 14.
        put16(uint16_t(name.size() + 7));
        uint32_t id = uint32_t(ids_[size_t(i)]);
        methodTable_.WriteBuffer(&id, 4);
        uint8_t len = uint8_t(name.size());
        methodTable_.WriteBuffer(&len, 1);
        methodTable_.WriteBuffer(name.data(), int64_t(name.size()));
    }
}

void TCompFiler::EndMethodTrick()
{
    methodTable_.Clear();
    trickComponent_ = nullptr;
}

void TCompFiler::BeginClassNameTrick(TComponent* Component)
{
    // 255 is the longest name that the one-byte length written by SaveToStream can state. A null
    // component gives an empty name.
    trickClassName_ = Component ? (ClassPrefix + Component->GetName()).substr(0, 255) : std::string();
}

void TCompFiler::EndClassNameTrick() { trickClassName_.clear(); }

// The reverse of ReaderOnMethod: a numbered method gets its name from the table. For other methods
// Name stays as the writer passed it.
void TCompFiler::WriterFindMethodName(TWriter*, const TMethod& Method, std::string& Name)
{
    if (!Method.Invoker && Method.Assigned()) Name = EventNameByID(int(Method.Number()));
}

void TCompFiler::SaveToStream(TStream* Output, TComponent* Component)
{
    if (!Component) return;
    BeginTrick(Component, false);
    try {
        // The image with the component's own class name...
        TMemoryStream image;
        {
            TWriter w(&image);
            w.OnFindMethodName.Bind(this, &TCompFiler::WriterFindMethodName);
            w.WriteRootComponent(Component);
        }
        // ...then the same image under the trick's class name, as a resource.
        image.SetPosition(0);
        // Finds where the class name sits so it can be swapped: the prefix lies between
        // prefixStart and prefixEnd, the old name between prefixEnd and rest. The offsets come
        // from the stream itself, so this depends on the reader not reading ahead.
        TReader r(&image);
        r.ReadSignature();
        int64_t prefixStart = image.Position();
        uint8_t flags;
        int32_t pos;
        r.ReadPrefix(flags, pos);
        int64_t prefixEnd = image.Position();
        r.ReadStr();
        int64_t rest = image.Position();

        TMemoryStream renamed;
        renamed.WriteBuffer("TPF0", 4);
        renamed.WriteBuffer(static_cast<const char*>(image.Memory()) + prefixStart, prefixEnd - prefixStart);
        uint8_t len = uint8_t(trickClassName_.size());
        renamed.WriteBuffer(&len, 1);
        renamed.WriteBuffer(trickClassName_.data(), len);
        renamed.WriteBuffer(static_cast<const char*>(image.Memory()) + rest, image.Size() - rest);

        TMemoryStream res;
        WriteResHeader(&res, trickClassName_, uint32_t(renamed.Size()));
        res.WriteBuffer(renamed.Memory(), renamed.Size());
        res.SetPosition(0);
        if (SaveFormAsText)
            ObjectResourceToText(&res, Output);
        else
            Output->WriteBuffer(res.Memory(), res.Size());
    } catch (...) {
        // The trick state must be cleared on failure as well, or trickComponent_ would keep
        // pointing at the component after the call.
        EndTrick();
        throw;
    }
    EndTrick();
}

void TCompFiler::SaveToFile(const std::string& FileName, TComponent* Component)
{
    // Written whole to memory first, so that a failing save leaves no half-written file.
    TMemoryStream ms;
    SaveToStream(&ms, Component);
    TFileStream f(FileName, fmCreate);
    f.WriteBuffer(ms.Memory(), ms.Size());
}

void TCompFiler::LoadFromStream(TStream* Input, TComponent* Component, std::string& Name)
{
    TMemoryStream image;
    FormStreamImage(Input, image);
    DoLoadFromStream(&image, Component, Name);
}

void TCompFiler::LoadFromFile(const std::string& FileName, TComponent* Component)
{
    TFileStream f(FileName, DefaultOpenMode);
    std::string name;
    LoadFromStream(&f, Component, name);
}

void TCompFiler::DoLoadFromStream(TStream* Stream, TComponent* Component, std::string& Name)
{
    // The event table and error flags belong to one load, and numbers from an earlier load may now
    // come to mean other names. The reset precedes the check, so a refused image also leaves the
    // table empty.
    NextEventID = 1;
    events_->Clear();
    ids_.clear();
    IgnoreErrors = false;
    HadErrors = false;
    SmartSkipResHeader(Stream, false);
    // Nothing is read into the component unless the whole image is sound.
    CheckFormStream(Stream);
    {
        // Peeks at the root's names, then goes back to the signature so that ReadRootComponent
        // sees the whole image.
        KeepPosition keep(Stream);
        TReader head(Stream);
        ImageHead h = readHead(head);
        RootClassName = h.className;
        Name = h.name;
    }
    TReader reader(Stream);
    reader.Ancestor = Ancestor;
    reader.OnError.Bind(this, &TCompFiler::ReaderError);
    reader.OnFindMethod.Bind(this, &TCompFiler::ReaderOnMethod);
    // A property that fails late (a value of the wrong kind) still stops the load: the
    // components it made by then go again.
    std::vector<TComponent*> before;
    for (int i = 0; i < Component->ComponentCount(); ++i) before.push_back(Component->Components(i));
    try {
        reader.ReadRootComponent(Component);
    } catch (...) {
        // Freeing one may free others (a control frees its children): look again each time.
        for (;;) {
            TComponent* extra = nullptr;
            for (int i = Component->ComponentCount() - 1; i >= 0 && !extra; --i)
                if (std::find(before.begin(), before.end(), Component->Components(i)) == before.end())
                    extra = Component->Components(i);
            if (!extra) break;
            extra->Free();
        }
        throw;
    }
    // Reached only after a complete read, so neither this handler nor OnLoaded is called for a
    // load that raised.
    if (ZcInitComponentHandler) ZcInitComponentHandler(Component, RootClassName, Name);
    CompLoaded(Component);
}

void TCompFiler::ReaderOnMethod(TReader*, const std::string& MethodName, TMethod& Address, bool& Error)
{
    // Error is true when the reader found no method of that name; the name then gets a number
    // instead of failing the load. A method already found is left alone.
    if (!Error) return;
    Error = false;
    Address = TMethod::Numbered(AddEvent(MethodName));
}

void TCompFiler::ReaderError(TReader* Reader, const std::string& Message, bool& Handled)
{
    // An assigned OnError decides alone: HadErrors is not set here and ReaderErrorHandler is not
    // asked.
    if (OnError) {
        OnError(Reader, Message, Handled);
        return;
    }
    HadErrors = true;
    // Once IgnoreErrors is true, later errors of the same load count as handled without asking
    // ReaderErrorHandler, yet HadErrors still records them.
    Handled = IgnoreErrors;
    if (!Handled && ReaderErrorHandler) ReaderErrorHandler(Message, Handled, IgnoreErrors);
}

void TCompFiler::CompLoaded(TComponent* Component)
{
    if (OnLoaded) OnLoaded(Component);
}

// ---- stream inspection ----------------------------------------------------------------------

bool IsTextStream(TStream* Stream)
{
    KeepPosition keep(Stream);
    // 9 is the length of "inherited", the longer keyword. The match is case-sensitive.
    char buf[9] = {};
    int64_t n = Stream->Read(buf, 9);
    std::string s(buf, size_t(std::max<int64_t>(n, 0)));
    return s.rfind("object", 0) == 0 || s.rfind("inherited", 0) == 0;
}

std::string GetClassNameFromStream(TStream* Stream)
{
    KeepPosition keep(Stream);
    if (IsTextStream(Stream)) {
        char buf[522];
        int64_t n = Stream->Read(buf, sizeof buf);
        std::string line(buf, size_t(std::max<int64_t>(n, 0)));
        if (size_t lf = line.find('\n'); lf != std::string::npos) line.resize(lf);
        if (size_t cr = line.find('\r'); cr != std::string::npos) line.resize(cr);
        size_t colon = line.find(':');
        if (colon == std::string::npos) return {};
        // Skips the colon and one space: in "object Form1: TForm1" the colon is at 12 and the
        // result starts at 14. The min keeps a line that ends in the colon from raising
        // out_of_range.
        return line.substr(std::min(line.size(), colon + 2));
    }
    SmartSkipResHeader(Stream, false);
    TReader r(Stream);
    return readHead(r).className;
}

// True when the root's own properties are only handlers, position, size and OldCreateOrder; the
// first other name, such as Caption, gives false. Children are not looked at, and a root without
// properties gives true.
bool StreamContainsDataModule(TStream* Stream)
{
    KeepPosition keep(Stream);
    TMemoryStream image;
    FormStreamImage(Stream, image);
    TReader r(&image);
    readHead(r);
    while (!r.EndOfList()) {
        std::string name = r.ReadStr();
        // An accepted value must be read in full, since the next property name starts right after
        // it.
        if (name.size() >= 2 && (name[0] == 'O' || name[0] == 'o') && (name[1] == 'n' || name[1] == 'N'))
            r.ReadIdent();
        else if (SameText(name, "Left") || SameText(name, "Top") || SameText(name, "Width") ||
                 SameText(name, "Height"))
            r.ReadInteger();
        else if (SameText(name, "OldCreateOrder"))
            r.ReadBoolean();
        else
            return false;
    }
    return true;
}

void CheckFormStream(TStream* Stream)
{
    KeepPosition keep(Stream);
    SmartSkipResHeader(Stream, false);
    TReader r(Stream);
    r.ReadSignature();
    checkObject(r, 1);
}

bool EqualMethodTypeData(const TMethodTypeData* A, const TMethodTypeData* B)
{
    if (!A || !B) return false;
    if (A->MethodKind != B->MethodKind || A->Params.size() != B->Params.size()) return false;
    for (size_t i = 0; i < A->Params.size(); ++i)
        if (A->Params[i].Flags != B->Params[i].Flags ||
            !SameText(A->Params[i].TypeName, B->Params[i].TypeName))
            return false;
    return true;
}

// ---- modules ---------------------------------------------------------------------------------

void ModulesToList(TList* List)
{
    List->Clear();
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // The list holds load addresses, not paths. A main program not built
            // position-independent has base 0 and so appears as a null entry.
            static_cast<TList*>(data)->Add(reinterpret_cast<void*>(info->dlpi_addr));
            return 0;
        },
        List);
}

void ResModulesToList(TList* List) { ModulesToList(List); }

uintptr_t FindResourceInstance(const std::string& Name, const std::string& Type)
{
    (void)Name;
    (void)Type;
    return 0;
}

void GetLoadedPackagesPaths(TStrings* Strings)
{
    Strings->BeginUpdate();
    Strings->Clear();
    struct Acc {
        TStrings* out;
    } acc{Strings};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // The main program comes with an empty name and is left out. The extension is tested
            // on the full path, before the cut to 1023 characters.
            std::string path = info->dlpi_name ? info->dlpi_name : "";
            if (!path.empty() && FileIsPackage(path)) static_cast<Acc*>(data)->out->Add(path.substr(0, 1023));
            return 0;
        },
        &acc);
    Strings->EndUpdate();
}

bool CheckFileExt(const std::string& FileName, const std::string& Ext)
{
    // A dot before the last slash belongs to a folder: "/a.b/c" has no extension, while "x.tar.gz"
    // has "gz".
    size_t slash = FileName.rfind('/');
    size_t dot = FileName.rfind('.');
    std::string e = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                        ? std::string()
                        : FileName.substr(dot + 1);
    // Ext may come with or without its leading dot; an empty Ext matches a file without extension.
    std::string x = Ext;
    if (!x.empty() && x[0] == '.') x.erase(0, 1);
    return SameText(e, x);
}

bool FileIsPackage(const std::string& FileName)
{
    return CheckFileExt(FileName, "BPL") || CheckFileExt(FileName, "DPL");
}
