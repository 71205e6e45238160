// Standard controls that wrap the Qt control of their kind, and the drawn labels, status bar
// and up-down arrows.
#include "platform/visual/stdctrls_qt.h"

#include "platform/visual/combopopup.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/published.h"
#include "platform/visual/qorwidget.h"
#include "platform/visual/tabrow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QAbstractTableModel>
#include <QTreeView>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {
// The tree's node model names the same type (without windows): each keeps its own.
const TTypeInfo checkBoxStateType = MakeEnumType("TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"});
}  // namespace

// clang-format off
QOR_IMPLEMENT_CLASS(TLabel, TGraphicControl, "StdCtrls")
{
    using namespace published;
    Align(b);
    b.Enum("Alignment", &TypeInfoTAlignment, &TLabel::Alignment, &TLabel::Alignment).Default(taLeftJustify);
    b.Bool("AutoSize", &TLabel::GetAutoSize, &TLabel::SetAutoSize).Default(1);
    Caption(b);
    b.Obj("FocusControl", &TLabel::FocusControl, &TLabel::FocusControl, &TWinControl::StaticClass);
    Look(b, clWindow);
    b.Bool("ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::ShowAccelChar).Default(1);
    b.Bool("Transparent", &TLabel::Transparent, &TLabel::Transparent).Default(1);
    Visible(b);
    b.Bool("WordWrap", &TLabel::WordWrap, &TLabel::WordWrap).Default(0);
    MouseEvents(b);
}
QOR_IMPLEMENT_CLASS(TButton, TWinControl, "StdCtrls")
{
    using namespace published;
    b.Bool("Cancel", &TButton::Cancel, &TButton::Cancel).Default(0);
    Caption(b);
    b.Bool("Default", &TButton::Default, &TButton::Default).Default(0);
    b.Int("ModalResult", &TButton::ModalResult, &TButton::ModalResult, &TypeInfoTModalResult).Default(0);
    WindowedControl(b, clWindow, true);
}
QOR_IMPLEMENT_CLASS(TCheckBox, TWinControl, "StdCtrls")
{
    using namespace published;
    // AllowGrayed must be read before State: SetState turns cbGrayed into cbUnchecked while it is
    // off.
    b.Bool("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::AllowGrayed).Default(0);
    Caption(b);
    // State carries the check mark into streams; Checked is its Boolean view.
    b.Bool("Checked", &TCheckBox::GetChecked, &TCheckBox::SetChecked).Default(0).Stored(false);
    Look(b, clWindow);
    b.Enum("State", &checkBoxStateType, &TCheckBox::GetState, &TCheckBox::SetState).Default(cbUnchecked);
    Focus(b, true);
    Visible(b);
    MouseEvents(b);
    KeyEvents(b);
}
QOR_IMPLEMENT_CLASS(TRadioButton, TWinControl, "StdCtrls")
{
    using namespace published;
    Caption(b);
    b.Bool("Checked", &TRadioButton::GetChecked, &TRadioButton::SetChecked).Default(0);
    WindowedControl(b, clWindow, false);
}
QOR_IMPLEMENT_CLASS(TGroupBox, TWinControl, "StdCtrls")
{
    using namespace published;
    Align(b);
    Caption(b);
    WindowedControl(b, clWindow, false);
}
QOR_IMPLEMENT_CLASS(TEdit, TWinControl, "StdCtrls")
{
    using namespace published;
    b.Int("MaxLength", &TEdit::MaxLength, &TEdit::MaxLength).Default(0);
    b.Char("PasswordChar", &TEdit::PasswordChar, &TEdit::PasswordChar).Default(0);
    b.Bool("ReadOnly", &TEdit::GetReadOnly, &TEdit::SetReadOnly).Default(0);
    Look(b, clWindow);
    Focus(b, true);
    Text(b);
    Visible(b);
    b.Event("OnChange", &TEdit::OnChange, &TEdit::OnChange);
    MouseEvents(b);
    KeyEvents(b);
}
QOR_IMPLEMENT_CLASS(TMemo, TWinControl, "StdCtrls")
{
    using namespace published;
    Align(b);
    Strings(b, "Lines", &TMemo::Lines);
    b.Bool("ReadOnly", &TMemo::ReadOnly, &TMemo::ReadOnly).Default(0);
    Look(b, clWindow);
    Focus(b, true);
    Visible(b);
    b.Bool("WantReturns", &TMemo::WantReturns, &TMemo::WantReturns).Default(1);
    b.Bool("WantTabs", &TMemo::WantTabs, &TMemo::WantTabs).Default(0);
    b.Bool("WordWrap", &TMemo::WordWrap, &TMemo::WordWrap).Default(1);
    b.Event("OnChange", &TMemo::OnChange, &TMemo::OnChange);
    MouseEvents(b);
    KeyEvents(b);
}
QOR_IMPLEMENT_CLASS(TComboBox, TWinControl, "StdCtrls")
{
    using namespace published;
    b.Enum("Style", &TypeInfoTComboBoxStyle, &TComboBox::Style, &TComboBox::Style).Default(csDropDown);
    b.Int("DropDownCount", &TComboBox::DropDownCount, &TComboBox::DropDownCount).Default(8);
    // The lines come before the index and the text that refer to them.
    Strings(b, "Items", &TComboBox::Items);
    b.Int("ItemIndex", &TComboBox::GetItemIndex, &TComboBox::SetItemIndex).Default(-1);
    Look(b, clWindow);
    Focus(b, true);
    Text(b);
    Visible(b);
    b.Event("OnChange", &TComboBox::OnChange, &TComboBox::OnChange);
    MouseEvents(b);
    KeyEvents(b);
}
QOR_IMPLEMENT_CLASS(TPageControl, TWinControl, "ComCtrls")
{
    using namespace published;
    // A reference: set once the sheets are read.
    b.Obj("ActivePage", &TPageControl::GetActivePage, &TPageControl::SetActivePage, &TTabSheet::StaticClass);
    Align(b);
    Look(b, clBtnFace);
    Focus(b, true);
    Visible(b);
    b.Event("OnChange", &TPageControl::OnChange, &TPageControl::OnChange);
    b.Event("OnChanging", &TPageControl::OnChanging, &TPageControl::OnChanging, &TypeInfoTTabChangingEvent);
    MouseEvents(b, false);
    KeyEvents(b);
}
QOR_IMPLEMENT_CLASS(TTabSheet, TWinControl, "ComCtrls")
{
    using namespace published;
    Caption(b);
    Look(b, clBtnFace);
    b.Bool("TabVisible", &TTabSheet::TabVisible, &TTabSheet::TabVisible).Default(1);
    MouseEvents(b, false);
    KeyEvents(b);
}
QOR_IMPLEMENT_CLASS(TTabControl, TWinControl, "ComCtrls")
{
    using namespace published;
    Align(b);
    Look(b, clBtnFace);
    Focus(b, true);
    Strings(b, "Tabs", &TTabControl::Tabs);
    // SetTabIndex ignores an index that no stored tab has, so the tabs must be there first.
    b.Int("TabIndex", &TTabControl::GetTabIndex, &TTabControl::SetTabIndex).Default(-1);
    Visible(b);
    b.Event("OnChange", &TTabControl::OnChange, &TTabControl::OnChange);
    b.Event("OnChanging", &TTabControl::OnChanging, &TTabControl::OnChanging, &TypeInfoTTabChangingEvent);
    MouseEvents(b, false);
    KeyEvents(b);
}
QOR_IMPLEMENT_CLASS(TStatusPanel, TCollectionItem, "ComCtrls")
{
    b.Enum("Alignment", &TypeInfoTAlignment, &TStatusPanel::GetAlignment, &TStatusPanel::SetAlignment)
        .Default(taLeftJustify);
    b.Enum("Style", &TypeInfoTStatusPanelStyle, &TStatusPanel::GetStyle, &TStatusPanel::SetStyle).Default(psText);
    b.Str("Text", &TStatusPanel::GetText, &TStatusPanel::SetText);
    b.Int("Width", &TStatusPanel::GetWidth, &TStatusPanel::SetWidth).Default(50);
}
QOR_IMPLEMENT_CLASS(TStatusPanels, TOwnedCollection, "ComCtrls") {}
QOR_IMPLEMENT_CLASS(TStatusBar, TCustomControl, "ComCtrls")
{
    using namespace published;
    Align(b, alBottom);
    Look(b, clBtnFace);
    Collection(b, "Panels", &TStatusBar::GetPanels, &TStatusBar::SetPanels);
    b.Bool("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SimplePanel).Default(0);
    b.Str("SimpleText", &TStatusBar::GetSimpleText, &TStatusBar::SetSimpleText);
    b.Bool("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SizeGrip).Default(1);
    Visible(b);
    b.Event("OnDrawPanel", &TStatusBar::OnDrawPanel, &TStatusBar::OnDrawPanel, &TypeInfoTDrawPanelEvent);
    MouseEvents(b);
}
QOR_IMPLEMENT_CLASS(TScrollBar, TWinControl, "StdCtrls")
{
    using namespace published;
    b.Enum("Kind", &TypeInfoTScrollBarKind, &TScrollBar::Kind, &TScrollBar::Kind).Default(sbHorizontal);
    b.Int("LargeChange", &TScrollBar::LargeChange, &TScrollBar::LargeChange).Default(1);
    // Max first, then Min, then Position: each is set through SetParams, which keeps the
    // position inside the range.
    b.Int("Max", &TScrollBar::GetMax, [](TScrollBar* s, int v) {
        // A Max below Min takes Min along: -5 on a bar of 0 to 100 gives the range -5 to -5, with
        // the position clamped to it.
        s->SetParams(s->GetPosition(), std::min(s->GetMin(), v), v);
    }).Default(100);
    b.Int("Min", &TScrollBar::GetMin, [](TScrollBar* s, int v) {
        // A Min above Max takes Max along: 150 on a bar of 0 to 100 gives 150 to 150.
        s->SetParams(s->GetPosition(), v, std::max(s->GetMax(), v));
    }).Default(0);
    b.Int("PageSize", &TScrollBar::PageSize, &TScrollBar::PageSize).Default(0);
    b.Int("Position", &TScrollBar::GetPosition, &TScrollBar::SetPosition).Default(0);
    b.Int("SmallChange", &TScrollBar::SmallChange, &TScrollBar::SmallChange).Default(1);
    Look(b, clWindow);
    Focus(b, true);
    Visible(b);
    b.Event("OnChange", &TScrollBar::OnChange, &TScrollBar::OnChange);
    b.Event("OnScroll", &TScrollBar::OnScroll, &TScrollBar::OnScroll, &TypeInfoTScrollEvent);
    KeyEvents(b);
}
QOR_IMPLEMENT_CLASS(TTrackBar, TWinControl, "ComCtrls")
{
    using namespace published;
    b.Int("Frequency", &TTrackBar::Frequency, &TTrackBar::Frequency).Default(1);
    b.Int("Max", &TTrackBar::GetMax, &TTrackBar::SetMax).Default(10);
    b.Int("Min", &TTrackBar::GetMin, &TTrackBar::SetMin).Default(0);
    b.Enum("Orientation", &TypeInfoTTrackBarOrientation, &TTrackBar::Orientation, &TTrackBar::Orientation)
        .Default(trHorizontal);
    // The limits come first, as SetPosition clamps to the range in force: 50 read before Max would
    // end at the default maximum of 10.
    b.Int("Position", &TTrackBar::GetPosition, &TTrackBar::SetPosition).Default(0);
    Look(b, clWindow);
    Focus(b, true);
    Visible(b);
    b.Event("OnChange", &TTrackBar::OnChange, &TTrackBar::OnChange);
    KeyEvents(b);
}
QOR_IMPLEMENT_CLASS(TUpDown, TCustomControl, "ComCtrls")
{
    using namespace published;
    b.Obj("Associate", &TUpDown::Associate, &TUpDown::Associate, &TWinControl::StaticClass);
    b.Int("Increment", &TUpDown::Increment, &TUpDown::Increment).Default(1);
    b.Int("Max", &TUpDown::Max, &TUpDown::Max).Default(100);
    b.Int("Min", &TUpDown::Min, &TUpDown::Min).Default(0);
    // Set after Associate and the limits: SetPosition clamps to Min and Max and writes the number
    // into the associated control.
    b.Int("Position", &TUpDown::GetPosition, &TUpDown::SetPosition).Default(0);
    b.Bool("Wrap", &TUpDown::Wrap, &TUpDown::Wrap).Default(0);
    Enabled(b);
    HintGroup(b);
    Focus(b, false);
    Visible(b);
    b.Event("OnClick", &TUpDown::OnClick, &TUpDown::OnClick, &TypeInfoTUDClickEvent);
    MouseEvents(b, false);
}
QOR_IMPLEMENT_CLASS(TProgressBar, TWinControl, "ComCtrls")
{
    using namespace published;
    Align(b);
    b.Int("Max", &TProgressBar::GetMax, [](TProgressBar* p, int v) {
        // Min moves along when Max falls below it, and SetRange then clamps the position.
        p->SetRange(std::min(p->GetMin(), v), v);
    }).Default(100);
    b.Int("Min", &TProgressBar::GetMin, [](TProgressBar* p, int v) {
        p->SetRange(v, std::max(p->GetMax(), v));
    }).Default(0);
    b.Int("Position", &TProgressBar::GetPosition, &TProgressBar::SetPosition).Default(0);
    b.Int("Step", &TProgressBar::Step, &TProgressBar::Step).Default(10);
    Enabled(b);
    HintGroup(b);
    Focus(b, false);
    Visible(b);
    MouseEvents(b);
}
QOR_IMPLEMENT_CLASS(TListColumn, TCollectionItem, "ComCtrls")
{
    b.Str("Caption", &TListColumn::GetCaption, &TListColumn::SetCaption);
    b.Int("Width", &TListColumn::GetWidth, &TListColumn::SetWidth).Default(50);
}
QOR_IMPLEMENT_CLASS(TListItem, TCollectionItem, "ComCtrls")
{
    b.Str("Caption", &TListItem::GetCaption, &TListItem::SetCaption);
    published::Strings(b, "SubItems", &TListItem::GetSubItems);
}
QOR_IMPLEMENT_CLASS(TListColumns, TOwnedCollection, "ComCtrls") {}
QOR_IMPLEMENT_CLASS(TListItems, TOwnedCollection, "ComCtrls") {}
QOR_IMPLEMENT_CLASS(TListView, TWinControl, "ComCtrls")
{
    using namespace published;
    Align(b);
    Collection(b, "Columns", &TListView::GetColumns, &TListView::SetColumns);
    Collection(b, "Items", &TListView::GetItems, &TListView::SetItems);
    WindowedControl(b, clWindow, true, [](TClassBuilder<TListView>& e) {
        e.Event("OnChange", &TListView::OnChange, &TListView::OnChange);
    });
}
// clang-format on

static QString qs(const std::string& s) { return QString::fromStdString(s); }

std::string TCallbackStrings::Get(int Index) const
{
    // The bounds are tested here for lists built on callbacks, so the get callback does no check
    // of its own.
    if (Index < 0 || Index >= GetCount()) Error("List index out of bounds (%d)", Index);
    return get(Index);
}

void TCallbackStrings::Insert(int Index, const std::string& S)
{
    // Index may equal the count, which appends; Get, Delete and Put stop one lower.
    if (Index < 0 || Index > GetCount()) Error("List index out of bounds (%d)", Index);
    insert(Index, S);
}

void TCallbackStrings::Delete(int Index)
{
    if (Index < 0 || Index >= GetCount()) Error("List index out of bounds (%d)", Index);
    remove(Index);
}

void TCallbackStrings::Put(int Index, const std::string& S)
{
    // A list without a put callback falls back on the general replacement of TStrings.
    if (!put) return TStrings::Put(Index, S);
    if (Index < 0 || Index >= GetCount()) Error("List index out of bounds (%d)", Index);
    put(Index, S);
}

// Lines stored in a string list that a widget shows: changes go to both. A line replaced in
// place keeps the control's selection (a delete first would move it off the last line).
static TCallbackStrings* mirrored(TStringList* store, std::function<void()> changed)
{
    // The adapter does not own the store, which must outlive it: the controls delete the adapter
    // first. changed runs after the store holds the new lines, because it reads them again from
    // there.
    auto* s = new TCallbackStrings;
    s->get = [store](int i) { return store->Strings(i); };
    s->count = [store] { return store->Count(); };
    s->insert = [store, changed](int i, const std::string& t) {
        store->Insert(i, t);
        changed();
    };
    s->remove = [store, changed](int i) {
        store->Delete(i);
        changed();
    };
    s->put = [store, changed](int i, const std::string& t) {
        store->Put(i, t);
        changed();
    };
    s->clear = [store, changed] {
        store->Clear();
        changed();
    };
    s->object = [store](int i) { return store->Objects(i); };
    // The widget shows no objects, so attaching one does not call changed.
    s->setObject = [store](int i, TObject* o) { store->PutObject(i, o); };
    return s;
}

// Whether Key is the accelerator of Caption: the character after a single '&' (a doubled one
// is a plain ampersand), letters compared without case.
static bool IsAccel(char32_t Key, const std::string& Caption)
{
    // In UTF-32 each character is one element, so one outside the basic plane still compares with
    // Key as a whole.
    const std::u32string text = QString::fromStdString(Caption).toStdU32String();
    // Stopping one short of the end means a trailing '&' marks nothing. In "R&&D &Plan" the
    // doubled pair is skipped as a unit and P is the accelerator.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != U'&') continue;
        if (text[i + 1] == U'&') {
            ++i;
            continue;
        }
        // The first single '&' decides; a later one is not looked at.
        return QChar::toUpper(text[i + 1]) == QChar::toUpper(Key);
    }
    return false;
}

// ---- label ----------------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 65, 17);
    ControlStyle |= csOpaque;
    ControlStyle &= ~csCaptureMouse;
}

void TLabel::SetAutoSize(bool Value)
{
    autoSize_ = Value;
    adjust();
}

// Fits the label to its text on one line, keeping its top left corner. A wrapped label keeps its
// size, because its width decides where the lines break.
void TLabel::adjust()
{
    if (!autoSize_ || WordWrap) return;
    TRect r = Rect(0, 0, 0, 0);
    // The measure is only right with the label's own font on the canvas.
    Canvas()->GetFont()->Assign(font_);
    // DT_CALCRECT measures into r without drawing. An empty caption is measured as one space, so
    // the label keeps the height of a line.
    Canvas()->DrawText(text_.empty() ? std::string(" ") : text_, r,
                       DT_CALCRECT | DT_SINGLELINE | (ShowAccelChar ? 0u : uint32_t(DT_NOPREFIX)));
    SetBounds(left_, top_, r.Width(), r.Height());
}

void TLabel::TextChanged() { adjust(); }

void TLabel::WndProc(TMessage& M)
{
    // A label takes no focus itself: its accelerator hands the focus to FocusControl. A hidden or
    // disabled label, or a target that cannot take the focus, leaves the character to the
    // inherited handling.
    if (M.Msg == CM_DIALOGCHAR && FocusControl && ShowAccelChar && Showing() && enabled_ &&
        IsAccel(char32_t(M.WParam), text_) && FocusControl->CanFocus()) {
        FocusControl->SetFocus();
        M.Result = 1;
        return;
    }
    TGraphicControl::WndProc(M);
    // The size follows a new font, after the base class has dealt with the message.
    if (M.Msg == CM_FONTCHANGED) adjust();
}

void TLabel::Paint()
{
    TCanvas* c = Canvas();
    TRect r = GetClientRect();
    if (!Transparent) {
        // An opaque label is filled with its parent's color; its own color serves only when it has
        // no parent.
        c->GetBrush()->SetColor(parent_ ? parent_->GetColor() : color_);
        c->FillRect(r);
    }
    c->GetBrush()->SetStyle(bsClear);
    if (!enabled_) c->GetFont()->SetColor(clGrayText);
    // DT_NOPREFIX draws '&' as an ordinary character when ShowAccelChar is off, in step with
    // WndProc, which then answers no accelerator.
    uint32_t f = (WordWrap ? uint32_t(DT_WORDBREAK) : uint32_t(DT_SINGLELINE)) |
                 (Alignment == taCenter         ? uint32_t(DT_CENTER)
                  : Alignment == taRightJustify ? uint32_t(DT_RIGHT)
                                                : 0u) |
                 (ShowAccelChar ? 0u : uint32_t(DT_NOPREFIX));
    c->DrawText(text_, r, f);
}

// ---- buttons --------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner)
{
    ownPaint_ = false;
    tabStop_ = true;
    // Qt's button finds its own clicks and reports them through the signal in CreateWidget, so the
    // control's own click events and mouse capture are turned off; otherwise one press could count
    // twice.
    ControlStyle &= ~(csClickEvents | csCaptureMouse);
    SetBounds(0, 0, 75, 25);
}

QWidget* TButton::CreateWidget(QWidget* Parent)
{
    auto* b = new QorWidgetT<QPushButton>(this, Parent);
    // The button is the connection's context object, so the connection ends with the widget.
    QObject::connect(b, &QPushButton::clicked, b, [this] { Click(); });
    return b;
}

QPushButton* TButton::Q() { return static_cast<QPushButton*>(Widget()); }

void TButton::UpdateWidgetText()
{
    if (!widget_) return;
    static_cast<QPushButton*>(widget_)->setText(qs(text_));
    // Default is a field read here, so a later change reaches the widget with the next update of
    // the text.
    static_cast<QPushButton*>(widget_)->setDefault(Default);
}

void TButton::Click()
{
    // The form gets the result before the inherited Click runs, so code run by the click can still
    // replace it.
    if (ModalResult != 0)
        if (TCustomForm* f = GetParentForm(this)) f->SetModalResult(ModalResult);
    TWinControl::Click();
}

void TButton::WndProc(TMessage& M)
{
    // Enter and Esc arrive here as dialog keys, so the button answers them without having the
    // focus. Result 1 marks the key as used.
    if (M.Msg == CM_DIALOGKEY && enabled_ && visible_) {
        if ((M.WParam == VK_RETURN && Default) || (M.WParam == VK_ESCAPE && Cancel)) {
            Click();
            M.Result = 1;
            return;
        }
    }
    TWinControl::WndProc(M);
}

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner)
{
    ownPaint_ = false;
    tabStop_ = true;
    ControlStyle &= ~(csClickEvents | csCaptureMouse);
    SetBounds(0, 0, 97, 17);
}

QWidget* TCheckBox::CreateWidget(QWidget* Parent)
{
    auto* b = new QorWidgetT<QCheckBox>(this, Parent);
    // clicked comes from the user's action and not from setCheckState. The state is stored before
    // Click, so a handler reads the new value.
    QObject::connect(b, &QCheckBox::clicked, b, [this, b] {
        state_ = b->checkState() == Qt::Checked            ? cbChecked
                 : b->checkState() == Qt::PartiallyChecked ? cbGrayed
                                                           : cbUnchecked;
        Click();
    });
    return b;
}

void TCheckBox::UpdateWidgetText()
{
    if (!widget_) return;
    auto* b = static_cast<QCheckBox*>(widget_);
    b->setText(qs(text_));
    // AllowGrayed reaches the widget here, together with the text and the state.
    b->setTristate(AllowGrayed);
    b->setCheckState(state_ == cbChecked  ? Qt::Checked
                     : state_ == cbGrayed ? Qt::PartiallyChecked
                                          : Qt::Unchecked);
}

void TCheckBox::SetState(TCheckBoxState Value)
{
    // Without AllowGrayed the grayed state becomes unchecked; on a box that is already unchecked
    // the next test then ends the call without a Click.
    if (Value == cbGrayed && !AllowGrayed) Value = cbUnchecked;
    if (Value == state_) return;
    state_ = Value;
    UpdateWidgetText();
    // Qt sends no clicked signal for setCheckState, so a change made by the program calls Click
    // here, once.
    Click();
}

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner)
{
    ownPaint_ = false;
    ControlStyle &= ~(csClickEvents | csCaptureMouse);
    SetBounds(0, 0, 113, 17);
}

