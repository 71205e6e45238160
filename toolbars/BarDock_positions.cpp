// Saving and restoring where the dockable windows of a form are.
#include "toolbars/BarDock.h"

#include "platform/classes/inifiles.h"
#include "platform/classes/sysutils.h"
#include "platform/registry.h"
#include "platform/uiservice.h"

#include <algorithm>

namespace {

// The result is a snapshot in component order, taken from the components the owner holds directly;
// a window owned by some nested component is not found. Saving and loading both walk this list and
// know a window by its name alone, so names must tell the windows of one owner apart.
std::vector<TBarCustomDockableWindow*> windowsOf(TComponent* Owner)
{
    std::vector<TBarCustomDockableWindow*> out;
    for (int i = 0; i < Owner->ComponentCount(); ++i)
        if (auto* w = dynamic_cast<TBarCustomDockableWindow*>(Owner->Components(i))) out.push_back(w);
    return out;
}

std::vector<TBarDock*> docksOf(TComponent* Owner)
{
    std::vector<TBarDock*> out;
    for (int i = 0; i < Owner->ComponentCount(); ++i)
        if (auto* d = dynamic_cast<TBarDock*>(Owner->Components(i))) out.push_back(d);
    return out;
}

// Compares without regard to case and takes the first match. An empty name finds nothing, so a
// "LastDock" that was not stored cannot pick out a dock that has no name.
TBarDock* findDock(const std::vector<TBarDock*>& Docks, const std::string& Name)
{
    for (TBarDock* d : Docks)
        if (!Name.empty() && SameText(d->GetName(), Name)) return d;
    return nullptr;
}

// Values a stored place may hold: anything else is taken for damage and ignored.
const int MaxStoredRow = 1000;
const int MaxStoredCoordinate = 1000000;

// A value out of range is replaced by the default, not pulled to the nearest limit: with Max 1000,
// a stored row of 5000 leaves the row the window has now. The limits themselves are allowed.
int readChecked(const TBPositionReadIntProc& Read, const std::string& Window, const char* Name, int Default,
                int Min, int Max, void* Extra)
{
    int v = Read(Window, Name, Default, Extra);
    return v < Min || v > Max ? Default : v;
}

}  // namespace

void TBCustomSavePositions(TComponent* OwnerComponent, const TBPositionWriteIntProc& WriteIntProc,
                           const TBPositionWriteStringProc& WriteStringProc, void* ExtraData)
{
    // Windows are written one after another as they are reached, so an exception for a missing
    // name leaves the earlier ones already written.
    for (TBarCustomDockableWindow* w : windowsOf(OwnerComponent)) {
        const std::string& name = w->GetName();
        if (name.empty()) throw Exception(SBarToolwinNameNotSet);
        std::string dockedTo;
        // "+" stands for floating. The string stays empty for a window in a dock that forbids
        // dragging, and the loader then restores its visibility but not its place. A window that
        // neither floats nor is docked is skipped.
        if (w->GetFloating()) {
            dockedTo = "+";
        } else if (w->Docked() && w->GetCurrentDock()) {
            TBarDock* d = w->GetCurrentDock();
            if (d->GetAllowDrag()) {
                // The name is the one link back to the dock when loading, so a window in a
                // nameless dock cannot be stored.
                if (d->GetName().empty()) throw Exception(SBarToolwinDockedToNameNotSet);
                dockedTo = d->GetName();
            }
        } else {
            continue;
        }
        // The loader checks this value first and passes the window over if it differs from its own
        // revision.
        WriteIntProc(name, "Rev", BarPositionsRevision, ExtraData);
        WriteIntProc(name, "Visible", w->GetVisible() ? 1 : 0, ExtraData);
        WriteStringProc(name, "DockedTo", dockedTo, ExtraData);
        WriteStringProc(name, "LastDock", w->GetLastDock() ? w->GetLastDock()->GetName() : std::string(),
                        ExtraData);
        WriteIntProc(name, "DockRow", w->GetDockRow(), ExtraData);
        WriteIntProc(name, "DockPos", w->GetDockPos(), ExtraData);
        WriteIntProc(name, "FloatLeft", w->GetFloatingPosition().X, ExtraData);
        WriteIntProc(name, "FloatTop", w->GetFloatingPosition().Y, ExtraData);
        // Hands on the same callbacks and ExtraData, so that a derived class can store further
        // values of its own beside these.
        TBarWritePositionData data{WriteIntProc, WriteStringProc, ExtraData};
        w->WritePositionData(data);
    }
}

