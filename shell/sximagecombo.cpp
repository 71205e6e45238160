// The combo with choice events and the owner-drawn image combo, over QComboBox: the closed face
// and the entries of the drop-down list are drawn by the control.
#include "shell/sximagecombo.h"

#include "platform/classes/typinfo.h"
#include "platform/controltext.h"
#include "platform/visual/combopopup.h"
#include "platform/visual/qorwidget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

// Keeps a combo's entries in a vector of its own and mirrors them by row into a QComboBox, which
// serves as face, list and keyboard handler. Changes made through Items() reach the vector by
// callbacks and are then copied to the widget, with syncing_ set so that the widget's own signals
// are not taken for a person's choice. Between BeginUpdate and EndUpdate only the vector changes,
// and the widget is refilled at the end. Painting goes the other way: delegate and widget prepare
// a canvas and call the virtual DrawEntry, which the image combo routes to DrawItem.
QOR_IMPLEMENT_CLASS(TSxCustomCombobox, TWinControl, "USxImageCombo") {}
QOR_IMPLEMENT_CLASS(TSxCombobox, TSxCustomCombobox, "USxImageCombo") {}
QOR_IMPLEMENT_CLASS(TSxCustomImageCombo, TSxCustomCombobox, "USxImageCombo") {}
QOR_IMPLEMENT_CLASS(TSxImageCombo, TSxCustomImageCombo, "USxImageCombo") {}

namespace {
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }
// QRect::right() and bottom() name the last pixel, while a TRect ends one past it: a QRect at 0
// with width 10 has right() 9 and becomes Right = 10.
TRect toTRect(const QRect& r) { return Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1); }
}  // namespace

// Draws the entries of the drop-down list through the control.
class SxComboDelegate : public QStyledItemDelegate {
public:
    explicit SxComboDelegate(TSxCustomCombobox* Combo) : combo_(Combo) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TCanvas canvas;
        canvas.BeginPaint(p);
        canvas.SetFont(combo_->GetFont());
        canvas.GetBrush()->SetColor(combo_->GetColor());
        // The entry under the mouse is highlighted like the selected one. Brush and font colours
        // are set before DrawEntry because the drawing code takes its highlight from the canvas.
        const bool selected = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        if (selected) {
            canvas.GetBrush()->SetColor(clHighlight);
            canvas.GetFont()->SetColor(clHighlightText);
        }
        combo_->DrawEntry(&canvas, index.row(), toTRect(option.rect),
                          selected ? TOwnerDrawState(odSelected) : 0u);
        canvas.EndPaint();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Owner-drawn rows hold empty strings in the widget, so the inherited hint knows nothing
        // of their content; the height comes from the control instead.
        if (combo_->ownerDraw_) s.setHeight(combo_->GetItemHeight());
        return s;
    }

private:
    TSxCustomCombobox* combo_;
};

