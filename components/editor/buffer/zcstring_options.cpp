// The shared search options and the global buffer options, with their published properties.
#include "components/editor/buffer/zcstring_options.h"

#include <algorithm>

// Publishes the search options and the global buffer options as named properties, and keeps the
// buffers that follow the global options in step with them. A setter of TMemoSourceOptions stores
// a changed value and calls Update, which has each buffer with UseGlobalOptions copy the whole set
// through LoadGlobalOptions. The search options are plain fields and notify nobody. Both sets are
// reached through a lookup by class, for the same two classes that RegisterMemoSourceOptionSets
// registers.
const TTypeInfo TypeInfoTStringsOption = MakeEnumType(
    "TStringsOption",
    {"soBackUnindents", "soGroupUndo", "soBeyondFileEnd", "soForceCutCopy", "soAutoIndent", "soSmartTab",
     "soFindTextAtCursor", "soCreateBackups", "soPersistentBlocks", "soOverwriteBlocks", "soLimitEOL",
     "soUseTabCharacter", "soCursorOnTabs", "soOptimalFill", "soSelectFoundText", "soExcludeReadOnlyLines",
     "soCursorAlwaysOnTabs", "soUsePrevIndent", "soRetainColumn"});
const TTypeInfo TypeInfoTStringsOptions = MakeSetType("TStringsOptions", &TypeInfoTStringsOption);

namespace {
// In these four lists position is the only link between a name and its enumerator, so they keep
// the order of the enums in the header: "swDirectories" is third, as swDirectories is 2.
const TTypeInfo TypeInfoTSearchDirection = MakeEnumType("TSearchDirection", {"sdForward", "sdBackward"});
const TTypeInfo TypeInfoTSearchScope = MakeEnumType("TSearchScope", {"ssGlobal", "ssSelectedText"});
const TTypeInfo TypeInfoTSearchOrigin = MakeEnumType("TSearchOrigin", {"soFromCursor", "soEntireScope"});
const TTypeInfo TypeInfoTSearchWhere =
    MakeEnumType("TSearchWhere", {"swProjectFiles", "swOpenFiles", "swDirectories", "swOther"});
}  // namespace

QOR_IMPLEMENT_CLASS(TSearchOptions, TOptionExt, "Zcstring")
{
    using S = TSearchOptions;
    // Fields serve for both reading and writing here, so setting a property runs no code of this
    // class.
    b.Bool("ShowNotFound", &S::ShowNotFound, &S::ShowNotFound);
    b.Bool("ReplaceAll", &S::ReplaceAll, &S::ReplaceAll);
    b.Bool("InReplace", &S::InReplace, &S::InReplace);
    b.Bool("FirstSearch", &S::FirstSearch, &S::FirstSearch);
    b.Str("TextToFind", &S::TextToFind, &S::TextToFind);
    b.Str("ReplaceWith", &S::ReplaceWith, &S::ReplaceWith);
    b.Bool("PromptOnReplace", &S::PromptOnReplace, &S::PromptOnReplace);
    b.Bool("CaseSensitive", &S::CaseSensitive, &S::CaseSensitive);
    b.Bool("WholeWordsOnly", &S::WholeWordsOnly, &S::WholeWordsOnly);
    b.Bool("RegularExpr", &S::RegularExpr, &S::RegularExpr);
    b.Enum("Direction", &TypeInfoTSearchDirection, &S::Direction, &S::Direction);
    b.Enum("Scope", &TypeInfoTSearchScope, &S::Scope, &S::Scope);
    b.Enum("Origin", &TypeInfoTSearchOrigin, &S::Origin, &S::Origin);
    b.Enum("Where", &TypeInfoTSearchWhere, &S::Where, &S::Where);
    b.Str("FileMask", &S::FileMask, &S::FileMask);
    b.Bool("IncludeSubDirs", &S::IncludeSubDirs, &S::IncludeSubDirs);
}

QOR_IMPLEMENT_CLASS(TMemoSourceOptions, TOptionExt, "Zcstring")
{
    using M = TMemoSourceOptions;
    // These go through the setters, so a value set by property also reaches the buffers, and a
    // negative BlockIndent becomes 0.
    b.Bool("KeepTrailingBlanks", &M::GetKeepTrailingBlanks, &M::SetKeepTrailingBlanks);
    b.Set("Options", &TypeInfoTStringsOptions, &M::GetOptions, &M::SetOptions);
    b.Str("TabStops", &M::GetTabStops, &M::SetTabStops);
    b.Str("Delimeters", &M::GetDelimeters, &M::SetDelimeters);
    b.Int("BlockIndent", &M::GetBlockIndent, &M::SetBlockIndent);
}

// Repeats the field initialisers in the header; a changed default has to be changed in both
// places.
void TSearchOptions::InitValues()
{
    CaseSensitive = WholeWordsOnly = RegularExpr = PromptOnReplace = false;
    Direction = sdForward;
    Scope = ssGlobal;
    Origin = soEntireScope;
    TextToFind.clear();
    ReplaceWith.clear();
    FirstSearch = InReplace = ReplaceAll = ShowNotFound = false;
    Where = swDirectories;
    FileMask.clear();
    IncludeSubDirs = false;
}

