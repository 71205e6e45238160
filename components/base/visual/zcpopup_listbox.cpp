// Popup list boxes: the owner-drawn list, the edit controls' drop-down list, the caret's list.
#include "components/base/visual/zcpopup_listbox.h"

#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/qorwidget.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

// Builds popup lists in three layers: one measures and draws columns, the next turns keys and
// mouse into selecting and closing, and the last floats on the screen and answers through a
// callback. Column widths are measured when the entries change and read back when a row is drawn
// or the popup is sized. PopupListbox therefore sets the columns, the font and the entries before
// it calls Popup. Popup then hooks the parent's window procedure, the mouse and the application,
// and Close or the destructor undoes these hooks.
QOR_IMPLEMENT_CLASS(TZcListBoxColumn, TCollectionItem, "Zccontrols")
{
    b.Int("ColumnSize", &TZcListBoxColumn::GetColumnSize, &TZcListBoxColumn::SetColumnSize).Default(0);
}
QOR_IMPLEMENT_CLASS(TZcListBoxColumns, TCollection, "Zccontrols") {}
QOR_IMPLEMENT_CLASS(TZcListBox, TCustomListBox, "Zccontrols") {}
QOR_IMPLEMENT_CLASS(TPopupListBox, TZcListBox, "Zcedit") {}
QOR_IMPLEMENT_CLASS(TZcPopupListBox, TPopupListBox, "Zcedit") {}

int GetFontItemHeight(TFont* Font) { return Font ? QFontMetrics(Font->GetQFont()).height() + 1 : 0; }

int GetFontTextWidth(TFont* Font, const std::string& Text)
{
    return Font ? QFontMetrics(Font->GetQFont()).horizontalAdvance(QString::fromStdString(Text)) : 0;
}

// ---- TZcListBox -----------------------------------------------------------------------------

TZcListBox::TZcListBox(TComponent* AOwner)
    : TCustomListBox(AOwner),
      boldFont_(new TFont),
      columns_(new TZcListBoxColumns),
      columnWidths_(new TStringList)
{
    AssignBold();
}

TZcListBox::~TZcListBox()
{
    delete boldFont_;
    delete columns_;
    delete columnWidths_;
}

void TZcListBox::SetCustomDraw(bool Value)
{
    if (Value == customDraw_) return;
    customDraw_ = Value;
    SetStyle(Value ? lbOwnerDrawFixed : lbStandard);
    if (Value) AssignBold();
    // Comes after customDraw_ is set, because measuring does nothing while it is false.
    ResetColumnSize();
}

void TZcListBox::CreateWnd()
{
    TCustomListBox::CreateWnd();
    if (customDraw_) AssignBold();
}

void TZcListBox::AssignBold()
{
    boldFont_->Assign(font_);
    // Set after Assign, which would otherwise bring back the style of the list's font.
    boldFont_->SetStyle(fsBold);
}

TAlignment TZcListBox::ColumnAlign(int Index) const
{
    return Index >= 0 && Index < columns_->Count() ? columns_->GetItem(Index)->Alignment : taLeftJustify;
}

int TZcListBox::measured(int Column) const
{
    if (Column < 0 || Column >= columnWidths_->Count()) return 0;
    // The object slot holds the width itself as a number; it must not be used or freed as an
    // object.
    return int(reinterpret_cast<intptr_t>(columnWidths_->Objects(Column)));
}

void TZcListBox::setMeasured(int Column, int Width)
{
    columnWidths_->PutObject(Column, reinterpret_cast<TObject*>(intptr_t(Width)));
}

int TZcListBox::ColumnSize(int Index) const
{
    // A fixed size wins; 0, or a column without a definition, falls back to the measured width.
    if (Index >= 0 && Index < columns_->Count() && columns_->GetItem(Index)->ColumnSize != 0)
        return columns_->GetItem(Index)->ColumnSize;
    return measured(Index);
}

int TZcListBox::CalcSize(TCanvas* Canvas, const std::string& S)
{
    // The added space keeps a gap between columns. After an unclosed marker it belongs to the bold
    // run and is measured in the bold font.
    return CalcStringSize(Canvas, font_, boldFont_, S + " ").cx;
}

void TZcListBox::ResetColumnSize()
{
    // While redrawing is off, a long series of insertions costs no measuring; the WM_SETREDRAW
    // that ends it measures once for them all.
    if (!customDraw_ || RedrawCount > 0) return;
    for (const Item& it : items_) {
        int pos = 1, col = 0;
        while (int(it.text.size()) >= pos) {
            std::string text = ExtractColumn(it.text, pos);
            // A slot is added when an entry has more columns than those before it, so the entry
            // with the most columns sets the count.
            if (col == columnWidths_->Count()) columnWidths_->AddObject("", nullptr);
            int w = CalcSize(Canvas(), text);
            // The widest text wins, starting from the width already stored: texts of 30, 50 and 40
            // pixels leave 50.
            if (w > measured(col)) setMeasured(col, w);
            ++col;
        }
    }
}