void TBCustomLoadPositions(TComponent* OwnerComponent, const TBPositionReadIntProc& ReadIntProc,
                           const TBPositionReadStringProc& ReadStringProc, void* ExtraData)
{
    std::vector<TBarDock*> docks = docksOf(OwnerComponent);
    for (TBarDock* d : docks) d->BeginUpdate();
    // The destructor ends the updates on every way out, an exception included, in the reverse
    // order of the BeginUpdate calls. Without it the docks would stay in their update after a
    // missing window name.
    struct EndUpdates {
        std::vector<TBarDock*>& Docks;
        ~EndUpdates()
        {
            for (auto it = Docks.rbegin(); it != Docks.rend(); ++it) (*it)->EndUpdate();
        }
    } end{docks};
    for (TBarCustomDockableWindow* w : windowsOf(OwnerComponent)) {
        const std::string name = w->GetName();
        if (name.empty()) throw Exception(SBarToolwinNameNotSet);
        if (ReadIntProc(name, "Rev", 0, ExtraData) != BarPositionsRevision) continue;
        // Visibility comes before the check of "DockedTo", so it is restored also for a window
        // whose place was not stored or whose dock is no longer found.
        w->SetVisible(ReadIntProc(name, "Visible", w->GetVisible() ? 1 : 0, ExtraData) != 0);
        std::string dockedTo = ReadStringProc(name, "DockedTo", std::string(), ExtraData);
        if (dockedTo.empty()) continue;
        TBarDock* dock = nullptr;
        bool floating = dockedTo == "+";
        if (!floating) {
            dock = findDock(docks, dockedTo);
            if (!dock || !dock->GetAllowDrag()) continue;
        }
        // Row and position are set before the parent, so that they are already in place when the
        // window arrives in its dock.
        w->SetDockRow(readChecked(ReadIntProc, name, "DockRow", w->GetDockRow(), 0, MaxStoredRow, ExtraData));
        w->SetDockPos(
            readChecked(ReadIntProc, name, "DockPos", w->GetDockPos(), -1, MaxStoredCoordinate, ExtraData));
        int left = readChecked(ReadIntProc, name, "FloatLeft", 0, -MaxStoredCoordinate, MaxStoredCoordinate,
                               ExtraData);
        int top = readChecked(ReadIntProc, name, "FloatTop", 0, -MaxStoredCoordinate, MaxStoredCoordinate,
                              ExtraData);
        TBarReadPositionData data{ReadIntProc, ReadStringProc, ExtraData};
        w->ReadPositionData(data);
        // Must come before SetFloating, which puts the floating frame at this position. A docked
        // window keeps it for the next time it floats.
        w->SetFloatingPosition(Point(left, top));
        if (dock) {
            w->SetParent(dock);
        } else {
            w->SetFloating(true);
            // A place on a screen that is no longer there comes back onto one.
            w->MoveOnScreen(true);
            // The last dock is set only once the window floats: while it is still docked,
            // SetLastDock would replace the given dock with the current one.
            if (w->GetUseLastDock()) {
                TBarDock* last = findDock(docks, ReadStringProc(name, "LastDock", std::string(), ExtraData));
                if (last) w->SetLastDock(last);
            }
        }
        w->Arrange();
        w->DoneReadingPositionData(data);
    }
}

// ---- INI files ----

void TBIniSavePositions(TComponent* OwnerComponent, const std::string& FileName,
                        const std::string& SectionNamePrefix)
{
    // Each window has a section of its own: with the prefix "Main." the window "Bar1" goes to
    // "Main.Bar1". Forms that share a file and window names need different prefixes.
    TIniFile ini(FileName);
    TBCustomSavePositions(
        OwnerComponent,
        [&](const std::string& W, const std::string& V, int I, void*) {
            ini.WriteInteger(SectionNamePrefix + W, V, I);
        },
        [&](const std::string& W, const std::string& V, const std::string& S, void*) {
            ini.WriteString(SectionNamePrefix + W, V, S);
        },
        &ini);
}