QWidget* TRadioButton::CreateWidget(QWidget* Parent)
{
    auto* b = new QorWidgetT<QRadioButton>(this, Parent);
    // toggled also reports changes made by setChecked and by Qt's exclusion of neighbours, so
    // checked_ follows the widget in each case. Only the button that goes on counts as clicked.
    QObject::connect(b, &QRadioButton::toggled, b, [this](bool on) {
        checked_ = on;
        if (on) Click();
    });
    return b;
}

void TRadioButton::UpdateWidgetText()
{
    if (!widget_) return;
    auto* b = static_cast<QRadioButton*>(widget_);
    b->setText(qs(text_));
    b->setChecked(checked_);
}

void TRadioButton::SetChecked(bool Value)
{
    if (Value == checked_) return;
    checked_ = Value;
    // This must come before the neighbours are cleared: Qt does not let the checked button of an
    // exclusive group be unchecked directly, only by checking another.
    if (widget_) static_cast<QRadioButton*>(widget_)->setChecked(Value);
    if (Value && parent_) {
        // Qt's own exclusion works between widgets; this loop also clears radio buttons of the
        // same parent that have no window yet. The calls with false skip this block, so the
        // recursion ends after one level.
        for (int i = 0; i < parent_->ControlCount(); ++i)
            if (auto* r = dynamic_cast<TRadioButton*>(parent_->Controls(i)); r && r != this)
                r->SetChecked(false);
    }
}

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner)
{
    ownPaint_ = false;
    ControlStyle |= csAcceptsControls;
    SetBounds(0, 0, 185, 105);
}