class SxComboWidget : public QComboBox {
public:
    explicit SxComboWidget(TSxCustomCombobox* Combo) : combo_(Combo), delegate_(Combo)
    {
        setItemDelegate(&delegate_);
        view()->installEventFilter(this);
    }
    void showPopup() override
    {
        // DropDown runs before the list is measured, so a handler may still fill the entries or
        // change DropDownCount for this very opening.
        combo_->DropDown();
        setMaxVisibleItems(std::max(1, combo_->DropDownCount));
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        // Read before the inherited call, which hides the view. Qt may also call hidePopup with no
        // list open, and that must not report a close.
        const bool shown = view()->isVisible();
        QComboBox::hidePopup();
        if (shown) combo_->popupHidden();
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // The keypad flag is masked out so that Down on the numeric pad counts too. With Alt or
        // another modifier the key goes to QComboBox as usual.
        if (combo_->ExtendedUI && e->key() == Qt::Key_Down && !(e->modifiers() & ~Qt::KeypadModifier) &&
            !view()->isVisible()) {
            showPopup();
            e->accept();
            return;
        }
        QComboBox::keyPressEvent(e);
    }
    // F4 in the dropped list closes it with the highlighted entry chosen, as Enter does; only
    // Escape closes it without a choice.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == view() && e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_F4 && !(k->modifiers() & ~Qt::KeypadModifier)) {
                // The event can live on the stack because sendEvent delivers it before returning.
                // It passes through this filter again, but as Return it no longer matches F4 and
                // reaches the list's normal handling.
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(view(), &enter);
                return true;
            }
        }
        return QComboBox::eventFilter(o, e);
    }
    bool event(QEvent* e) override
    {
        // The keys that step through the entries are the combo's: taken here, they do not go
        // on to the parents, which would treat them as the form's keys that move the focus.
        if (e->type() == QEvent::ShortcutOverride) {
            const auto* k = static_cast<QKeyEvent*>(e);
            // Plain and Alt combinations are claimed, Alt+Down being a usual way to open a list;
            // with Ctrl or Shift the key takes the ordinary route.
            const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
            switch (k->key()) {
                case Qt::Key_Up:
                case Qt::Key_Down:
                case Qt::Key_PageUp:
                case Qt::Key_PageDown:
                case Qt::Key_Home:
                case Qt::Key_End:
                    if (mods == Qt::NoModifier || mods == Qt::AltModifier) {
                        e->accept();
                        return true;
                    }
                    break;
                default: break;
            }
        }
        return QComboBox::event(e);
    }
    void paintEvent(QPaintEvent* e) override
    {
        if (!combo_->ownerDraw_) {
            QComboBox::paintEvent(e);
            return;
        }
        QStylePainter p(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        // The style is left to draw the frame and the arrow only; the edit field is painted
        // afterwards by the control.
        opt.currentText.clear();
        opt.currentIcon = QIcon();
        p.drawComplexControl(QStyle::CC_ComboBox, opt);
        const QRect edit =
            style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        TCanvas canvas;
        canvas.BeginPaint(&p);
        canvas.SetFont(combo_->GetFont());
        canvas.GetBrush()->SetColor(combo_->GetColor());
        const int index = combo_->GetItemIndex();
        // odComboBoxEdit tells the drawing code that this is the closed face, so it leaves out the
        // indent. The highlight needs both an entry and the focus, so an empty combo is filled in
        // its own colour.
        TOwnerDrawState state = odComboBoxEdit;
        if (index >= 0 && hasFocus()) {
            state |= odSelected | odFocused;
            canvas.GetBrush()->SetColor(clHighlight);
            canvas.GetFont()->SetColor(clHighlightText);
        }
        if (index < 0)
            canvas.FillRect(toTRect(edit));
        else
            combo_->DrawEntry(&canvas, index, toTRect(edit), state);
        canvas.EndPaint();
    }

private:
    TSxCustomCombobox* combo_;
    SxComboDelegate delegate_;
};

// ---- the combo with choice events -----------------------------------------------------------

TSxCustomCombobox::TSxCustomCombobox(TComponent* AOwner) : TWinControl(AOwner), items_(new TCallbackStrings)
{
    ownPaint_ = false;
    tabStop_ = true;
    // The press that opens the drop-down list is the list's: a capture taken here would never
    // see its release and would keep the next click in the window for the combo.
    ControlStyle &= ~(csClickEvents | csCaptureMouse);
    SetColor(clWindow);
    SetBounds(0, 0, 145, 24);
    // The string list stores nothing itself: each operation lands in entries_. Reading or setting
    // the object of an index out of range throws from at(), whereas insertEntry clamps its index
    // and removeEntry ignores a bad one.
    items_->count = [this] { return ItemCount(); };
    items_->get = [this](int i) { return entries_.at(size_t(i)).text; };
    items_->insert = [this](int i, const std::string& s) { insertEntry(i, s); };
    items_->remove = [this](int i) { removeEntry(i); };
    items_->clear = [this] { clearEntries(); };
    items_->object = [this](int i) { return entries_.at(size_t(i)).data; };
    items_->setObject = [this](int i, TObject* o) { entries_.at(size_t(i)).data = o; };
}

TSxCustomCombobox::~TSxCustomCombobox()
{
    // Must come before the list is deleted: the entries are cleared here, and a deletion handler
    // may still use Items(). In this destructor virtual calls no longer reach a derived
    // DeleteItem, so a derived class that overrides it has to clear the entries in its own
    // destructor.
    DestroyWnd();
    delete items_;
}