TSearchOptions* GetSearchOptions()
{
    return static_cast<TSearchOptions*>(GetOptionsByClass(TSearchOptions::StaticClass()));
}

void SetSearchOptions(TSearchOptions* O)
{
    // Null leaves the shared options as they are, and the shared object is not assigned to itself.
    if (O && O != GetSearchOptions()) GetSearchOptions()->Assign(O);
}

TMemoSourceOptions* GlobalMemoSourceOptions()
{
    return static_cast<TMemoSourceOptions*>(GetOptionsByClass(TMemoSourceOptions::StaticClass()));
}

void RegisterMemoSourceOptionSets()
{
    RegisterOptionExt(TMemoSourceOptions::StaticClass());
    RegisterOptionExt(TSearchOptions::StaticClass());
}

// ---- global buffer options -------------------------------------------------------------------

void TMemoSourceOptions::InitValues()
{
    // Written to the fields directly, so resetting does not itself call Update.
    KeepTrailingBlanks = false;
    Options = DefaultStringsOptions;
    TabStops = DefaultTabStops;
    Delimeters = "/{}+-*():=,;><$.#[]^@&~|%'";
    BlockIndent = 1;
}

void TMemoSourceOptions::LoadConfig()
{
    // Holds updates back so that buffers do not take the stored tab stops before they are checked
    // below.
    BeginUpdate();
    try {
        TOptionExt::LoadConfig();
    } catch (...) {
        // Pairs the BeginUpdate above, as a failed load would otherwise leave updates held back.
        EndUpdate();
        throw;
    }
    // Every buffer that follows these options takes the stops: a stored list a buffer would
    // refuse (not numbers, not rising) stops every start, so it gives way to the default, as
    // a stop beyond the farthest column gives way to that column.
    TabStops = TCustomMemoSource::ClampTabStops(TabStops);
    // Tested after the clamp, because the clamped list is the one buffers receive.
    if (!TCustomMemoSource::TabStopsValid(TabStops)) TabStops = DefaultTabStops;
    EndUpdate();
}

// Accepts a stored BlockIndent from 0 to MaxTabStop inclusive, tested while still 64 bits wide.
// Other numbers pass. SetBlockIndent itself corrects only negative values.
bool TMemoSourceOptions::TakesStoredNumber(TObject* Obj, const std::string& Name, int64_t Value)
{
    // An indent wider than the farthest tab column would make blanks by the gigabyte.
    if (Obj == this && Name == "BlockIndent") return Value >= 0 && Value <= TCustomMemoSource::MaxTabStop;
    return true;
}

void TMemoSourceOptions::Update()
{
    if (UpdateDisabled()) return;
    // A local copy of the list, so the loop does not depend on the original staying unchanged
    // while buffers load.
    const std::vector<TCustomMemoSource*> all = TCustomMemoSource::MemoSources();
    for (TCustomMemoSource* s : all)
        if (s->GetUseGlobalOptions()) s->LoadGlobalOptions();
}

void TMemoSourceOptions::SetKeepTrailingBlanks(bool v)
{
    // An equal value ends here, in this and the other setters, which spares every following buffer
    // a reload.
    if (v == KeepTrailingBlanks) return;
    // Stored before Update, since the buffers read it back through the getter.
    KeepTrailingBlanks = v;
    Update();
}

void TMemoSourceOptions::SetOptions(TStringsOptions v)
{
    if (v == Options) return;
    Options = v;
    Update();
}

void TMemoSourceOptions::SetTabStops(const std::string& v)
{
    if (v == TabStops) return;
    TabStops = v;
    Update();
}

void TMemoSourceOptions::SetDelimeters(const std::string& v)
{
    if (v == Delimeters) return;
    Delimeters = v;
    Update();
}

void TMemoSourceOptions::SetBlockIndent(int32_t v)
{
    // Clamped before the comparison: with BlockIndent at 0, a v of -3 becomes 0 and returns
    // without an update.
    v = std::max(0, v);
    if (v == BlockIndent) return;
    BlockIndent = v;
    Update();
}

void TCustomMemoSource::SetUseGlobalOptions(bool Value)
{
    // Only the change from off to on loads, as Update reaches buffers already following. Switching
    // off keeps the values last copied. The flag is set last, so an exception while loading leaves
    // it off.
    if (Value && !UseGlobalOptions) LoadGlobalOptions();
    UseGlobalOptions = Value;
}

void TCustomMemoSource::LoadGlobalOptions()
{
    TMemoSourceOptions* g = GlobalMemoSourceOptions();
    // Without a global set the buffer keeps its own values.
    if (!g) return;
    SetOptions(g->GetOptions());
    SetTabStops(g->GetTabStops());
    SetDelimeters(g->GetDelimeters());
    SetBlockIndent(g->GetBlockIndent());
    KeepTrailingBlanks = g->GetKeepTrailingBlanks();
}