QWidget* TGroupBox::CreateWidget(QWidget* Parent) { return new QorWidgetT<QGroupBox>(this, Parent); }

void TGroupBox::UpdateWidgetText()
{
    if (widget_) static_cast<QGroupBox*>(widget_)->setTitle(qs(text_));
}

// ---- edits ----------------------------------------------------------------------------------

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner)
{
    ownPaint_ = false;
    tabStop_ = true;
    ControlStyle &= ~csClickEvents;
    SetBounds(0, 0, 121, 24);
}

QLineEdit* TEdit::Q() { return static_cast<QLineEdit*>(Widget()); }

QWidget* TEdit::CreateWidget(QWidget* Parent)
{
    auto* e = new QorWidgetT<QLineEdit>(this, Parent);
    // The user's typing goes into the control's text. fromWidget_ tells UpdateWidgetText that the
    // widget already shows it.
    QObject::connect(e, &QLineEdit::textChanged, e, [this](const QString& t) {
        fromWidget_ = true;
        SetText(t.toStdString());
        fromWidget_ = false;
    });
    return e;
}

// Brings the settings and the text to the widget, except while the text is coming from there.
void TEdit::UpdateWidgetText()
{
    if (widget_ && !fromWidget_) {
        auto* e = static_cast<QLineEdit*>(widget_);
        // A MaxLength of 0 or less means no limit of its own; 32767 is Qt's default limit.
        e->setMaxLength(MaxLength > 0 ? MaxLength : 32767);
        e->setReadOnly(readOnly_);
        // PasswordChar only switches the hiding on: the character drawn is the style's, not the
        // one given.
        e->setEchoMode(PasswordChar ? QLineEdit::Password : QLineEdit::Normal);
        // setText moves the caret to the end and drops the selection even for equal text, so equal
        // text is left alone.
        if (e->text().toStdString() != text_) e->setText(qs(text_));
    }
    // Outside the condition on purpose of the typing case: nothing is written back then, but the
    // change is still reported.
    Change();
}

void TEdit::Change()
{
    // Text set while the control is being created is no change to report.
    if (OnChange && !(ControlState & csCreating)) OnChange(this);
}

void TEdit::DoEnter()
{
    // A click places the caret where it falls; the focus given any other way selects.
    if (AutoSelect && widget_ && !(QApplication::mouseButtons() & Qt::LeftButton)) Q()->selectAll();
    TWinControl::DoEnter();
}

void TEdit::SetReadOnly(bool Value)
{
    readOnly_ = Value;
    if (widget_) static_cast<QLineEdit*>(widget_)->setReadOnly(Value);
}