void TBIniLoadPositions(TComponent* OwnerComponent, const std::string& FileName,
                        const std::string& SectionNamePrefix)
{
    TIniFile ini(FileName);
    TBCustomLoadPositions(
        OwnerComponent,
        [&](const std::string& W, const std::string& V, int D, void*) {
            return int(ini.ReadInteger(SectionNamePrefix + W, V, D));
        },
        [&](const std::string& W, const std::string& V, const std::string& D, void*) {
            return ini.ReadString(SectionNamePrefix + W, V, D);
        },
        &ini);
}

// ---- the registry ----

namespace {
using qor::platform::TRegistry;

// The key is opened anew for each value, by a path that starts with a backslash and so does not
// depend on the key left open before. Base "App" and window "Bar1" give "\App\Bar1".
struct RegStore {
    TRegistry Reg;
    std::string Base;
    bool open(const std::string& Window, bool Create)
    {
        return Reg.OpenKey("\\" + Base + "\\" + Window, Create);
    }
};
}  // namespace

void TBRegSavePositions(TComponent* OwnerComponent, uint32_t RootKey, const std::string& BaseRegistryKey)
{
    // Every value of every toolbar in one transaction.
    qor::platform::RegistryBatch batch;
    // Declared after the batch and therefore destroyed before it, so the key object is gone when
    // the batch ends.
    RegStore store;
    store.Reg.SetRootKey(RootKey);
    store.Base = BaseRegistryKey;
    // Made ahead of the windows, so that an unusable base key is reported before any of them is
    // written.
    if (!store.Reg.OpenKey("\\" + BaseRegistryKey, true))
        throw qor::platform::ERegistryException("Failed to create key " + BaseRegistryKey);
    TBCustomSavePositions(
        OwnerComponent,
        [&](const std::string& W, const std::string& V, int I, void*) {
            if (!store.open(W, true)) throw qor::platform::ERegistryException("Failed to create key " + W);
            store.Reg.WriteInteger(V, I);
        },
        [&](const std::string& W, const std::string& V, const std::string& S, void*) {
            if (!store.open(W, true)) throw qor::platform::ERegistryException("Failed to create key " + W);
            store.Reg.WriteString(V, S);
        },
        &store);
}

void TBRegLoadPositions(TComponent* OwnerComponent, uint32_t RootKey, const std::string& BaseRegistryKey)
{
    RegStore store;
    store.Reg.SetRootKey(RootKey);
    store.Base = BaseRegistryKey;
    store.Reg.OpenKey("\\" + BaseRegistryKey, true);
    // A value of the wrong type, or one that cannot be read, counts as missing.
    TBCustomLoadPositions(
        OwnerComponent,
        [&](const std::string& W, const std::string& V, int D, void*) {
            try {
                if (!store.open(W, false) || !store.Reg.ValueExists(V)) return D;
                if (store.Reg.GetDataType(V) == qor::platform::rdInteger)
                    return int(store.Reg.ReadInteger(V));
                // A number stored as text is accepted too: "12" gives 12, while "abc" gives the
                // default.
                int32_t v;
                return TryStrToInt(store.Reg.ReadString(V), v) ? int(v) : D;
            } catch (const std::exception&) {
                return D;
            }
        },
        [&](const std::string& W, const std::string& V, const std::string& D, void*) {
            try {
                if (!store.open(W, false) || !store.Reg.ValueExists(V)) return D;
                // Stricter than the integer reader: a value of another type is not converted but
                // gives the default.
                if (store.Reg.GetDataType(V) != qor::platform::rdString) return D;
                return store.Reg.ReadString(V);
            } catch (const std::exception&) {
                return D;
            }
        },
        &store);
}

bool TBRegSavePositionsReported(TComponent* OwnerComponent, uint32_t RootKey,
                                const std::string& BaseRegistryKey, const std::string& Caption)
{
    // A failed save becomes a warning and a false result instead of an exception, and a failure of
    // the message box itself is swallowed too. What was thrown supplies the second half of the
    // message.
    try {
        TBRegSavePositions(OwnerComponent, RootKey, BaseRegistryKey);
        return true;
    } catch (const std::exception& e) {
        try {
            qor::platform::uiService().messageBox(
                0, Caption, std::string("The toolbar positions could not be saved.\n\n") + e.what(),
                qor::platform::MB_OK | qor::platform::MB_ICONWARNING);
        } catch (...) {
            // Nothing more can be told; the program closes anyway.
        }
        return false;
    }
}