void TZcListBox::DrawItem(int Index, TRect R, TOwnerDrawState State)
{
    if (!customDraw_) {
        TCustomListBox::DrawItem(Index, R, State);
        return;
    }
    TCanvas* c = Canvas();
    // The background is filled before the index is checked, so a row without an entry is cleared
    // too.
    c->FillRect(R);
    if (Index < 0 || Index >= int(items_.size())) return;
    R.Left += 2;
    R.Right -= 2;
    const std::string& s = items_[size_t(Index)].text;
    TFont bold;
    bold.Assign(boldFont_);
    bold.SetColor(c->GetFont()->GetColor());
    TFont plain;
    // This must be a copy: DrawWithSelection assigns the bold font to the canvas font, and the
    // piece after the run would turn bold if plain were that same object.
    plain.Assign(c->GetFont());
    int pos = 1, col = 0, left = R.Left;
    while (int(s.size()) >= pos) {
        std::string text = ExtractColumn(s, pos);
        int bs = 0, bl = 0;
        std::string shown = ExtractBoldPos(text, bs, bl);
        TAlignment a = ColumnAlign(col);
        int size = ColumnSize(col);
        // A right-aligned column ends one pixel early to stay clear of the next: at left 2 with
        // size 50 it spans 2 to 51, and the next one still starts at 52.
        TRect cr = Rect(left, R.Top, left + size - (a == taRightJustify ? 1 : 0), R.Bottom);
        DrawWithSelection(c, &plain, &bold, cr, shown, bs, bl, a);
        left += size;
        ++col;
    }
}

void TZcListBox::WndProc(TMessage& M)
{
    switch (M.Msg) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING:
        case LB_DELETESTRING:
            // The base class changes the entries first, so that the measuring sees the new state.
            TCustomListBox::WndProc(M);
            ResetColumnSize();
            return;
        case WM_SETREDRAW:
            // Turning redraw off counts up and turning it on counts down, so nested pairs measure
            // again when the outermost one ends.
            RedrawCount += M.WParam ? -1 : 1;
            TCustomListBox::WndProc(M);
            ResetColumnSize();
            return;
        case CM_FONTCHANGED:
            TCustomListBox::WndProc(M);
            AssignBold();
            return;
        default: TCustomListBox::WndProc(M); return;
    }
}

// ---- TPopupListBox --------------------------------------------------------------------------

TPopupListBox::TPopupListBox(TComponent* AOwner) : TZcListBox(AOwner)
{
    ControlStyle |= csNoDesignVisible;
    visible_ = false;
    SetTabStop(false);
    ResetItemHeight();
}

void TPopupListBox::SetDisplayNames(bool Value)
{
    if (Value == displayNames_) return;
    displayNames_ = Value;
    Invalidate();
}

void TPopupListBox::CreateWnd()
{
    TZcListBox::CreateWnd();
    BuildList();
}

void TPopupListBox::Close(bool Accept)
{
    // With no owner, or one that is not such an edit control, the cast gives null and nothing
    // happens.
    if (auto* e = dynamic_cast<IZcDropDownEdit*>(GetOwnerComponent())) e->CloseDropped(Accept);
}

void TPopupListBox::AdjustHeight()
{
    // An empty list still shows one row, and 20 entries show 7.
    int rows = std::clamp(int(items_.size()), 1, 7);
    SetClientHeight(GetItemHeight() * rows);
}

void TPopupListBox::ResetItemHeight() { SetItemHeight(std::max(9, GetFontItemHeight(font_))); }

void TPopupListBox::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if ((Key == VK_RETURN || Key == VK_ESCAPE) && (Shift & (ssShift | ssCtrl | ssAlt)) == 0) {
        bool accept = Key == VK_RETURN;
        // Marked as handled before Close, which may free the list; no member is touched after that
        // call.
        Key = 0;
        Close(accept);
        return;
    }
    TZcListBox::KeyDown(Key, Shift);
}

void TPopupListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The copy of the flag outlives the list, so it can be tested even when a handler run by the
    // base class has freed the list.
    std::shared_ptr<bool> alive = alive_;
    TZcListBox::MouseUp(Button, Shift, X, Y);
    if (!*alive) return;
    if (Button == mbLeft) Close(PtInRect(GetClientRect(), {X, Y}));
}