QComboBox* TSxCustomCombobox::Q() { return static_cast<QComboBox*>(Widget()); }

void TSxCustomCombobox::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_GETDLGCODE) {
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    }
    TWinControl::WndProc(Message);
}

QWidget* TSxCustomCombobox::CreateWidget(QWidget* Parent)
{
    auto* c = new QorWidgetT<SxComboWidget>(this, this);
    c->setParent(Parent);
    FitComboPopupToEntries(c);
    // currentIndexChanged reports a new index, also when a key steps through the closed combo;
    // activated reports a person's choice even if the index stays the same. Picking another entry
    // thus gives Change and then SelEndOk, picking the current one again gives SelEndOk alone.
    QObject::connect(c, &QComboBox::currentIndexChanged, c, [this](int i) {
        if (syncing_) return;
        itemIndex_ = i;
        Change();
    });
    QObject::connect(c, &QComboBox::activated, c, [this](int i) { chosen(i); });
    return c;
}

void TSxCustomCombobox::CreateWnd()
{
    TWinControl::CreateWnd();
    auto* c = static_cast<QComboBox*>(widget_);
    c->setEditable(!ownerDraw_ && Style != csDropDownList);
    c->setFont(GetFont()->GetQFont());
    // Entries added before the window existed are in the vector only and enter the widget here.
    // The edit text has to follow, since refilling clears it.
    rebuild();
    if (c->isEditable() && itemIndex_ < 0) c->setEditText(qs(text_));
}

void TSxCustomCombobox::DestroyWnd()
{
    // The entries go with the window (their data is freed).
    if (widget_) clearEntries();
    TWinControl::DestroyWnd();
}

void TSxCustomCombobox::UpdateWidgetText()
{
    auto* c = static_cast<QComboBox*>(widget_);
    if (!c || syncing_ || !c->isEditable()) return;
    syncing_ = true;
    c->setEditText(qs(text_));
    syncing_ = false;
}

void TSxCustomCombobox::rebuild()
{
    auto* c = static_cast<QComboBox*>(widget_);
    if (!c || updating_) return;
    // Clearing and refilling move the widget's current index by themselves, for instance to 0 when
    // the first row enters an empty list. Without the flag that would overwrite itemIndex_ and
    // fire Change.
    syncing_ = true;
    c->clear();
    QStringList texts;
    // Owner-drawn entries still get one empty row each, so that widget rows and vector indexes
    // stay equal.
    for (const Entry& e : entries_) texts << (ownerDraw_ ? QString() : qs(e.text));
    c->addItems(texts);
    c->setCurrentIndex(itemIndex_);
    syncing_ = false;
    c->update();
}

void TSxCustomCombobox::insertEntry(int Index, const std::string& S)
{
    Index = std::clamp(Index, 0, ItemCount());
    entries_.insert(entries_.begin() + Index, Entry{S, nullptr});
    // Keeps the same entry selected: with index 2 selected, an insertion at 1 makes it 3. With no
    // selection, -1 is below any clamped index and stays.
    if (itemIndex_ >= Index) ++itemIndex_;
    auto* c = static_cast<QComboBox*>(widget_);
    if (!c || updating_) return;
    syncing_ = true;
    c->insertItem(Index, ownerDraw_ ? QString() : qs(S));
    c->setCurrentIndex(itemIndex_);
    syncing_ = false;
}

void TSxCustomCombobox::removeEntry(int Index)
{
    if (Index < 0 || Index >= ItemCount()) return;
    if (TObject* data = entries_[size_t(Index)].data) {
        // The slot is emptied before DeleteItem, so a handler that looks at the entry finds null
        // and not an object about to be freed.
        entries_[size_t(Index)].data = nullptr;
        DeleteItem(data);
    }
    entries_.erase(entries_.begin() + Index);
    // Removing the selected entry leaves no selection, and removing an earlier one shifts it: with
    // 3 selected, removing 1 gives 2. Neither fires Change.
    if (itemIndex_ == Index)
        itemIndex_ = -1;
    else if (itemIndex_ > Index)
        --itemIndex_;
    auto* c = static_cast<QComboBox*>(widget_);
    if (!c || updating_) return;
    syncing_ = true;
    c->removeItem(Index);
    c->setCurrentIndex(itemIndex_);
    syncing_ = false;
}

