// Undo and redo: records written by the primitives, replayed backwards through the same
// primitives, and the modified state measured against the saved point of the history.
#include "components/editor/buffer/zcstring.h"

#include "components/base/zcsystem_parser.h"

#include <algorithm>

// ---- the record list -------------------------------------------------------------------------

TUndoRecord* TUndoList::AddUndoRecord()
{
    records_.emplace_back();
    return &records_.back();
}

void TUndoList::DeleteLast()
{
    if (records_.empty()) return;
    records_.pop_back();
}

void TUndoList::ClearToIndex(int32_t n)
{
    if (n < 0) return;
    const size_t k = std::min(records_.size(), size_t(n) + 1);
    records_.erase(records_.begin(), records_.begin() + std::ptrdiff_t(k));
}

// ---- writing ---------------------------------------------------------------------------------

void TCustomMemoSource::CheckUndoLimit()
{
    if (UndoSwapped || !AllowUndo || UndoLimit == 0) return;
    TUndoList& list = UndoList;
    const int32_t c = list.Count();
    if (c <= UndoLimit + 100) return;
    int32_t n = c - UndoLimit - 1;
    while (n > 0 && list[n].InUndoBlock) --n;
    if (n <= 0) return;
    SavePoint = SavePoint - n - 1;
    if (SavePoint < 0) {
        SavePoint = -1;
        ForceModified = FindModifiedRecord(n + 1) >= 0;
    }
    list.ClearToIndex(n);
}

TUndoRecord* TCustomMemoSource::CreateNewUndoRecord(TStringsOperation Operation)
{
    if (!AllowUndo) return nullptr;
    CheckUndoLimit();
    TUndoRecord* r = CurrentUndoList().AddUndoRecord();
    r->Operation = Operation;
    r->GroupStart = NewUndoGroup;
    r->GroupCode = uint8_t(UpdateCode & 0xFF);
    r->InUndoBlock = UndoBlockLevel > 0;
    NewUndoGroup = false;
    return r;
}

void TCustomMemoSource::EndUndoBlock()
{
    if (UndoBlockLevel <= 0) return;
    if (--UndoBlockLevel == 0 && AllowUndo) CreateNewUndoRecord(soNavigate);
}

void TCustomMemoSource::ClearUndoBuffer()
{
    UndoList.Clear();
    RedoList.Clear();
}

void TCustomMemoSource::SetAllowUndo(bool Value)
{
    if (Value == AllowUndo) return;
    AllowUndo = Value;
    if (!Value) ClearUndoBuffer();
}

void TCustomMemoSource::SetUndoLimit(int32_t Value)
{
    Value = std::max(0, Value);
    if (Value == UndoLimit) return;
    UndoLimit = Value;
    CheckUndoLimit();
}

// ---- modified state --------------------------------------------------------------------------

void TCustomMemoSource::SetModified(bool Value)
{
    ForceModified = Value;
    CheckModified(Value);
}

void TCustomMemoSource::SafeCheckModified(bool Value, bool Notify)
{
    if (Value == Modified) {
        if (!Value) SavePoint = FindModifiedRecord(MaxInt);
        return;
    }
    if (Notify) BeginUpdate(49);
    Modified = Value;
    if (!Value) SavePoint = FindModifiedRecord(MaxInt);
    if (Notify) EndUpdate();
}

int32_t TCustomMemoSource::FindModifiedRecord(int32_t n)
{
    TUndoList& list = CurrentUndoList();
    for (int32_t i = std::min(n, list.Count()) - 1; i >= 0; --i)
        if (list[i].Operation != soNavigate && list[i].Operation != soUpdateColorData) return i;
    return -1;
}

bool TCustomMemoSource::IsSourceModified()
{
    if (ForceModified) return true;
    TUndoList& list = CurrentUndoList();
    for (int32_t i = std::max(SavePoint + 1, 0); i < list.Count(); ++i)
        if (list[i].Operation != soNavigate && list[i].Operation != soUpdateColorData) return true;
    return false;
}

// ---- replay ----------------------------------------------------------------------------------

void TCustomMemoSource::ReplayRecord(const TUndoRecord& R)
{
    switch (R.Operation) {
        case soNavigate: Navigate(-R.DeltaLine, -R.DeltaChar); break;
        case soInsert: DeleteRight(R.DeltaLine); break;
        case soBreakLine: JoinLines(); break;
        case soJoinLines: {
            const int32_t L = GetCurLine(), before = GetStrCount();
            BreakLine();
            if (TStringItem* it = GetStringItem(L); it && GetStrCount() > before)
                it->LineEnd = uint8_t(R.DeltaChar);
            break;
        }
        case soDeleteRight:
            if (StoreColorData() && !R.ColorData.empty())
                InsertEx(R.Text, R.ColorData);
            else
                Insert(R.Text);
            break;
        case soUpdateColorData:
            if (StoreColorData() && !R.ColorData.empty()) {
                if (TStringItem* it = GetStringItem(R.DeltaLine)) {
                    MoveColorData(R.ColorData, it->ColorBytes, R.DeltaLine, R.DeltaChar);
                    it->LineStates &= uint8_t(~isWasParsed);
                    const bool skip = SkipUrlParse;
                    SkipUrlParse = true;
                    UpdateString(R.DeltaLine);
                    SkipUrlParse = skip;
                }
            }
            break;
    }
}

void TCustomMemoSource::Undo()
{
    if (CurrentUndoList().Count() == 0 || GetReadOnly()) return;
    UndoSwapped = !UndoSwapped;
    ExpandCollapsed = true;
    bool opened = false;
    try {
        TUndoList& replay = CurrentRedoList();
        const uint8_t g = replay.Last().GroupCode;
        BeginUpdate(g);
        opened = true;
        MemoState |= MemoStateBit(msUndo);
        while (replay.Count() > 0) {
            NewUndoGroup = true;
            const TUndoRecord r = replay.Last();
            if (r.GroupCode != g && !r.InUndoBlock) break;
            ReplayRecord(r);
            if (replay.Count() == SavePoint + 1) {
                SavePoint = -1;
                ForceModified = true;
            }
            replay.DeleteLast();
            if (r.GroupStart && !r.InUndoBlock && !HasOption(soGroupUndo)) break;
        }
    } catch (...) {
        ExpandCollapsed = false;
        SelectionType = stNotSelected;
        if (opened) EndUpdate();
        UndoSwapped = !UndoSwapped;
        throw;
    }
    ExpandCollapsed = false;
    SelectionType = stNotSelected;
    EndUpdate();
    UndoSwapped = !UndoSwapped;
    if (Modified && !UndoSwapped) CheckModified(IsSourceModified());
}

void TCustomMemoSource::Redo()
{
    UndoSwapped = !UndoSwapped;
    try {
        Undo();
    } catch (...) {
        UndoSwapped = !UndoSwapped;
        if (Modified) CheckModified(IsSourceModified());
        throw;
    }
    UndoSwapped = !UndoSwapped;
    if (Modified) CheckModified(IsSourceModified());
}
