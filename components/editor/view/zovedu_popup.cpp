// Completion while typing: half a second after a printable key the view asks its owner for
// strings and shows the first as a hint at the caret or all of them as a list below the caret
// line; choosing an entry replaces what was typed since the request.
#include "components/base/visual/zcpopup_listbox.h"
#include "components/editor/view/zovedu.h"

#include <QString>

#include <algorithm>
#include <utility>

namespace {

// Timer 2 of the view asks for completions.
constexpr uintptr_t HintTimer = 2;

}  // namespace

// The old timer is dropped on every key and rearmed only for a character of 32 or above, with a
// completion handler set and no list open. Because nothing is asked while the list is open,
// characters typed into it leave popupAnchor_ where the list was opened. The test reads Key before
// the inherited handler, which receives it by reference; the anchor is the caret after that
// handler.
void TCustomZOVedu::KeyPress(char32_t& Key)
{
    // The character of the Space that accepted the list is consumed with its key.
    if (std::exchange(popupSpaceTaken_, false) && Key == U' ') {
        Key = 0;
        return;
    }
    const bool ask = Key >= 32 && OnHintPopup && !PopupListVisible();
    TZcCustomControl::KeyPress(Key);
    KillHintTimer();
    if (!ask || !HandleAllocated()) return;
    popupAnchor_ = GetSource()->GetCaretPoint();
    // A HintDelay of zero or less becomes 1 ms.
    SetTimer(GetHandle(), HintTimer, uint32_t(std::max(1, HintDelay)));
    hintTimerOn_ = true;
}

bool TCustomZOVedu::PopupListVisible() const { return popupList_ && popupList_->IsPoppedUp(); }

// A hint shown with AutoHide false survives this and stays until something else hides it.
void TCustomZOVedu::KillHintTimer()
{
    if (HandleAllocated()) KillTimer(GetHandle(), HintTimer);
    if (popupHint_ && popupHint_->AutoHide) HidePopupHint();
    hintTimerOn_ = false;
}

void TCustomZOVedu::PopupHintBox() { PopupHintBoxEx(popupHint_ ? popupHint_->AutoHide : true); }

// Returns false without asking the owner once the caret has left popupAnchor_, so an answer never
// appears for a place the user has moved away from. The owner may change kind from the preset hint
// to a list.
bool TCustomZOVedu::PopupHintBoxEx(bool AutoHide)
{
    const TMemoPoint c = GetSource()->GetCaretPoint();
    if (!OnHintPopup || c.X != popupAnchor_.X || c.Y != popupAnchor_.Y) return false;
    TPopupType kind = ptHint;
    if (!ActivatePopupBox(kind)) return false;
    if (kind == ptListBox) {
        ShowPopupListBox(popupStrings_);
    } else {
        TPoint p = GetCurentPosinPixels();
        p.Y += LineHeight();
        ShowPopupHint(popupStrings_->Strings(0), ClientToScreen(p), AutoHide);
    }
    return true;
}

bool TCustomZOVedu::ActivatePopupBox(TPopupType& PopupType)
{
    popupStrings_->Clear();
    bool allow = false;
    if (OnHintPopup) OnHintPopup(this, popupStrings_, allow, PopupType);
    // The owner must both set allow and supply at least one string; callers may then read entry 0.
    return allow && popupStrings_->Count() > 0;
}

void TCustomZOVedu::ShowPopupHint(const std::string& Text, TPoint Point, bool AutoHide)
{
    if (!popupHint_) return;
    popupHint_->AutoHide = AutoHide;
    popupHint_->ActivateHintAtPos(Point, Text);
}

void TCustomZOVedu::HidePopupHint()
{
    if (popupHint_ && popupHint_->GetVisible()) popupHint_->CancelHint();
}

void TCustomZOVedu::ShowPopupListBox(TStrings* Strings)
{
    ShowPopupListBoxEx(Strings, {taLeftJustify, taRightJustify}, 0);
}

void TCustomZOVedu::ShowPopupListBoxEx(TStrings* Strings, const std::vector<TAlignment>& Aligns, int MaxSize)
{
    // From here the anchor marks where typed text begins, both for choosing an entry and for
    // replacing it.
    popupAnchor_ = GetSource()->GetCaretPoint();
    FreePopupListBox();
    // HintCallBack looks the chosen index up in popupStrings_, so it must hold the same entries as
    // the list.
    if (Strings != popupStrings_) popupStrings_->Assign(Strings);
    const TPoint p = GetCurentPosinPixels();
    popupList_ = PopupListbox(this, popupStrings_, p.X, p.Y + LineHeight(), Aligns, templateFont_,
                              TPopupListBoxCallback(this, &TCustomZOVedu::HintCallBack), MaxSize);
    popupList_->OnKeyDown = TKeyEvent(this, &TCustomZOVedu::PopupBoxKeyDown);
    popupList_->OnKeyPress = TKeyPressEvent(this, &TCustomZOVedu::PopupBoxKeyPress);
}

