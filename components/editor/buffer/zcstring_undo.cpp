// Undo and redo: records written by the primitives, replayed backwards through the same
// primitives, and the modified state measured against the saved point of the history.
#include "components/editor/buffer/zcstring.h"

#include "components/base/zcsystem_parser.h"

#include <algorithm>

// ---- the record list -------------------------------------------------------------------------

TUndoRecord* TUndoList::AddUndoRecord()
{
    // Adding at the end of the deque leaves the other records where they are, so the returned
    // pointer stays good until this record itself is removed.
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
    // The sum is made in size_t, so even n = MaxInt does not overflow, and an n past the end
    // empties the list.
    const size_t k = std::min(records_.size(), size_t(n) + 1);
    records_.erase(records_.begin(), records_.begin() + std::ptrdiff_t(k));
}

// ---- writing ---------------------------------------------------------------------------------

void TCustomMemoSource::CheckUndoLimit()
{
    // A limit of 0 means the history is never trimmed. Nothing is trimmed either while the lists
    // are exchanged for an undo.
    if (UndoSwapped || !AllowUndo || UndoLimit == 0) return;
    TUndoList& list = UndoList;
    const int32_t c = list.Count();
    // The 100 records of slack let trimming happen in batches instead of at each new record. With
    // a limit of 1000, a count of 1101 gives n = 100, so records 0..100 go and 1000 stay.
    if (c <= UndoLimit + 100) return;
    int32_t n = c - UndoLimit - 1;
    while (n > 0 && list[n].InUndoBlock) --n;
    // The loop above moved the cut back so that it never falls inside an undo block. A block that
    // reaches back to the start leaves nothing to drop.
    if (n <= 0) return;
    // SavePoint is an index into the list, so it moves down by the n + 1 records dropped: 250
    // becomes 149 when n is 100.
    SavePoint = SavePoint - n - 1;
    if (SavePoint < 0) {
        SavePoint = -1;
        // Scans the records about to be dropped, so it has to run before ClearToIndex.
        ForceModified = FindModifiedRecord(n + 1) >= 0;
    }
    list.ClearToIndex(n);
}