void TPopupListBox::WndProc(TMessage& M)
{
    switch (M.Msg) {
        case WM_LBUTTONDOWN: {
            int i = ItemAtPos({LoWordSigned(M.LParam), HiWordSigned(M.LParam)}, true);
            // A press beside the entries gives -1, which clears the selection.
            Perform(LB_SETCURSEL, WPARAM(intptr_t(i)), 0);
            return;
        }
        case WM_MOUSEMOVE: {
            // Moves without the left button change nothing; the key state is asked as well, in
            // case the message lacks the button flag.
            if (!(M.WParam & MK_LBUTTON) && GetAsyncKeyState(VK_LBUTTON) >= 0) return;
            TPoint p{LoWordSigned(M.LParam), HiWordSigned(M.LParam)};
            // Dragging below or above the list steps one entry per mouse move and stops at the
            // last or first. Beside the list, X is clamped so the row at that height is still
            // found. An empty list gives -1 below its edge, which the test further down leaves
            // out.
            int i;
            if (p.Y >= ClientHeight())
                i = std::min(int(items_.size()) - 1, itemIndex_ + 1);
            else if (p.Y < 0)
                i = std::max(0, itemIndex_ - 1);
            else
                i = ItemAtPos({std::clamp(p.X, 0, std::max(0, ClientWidth() - 1)), p.Y}, true);
            if (i >= 0) Perform(LB_SETCURSEL, WPARAM(intptr_t(i)), 0);
            return;
        }
        case WM_GETTEXT:
            if (M.LParam)
                *reinterpret_cast<std::string*>(M.LParam) = itemIndex_ >= 0 && itemIndex_ < int(items_.size())
                                                                ? items_[size_t(itemIndex_)].text
                                                                : std::string();
            return;
        case WM_SETTEXT: {
            const std::string* s = reinterpret_cast<const std::string*>(M.LParam);
            // The search starts at the top and matches the beginning of an entry; no match, or a
            // null text, clears the selection.
            int i = s ? int(Perform(LB_FINDSTRING, WPARAM(intptr_t(-1)), LPARAM(s))) : -1;
            Perform(LB_SETCURSEL, WPARAM(intptr_t(i)), 0);
            AdjustHeight();
            return;
        }
        case CN_COMMAND:
            if ((M.WParam >> 16) == LBN_SELCHANGE)
                if (auto* e = dynamic_cast<IZcDropDownEdit*>(GetOwnerComponent())) e->Change();
            TZcListBox::WndProc(M);
            return;
        case CM_WANTSPECIALKEY:
            TZcListBox::WndProc(M);
            // Set after the base class has answered, so that Esc comes to the list whatever that
            // answer was.
            if (M.WParam == VK_ESCAPE) M.Result = 1;
            return;
        case CM_FONTCHANGED:
            TZcListBox::WndProc(M);
            ResetItemHeight();
            // The new window runs CreateWnd again, and with it BuildList, using the item height
            // just set.
            RecreateWnd();
            return;
        default: TZcListBox::WndProc(M); return;
    }
}

// ---- TZcPopupListBox ------------------------------------------------------------------------

TZcPopupListBox::TZcPopupListBox(TComponent* AOwner) : TPopupListBox(AOwner)
{
    SetCustomDraw(true);
    floating_ = true;
}

TZcPopupListBox::~TZcPopupListBox()
{
    UnHookParent();
    Application->UnhookMainWindow(this);
    if (PopupControl == this) {
        UnHookPopupMouse();
        PopupControl = nullptr;
    }
    // Called here because the base destructors can no longer reach this class's override, which
    // also stops the timer.
    DestroyWnd();
}

QWidget* TZcPopupListBox::CreateWidget(QWidget* Parent)
{
    (void)Parent;
    // Without a parent widget this is a window of its own, so the parent control does not clip it.
    return new QorWidget(this, nullptr);
}

void TZcPopupListBox::DestroyWnd()
{
    UnHookParent();
    if (HandleAllocated()) KillTimer(GetHandle(), 1);
    TPopupListBox::DestroyWnd();
}

void TZcPopupListBox::hookProc(TMessage& M)
{
    if (M.Msg >= WM_KEYFIRST && M.Msg <= WM_KEYLAST) {
        Perform(M.Msg, M.WParam, M.LParam);
        M.Result = 0;
        return;
    }
    // A local copy, because the call can lead to Close, which clears savedProc_ while the
    // procedure is still running.
    TWndMethodEvent old = savedProc_;
    if (old) old(M);
}