void TCustomZOVedu::FreePopupListBox()
{
    TZcPopupListBox* l = popupList_;
    if (!l) return;
    // The field is cleared before closing, so code reached from Close finds no list, and the
    // callback is removed so that closing inserts nothing.
    popupList_ = nullptr;
    if (l->IsPoppedUp()) {
        l->Callback = nullptr;
        l->Close(false);
    }
    delete l;
}

void TCustomZOVedu::closePopupIfAway()
{
    if (!PopupListVisible()) return;
    const TMemoPoint c = GetSource()->GetCaretPoint();
    // With the anchor at column 5, a caret at 5 keeps the list open and one at 4 closes it without
    // a choice.
    if (c.Y != popupAnchor_.Y || c.X < popupAnchor_.X) popupList_->Close(false);
}

// Keys the list doesn't use itself are passed to the view's KeyDown and then zeroed, so the list
// doesn't act on them too. That call may move the caret, hence the check afterwards.
void TCustomZOVedu::PopupBoxKeyDown(TObject*, uint16_t& Key, TShiftState Shift)
{
    if (!PopupListVisible()) return;
    if (ClosePopupListBox(Key, Shift)) {
        popupList_->Close(false);
        return;
    }
    switch (Key) {
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_UP:
        case VK_DOWN: return;  // the list's own keys
        case VK_SPACE:
            if (Shift == 0) {
                Key = 0;
                popupSpaceTaken_ = true;
                popupList_->Close(true);
                return;
            }
            break;
        case VK_LEFT:
        case VK_RIGHT: popupList_->Close(false); break;
        default: break;
    }
    KeyDown(Key, Shift);
    Key = 0;
    closePopupIfAway();
}

void TCustomZOVedu::PopupBoxKeyPress(TObject*, char32_t& Key)
{
    if (!PopupListVisible()) return;
    if (Key == U'.') {
        // The entry is accepted first, so the dot lands after the inserted text.
        popupList_->Close(true);
        KeyPress(Key);
        Key = 0;
        return;
    }
    if (Key < 32) return;
    KeyPress(Key);
    Key = 0;
    // Both the key and the check below can close the list, so its visibility is tested after each.
    if (!PopupListVisible()) return;
    closePopupIfAway();
    if (!PopupListVisible()) return;
    // What was typed since the request chooses the entry.
    TCustomMemoSource* s = GetSource();
    const TMemoString line = s->GetLine(popupAnchor_.Y);
    const int32_t from = std::min<int32_t>(popupAnchor_.X, int32_t(line.size()));
    // With the anchor at 4 and the caret at 7, columns 4 to 6 are taken; a caret past the line's
    // end counts as the end.
    const int32_t to = std::clamp<int32_t>(s->GetCurChar(), from, int32_t(line.size()));
    const std::string typed =
        QString::fromStdU32String(line.substr(size_t(from), size_t(to - from))).toStdString();
    int index = -1;
    if (!DoFindInPopupBox(popupStrings_, typed, index)) {
        std::string probe = typed;
        // Starting from -1 searches from the first entry.
        index = int(popupList_->Perform(LB_FINDSTRING, WPARAM(intptr_t(-1)), LPARAM(&probe)));
    }
    popupList_->SetItemIndex(index);
}

bool TCustomZOVedu::DoFindInPopupBox(TStrings* Strings, const std::string& S, int& Index)
{
    bool handled = false;
    if (OnFindStringInPopup) OnFindStringInPopup(this, Strings, S, Index, handled);
    return handled;
}

// An override returning true closes the list before the key is handled.
bool TCustomZOVedu::ClosePopupListBox(uint16_t&, TShiftState) { return false; }

void TCustomZOVedu::HintCallBack(TObject*, int Index)
{
    if (Index >= 0 && Index < popupStrings_->Count()) InsertHint(popupStrings_->Strings(Index));
}

void TCustomZOVedu::HintInsert(std::string& S)
{
    if (OnHintInsert) OnHintInsert(this, S);
}

void TCustomZOVedu::InsertHint(std::string S)
{
    HintInsert(S);
    TCustomMemoSource* s = GetSource();
    s->BeginUpdate(5);
    try {
        // The anchor lies on the caret line at or left of the caret (the list closes otherwise).
        const TMemoPoint c = s->GetCaretPoint();
        // With the anchor at 4 and the caret at 7, three characters are deleted from column 4
        // before the entry goes in. If the test fails, nothing is deleted and the entry goes in at
        // the caret.
        if (c.Y == popupAnchor_.Y && c.X >= popupAnchor_.X) {
            s->JumpTo(popupAnchor_.X, popupAnchor_.Y);
            s->DeleteRight(c.X - popupAnchor_.X);
        }
        s->InsertString(QString::fromStdString(S).toStdU32String());
        s->ClearSelection();
    } catch (...) {
        // Each path ends the update exactly once.
        s->EndUpdate();
        throw;
    }
    s->EndUpdate();
}