int TEdit::GetSelStart()
{
    QLineEdit* e = Q();
    // selectionStart is -1 without a selection; the caret's place is the start then.
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

// Setting the caret drops a selection, so the start has to be set before the length. Both count
// UTF-16 units of the Qt text, not bytes of the UTF-8 string.
void TEdit::SetSelStart(int Value) { Q()->setCursorPosition(Value); }
int TEdit::GetSelLength() { return int(Q()->selectedText().size()); }
// Selects from the present start. GetSelStart gives the caret when nothing is selected, so
// SetSelStart(3) and then SetSelLength(2) selects the characters at 3 and 4.
void TEdit::SetSelLength(int Value) { Q()->setSelection(GetSelStart(), Value); }
std::string TEdit::GetSelText() { return Q()->selectedText().toStdString(); }
void TEdit::SelectAll() { Q()->selectAll(); }

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner), store_(new TStringList)
{
    ownPaint_ = false;
    tabStop_ = true;
    ControlStyle &= ~csClickEvents;
    SetBounds(0, 0, 185, 89);
    // A change made through Lines rebuilds the widget's whole text. syncing_ keeps the textChanged
    // signal this causes from writing the same text back into the store and from running OnChange.
    lines_ = mirrored(store_, [this] {
        if (syncing_ || !widget_) return;
        syncing_ = true;
        std::string t;
        // The line break goes before each line but the first, so the text has no extra empty line
        // at its end.
        for (int i = 0; i < store_->Count(); ++i) t += (i ? "\n" : "") + store_->Strings(i);
        static_cast<QPlainTextEdit*>(widget_)->setPlainText(qs(t));
        syncing_ = false;
    });
}

TMemo::~TMemo()
{
    // The widget's signals use the store, so the window goes first; then the adapter, and last the
    // store under it.
    DestroyWnd();
    delete lines_;
    delete store_;
}

QPlainTextEdit* TMemo::Q() { return static_cast<QPlainTextEdit*>(Widget()); }

QWidget* TMemo::CreateWidget(QWidget* Parent)
{
    auto* e = new QorWidgetT<QPlainTextEdit>(this, Parent);
    QObject::connect(e, &QPlainTextEdit::textChanged, e, [this, e] {
        if (syncing_) return;
        syncing_ = true;
        // The text goes into the store itself and not through lines_, so the callback that would
        // reset the widget, and with it the caret, does not run.
        store_->SetTextStr(e->toPlainText().toStdString());
        syncing_ = false;
        if (OnChange) OnChange(this);
    });
    return e;
}

void TMemo::CreateWnd()
{
    TWinControl::CreateWnd();
    auto* e = static_cast<QPlainTextEdit*>(widget_);
    // These fields are copied to the widget as the window is made; setting them afterwards does
    // not by itself reach it.
    e->setReadOnly(ReadOnly);
    e->setLineWrapMode(WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // WantTabs decides whether Tab writes a tab character or moves the focus; WndProc gives the
    // form the matching answer.
    e->setTabChangesFocus(!WantTabs);
    // Filling the new widget is not an edit: the textChanged handler is held off, so OnChange does
    // not run.
    syncing_ = true;
    std::string t;
    for (int i = 0; i < store_->Count(); ++i) t += (i ? "\n" : "") + store_->Strings(i);
    e->setPlainText(qs(t));
    syncing_ = false;
}

void TMemo::WndProc(TMessage& M)
{
    // Tells which keys the memo wants for itself: arrows and characters in any case, Tab with
    // WantTabs, and with WantReturns all keys, so that Enter makes a new line instead of pressing
    // the default button.
    if (M.Msg == WM_GETDLGCODE) {
        M.Result = LRESULT(DLGC_WANTARROWS | DLGC_WANTCHARS) | (WantTabs ? LRESULT(DLGC_WANTTAB) : 0) |
                   (WantReturns ? LRESULT(DLGC_WANTALLKEYS) : 0);
        return;
    }
    TWinControl::WndProc(M);
}

// ---- combo box ------------------------------------------------------------------------------

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner), store_(new TStringList)
{
    ownPaint_ = false;
    tabStop_ = true;
    // The press that opens the drop-down list is the list's: a capture taken here would never
    // see its release and would keep the next click in the window for the combo.
    ControlStyle &= ~(csClickEvents | csCaptureMouse);
    SetBounds(0, 0, 145, 24);
    items_ = mirrored(store_, [this] {
        // Fewer lines may leave the index past the end; the selection is then dropped, not moved
        // to the last line. This happens without a window too.
        if (itemIndex_ >= store_->Count()) itemIndex_ = -1;
        if (!widget_ || syncing_) return;
        // Clearing and refilling changes the current index several times; none of that is a choice
        // by the user.
        syncing_ = true;
        auto* c = static_cast<QComboBox*>(widget_);
        c->clear();
        for (int i = 0; i < store_->Count(); ++i) c->addItem(qs(store_->Strings(i)));
        c->setCurrentIndex(itemIndex_);
        // Clearing the list empties the edit field: the field keeps its text.
        if (c->isEditable() && itemIndex_ < 0) c->setEditText(qs(text_));
        syncing_ = false;
    });
}

TComboBox::~TComboBox()
{
    // The window's signals use the store and the adapter reads it, so the store is deleted last.
    DestroyWnd();
    delete items_;
    delete store_;
}

QComboBox* TComboBox::Q() { return static_cast<QComboBox*>(Widget()); }

// Keeps the drop-down list at least as wide as its widest entry, even when the combo box itself is
// narrower. The width is worked out again whenever the model's rows or data change.
void FitComboPopupToEntries(QComboBox* Combo)
{
    auto fit = [Combo] {
        QAbstractItemView* view = Combo->view();
        // With a widest entry of 120 pixels, a frame of 1 and a scroll bar of 16 the list gets at
        // least 120 + 2 + 16 = 138.
        int width = view->sizeHintForColumn(0);
        // Room for the scroll bar too, which a long list shows.
        if (width > 0)
            width += 2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
        // An empty list may give a negative hint; 0 lifts the minimum set for earlier entries.
        view->setMinimumWidth(std::max(0, width));
    };
    QAbstractItemModel* model = Combo->model();
    QObject::connect(model, &QAbstractItemModel::rowsInserted, Combo, fit);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, Combo, fit);
    QObject::connect(model, &QAbstractItemModel::modelReset, Combo, fit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, Combo, fit);
    // Entries that are already in the model send no signal, so they are measured once here.
    fit();
}

namespace {

// As an edit field, an editable combo box given the focus by any way but a click (a label's
// accelerator, its dialog opening) selects its text, so that typing replaces it; Tab selects
// it already, and the field's own focus handling keeps the selection. A click places the caret
// where it falls.
struct SelectOnFocus : QObject {
    using QObject::QObject;
    bool eventFilter(QObject* Watched, QEvent* E) override
    {
        if (E->type() == QEvent::FocusIn) {
            const Qt::FocusReason r = static_cast<QFocusEvent*>(E)->reason();
            // Only these two reasons are handled, so a focus by mouse leaves the caret alone.
            // lineEdit is null for a combo box that cannot be edited.
            if (r == Qt::OtherFocusReason || r == Qt::ActiveWindowFocusReason)
                if (QLineEdit* e = static_cast<QComboBox*>(Watched)->lineEdit()) e->selectAll();
        }
        return false;
    }
};

}  // namespace

QWidget* TComboBox::CreateWidget(QWidget* Parent)
{
    auto* c = new QorWidgetT<QComboBox>(this, Parent);
    FitComboPopupToEntries(c);
    // The filter is a child of the combo box and is deleted with it.
    c->installEventFilter(new SelectOnFocus(c));
    QObject::connect(c, &QComboBox::currentIndexChanged, c, [this, c](int i) {
        // A choice made by the program, or a refill of the list, sends the same signal and must
        // not run Click and OnChange.
        if (syncing_) return;
        itemIndex_ = i;
        // While the flag is set UpdateWidgetText returns at once, so the text taken from the
        // widget is not written back to it.
        syncing_ = true;
        SetText(c->currentText().toStdString());
        syncing_ = false;
        Click();
        if (OnChange) OnChange(this);
    });
    QObject::connect(c, &QComboBox::editTextChanged, c, [this](const QString& t) {
        // Picking a line changes the edit field as well; the flag set by the code at work there
        // tells such text from typing.
        if (syncing_) return;
        syncing_ = true;
        SetText(t.toStdString());
        syncing_ = false;
        if (OnChange) OnChange(this);
    });
    return c;
}

void TComboBox::CreateWnd()
{
    TWinControl::CreateWnd();
    auto* c = static_cast<QComboBox*>(widget_);
    syncing_ = true;
    // Only csDropDownList makes the field fixed. This comes before the text below, as a fixed
    // field has nothing to type into.
    c->setEditable(Style != csDropDownList);
    c->setMaxVisibleItems(std::max(1, DropDownCount));
    for (int i = 0; i < store_->Count(); ++i) c->addItem(qs(store_->Strings(i)));
    c->setCurrentIndex(itemIndex_);
    // Last, because choosing a line puts that line's text into the field, and the control's own
    // text may differ from it.
    if (c->isEditable()) c->setEditText(qs(text_));
    syncing_ = false;
}

void TComboBox::UpdateWidgetText()
{
    if (!widget_ || syncing_) return;
    auto* c = static_cast<QComboBox*>(widget_);
    syncing_ = true;
    // A fixed field shows its chosen line, so the text is passed on only to an editable one.
    if (c->isEditable()) c->setEditText(qs(text_));
    syncing_ = false;
}

