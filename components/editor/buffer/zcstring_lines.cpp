// The buffer's string-list face.
#include "components/editor/buffer/zcstring_lines.h"
#include "components/editor/buffer/zcstring_funcs.h"

// Line edits made through the list become edits of the source's line store, bracketed by
// BeginSafeUpdate and finish. Outside quick loading, Insert and Delete first shift positions,
// bookmarks and hidden lines, then change the store and report the changed range. Incoming line
// text passes through prepare, which applies the tab option. Both list objects are made on first
// request, are owned by the source and keep only a pointer back to it.
QOR_IMPLEMENT_CLASS(TExternalStrings, TStrings, "Zcstring") {}
QOR_IMPLEMENT_CLASS(TSelectionStrings, TStrings, "Zcstring") {}

TSelectionStrings* TCustomMemoSource::SelectionStrings()
{
    if (!selectionStrings_) selectionStrings_ = std::make_unique<TSelectionStrings>(this);
    return selectionStrings_.get();
}

std::string TSelectionStrings::Get(int Index) const
{
    return MemoToUtf8(source_->GetSelectionLine(Index, source_->GetStrings()->KeepTabs));
}

// The pointer leads into strAddr_, so it holds only until the next call puts another line there.
const char32_t* TCustomMemoSource::GetStrAddr(int32_t i)
{
    strAddr_ = GetLine(i);
    return strAddr_.c_str();
}

TExternalStrings* TCustomMemoSource::Lines()
{
    if (!lines_) lines_ = std::make_unique<TExternalStrings>(this);
    return lines_.get();
}

std::string TExternalStrings::Get(int Index) const { return MemoToUtf8(source_->GetLine(Index)); }

TObject* TExternalStrings::GetObject(int Index) const { return source_->GetStrings()->GetObject(Index); }

void TExternalStrings::PutObject(int Index, TObject* AObject)
{
    source_->GetStrings()->PutObject(Index, AObject);
}

// Without soUseTabCharacter the tabs are gone before the text is stored: with SpacesInTab 4, a tab
// between two letters becomes four blanks.
TMemoString TExternalStrings::prepare(const std::string& S) const
{
    const TMemoString s = Utf8ToMemo(S);
    return source_->HasOption(soUseTabCharacter) ? s : ExpandTabs(s, source_->SpacesInTab);
}

void TExternalStrings::finish()
{
    source_->EndUpdate();
    source_->ClearUndoBuffer();
}

void TExternalStrings::Put(int Index, const std::string& S)
{
    if (Index < 0 || Index >= GetCount()) return;
    source_->BeginSafeUpdate(59);
    source_->GetStrings()->Put(Index, prepare(S));
    source_->UpdateChanged(Index, Index);
    finish();
}

void TExternalStrings::Insert(int Index, const std::string& S)
{
    // An Index equal to the count is allowed here and appends.
    if (Index < 0 || Index > GetCount()) return;
    // Quick loading only grows the store: no position or bookmark moves, no change is reported and
    // the undo lists stay.
    if (source_->QuickLoading) {
        source_->GetStrings()->Insert(Index, prepare(S));
        return;
    }
    source_->BeginSafeUpdate(39);
    source_->JumpTo(0, Index);
    source_->UpdatePositions(soBreakLine, 0);
    source_->BookMarks.LineChanged(Index, 0, 1);
    source_->HiddenLines.LineChanged(Index - 1, 1);
    source_->GetStrings()->Insert(Index, prepare(S));
    source_->UpdateChanged(Index, MaxInt);
    finish();
}

void TExternalStrings::Delete(int Index)
{
    if (Index < 0 || Index >= GetCount()) return;
    source_->BeginSafeUpdate(9);
    // Positions see the deletion as two edits from the start of the line: all to its right goes,
    // then the next line is joined on.
    source_->JumpTo(0, Index);
    source_->UpdatePositions(soDeleteRight, MaxInt);
    source_->UpdatePositions(soJoinLines, 0);
    source_->BookMarks.LineChanged(Index, MaxInt, -1);
    // Done while Index still names the line that goes; after LineChanged it would mean the one
    // that follows.
    source_->HiddenLines.SetLineVisible(Index, true);
    source_->HiddenLines.LineChanged(Index, -1);
    source_->GetStrings()->Delete(Index);
    source_->UpdateChanged(Index, MaxInt);
    finish();
}

void TExternalStrings::Clear()
{
    source_->BeginSafeUpdate(58);
    source_->GetStrings()->Clear();
    source_->BookMarks.Clear();
    source_->HiddenLines.Clear();
    source_->SelectionType = stNotSelected;
    for (TPosition* p : source_->Positions) p->SetPosition(0, 0);
    source_->UpdateSavedPos();
    source_->UpdateChanged(0, MaxInt);
    source_->ReCalculateMaxLine();
    finish();
}

void TExternalStrings::Exchange(int, int) {}

// An update block of the caller is one safe update, and its end also goes through finish, so the
// undo lists are emptied there too.
void TExternalStrings::SetUpdateState(bool Updating)
{
    if (Updating)
        source_->BeginSafeUpdate(60);
    else
        finish();
}

std::string TExternalStrings::GetTextStr() const { return source_->GetTextUtf8(); }

void TExternalStrings::SetTextStr(const std::string& Value) { source_->SetTextUtf8(Value); }

void TExternalStrings::Assign(TPersistent* Source)
{
    TStrings::Assign(Source);
    source_->JumpTo(0, 0);
    source_->ClearUndoBuffer();
}