void TSxCustomCombobox::clearEntries()
{
    // The widget is refilled once at the end instead of losing a row per entry. Entries go from
    // the last to the first, so the indexes of those remaining do not move.
    BeginUpdate();
    while (!entries_.empty()) removeEntry(ItemCount() - 1);
    itemIndex_ = -1;
    EndUpdate();
}

void TSxCustomCombobox::BeginUpdate()
{
    // Calls nest, and only the outermost pair touches the widget. They must balance: the other
    // methods test for a count of exactly zero, so a negative one would also keep changes from the
    // widget.
    if (updating_++ == 0 && widget_) widget_->setUpdatesEnabled(false);
}

void TSxCustomCombobox::EndUpdate()
{
    if (--updating_ > 0) return;
    if (widget_) {
        rebuild();
        widget_->setUpdatesEnabled(true);
    }
}

void TSxCustomCombobox::SetItemIndex(int Value)
{
    // Any index out of range means no selection. Setting the index in code fires neither Change
    // nor SelEndOk; during an update it is only stored, and rebuild applies it.
    if (Value < -1 || Value >= ItemCount()) Value = -1;
    itemIndex_ = Value;
    if (auto* c = static_cast<QComboBox*>(widget_); c && !updating_) {
        syncing_ = true;
        c->setCurrentIndex(Value);
        syncing_ = false;
        c->update();
    }
}

void TSxCustomCombobox::SetItemHeight2(int Height)
{
    if (Height == itemHeight_ || !ownerDraw_) return;
    itemHeight_ = Height;
    if (auto* c = static_cast<QComboBox*>(widget_)) {
        // The list measures its entries again.
        c->view()->reset();
        c->update();
    }
}

bool TSxCustomCombobox::GetDroppedDown() const
{
    auto* c = static_cast<QComboBox*>(widget_);
    return c && c->view()->isVisible();
}

void TSxCustomCombobox::SetDroppedDown(bool Value)
{
    if (Value == GetDroppedDown()) return;
    if (Value)
        Q()->showPopup();
    else
        Q()->hidePopup();
}

void TSxCustomCombobox::chosen(int Index)
{
    itemIndex_ = Index;
    // Set before the handler runs: if SelEndOk opens a dialog with its own event loop, the timer
    // from popupHidden may fire inside it and must already see the choice.
    chose_ = true;
    SelEndOk();
}

void TSxCustomCombobox::popupHidden()
{
    // The choice (if any) is reported right after the list closes: decide once it had its turn.
    chose_ = false;
    // Picking an entry closes the list first and sends activated afterwards, so a cancel reported
    // at once would be wrong. After Escape the order is SelEndCancel, CloseUp; after a pick
    // SelEndOk, CloseUp. With widget_ as context, the call is dropped if the widget is destroyed
    // before it is due.
    QTimer::singleShot(0, widget_, [this] {
        if (!chose_) SelEndCancel();
        chose_ = false;
        CloseUp();
    });
}

void TSxCustomCombobox::DeleteItem(TObject* Data)
{
    if (OnDeleteItem) OnDeleteItem(this, Data);
}

void TSxCustomCombobox::CloseUp()
{
    if (OnCloseUp) OnCloseUp(this);
}

void TSxCustomCombobox::SelEndCancel()
{
    if (OnSelEndCancel) OnSelEndCancel(this);
}

void TSxCustomCombobox::SelEndOk()
{
    if (OnSelEndOk) OnSelEndOk(this);
}

void TSxCustomCombobox::DropDown()
{
    if (OnDropDown) OnDropDown(this);
}

void TSxCustomCombobox::Change()
{
    if (OnChange) OnChange(this);
}