void TComboBox::SetItemIndex(int Value)
{
    // An index out of range clears the selection and the text instead of being ignored.
    if (Value < -1 || Value >= store_->Count()) Value = -1;
    itemIndex_ = Value;
    // Held over both the text and the index, so the widget's signals run neither Click nor
    // OnChange for a choice made by the program.
    syncing_ = true;
    SetText(Value >= 0 ? store_->Strings(Value) : std::string());
    if (widget_) static_cast<QComboBox*>(widget_)->setCurrentIndex(Value);
    syncing_ = false;
}

// ---- pages and tabs -------------------------------------------------------------------------

static int tabBarHeight(QTabBar* bar) { return bar ? bar->sizeHint().height() : 24; }

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner)
{
    tabStop_ = true;
    color_ = clBtnFace;
    ControlStyle |= csAcceptsControls;
    SetBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl()
{
    // The pages go with the control's children: they must not call back into it.
    for (TTabSheet* p : pages_) p->pageControl_ = nullptr;
    pages_.clear();
    active_ = nullptr;
}

// The pages' area: the client area less the row of tabs on one edge and 2 pixels on the others.
// With 289 by 193 and a row of 24 at the bottom it is 2, 2, 287, 169.
TRect TPageControl::GetClientRect() const
{
    TRect r = TWinControl::GetClientRect();
    if (tabPosition_ == tpBottom) {
        r.Bottom -= tabBarHeight(bar_);
        r.Top += 2;
    } else {
        r.Top += tabBarHeight(bar_);
        r.Bottom -= 2;
    }
    InflateRect(r, -2, 0);
    r.Left = std::max(r.Left, 2);
    return r;
}

void TPageControl::SetTabPosition(TTabPosition Value)
{
    if (Value == tabPosition_) return;
    tabPosition_ = Value;
    if (bar_) bar_->setShape(Value == tpBottom ? QTabBar::RoundedSouth : QTabBar::RoundedNorth);
    // The pages move to the other side of the row, so row and pages are both placed again.
    BoundsChanged();
}

void TPageControl::CreateWnd()
{
    TWinControl::CreateWnd();
    bar_ = new QTabBar(widget_);
    if (tabPosition_ == tpBottom) bar_->setShape(QTabBar::RoundedSouth);
    bar_->setDrawBase(false);
    bar_->setFocusPolicy(Qt::NoFocus);
    QObject::connect(bar_, &QTabBar::currentChanged, bar_, [this](int i) {
        // Rebuilding the row in updateTabs also moves the current tab, and an emptied row reports
        // -1; neither is the user's choice.
        if (syncing_ || i < 0) return;
        bool allow = true;
        if (OnChanging) OnChanging(this, allow);
        std::vector<TTabSheet*> shown;
        for (TTabSheet* p : pages_)
            if (p->TabVisible) shown.push_back(p);
        // The bar shows the new tab before the handler is asked. When the change is refused,
        // updateTabs selects the tab of active_ again, which has not changed yet.
        if (!allow || i >= int(shown.size())) {
            updateTabs();
            return;
        }
        // i counts visible tabs only, so it is looked up in shown and not in pages_: with the
        // first page hidden, tab 0 is the second page.
        SetActivePage(shown[size_t(i)]);
        if (OnChange) OnChange(this);
    });
    updateTabs();
    bar_->show();
    // The row exists now and has a real height, which replaces the 24 pixels assumed before.
    BoundsChanged();
}

void TPageControl::BoundsChanged()
{
    TWinControl::BoundsChanged();
    if (bar_) {
        const int h = tabBarHeight(bar_);
        bar_->setGeometry(2, tabPosition_ == tpBottom ? std::max(0, height_ - h) : 0, std::max(0, width_ - 4),
                          h);
    }
    TRect r = GetClientRect();
    // Each page gets the same area, hidden ones too, so turning to a page needs no new layout.
    for (TTabSheet* p : pages_) p->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TPageControl::updateTabs()
{
    if (!bar_) return;
    // Qt signals a new current tab while the row is emptied and filled; the flag stays up until
    // the right tab is chosen.
    syncing_ = true;
    while (bar_->count() > 0) bar_->removeTab(0);
    int current = -1;
    for (TTabSheet* p : pages_) {
        if (!p->TabVisible) continue;
        // The tab about to be added gets the present count as its index.
        if (p == active_) current = bar_->count();
        bar_->addTab(qs(p->GetCaption()));
    }
    bar_->setCurrentIndex(current);
    syncing_ = false;
}

// Expects the sheet's back pointer to name this control already, as SetActivePage checks it. The
// sheet is hidden first and shown only if it becomes the active page.
void TPageControl::InsertPage(TTabSheet* Page)
{
    pages_.push_back(Page);
    Page->SetParent(this);
    TRect r = GetClientRect();
    Page->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    Page->SetVisible(false);
    if (!active_) SetActivePage(Page);
    updateTabs();
}

void TPageControl::RemovePage(TTabSheet* Page)
{
    auto it = std::find(pages_.begin(), pages_.end(), Page);
    if (it == pages_.end()) return;
    pages_.erase(it);
    if (active_ == Page) {
        // With active_ cleared, SetActivePage does not try to hide the sheet that is leaving. The
        // first page left takes its place.
        active_ = nullptr;
        if (!pages_.empty()) SetActivePage(pages_.front());
    }
    updateTabs();
}

void TPageControl::SetActivePage(TTabSheet* Page)
{
    // A sheet that belongs elsewhere is ignored; null is allowed and leaves no page shown.
    if (Page && Page->GetPageControl() != this) return;
    if (Page == active_) return;
    if (active_) active_->SetVisible(false);
    active_ = Page;
    if (Page) {
        Page->SetVisible(true);
        Page->BringToFront();
    }
    // The row is rebuilt under syncing_, so the call sends no OnChange: code acting for the user
    // does that itself.
    updateTabs();
}

int TPageControl::GetActivePageIndex() const
{
    auto it = std::find(pages_.begin(), pages_.end(), active_);
    return it == pages_.end() ? -1 : int(it - pages_.begin());
}

void TPageControl::SetActivePageIndex(int Index)
{
    // An index out of range, such as -1, leaves no active page.
    SetActivePage(Index >= 0 && Index < PageCount() ? pages_[size_t(Index)] : nullptr);
}

void TPageControl::SelectNextPage(bool GoForward)
{
    if (pages_.empty()) return;
    int n = PageCount(), i = GetActivePageIndex();
    for (int k = 1; k <= n; ++k) {
        // The second addition of n brings a negative remainder back into range: one step back from
        // page 0 of 4 gives -1, then 3. Pages with a hidden tab are passed over.
        TTabSheet* p = pages_[size_t(((i + (GoForward ? k : -k)) % n + n) % n)];
        if (p->TabVisible) {
            bool allow = true;
            // OnChanging is asked once, about the first visible page found; a refusal ends the
            // search.
            if (OnChanging) OnChanging(this, allow);
            if (!allow) return;
            SetActivePage(p);
            if (OnChange) OnChange(this);
            return;
        }
    }
}

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner)
{
    color_ = clBtnFace;
    ControlStyle |= csAcceptsControls;
    visible_ = false;
}

TTabSheet::~TTabSheet()
{
    // pageControl_ is null by now if the page control is going first, because its destructor
    // clears it.
    if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* Value)
{
    if (Value == pageControl_) return;
    // The sheet leaves the old control before the pointer changes, and the pointer is set before
    // InsertPage, which needs it to make the sheet active.
    if (pageControl_) pageControl_->RemovePage(this);
    pageControl_ = Value;
    if (Value) Value->InsertPage(this);
}

int TTabSheet::PageIndex() const
{
    if (!pageControl_) return -1;
    for (int i = 0; i < pageControl_->PageCount(); ++i)
        if (pageControl_->Pages(i) == this) return i;
    return -1;
}

void TTabSheet::SetParentComponent(TComponent* Value)
{
    if (auto* pc = dynamic_cast<TPageControl*>(Value))
        SetPageControl(pc);
    else
        TWinControl::SetParentComponent(Value);
}

void TTabSheet::TextChanged()
{
    if (!pageControl_ || !pageControl_->bar_) return;
    // Only this tab's text: a caption that counts something changes often (the open documents).
    int shown = 0;
    for (TTabSheet* p : pageControl_->pages_) {
        if (p == this) break;
        if (p->TabVisible) ++shown;
    }
    // A sheet not yet in the row, or one with a hidden tab, cannot be renamed in place and takes
    // the full rebuild.
    if (TabVisible && shown < pageControl_->bar_->count())
        pageControl_->bar_->setTabText(shown, qs(GetCaption()));
    else
        pageControl_->updateTabs();
}

TTabControl::TTabControl(TComponent* AOwner) : TWinControl(AOwner), store_(new TStringList)
{
    tabStop_ = true;
    color_ = clBtnFace;
    ControlStyle |= csAcceptsControls;
    SetBounds(0, 0, 289, 193);
    // Each change goes to the row as that one tab, and the row measures only that tab: opening
    // N documents costs N tab measurements.
    auto* tabs = new TCallbackStrings;
    tabs->get = [this](int i) { return store_->Strings(i); };
    tabs->count = [this] { return store_->Count(); };
    tabs->insert = [this](int i, const std::string& t) {
        store_->Insert(i, t);
        // The selection stays on its index, as the tab control of the system does.
        if (tabIndex_ < 0) tabIndex_ = 0;
        // Without a window the store alone changes, and CreateWnd adds the tabs from it.
        if (!bar_) return;
        bar_->insertTab(i, qs(t));
        bar_->setCurrentIndex(tabIndex_);
    };
    tabs->remove = [this](int i) {
        store_->Delete(i);
        // With three tabs and the last one chosen, deleting it leaves a count of 2 and moves the
        // index from 2 to 1; an emptied list ends at -1.
        if (tabIndex_ >= store_->Count()) tabIndex_ = store_->Count() - 1;
        if (!bar_) return;
        bar_->removeTab(i);
        bar_->setCurrentIndex(tabIndex_);
    };
    tabs->put = [this](int i, const std::string& t) {
        store_->Put(i, t);
        if (bar_) bar_->setTabText(i, qs(t));
    };
    tabs->clear = [this] {
        store_->Clear();
        tabIndex_ = -1;
        if (bar_) bar_->clear();
    };
    tabs->object = [this](int i) { return store_->Objects(i); };
    tabs->setObject = [this](int i, TObject* o) { store_->PutObject(i, o); };
    tabs_ = tabs;
}

TTabControl::~TTabControl()
{
    // The row's callback and the adapter both use this object's members, so the window goes first
    // and the store last.
    DestroyWnd();
    delete tabs_;
    delete store_;
}

TRect TTabControl::GetClientRect() const
{
    TRect r = TWinControl::GetClientRect();
    r.Top += bar_ ? bar_->rowHeight() : 24;
    return r;
}

void TTabControl::CreateWnd()
{
    TWinControl::CreateWnd();
    bar_ = new TabRow(widget_);
    bar_->chosen = [this](int i) {
        // A refusal leaves tabIndex_ as it was. When the change is allowed, the index is set
        // before Change, so OnChange reads the new one.
        if (!CanChange()) return;
        tabIndex_ = i;
        bar_->setCurrentIndex(i);
        Change();
    };
    // Tabs added before the window existed are in the store only; the row gets them here, before
    // the index that refers to them.
    for (int i = 0; i < store_->Count(); ++i) bar_->insertTab(i, qs(store_->Strings(i)));
    bar_->setCurrentIndex(tabIndex_);
    bar_->show();
    BoundsChanged();
}

void TTabControl::BoundsChanged()
{
    TWinControl::BoundsChanged();
    if (bar_) bar_->setGeometry(0, 0, width_, bar_->rowHeight());
}

void TTabControl::SetTabIndex(int Value)
{
    // -1 is valid and clears the selection; other values without a tab are ignored. The events
    // belong to the user's choice and do not run here.
    if (Value < -1 || Value >= store_->Count()) return;
    tabIndex_ = Value;
    if (bar_) bar_->setCurrentIndex(tabIndex_);
}

bool TTabControl::CanChange()
{
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    return allow;
}

void TTabControl::Change()
{
    if (OnChange) OnChange(this);
}

// ---- status bar -----------------------------------------------------------------------------

void TStatusPanel::Assign(TPersistent* Source)
{
    if (auto* p = dynamic_cast<TStatusPanel*>(Source)) {
        text_ = p->text_;
        width_ = p->width_;
        alignment_ = p->alignment_;
        style_ = p->style_;
        // The fields are written directly so that the copy of four values is reported once.
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

void TStatusPanel::SetText(const std::string& Value) { Store(text_, Value); }

void TStatusPanel::SetWidth(int Value) { Store(width_, Value, true); }

void TStatusPanel::SetAlignment(TAlignment Value) { Store(alignment_, Value); }

void TStatusPanel::SetStyle(TStatusPanelStyle Value) { Store(style_, Value); }

TStatusPanels::TStatusPanels(TStatusBar* Owner) : TOwnedCollection(Owner, TStatusPanel::StaticClass()) {}

void TStatusPanels::Update(TCollectionItem*)
{
    // The owner is null while the bar is being destroyed, and the report is dropped. Otherwise the
    // whole bar is repainted, whichever panel changed.
    if (auto* bar = static_cast<TStatusBar*>(GetOwner())) bar->Invalidate();
}

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner), panels_(new TStatusPanels(this))
{
    color_ = clBtnFace;
    SetTabStop(false);
    SetBounds(0, 0, 200, 22);
    SetAlign(alBottom);
    ControlStyle |= csOpaque;
}

TStatusBar::~TStatusBar()
{
    // The panels report to the bar while they go: detach them first.
    panels_->SetOwner(nullptr);
    delete panels_;
}

void TStatusBar::SetSimpleText(const std::string& V)
{
    simpleText_ = V;
    Invalidate();
}

void TStatusBar::SetPanelText(int Index, const std::string& V)
{
    // An index without a panel is ignored, so callers need not know how many panels there are.
    if (Index < 0 || Index >= panels_->Count()) return;
    panels_->Items(Index)->SetText(V);
}

// Adds up the widths of the panels before Index. The last panel stretches to the bar's right edge:
// on a bar 200 wide with two panels of 50, panel 1 starts at 50 and ends at 198.
TRect TStatusBar::PanelRect(int Index) const
{
    int x = 0;
    const int n = panels_->Count();
    for (int i = 0; i < n; ++i) {
        const int width = panels_->Items(i)->GetWidth();
        const int w = i == n - 1 ? std::max(width, width_ - x) : width;
        // The 2 pixels taken off the right edge leave a gap between neighbouring panels.
        if (i == Index) return Rect(x, 2, x + w - 2, height_);
        x += w;
    }
    // No panel has this index: the rectangle is empty.
    return TRect();
}

void TStatusBar::Paint()
{
    TCanvas* c = Canvas();
    TRect all = GetClientRect();
    c->GetBrush()->SetColor(color_);
    c->FillRect(all);
    c->GetPen()->SetColor(clBtnShadow);
    c->MoveTo(0, 0);
    c->LineTo(width_, 0);
    // Takes its rectangle by value, so the margin of 3 pixels on either side does not change the
    // caller's.
    auto text = [&](const std::string& s, TRect r, TAlignment a) {
        c->GetBrush()->SetStyle(bsClear);
        InflateRect(r, -3, 0);
        c->DrawText(s, r,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
                        (a == taCenter         ? uint32_t(DT_CENTER)
                         : a == taRightJustify ? uint32_t(DT_RIGHT)
                                               : 0u));
    };
    // A bar without panels shows the simple text even when SimplePanel is off.
    if (SimplePanel || panels_->Count() == 0) {
        text(simpleText_, Rect(0, 2, width_, height_), taLeftJustify);
        return;
    }
    for (int i = 0; i < panels_->Count(); ++i) {
        TRect r = PanelRect(i);
        TRect f = r;
        Frame3D(c, f, clBtnShadow, clBtnHighlight, 1);
        TStatusPanel* p = panels_->Items(i);
        // An owner-drawn panel without a handler falls back to showing its text.
        if (p->GetStyle() == psOwnerDraw && OnDrawPanel)
            OnDrawPanel(this, p, f);
        else
            text(p->GetText(), f, p->GetAlignment());
    }
}

// ---- scroll bar, track bar, up-down, progress -----------------------------------------------

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner)
{
    ownPaint_ = false;
    tabStop_ = true;
    ControlStyle &= ~csClickEvents;
    SetBounds(0, 0, 121, 17);
}

QWidget* TScrollBar::CreateWidget(QWidget* Parent)
{
    auto* b = new QorWidgetT<QScrollBar>(this, Kind == sbVertical ? Qt::Vertical : Qt::Horizontal, Parent);
    // Qt sends this signal after it has worked out the new slider position but before that becomes
    // the value, so a handler can still change the outcome.
    QObject::connect(b, &QAbstractSlider::actionTriggered, b, [this, b](int action) {
        TScrollCode code = scPosition;
        switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: code = scLineDown; break;
            case QAbstractSlider::SliderSingleStepSub: code = scLineUp; break;
            case QAbstractSlider::SliderPageStepAdd: code = scPageDown; break;
            case QAbstractSlider::SliderPageStepSub: code = scPageUp; break;
            case QAbstractSlider::SliderToMinimum: code = scTop; break;
            case QAbstractSlider::SliderToMaximum: code = scBottom; break;
            case QAbstractSlider::SliderMove: code = scTrack; break;
            default: break;
        }
        int pos = b->sliderPosition();
        if (OnScroll) OnScroll(this, code, pos);
        // pos is passed on after OnScroll has run, so a handler that alters it decides where the
        // thumb goes.
        b->setSliderPosition(pos);
        // An action that ends where it began, such as a step at the end of the range, runs
        // OnScroll but not OnChange.
        if (pos != position_) {
            position_ = pos;
            if (OnChange) OnChange(this);
        }
    });
    // As in the system's scroll bar, the page lies inside the range: with Max 100 and PageSize 10
    // the highest position is 91, where the page covers 91 to 100.
    b->setRange(min_, std::max(min_, max_ - std::max(0, PageSize - 1)));
    b->setPageStep(std::max(LargeChange, PageSize));
    b->setValue(position_);
    return b;
}

