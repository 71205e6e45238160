// The fields-selection dialog and its multi-select list.
#include "components/design/zcfieldsselectdlg.h"

#include "platform/uiservice.h"

#include <algorithm>
#include <memory>

// Lets the user pick and order fields by moving named items between a sorted source list and an
// ordered destination list, and reads and returns the choice as one semicolon-separated text. The
// lists keep their selection as flags by position, separate from the items, so code that deletes
// or moves items has to reset or move the flags itself. The button handlers change the items, then
// the flags, and finish with SetButtons, which derives the enabled buttons from both. The source
// list must be filled before the chosen text is applied, because chosen names are looked up there
// and taken out.
QOR_IMPLEMENT_CLASS(TZcMultiSelectList, TListBox, "Zcfieldsselectdlg") {}
QOR_IMPLEMENT_CLASS(TZcFieldsSelection, TForm, "Zcfieldsselectdlg") {}

// ---- the list -----------------------------------------------------------------------------------

void TZcMultiSelectList::fit() const { selected_.resize(size_t(items_.size()), false); }

// An index outside the list answers false instead of failing, which SetButtons relies on when it
// asks about position -1 of an empty list. Items added since the last call count as unselected.
bool TZcMultiSelectList::GetSelected(int Index) const
{
    fit();
    return Index >= 0 && Index < int(selected_.size()) && selected_[size_t(Index)];
}

// Sets the flag without calling SelectionChanged, so a caller whose buttons depend on the
// selection has to refresh them itself.
void TZcMultiSelectList::SetSelected(int Index, bool Value)
{
    fit();
    if (Index < 0 || Index >= int(selected_.size())) return;
    selected_[size_t(Index)] = Value;
    Invalidate();
}

int TZcMultiSelectList::SelCount() const
{
    fit();
    return int(std::count(selected_.begin(), selected_.end(), true));
}

void TZcMultiSelectList::ClearSelection()
{
    selected_.assign(items_.size(), false);
    Invalidate();
}

void TZcMultiSelectList::WndProc(TMessage& M)
{
    if (M.Msg == WM_LBUTTONDOWN) {
        if (CanFocus() && !Focused() && HandleAllocated()) SetFocus();
        int i = ItemAtPos({LoWordSigned(M.LParam), HiWordSigned(M.LParam)}, true);
        // A click below the last item leaves the selection as it was.
        if (i < 0) return;
        fit();
        if (M.WParam & MK_CONTROL) {
            selected_[size_t(i)] = !selected_[size_t(i)];
            // A plain or Ctrl click sets the anchor and a Shift click leaves it. With the anchor
            // at 2, Shift-clicking 5 selects 2 to 5, and Shift-clicking 1 next selects 1 to 2.
            anchor_ = i;
        } else if ((M.WParam & MK_SHIFT) && anchor_ >= 0 && anchor_ < int(selected_.size())) {
            selected_.assign(items_.size(), false);
            for (int k = std::min(i, anchor_); k <= std::max(i, anchor_); ++k) selected_[size_t(k)] = true;
        } else {
            selected_.assign(items_.size(), false);
            selected_[size_t(i)] = true;
            anchor_ = i;
        }
        // While this is set, SelectionChanged leaves the flags alone. Without it, a Ctrl or Shift
        // selection would collapse to the current item.
        byMouse_ = true;
        SetItemIndex(i);
        Invalidate();
        SelectionChanged();
        byMouse_ = false;
        // The base class never sees this message, so its own button-down handling cannot disturb
        // the flags.
        return;
    }
    TListBox::WndProc(M);
}

void TZcMultiSelectList::SelectionChanged()
{
    // The keys move a single selection.
    if (!byMouse_ && itemIndex_ >= 0) {
        selected_.assign(items_.size(), false);
        selected_[size_t(itemIndex_)] = true;
        // Lets a later Shift click extend from the item reached by the keys.
        anchor_ = itemIndex_;
        Invalidate();
    }
    TListBox::SelectionChanged();
}

// Highlighting follows the flags and not the state passed in: an item just switched off with Ctrl
// is still the current item but must look unselected.
void TZcMultiSelectList::DrawItem(int Index, TRect Rect, TOwnerDrawState State)
{
    TCanvas* c = Canvas();
    const bool sel = GetSelected(Index);
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(sel ? clHighlight : GetColor());
    c->GetFont()->SetColor(sel ? clHighlightText : GetFont()->GetColor());
    TListBox::DrawItem(Index, Rect, sel ? (State | odSelected) : (State & ~odSelected));
}

// ---- the dialog ---------------------------------------------------------------------------------