void TZcPopupListBox::HookParent()
{
    TWinControl* p = GetParent();
    // Hooking twice would save this hook as the old procedure, and hookProc would then call itself
    // without end.
    if (!p || hookedParent_) return;
    hookedParent_ = p;
    savedProc_ = p->WindowProc;
    p->WindowProc = [this](TMessage& M) { hookProc(M); };
}

void TZcPopupListBox::UnHookParent()
{
    if (!hookedParent_) return;
    hookedParent_->WindowProc = savedProc_;
    hookedParent_ = nullptr;
    savedProc_ = nullptr;
}

void TZcPopupListBox::AdjustColumns(int Total)
{
    int sum = 0;
    for (int i = 0; i < ColumnWidths()->Count(); ++i) {
        // Widths of 100 and 92 with Popup's margin of 8 make a Total of 200; a MaxSize of 100
        // turns them into 50 and 46.
        int w = int(std::nearbyint(double(measured(i)) * MaxSize / std::max(1, Total)));
        setMeasured(i, w);
        sum += w;
    }
    (void)sum;
}

void TZcPopupListBox::Popup(int X, int Y)
{
    int total = 8;
    for (int i = 0; i < ColumnWidths()->Count(); ++i) total += measured(i);
    // A MaxSize of 0 sets no limit. The limit applies to the columns; the list's own width below
    // can still be larger.
    if (MaxSize > 0 && MaxSize < total) {
        AdjustColumns(total);
        int sum = 0;
        for (int i = 0; i < ColumnWidths()->Count(); ++i) sum += measured(i);
        total = sum + (sum != 0 ? 1 : 0);
    }
    int w = std::max(width_, total);
    int h = height_;
    TMonitor m = Screen->MonitorFromRect(Bounds(X, Y, 1, 1));
    // With the screen's bottom at 1080, a list 100 high asked for at 1000 opens at 900, so that it
    // ends at the given point.
    if (Y + h > m.BoundsRect.Bottom) Y -= h;
    if (X + w > m.BoundsRect.Right) X -= w;
    if (!items_.empty()) SetItemIndex(0);
    SetBounds(X, Y, w, h);
    visible_ = true;
    // The window that had the input keeps it, which is why the keys must be taken from the parent
    // through HookParent.
    ShowWithoutActivation(this);
    poppedUp_ = true;
    PopupControl = this;
    PopupEdit = nullptr;
    HookPopupMouse();
    Application->HookMainWindow(this, [this](TMessage& Msg) {
        if (Msg.Msg == WM_ACTIVATEAPP && Msg.WParam == 0) Close(false);
        return false;
    });
    HookParent();
}

void TZcPopupListBox::Close(bool Accept)
{
    // The hooks go before the callback runs, so the callback can free this list or pop up another
    // one.
    UnHookParent();
    Application->UnhookMainWindow(this);
    // If another popup has taken PopupControl since, the mouse hook is left to it.
    if (PopupControl == this) {
        UnHookPopupMouse();
        PopupControl = nullptr;
    }
    if (HandleAllocated()) KillTimer(GetHandle(), 1);
    // The callback gets -1 for a cancel, otherwise the selected index.
    int sel = Accept ? itemIndex_ : -1;
    poppedUp_ = false;
    std::shared_ptr<bool> alive = alive_;
    if (Callback) Callback(this, sel);
    if (!*alive) return;  // the callback freed the list
    if (QWidget* w = WidgetIfAllocated()) w->hide();
    visible_ = false;
}

TZcPopupListBox* PopupListbox(TWinControl* Control, TStrings* Items, int X, int Y,
                              const std::vector<TAlignment>& Aligns, TFont* Font,
                              const TPopupListBoxCallback& Callback, int MaxSize)
{
    auto* list = new TZcPopupListBox(nullptr);
    list->MaxSize = MaxSize;
    TPoint p = Control ? Control->ClientToScreen({X, Y}) : TPoint{X, Y};
    for (TAlignment a : Aligns) static_cast<TZcListBoxColumn*>(list->Columns()->Add())->Alignment = a;
    list->SetParent(Control);
    // The font comes before the entries, since a font change refreshes the bold font but does not
    // measure the columns again.
    if (Font) {
        list->GetFont()->Assign(Font);
    } else {
        list->GetFont()->SetSize(8);
        list->GetFont()->SetName("MS Sans Serif");
    }
    list->Callback = Callback;
    if (Items) list->Items()->Assign(Items);
    // Needs the entries and the row height, and must precede Popup, which uses the height to place
    // the list.
    list->AdjustHeight();
    list->Popup(p.X, p.Y);
    return list;
}