void TScrollBar::SetParams(int APosition, int AMin, int AMax)
{
    // An inverted range is closed up at AMin; std::clamp below needs the lower limit not to exceed
    // the upper one.
    if (AMax < AMin) AMax = AMin;
    APosition = std::clamp(APosition, AMin, AMax);
    // Compared before position_ is overwritten. OnChange waits until the limits and the widget are
    // up to date, so a handler sees the finished state.
    bool changed = APosition != position_;
    position_ = APosition;
    min_ = AMin;
    max_ = AMax;
    apply();
    if (changed && OnChange) OnChange(this);
}

void TScrollBar::apply()
{
    if (!widget_) return;
    auto* b = static_cast<QScrollBar*>(widget_);
    // The values come from the control, so the widget must not report them back; the blocker lifts
    // at the end of the method.
    QSignalBlocker block(b);
    // The range goes before the value, since Qt clamps a value to the range it has at that moment.
    b->setRange(min_, std::max(min_, max_ - std::max(0, PageSize - 1)));
    b->setPageStep(std::max(LargeChange, PageSize));
    b->setSingleStep(SmallChange);
    b->setValue(position_);
}

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner)
{
    ownPaint_ = false;
    tabStop_ = true;
    ControlStyle &= ~csClickEvents;
    SetBounds(0, 0, 150, 45);
}