void TSxCustomCombobox::DrawEntry(TCanvas* Canvas, int Index, TRect Rect, TOwnerDrawState State)
{
    if (OnDrawItem) {
        OnDrawItem(this, Index, Rect, State);
        return;
    }
    Canvas->FillRect(Rect);
    if (Index >= 0 && Index < ItemCount())
        Canvas->TextRect(Rect, Rect.Left + 2, Rect.Top + 1, entries_[size_t(Index)].text);
}

// ---- image combo items ----------------------------------------------------------------------

void TSxImageComboItem::changed()
{
    // Only the closed face is repainted. Before the window exists the setters just store their
    // value, which the first painting will read.
    if (combo_ && combo_->HandleAllocated()) combo_->Widget()->update();
}

void TSxImageComboItem::SetIndent(int Value)
{
    indent_ = Value;
    changed();
}

void TSxImageComboItem::SetImageIndex(int Value)
{
    imageIndex_ = Value;
    changed();
}

void TSxImageComboItem::SetOverlayIndex(int Value)
{
    overlayIndex_ = Value;
    changed();
}

void TSxImageComboItem::SetCaption(const std::string& Value)
{
    caption_ = Value;
    changed();
}

// ---- the image combo ------------------------------------------------------------------------

TSxCustomImageCombo::TSxCustomImageCombo(TComponent* AOwner) : TSxCustomCombobox(AOwner)
{
    // Has to be set before the window is created, because CreateWnd uses it to rule out an edit
    // field and to fill the list with empty rows.
    ownerDraw_ = true;
    Style = csDropDownList;
    ExtendedUI = true;
}

TSxCustomImageCombo::~TSxCustomImageCombo()
{
    // The items are freed through DeleteItem while this class is still whole.
    DestroyWnd();
    // DestroyWnd clears the entries only if there was a window; this frees those of a combo that
    // never had one.
    clearEntries();
}

TSxImageComboItem* TSxCustomImageCombo::AddItem(const std::string& Caption, int ImageIndex, int Indent)
{
    auto* item = new TSxImageComboItem(this);
    item->caption_ = Caption;
    item->imageIndex_ = ImageIndex;
    item->indent_ = Indent;
    // The string stays empty because the caption lives in the item. From here on the combo owns
    // the item and frees it in DeleteItem.
    item->index_ = Items()->AddObject("", item);
    return item;
}

TSxImageComboItem* TSxCustomImageCombo::GetImageComboItem(int Index) const
{
    if (Index < 0 || Index >= ItemCount()) return nullptr;
    // The cast is unchecked, so objects put into Items() must be image combo items, as AddItem
    // makes them. An entry without an object gives null.
    return static_cast<TSxImageComboItem*>(Items()->GetObject(Index));
}

void TSxCustomImageCombo::DeleteItem(TObject* Data)
{
    auto* item = static_cast<TSxImageComboItem*>(Data);
    // The handler sees the item while it is still alive and can free what its Data points to. It
    // must not keep the pointer, as the item is gone on the next line.
    if (OnDeleteItem) OnDeleteItem(this, item);
    delete item;
}

void TSxCustomImageCombo::SetImageList(TCustomImageList* Value)
{
    if (imageList_ == Value) return;
    if (imageList_) imageList_->RemoveFreeNotification(this);
    imageList_ = Value;
    // Asks to be told when the image list is destroyed, so that Notification can clear the pointer
    // before the next drawing uses it.
    if (imageList_) imageList_->FreeNotification(this);
    if (HandleAllocated()) Widget()->update();
    if (!(ComponentState() & csLoading)) DoAutoSize();
}

void TSxCustomImageCombo::Notification(TComponent* AComponent, TOperation Operation)
{
    TSxCustomCombobox::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == imageList_) imageList_ = nullptr;
}

void TSxCustomImageCombo::SetIndentPixels(int Value)
{
    if (indentPixels_ == Value) return;
    indentPixels_ = Value;
    if (HandleAllocated()) Widget()->update();
}

void TSxCustomImageCombo::DoAutoSize() { AutoSize(GetFont()); }

void TSxCustomImageCombo::AutoSize(const TFont* Font)
{
    if (!autoSizeHeight_) return;
    QFontMetrics fm(Font->GetQFont());
    // The taller of text and image wins: a font height of 15 gives 17, which a 16-pixel image
    // leaves as it is and a 32-pixel image raises to 32.
    int h = fm.height() + 2;
    if (imageList_) h = std::max(h, imageList_->GetHeight());
    SetItemHeight2(h);
}