// Returns null when undo is off, so callers must test the result before filling in the record.
// Trimming comes before the append, so the new record is never among those dropped.
TUndoRecord* TCustomMemoSource::CreateNewUndoRecord(TStringsOperation Operation)
{
    if (!AllowUndo) return nullptr;
    CheckUndoLimit();
    TUndoRecord* r = CurrentUndoList().AddUndoRecord();
    // Only ever counts up here, also when records are trimmed or deleted, so foldReplaceRecords
    // can tell how many were made since a given moment.
    ++undoRecordsMade_;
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
    // Only the outermost level writes the closing record. It is an empty caret move made at level
    // 0, hence with InUndoBlock false, and this is how Undo recognises a finished block and tells
    // two adjacent blocks apart.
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

// Clearing the state also moves SavePoint to the newest record that changed text, even when the
// buffer already counted as unmodified.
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

// Finds the last record before index n, n itself excluded, that changed text. Caret moves and
// colour updates don't count; -1 means there is none.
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

// ---- replace records -------------------------------------------------------------------------

void TCustomMemoSource::foldReplaceRecords(int64_t MadeBefore, TMemoPoint CaretBefore, TMemoPoint At,
                                           const TMemoString& Match, const TMemoString& With)
{
    // Only a plain match is folded: one line, no tabs (a display column is then a character),
    // colours that are worked out again rather than kept.
    if (!AllowUndo || StoreColorData() || Match.empty()) return;
    for (const TMemoString* t : {&Match, &With})
        if (t->find_first_of(U"\t\r\n") != TMemoString::npos) return;
    TUndoList& list = CurrentUndoList();
    const int64_t made = undoRecordsMade_ - MadeBefore;
    // Trimming may have removed some of the records just made; then they can't be folded.
    if (made < 1 || made > list.Count()) return;
    const int32_t first = list.Count() - int32_t(made);
    int deletions = 0, insertions = 0;
    for (int32_t i = first; i < list.Count(); ++i) {
        const TStringsOperation op = list[i].Operation;
        if (op == soDeleteRight)
            ++deletions;
        else if (op == soInsert)
            ++insertions;
        else if (op != soNavigate)
            return;  // something else changed too (trailing blanks dropped): kept as it is
    }
    if (deletions != 1 || insertions > 1) return;
    // The record belongs to the replace's group (the find before it may have had one of its
    // own), and starts a group where any of the steps did.
    bool start = false, block = false;
    uint8_t code = 0;
    for (int32_t i = first; i < list.Count(); ++i) {
        start = start || list[i].GroupStart;
        block = block || list[i].InUndoBlock;
        if (list[i].Operation == soDeleteRight) code = list[i].GroupCode;
    }
    // Deleting starts only after every check has passed, so each early return above leaves the
    // history untouched.
    for (int64_t i = 0; i < made; ++i) list.DeleteLast();
    if (TUndoRecord* r = CreateNewUndoRecord(soReplace)) {
        // These three replace the stamps CreateNewUndoRecord just gave, since the folded steps had
        // already used up NewUndoGroup.
        r->GroupStart = start;
        r->GroupCode = code;
        r->InUndoBlock = block;
        r->DeltaLine = At.Y;
        r->DeltaChar = At.X;
        // Replacing "cat" by "tiger" stores Count 5 and Bytes "cat": undoing removes five
        // characters and inserts three.
        r->Count = int32_t(With.size());
        r->Bytes = MemoToUtf8(Match);
        r->CaretLine = CaretBefore.Y;
        r->CaretChar = CaretBefore.X;
    }
}

// Serves undo and redo alike: it swaps N characters for Text, then records the opposite swap.
// Undoing "cat" to "tiger" leaves a record with Count 3 and Bytes "tiger", which redo replays
// through this same method.
void TCustomMemoSource::ReplaceMatch(int32_t Char, int32_t Line, int32_t N, const TMemoString& Text,
                                     TMemoPoint CaretAfter)
{
    const TMemoPoint before = GetCaretPoint();
    TMemoString removed;
    // The steps below are this record's own: none of them is kept apart, and no line loses its
    // trailing blanks on the way.
    const bool allow = AllowUndo, keep = KeepTrailingBlanks;
    // Set directly, because SetAllowUndo(false) would clear both lists, including the one being
    // replayed.
    AllowUndo = false;
    KeepTrailingBlanks = true;
    try {
        JumpTo(Char, Line);
        const TLineText& line = GetStoredText(Line);
        // Char is a display column, which differs from the character index where the line has
        // tabs. The clamp keeps substr from throwing on a position past the end.
        const size_t k = size_t(std::clamp<int32_t>(GetRealTabIndex(line, Char), 0, int32_t(line.size())));
        // Copied before the deletion changes the line. It may be shorter than N at the line's end,
        // so its own size is what gets deleted.
        removed = line.substr(k, size_t(std::max(N, 0)));
        DeleteRight(int32_t(removed.size()));
        if (!Text.empty()) Insert(Text);
        JumpTo(CaretAfter.X, CaretAfter.Y);
    } catch (...) {
        AllowUndo = allow;
        KeepTrailingBlanks = keep;
        throw;
    }
    AllowUndo = allow;
    KeepTrailingBlanks = keep;
    if (TUndoRecord* r = CreateNewUndoRecord(soReplace)) {
        r->DeltaLine = Line;
        r->DeltaChar = Char;
        r->Count = int32_t(Text.size());
        r->Bytes = MemoToUtf8(removed);
        r->CaretLine = before.Y;
        r->CaretChar = before.X;
    }
}

// ---- replay ----------------------------------------------------------------------------------

void TCustomMemoSource::ReplayRecord(const TUndoRecord& R)
{
    // Most steps act at the caret, so records must be replayed newest first; replace and colour
    // records carry their own position.
    switch (R.Operation) {
        case soNavigate: Navigate(-R.DeltaLine, -R.DeltaChar); break;
        case soInsert: DeleteRight(R.DeltaLine); break;
        case soBreakLine: JoinLines(); break;
        case soJoinLines: {
            const int32_t L = GetCurLine(), before = GetStrCount();
            BreakLine();
            // Only when a line was really added does the upper one get back the line end that the
            // join removed.
            if (TStringItem* it = GetStringItem(L); it && GetStrCount() > before)
                it->LineEnd = uint8_t(R.DeltaChar);
            break;
        }
        case soDeleteRight: {
            // Count is in bytes, not characters: a deleted "é" has Count 2, followed by one colour
            // byte.
            const TMemoString text = Utf8ToMemo(R.Bytes.substr(0, size_t(R.Count)));
            const std::string colors = R.Bytes.substr(size_t(R.Count));
            if (StoreColorData() && !colors.empty())
                InsertEx(text, colors);
            else
                Insert(text);
            break;
        }
        case soReplace:
            ReplaceMatch(R.DeltaChar, R.DeltaLine, R.Count, Utf8ToMemo(R.Bytes), {R.CaretChar, R.CaretLine});
            break;
        case soUpdateColorData:
            if (StoreColorData() && !R.Bytes.empty()) {
                if (TStringItem* it = GetStringItem(R.DeltaLine)) {
                    MoveColorData(R.Bytes, it->ColorBytes, R.DeltaLine, R.DeltaChar);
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
    // After the flip, the list tested above is the one replayed, and the primitives write their
    // inverse records to the other.
    UndoSwapped = !UndoSwapped;
    ExpandCollapsed = true;
    bool opened = false;
    TUndoList& replay = CurrentRedoList();
    // An undo block (its closing record last) is one step of its own, however alike the steps
    // before it are, and its replay goes to the other list as a block, so that Redo takes it
    // back as one step too.
    const int32_t n = replay.Count();
    const bool block = n > 1 && !replay[n - 1].InUndoBlock && replay[n - 2].InUndoBlock;
    if (block) ++UndoBlockLevel;
    try {
        const uint8_t g = replay.Last().GroupCode;
        BeginUpdate(g);
        opened = true;
        MemoState |= MemoStateBit(msUndo);
        for (bool first = true; replay.Count() > 0; first = false) {
            NewUndoGroup = true;
            // A copy, because the record is still consulted after DeleteLast has removed it.
            const TUndoRecord r = replay.Last();
            if (r.GroupCode != g && !r.InUndoBlock) break;
            if (block && !first && !r.InUndoBlock) break;
            ReplayRecord(r);
            if (replay.Count() == SavePoint + 1) {
                SavePoint = -1;
                ForceModified = true;
            }
            replay.DeleteLast();
            // Without soGroupUndo, one undo ends at the record that started the group; with it,
            // replay runs on through earlier groups of the same code.
            if (r.GroupStart && !r.InUndoBlock && !HasOption(soGroupUndo)) break;
        }
    } catch (...) {
        ExpandCollapsed = false;
        SelectionType = stNotSelected;
        if (block) --UndoBlockLevel;
        // EndUpdate must pair with BeginUpdate, which may itself have thrown.
        if (opened) EndUpdate();
        UndoSwapped = !UndoSwapped;
        throw;
    }
    ExpandCollapsed = false;
    SelectionType = stNotSelected;
    if (block) {
        NewUndoGroup = false;  // the closing record belongs to the block's group
        EndUndoBlock();
    }
    EndUpdate();
    UndoSwapped = !UndoSwapped;
    // Under Redo the flag is set again here, so the check is left to Redo, after it has restored
    // the lists.
    if (Modified && !UndoSwapped) CheckModified(IsSourceModified());
}

// Redo is Undo with the lists exchanged beforehand. Undo's own flip then clears the flag, so the
// inverse records land in the ordinary undo list.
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