QWidget* TTrackBar::CreateWidget(QWidget* Parent)
{
    auto* s =
        new QorWidgetT<QSlider>(this, Orientation == trVertical ? Qt::Vertical : Qt::Horizontal, Parent);
    s->setTickPosition(QSlider::TicksBelow);
    // Reports moves made on the slider; apply blocks the signal for those made by the program.
    QObject::connect(s, &QSlider::valueChanged, s, [this](int v) {
        position_ = v;
        if (OnChange) OnChange(this);
    });
    s->setRange(min_, max_);
    // The interval is kept at 1 or more, as 0 would let Qt choose one of its own.
    s->setTickInterval(std::max(1, Frequency));
    s->setValue(position_);
    return s;
}

void TTrackBar::apply()
{
    if (!widget_) return;
    auto* s = static_cast<QSlider*>(widget_);
    // Without this, setValue or a range that pushes the value would run OnChange from inside the
    // setters.
    QSignalBlocker block(s);
    s->setRange(min_, max_);
    s->setTickInterval(std::max(1, Frequency));
    s->setValue(position_);
}

void TTrackBar::SetMin(int V)
{
    min_ = V;
    // The other limit gives way, so min_ stays at or below max_: Min 20 on a bar of 0 to 10 gives
    // 20 to 20, and the position follows to 20.
    max_ = std::max(max_, V);
    position_ = std::clamp(position_, min_, max_);
    apply();
}

void TTrackBar::SetMax(int V)
{
    max_ = V;
    // The mirror of SetMin: a Max below the minimum pulls the minimum down with it before the
    // position is clamped.
    min_ = std::min(min_, V);
    position_ = std::clamp(position_, min_, max_);
    apply();
}

void TTrackBar::SetPosition(int V)
{
    V = std::clamp(V, min_, max_);
    // Compared after clamping: asking for 15 on a bar that stands at its maximum of 10 changes
    // nothing and runs no OnChange.
    if (V == position_) return;
    position_ = V;
    apply();
    // The slider's own signal was blocked in apply, so the event is raised here, once.
    if (OnChange) OnChange(this);
}

TUpDown::TUpDown(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetTabStop(false);
    SetBounds(0, 0, 17, 24);
    color_ = clBtnFace;
}

void TUpDown::SetPosition(int V)
{
    // std::clamp requires Min not to be greater than Max.
    position_ = std::clamp(V, Min, Max);
    // The associated control's text is rewritten on each call, also when the number is the same.
    if (Associate) Associate->SetText(std::to_string(position_));
    Invalidate();
}

void TUpDown::Step(TUDBtnType Button)
{
    int p = position_ + (Button == btNext ? Increment : -Increment);
    // One step past an end either wraps to the other end or stops. With 0 to 100 and an increment
    // of 30, a step up from 90 gives 120, which becomes 0 with Wrap and 100 without; the remainder
    // is not carried over.
    if (p > Max) p = Wrap ? Min : Max;
    if (p < Min) p = Wrap ? Max : Min;
    SetPosition(p);
    // OnClick follows the new position, and runs even when the value was held at its limit.
    if (OnClick) OnClick(this, Button);
}

void TUpDown::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    // The upper half counts up and the lower half down. On a control 24 high, rows 0 to 11 are the
    // upper half.
    if (Button == mbLeft) Step(Y < height_ / 2 ? btNext : btPrev);
}

void TUpDown::Paint()
{
    TCanvas* c = Canvas();
    c->GetBrush()->SetColor(color_);
    c->FillRect(GetClientRect());
    int h = height_ / 2;
    for (int half = 0; half < 2; ++half) {
        // The lower half runs to the full height and so takes the odd row: a height of 25 is split
        // into 0 to 12 and 12 to 25.
        TRect r = Rect(0, half * h, width_, half ? height_ : h);
        TRect f = r;
        Frame3D(c, f, clBtnHighlight, clBtnShadow, 1);
        int cx = width_ / 2, cy = r.Top + r.Height() / 2;
        c->GetBrush()->SetColor(enabled_ ? clBtnText : clGrayText);
        c->GetPen()->SetColor(enabled_ ? clBtnText : clGrayText);
        if (half == 0)
            c->Polygon({{cx - 3, cy + 1}, {cx + 3, cy + 1}, {cx, cy - 2}});
        else
            c->Polygon({{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}});
        c->GetBrush()->SetColor(color_);
    }
}

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner)
{
    ownPaint_ = false;
    SetBounds(0, 0, 150, 16);
}

QWidget* TProgressBar::CreateWidget(QWidget* Parent)
{
    auto* p = new QorWidgetT<QProgressBar>(this, Parent);
    p->setTextVisible(false);
    // The range has to be set before the value, which Qt checks against it.
    p->setRange(min_, max_);
    p->setValue(position_);
    return p;
}

void TProgressBar::apply()
{
    if (!widget_) return;
    auto* p = static_cast<QProgressBar*>(widget_);
    p->setRange(min_, max_);
    p->setValue(position_);
}

void TProgressBar::SetRange(int AMin, int AMax)
{
    min_ = AMin;
    // A maximum below the minimum is raised to it, which also keeps the clamp of the position
    // valid.
    max_ = std::max(AMin, AMax);
    position_ = std::clamp(position_, min_, max_);
    apply();
}

void TProgressBar::SetPosition(int V)
{
    position_ = std::clamp(V, min_, max_);
    apply();
}

// On a bar of 0 to 100 at 95 a step of 10 gives 105, which is 5 past the end and so becomes 5.
// Reaching the maximum exactly stays there; the next step wraps. The divisor is at least 1, so an
// empty range does not divide by zero.
void TProgressBar::StepIt()
{
    int p = position_ + Step;
    // As the system's bar does: past the end it starts again from the beginning.
    if (p > max_) p = min_ + (p - max_) % std::max(1, max_ - min_);
    SetPosition(p);
}

// ---- list view ------------------------------------------------------------------------------