void TSxCustomImageCombo::WndProc(TMessage& Message)
{
    TSxCustomCombobox::WndProc(Message);
    // The inherited handling comes first, so the new font is in place when it is measured. The
    // flag stops a font message that arrives during the measuring from starting it again.
    if (Message.Msg == CM_FONTCHANGED && !fontChanging_) {
        fontChanging_ = true;
        DoAutoSize();
        fontChanging_ = false;
    }
}

void TSxCustomImageCombo::GetItemData(TSxImageComboItem* Item)
{
    if (OnGetItemData) OnGetItemData(this, Item);
}

void TSxCustomImageCombo::DrawEntry(TCanvas* Canvas, int Index, TRect Rect, TOwnerDrawState State)
{
    if (Index < 0) {
        Canvas->FillRect(Rect);
        return;
    }
    DrawItem(Canvas, Index, Rect, State);
}

void TSxCustomImageCombo::DrawItem(TCanvas* Canvas, int Index, TRect Rect, TOwnerDrawState State)
{
    if (OnDrawItem) {
        OnDrawItem(this, Index, Rect, State);
        return;
    }
    TSxImageComboItem* item = GetImageComboItem(Index);
    if (!item) return;
    // Must precede every read of the item below, since the handler may fill in indent, images and
    // caption only now.
    GetItemData(item);
    const int indent = (State & odComboBoxEdit) ? 0 : item->GetIndent();
    const bool selected = State & odSelected;
    // The caller's brush carries the highlight. It is put aside while the whole row is filled in
    // the combo's colour and comes back for the caption, so a selected entry is highlighted only
    // behind its text.
    const TColor selectedBrush = Canvas->GetBrush()->GetColor();
    Canvas->GetBrush()->SetColor(GetColor());
    Canvas->FillRect(Rect);
    int imageWidth = 0;
    if (imageList_) {
        imageWidth = imageList_->GetWidth();
        const int x = Rect.Left + 2 + indentPixels_ * indent;
        const int y = (Rect.Top + Rect.Bottom - imageList_->GetHeight()) / 2;
        const int image = item->GetImageIndex();
        // An image index out of range draws nothing, not even the overlay, but imageWidth keeps
        // its value, so the captions stay aligned.
        if (image >= 0 && image < imageList_->Count()) {
            QPainter* p = Canvas->Painter();
            p->drawPixmap(x, y, imageList_->Pixmap(image));
            const int overlay = Overlays.ImageOf(item->GetOverlayIndex());
            if (overlay >= 0 && overlay < imageList_->Count())
                p->drawPixmap(x, y, imageList_->Pixmap(overlay));
            if (selected) {
                // The selected style: the image blended with the highlight colour.
                QColor h = ToQColor(clHighlight);
                h.setAlpha(96);
                p->fillRect(QRect(x, y, imageWidth, imageList_->GetHeight()), h);
            }
        }
    }
    Canvas->GetBrush()->SetColor(selected ? selectedBrush : GetColor());
    // A folder's name is shown with its control characters escaped.
    const std::string caption = qor::platform::escapeControls(item->GetCaption());
    if (caption.empty()) return;
    // With Left 0, indent 2 at 12 pixels and a 16-pixel image, the image starts at 26 and the
    // caption box at 1 + 24 + 20 = 45. Without an image list the box starts at 29.
    const int x = Rect.Left + 1 + indentPixels_ * indent + (imageList_ ? imageWidth + 4 : 4);
    const TRect text = ::Rect(x, Rect.Top, x + Canvas->TextWidth(caption) + 3, Rect.Bottom);
    Canvas->FillRect(text);
    const int ty = Rect.Top + (Rect.Bottom - Rect.Top - Canvas->TextHeight(caption)) / 2;
    // The caption is centred but never starts above the row's second pixel line: text 20 high in a
    // row of 18 would begin at -1 and is moved to 1.
    Canvas->TextRect(text, x + 1, std::max(Rect.Top + 1, ty), caption);
}