namespace {

// An arrow glyph for the move buttons.
void drawArrow(TBitmap* b, bool up)
{
    b->SetSize(9, 5);
    TCanvas* c = b->GetCanvas();
    // Wipes the whole bitmap first, since the constructor draws the second arrow into the bitmap
    // that held the first.
    c->GetBrush()->SetColor(clFuchsia);
    c->FillRect(Rect(0, 0, 9, 5));
    // Row 0 covers x 0 to 8 and row 4 just x 4, giving a triangle. For the up arrow the rows are
    // flipped, so the wide row lands at y 4.
    for (int row = 0; row < 5; ++row)
        for (int x = row; x < 9 - row; ++x) c->SetPixel(x, up ? 4 - row : row, clBlack);
    b->SetTransparentColor(clFuchsia);
    b->SetTransparent(true);
}

// A speed button that looks disabled when it is: its caption and glyph in the shadow colour.
class TFieldsButton : public TSpeedButton {
public:
    using TSpeedButton::TSpeedButton;

protected:
    void Paint() override
    {
        if (GetEnabled()) {
            TSpeedButton::Paint();
            return;
        }
        TCanvas* c = Canvas();
        TRect r = GetClientRect();
        c->GetBrush()->SetColor(clBtnFace);
        c->FillRect(r);
        // Frame3D shrinks the rectangle it is given, so it gets a copy and r still spans the full
        // client area for centring the caption.
        TRect f = r;
        Frame3D(c, f, clBtnHighlight, clBtnShadow, 1);
        TBitmap* glyph = GetGlyph();
        if (!glyph->Empty()) {
            TBitmap grey;
            // Recolours a copy, so the button's own glyph keeps its black pixels for when it is
            // enabled again.
            grey.Assign(glyph);
            for (int y = 0; y < grey.GetHeight(); ++y)
                for (int x = 0; x < grey.GetWidth(); ++x)
                    if (grey.GetCanvas()->GetPixel(x, y) == clBlack) grey.GetCanvas()->SetPixel(x, y, clBtnShadow);
            grey.SetTransparentColor(clFuchsia);
            grey.SetTransparent(true);
            c->Draw((GetWidth() - grey.GetWidth()) / 2, (GetHeight() - grey.GetHeight()) / 2, &grey);
        } else {
            c->GetBrush()->SetStyle(bsClear);
            c->GetFont()->SetColor(clBtnShadow);
            c->DrawText(GetText(), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            c->GetBrush()->SetStyle(bsSolid);
        }
    }
};

template <class T>
T* make(TZcFieldsSelection* f, int l, int t, int w, int h)
{
    T* c = new T(f);
    c->SetParent(f);
    c->SetBounds(l, t, w, h);
    return c;
}

// Moves the item at From to To keeping its object.
void moveItem(TZcMultiSelectList* list, int From, int To)
{
    // The text and object are read before Delete removes them. To is the position after the
    // removal: moving 0 to 1 in A B C leaves B C, then gives B A C. The selection flags do not
    // travel along; the callers move them.
    TStrings* items = list->Items();
    std::string s = items->Get(From);
    TObject* o = items->GetObject(From);
    items->Delete(From);
    items->InsertObject(To, s, o);
}

}  // namespace

TZcFieldsSelection::TZcFieldsSelection(TComponent* AOwner) : TForm(AOwner)
{
    SetBorderStyle(bsDialog);
    Position = poScreenCenter;
    SetCaption("Choices Dialog");
    SetClientWidth(376);
    SetClientHeight(254);

    SrcLabel = make<TLabel>(this, 8, 8, 145, 16);
    SrcLabel->SetCaption("Available fields:");
    DstLabel = make<TLabel>(this, 192, 8, 145, 16);
    DstLabel->SetCaption("Participating fields:");
    SrcList = make<TZcMultiSelectList>(this, 9, 24, 144, 185);
    // Sorting puts returned fields back in their alphabetical place. The destination list stays
    // unsorted because its order is part of the result.
    SrcList->SetSorted(true);
    SrcList->OnDblClick.Bind(this, &TZcFieldsSelection::IncludeBtnClick);
    DstList = make<TZcMultiSelectList>(this, 192, 24, 144, 185);
    DstList->OnClick.Bind(this, &TZcFieldsSelection::listClick);
    DstList->OnDblClick.Bind(this, &TZcFieldsSelection::ExcludeBtnClick);

    auto button = [this](int l, int t, int w, int h, const char* caption, void (TZcFieldsSelection::*click)(TObject*)) {
        TSpeedButton* b = make<TFieldsButton>(this, l, t, w, h);
        b->SetCaption(caption);
        b->OnClick.Bind(this, click);
        return b;
    };
    IncludeBtn = button(160, 32, 24, 24, ">", &TZcFieldsSelection::IncludeBtnClick);
    IncAllBtn = button(160, 64, 24, 24, ">>", &TZcFieldsSelection::IncAllBtnClick);
    ExcludeBtn = button(160, 97, 24, 24, "<", &TZcFieldsSelection::ExcludeBtnClick);
    ExAllBtn = button(160, 128, 24, 24, "<<", &TZcFieldsSelection::ExcAllBtnClick);
    MoveUpBtn = button(343, 77, 23, 25, "", &TZcFieldsSelection::MoveUpBtnClick);
    MoveDownBtn = button(343, 110, 23, 23, "", &TZcFieldsSelection::MoveDownBtnClick);
    TBitmap arrow;
    drawArrow(&arrow, true);
    MoveUpBtn->SetGlyph(&arrow);
    drawArrow(&arrow, false);
    MoveDownBtn->SetGlyph(&arrow);

    OKBtn = make<TButton>(this, 209, 220, 75, 25);
    OKBtn->SetCaption("OK");
    OKBtn->Default = true;
    OKBtn->ModalResult = mrOk;
    CancelBtn = make<TButton>(this, 289, 220, 75, 25);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->Cancel = true;
    CancelBtn->ModalResult = mrCancel;
    SrcList->SetTabOrder(0);
    DstList->SetTabOrder(1);
    OKBtn->SetTabOrder(2);
    CancelBtn->SetTabOrder(3);
    SetButtons();
}

void TZcFieldsSelection::SetButtons()
{
    const bool src = SrcList->Items()->Count() > 0;
    const bool dst = DstList->Items()->Count() > 0;
    // This is -1 for an empty list, but then nothing is selected either and both move buttons stay
    // disabled.
    const int last = DstList->Items()->Count() - 1;
    const bool any = DstList->SelCount() > 0;
    IncludeBtn->SetEnabled(src);
    IncAllBtn->SetEnabled(src);
    ExcludeBtn->SetEnabled(dst);
    ExAllBtn->SetEnabled(dst);
    // A selection that includes the first item cannot go up as a block, so the button is off even
    // if other selected items have room. The last item does the same for moving down.
    MoveUpBtn->SetEnabled(any && !DstList->GetSelected(0));
    MoveDownBtn->SetEnabled(any && !DstList->GetSelected(last));
}

void TZcFieldsSelection::moveSelected(TZcMultiSelectList* From, TZcMultiSelectList* To)
{
    int first = -1;
    for (int i = 0; i < From->Items()->Count(); ++i)
        if (From->GetSelected(i)) {
            first = i;
            break;
        }
    To->Items()->BeginUpdate();
    // A name the target already holds is not added a second time, yet it is still removed from the
    // source list below.
    for (int i = 0; i < From->Items()->Count(); ++i)
        if (From->GetSelected(i) && To->Items()->IndexOf(From->Items()->Get(i)) < 0)
            To->Items()->AddObject(From->Items()->Get(i), From->Items()->GetObject(i));
    To->Items()->EndUpdate();
    // Runs from the end because deleting an item does not shift the flags. With 1 and 3 selected,
    // deleting 3 leaves positions 0 to 2 matching their flags; going upwards, the flags after the
    // first deletion would belong to the wrong items.
    for (int i = From->Items()->Count() - 1; i >= 0; --i)
        if (From->GetSelected(i)) From->Items()->Delete(i);
    From->ClearSelection();
    To->ClearSelection();
    if (From->HandleAllocated() && From->CanFocus()) From->SetFocus();
    const int n = From->Items()->Count();
    if (n > 0) {
        // Selects what moved into the first vacated place, so repeated clicks walk through the
        // list. Removing 1 and 3 of five items selects 1; removing the last of three selects 1,
        // the new last. If nothing was selected, no item moves and the first becomes selected.
        int at = first < 0 ? 0 : std::min(first, n - 1);
        From->SetItemIndex(at);
        From->SetSelected(at, true);
    }
    SetButtons();
}

void TZcFieldsSelection::IncludeBtnClick(TObject*) { moveSelected(SrcList, DstList); }
void TZcFieldsSelection::ExcludeBtnClick(TObject*) { moveSelected(DstList, SrcList); }

void TZcFieldsSelection::IncAllBtnClick(TObject*)
{
    DstList->Items()->BeginUpdate();
    // Appends behind the fields already chosen, so their order is kept.
    for (int i = 0; i < SrcList->Items()->Count(); ++i)
        DstList->Items()->AddObject(SrcList->Items()->Get(i), SrcList->Items()->GetObject(i));
    DstList->Items()->EndUpdate();
    SrcList->Items()->Clear();
    SrcList->ClearSelection();
    DstList->ClearSelection();
    SrcList->SetItemIndex(0);
    SetButtons();
}

void TZcFieldsSelection::ExcAllBtnClick(TObject*)
{
    for (int i = DstList->Items()->Count() - 1; i >= 0; --i)
        if (SrcList->Items()->IndexOf(DstList->Items()->Get(i)) < 0)
            SrcList->Items()->AddObject(DstList->Items()->Get(i), DstList->Items()->GetObject(i));
    DstList->Items()->Clear();
    DstList->ClearSelection();
    SrcList->ClearSelection();
    DstList->SetItemIndex(0);
    SetButtons();
}

void TZcFieldsSelection::MoveUpBtnClick(TObject*)
{
    const int n = DstList->Items()->Count();
    if (DstList->SelCount() == 0 || DstList->GetSelected(0)) return;
    // Goes upwards so that a block stays together: with B and C selected in A B C D, B moves first
    // to give B A C D, then C to give B C A D. The check above guarantees that position i - 1
    // exists.
    for (int i = 1; i < n; ++i)
        if (DstList->GetSelected(i)) {
            moveItem(DstList, i, i - 1);
            DstList->SetSelected(i, false);
            DstList->SetSelected(i - 1, true);
        }
    SetButtons();
}

void TZcFieldsSelection::MoveDownBtnClick(TObject*)
{
    const int n = DstList->Items()->Count();
    if (DstList->SelCount() == 0 || DstList->GetSelected(n - 1)) return;
    // Goes downwards for the same reason: the lowest selected item has to make room before the one
    // above it moves.
    for (int i = n - 2; i >= 0; --i)
        if (DstList->GetSelected(i)) {
            moveItem(DstList, i, i + 1);
            DstList->SetSelected(i, false);
            DstList->SetSelected(i + 1, true);
        }
    SetButtons();
}

// Replaces the destination list by the named fields, in the order of the text, and takes them out
// of the source list. Previous destination items are dropped, not returned, so the source must
// hold the full set beforehand. Names not found there are skipped.
void TZcFieldsSelection::SetChosenFields(const std::string& Text)
{
    DstList->Items()->Clear();
    DstList->ClearSelection();
    if (SrcList->Items()->Count() == 0) {
        SetButtons();
        return;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t semi = Text.find(';', start);
        parts.push_back(Text.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    // The loop yields one empty part even for an empty text.
    if (Text.empty()) parts.clear();
    std::vector<std::pair<std::string, TObject*>> chosen;
    // Walks backwards and inserts at the front, which keeps the text's order. A found name leaves
    // the source, so of a repeated name the last one counts: "a;b;a" gives b, a.
    for (size_t k = parts.size(); k-- > 0;) {
        std::string p = parts[k];
        // For a part of blanks only, the search finds nothing and this erases the whole part,
        // which is then skipped as empty.
        p.erase(0, p.find_first_not_of(" \t"));
        p.erase(p.find_last_not_of(" \t") + 1);
        int at = p.empty() ? -1 : SrcList->Items()->IndexOf(p);
        if (at < 0) continue;
        chosen.insert(chosen.begin(), {SrcList->Items()->Get(at), SrcList->Items()->GetObject(at)});
        SrcList->Items()->Delete(at);
    }
    for (auto& [s, o] : chosen) DstList->Items()->AddObject(s, o);
    SrcList->ClearSelection();
    SetButtons();
}

std::string TZcFieldsSelection::GetChosenFields() const
{
    std::string out;
    for (int i = 0; i < DstList->Items()->Count(); ++i) out += (i ? ";" : "") + DstList->Items()->Get(i);
    return out;
}

// Chosen is both input and result. It changes only when the dialog is closed with OK; names in it
// that Fields lacks are then gone from it.
bool ZcShowFieldsDialog(const std::string& Caption, std::string& Chosen, TStrings* Fields)
{
    if (!Fields || Fields->Count() == 0) {
        qor::platform::uiService().messageBox(0, "Error", "No fields are available.",
                                              qor::platform::MB_OK | qor::platform::MB_ICONERROR);
        return false;
    }
    auto dialog = std::make_unique<TZcFieldsSelection>(nullptr);
    dialog->SetCaption(Caption);
    // Has to come before SetChosenFields, which would find nothing in an empty source list.
    dialog->SrcList->Items()->Assign(Fields);
    dialog->SetChosenFields(Chosen);
    if (dialog->ShowModal() != mrOk) return false;
    Chosen = dialog->GetChosenFields();
    return true;
}