void TListColumn::Assign(TPersistent* Source)
{
    if (auto* c = dynamic_cast<TListColumn*>(Source)) {
        caption_ = c->caption_;
        width_ = c->width_;
        // One report covers both copied fields.
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

void TListColumn::SetCaption(const std::string& Value) { Store(caption_, Value); }

void TListColumn::SetWidth(int Value) { Store(width_, Value); }

TListItem::TListItem(TCollection* Collection) : TControlItem(Collection) {}

TListItem::~TListItem() = default;

void TListItem::Assign(TPersistent* Source)
{
    if (auto* i = dynamic_cast<TListItem*>(Source)) {
        caption_ = i->caption_;
        Data = i->Data;
        // The sub-items are copied in packed form; an adapter already handed out by GetSubItems
        // reads the new ones, since it goes through the item.
        subItems_ = i->subItems_;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

void TListItem::SetCaption(const std::string& Value) { Store(caption_, Value); }

namespace {

// A packed sub-item: its length in four bytes, then its text.
void appendCell(std::string& To, std::string_view Text)
{
    // The length is stored in the machine's own byte order, and nextCell reads it back the same
    // way. The packed string may hold zero bytes, so its size counts, not a terminator.
    const auto n = uint32_t(Text.size());
    To.append(reinterpret_cast<const char*>(&n), sizeof n);
    To.append(Text);
}

// The packed sub-items from At on: the next one into Text; false past the last.
bool nextCell(const std::string& Cells, size_t& At, std::string_view& Text)
{
    uint32_t n = 0;
    // Too few bytes left for a length means the end; an empty string has no sub-items.
    if (At + sizeof n > Cells.size()) return false;
    // Copied byte by byte because a length may start at any offset, not only at an aligned one.
    std::memcpy(&n, Cells.data() + At, sizeof n);
    // The text is a view into Cells and holds only as long as that string is neither changed nor
    // destroyed.
    Text = std::string_view(Cells).substr(At + sizeof n, n);
    // Moves past the length and the text: after "ab" at offset 0 the next sub-item starts at 6.
    At += sizeof n + n;
    return true;
}

template <class Lines>
std::string packCells(const Lines& All)
{
    size_t bytes = 0;
    // The size is known before packing, so the string is allocated once: "ab" and an empty text
    // need 4 + 2 + 4 + 0 = 10 bytes.
    for (std::string_view l : All) bytes += sizeof(uint32_t) + l.size();
    std::string cells;
    cells.reserve(bytes);
    for (std::string_view l : All) appendCell(cells, l);
    return cells;
}

}  // namespace

// Unpacks into strings of their own, which stay valid while the item is being changed; the edits
// in GetSubItems rely on that.
std::vector<std::string> TListItem::subItemList() const
{
    std::vector<std::string> lines;
    size_t at = 0;
    std::string_view text;
    while (nextCell(subItems_, at, text)) lines.emplace_back(text);
    return lines;
}

void TListItem::setSubItemList(const std::vector<std::string>& Lines)
{
    std::string cells = packCells(Lines);
    // Equal lists pack to equal bytes, so this one comparison finds a list that did not change and
    // spares the view a refresh.
    if (cells == subItems_) return;
    subItems_ = std::move(cells);
    Changed(false);
}

TStrings* TListItem::GetSubItems() const
{
    // The adapter is made at the first request and kept by the item, so items whose sub-items are
    // not asked for as a list carry none. Its callbacks hold the bare item pointer and must not be
    // used after the item is gone.
    if (!subItemsList_) {
        auto* self = const_cast<TListItem*>(this);
        auto* s = new TCallbackStrings;
        s->get = [self](int i) { return std::string(self->SubItem(i)); };
        s->count = [self] { return self->SubItemCount(); };
        s->insert = [self](int i, const std::string& v) {
            // An edit unpacks the whole list, changes it and packs it again. Its cost grows with
            // the number of sub-items, so filling a row one Add at a time is dearer than setting
            // it whole.
            std::vector<std::string> lines = self->subItemList();
            lines.insert(lines.begin() + i, v);
            self->setSubItemList(lines);
        };
        s->put = [self](int i, const std::string& v) {
            std::vector<std::string> lines = self->subItemList();
            lines[size_t(i)] = v;
            self->setSubItemList(lines);
        };
        s->remove = [self](int i) {
            std::vector<std::string> lines = self->subItemList();
            lines.erase(lines.begin() + i);
            self->setSubItemList(lines);
        };
        s->clear = [self] { self->setSubItemList({}); };
        subItemsList_.reset(s);
    }
    return subItemsList_.get();
}

void TListItem::SetSubItems(TStrings* Value)
{
    std::vector<std::string> lines;
    // A null Value gives no lines and so clears the sub-items. The lines are gathered first, so
    // passing the item's own list works too.
    for (int i = 0; Value && i < Value->GetCount(); ++i) lines.push_back(Value->Get(i));
    setSubItemList(lines);
}

// Walks the packed list from its start, so the cost grows with Index. An index without a sub-item
// gives an empty view, and the view holds only until the sub-items change.
std::string_view TListItem::SubItem(int Index) const
{
    size_t at = 0;
    std::string_view text;
    for (int i = 0; nextCell(subItems_, at, text); ++i)
        if (i == Index) return text;
    return {};
}

// The count is not stored: it is found by walking the lengths.
int TListItem::SubItemCount() const
{
    size_t at = 0;
    std::string_view text;
    int n = 0;
    while (nextCell(subItems_, at, text)) ++n;
    return n;
}

template <class Item>
TListViewCollection<Item>::TListViewCollection(TListView* Owner)
    : TOwnedCollection(Owner, Item::StaticClass())
{}

template <class Item>
void TListViewCollection<Item>::Update(TCollectionItem*)
{
    // The owner is null once the view's destructor has detached the collection, so items going
    // then do not refresh a view that is being destroyed.
    if (auto* view = static_cast<TListView*>(GetOwner())) view->Refresh();
}

// The template's members are defined in this source file, so both kinds have to be instantiated
// here for other sources to link to them.
template class TListViewCollection<TListColumn>;
template class TListViewCollection<TListItem>;

TListView::TListView(TComponent* AOwner)
    : TWinControl(AOwner), columns_(new TListColumns(this)), items_(new TListItems(this))
{
    ownPaint_ = false;
    tabStop_ = true;
    SetBounds(0, 0, 250, 150);
}

TListView::~TListView()
{
    // The collections report to the view while they go: detach them first.
    columns_->SetOwner(nullptr);
    items_->SetOwner(nullptr);
    delete columns_;
    delete items_;
}

namespace {

// The rows as the view asks for them, read from the list's items: nothing is made per row, so a
// list of ten thousand messages costs the view only the rows in sight.
class ListViewModel : public QAbstractTableModel {
public:
    ListViewModel(TListView* View, QObject* Parent) : QAbstractTableModel(Parent), view_(View) {}
    int rowCount(const QModelIndex& Parent) const override
    {
        // Rows have no children; answering 0 for a valid parent keeps the tree view a flat list.
        return Parent.isValid() ? 0 : view_->GetItems()->Count();
    }
    int columnCount(const QModelIndex& Parent) const override
    {
        // At least one column, so a list without defined columns still shows its captions.
        return Parent.isValid() ? 0 : std::max(1, view_->GetColumns()->Count());
    }
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        if (!Index.isValid() || Role != Qt::DisplayRole) return {};
        const TListItem* it = view_->GetItems()->Items(Index.row());
        if (!it) return {};
        // Column 0 is the caption and column k the sub-item k - 1, so column 2 shows SubItems[1].
        if (Index.column() == 0) return qs(it->GetCaption());
        const int k = Index.column() - 1;
        // A row may have fewer sub-items than there are columns; the cells left over stay empty.
        if (k >= it->SubItemCount()) return {};
        const std::string_view text = it->SubItem(k);
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override
    {
        if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
        if (Section < view_->GetColumns()->Count()) return qs(view_->GetColumns()->Items(Section)->GetCaption());
        return {};
    }
    // Everything the view shows changed: columns, rows or both.
    void reset()
    {
        // The model keeps no copy of the rows, so there is nothing to do between the two calls:
        // they tell the view to drop what it knows and ask again. The view also loses its current
        // row by this.
        beginResetModel();
        endResetModel();
    }

private:
    TListView* view_;
};

// Showing a row (a click on a wide cell, a row chosen by the program) moves the list only up
// and down: scrolling sideways to the clicked cell would hide the first columns.
class ListViewWidget : public QorWidgetT<QTreeView> {
public:
    ListViewWidget(TListView* View, QWidget* Parent) : QorWidgetT(View, Parent), model_(new ListViewModel(View, this))
    {
        // The model is set in the constructor, so the selection model that CreateWidget connects
        // to exists by then. Setting another model later would replace it and lose that
        // connection.
        setModel(model_);
    }
    ListViewModel* listModel() const { return model_; }
    void scrollTo(const QModelIndex& Index, ScrollHint Hint) override
    {
        QScrollBar* bar = horizontalScrollBar();
        // The inherited scrollTo may move both bars; the horizontal one is put back where it was.
        const int keep = bar->value();
        QorWidgetT::scrollTo(Index, Hint);
        bar->setValue(keep);
    }

private:
    ListViewModel* model_;
};

}  // namespace

QWidget* TListView::CreateWidget(QWidget* Parent)
{
    auto* t = new ListViewWidget(this, Parent);
    t->setRootIsDecorated(false);
    // Lets the view take one row's height for the whole list instead of measuring each row.
    t->setUniformRowHeights(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    QObject::connect(t->selectionModel(), &QItemSelectionModel::currentRowChanged, t,
                     [this](const QModelIndex& cur, const QModelIndex&) {
                         // Refresh and SetItemIndex move the current row themselves; only a move
                         // by the user runs OnChange.
                         if (syncing_) return;
                         itemIndex_ = cur.isValid() ? cur.row() : -1;
                         if (OnChange) OnChange(this);
                     });
    return t;
}

void TListView::CreateWnd()
{
    TWinControl::CreateWnd();
    // Items and columns added before the window existed are shown from here, with the column
    // widths and the selection.
    Refresh();
}

int TListView::AddItem(std::string Caption, std::initializer_list<std::string_view> SubItems)
{
    // The texts are written into the fields without a report of their own, so the update pair has
    // to enclose them: the view hears of the item at EndUpdate, when it is complete.
    items_->BeginUpdate();
    // Made as a list item directly: the collection's general way finds the class by name and
    // checks what it made, which costs more than the item when ten thousand rows come at once.
    auto* item = new TListItem(items_);
    item->caption_ = std::move(Caption);
    item->subItems_ = packCells(SubItems);
    items_->EndUpdate();
    // The new item is the last: asking the item would search the whole list for it.
    return items_->Count() - 1;
}

void TListView::Clear()
{
    // Dropped before the items go, so code that the clearing calls finds no selection into a
    // vanishing list.
    itemIndex_ = -1;
    items_->Clear();
}

void TListView::SetItemIndex(int Value)
{
    // An index out of range means no selection.
    itemIndex_ = Value >= 0 && Value < items_->Count() ? Value : -1;
    if (!widget_) return;
    // Only the selection moves: stepping through a long list must not rebuild its rows.
    auto* t = static_cast<QTreeView*>(widget_);
    // The currentRowChanged handler would otherwise run OnChange for a choice made by the program.
    syncing_ = true;
    if (itemIndex_ >= 0 && itemIndex_ < t->model()->rowCount()) {
        // By the row's index: the widget would find an item's row by searching its list.
        const QModelIndex row = t->model()->index(itemIndex_, 0);
        t->setCurrentIndex(row);
        t->scrollTo(row);  // through the view's own rule
    } else {
        // The current row and the selection are separate in Qt, so both are cleared.
        t->setCurrentIndex(QModelIndex());
        t->clearSelection();
    }
    syncing_ = false;
}

// The collections call this on a change. It starts the view afresh from the items and columns,
// then puts back what the reset takes away.
void TListView::Refresh()
{
    // After items were removed the index may lie past the end; it is dropped even when there is no
    // window.
    if (itemIndex_ >= items_->Count()) itemIndex_ = -1;
    if (!widget_) return;
    auto* t = static_cast<ListViewWidget*>(widget_);
    syncing_ = true;
    t->listModel()->reset();
    // A list without columns is a plain list: no header with a made-up caption over it.
    t->setHeaderHidden(columns_->Count() == 0);
    // The widths follow the reset, because the header must know the new columns before a width can
    // be given to them.
    for (int i = 0; i < columns_->Count(); ++i) t->setColumnWidth(i, columns_->Items(i)->GetWidth());
    // The reset cleared the view's current row, so it is restored from itemIndex_, still under
    // syncing_ and so without OnChange.
    if (itemIndex_ >= 0) t->setCurrentIndex(t->model()->index(itemIndex_, 0));
    syncing_ = false;
}
