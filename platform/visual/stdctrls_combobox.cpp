// The combo box, and the width of a combo's drop-down list.
#include "platform/visual/stdctrls_combobox.h"

#include "platform/visual/combopopup.h"
#include "platform/visual/published.h"
#include "platform/visual/qorwidget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>

#include <algorithm>

// clang-format off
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
// clang-format on

static QString qs(const std::string& s) { return QString::fromStdString(s); }

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner), store_(new TStringList)
{
    ownPaint_ = false;
    tabStop_ = true;
    // The press that opens the drop-down list is the list's: a capture taken here would never
    // see its release and would keep the next click in the window for the combo.
    ControlStyle &= ~(csClickEvents | csCaptureMouse);
    SetBounds(0, 0, 145, 24);
    items_ = MirroredStrings(store_, [this] {
        if (itemIndex_ >= store_->Count()) itemIndex_ = -1;
        if (!widget_ || syncing_) return;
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
    DestroyWnd();
    delete items_;
    delete store_;
}

QComboBox* TComboBox::Q() { return static_cast<QComboBox*>(Widget()); }

void FitComboPopupToEntries(QComboBox* Combo)
{
    auto fit = [Combo] {
        QAbstractItemView* view = Combo->view();
        int width = view->sizeHintForColumn(0);
        // Room for the scroll bar too, which a long list shows.
        if (width > 0)
            width += 2 * view->frameWidth() +
                     view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
        view->setMinimumWidth(std::max(0, width));
    };
    QAbstractItemModel* model = Combo->model();
    QObject::connect(model, &QAbstractItemModel::rowsInserted, Combo, fit);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, Combo, fit);
    QObject::connect(model, &QAbstractItemModel::modelReset, Combo, fit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, Combo, fit);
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
    c->installEventFilter(new SelectOnFocus(c));
    QObject::connect(c, &QComboBox::currentIndexChanged, c, [this, c](int i) {
        if (syncing_) return;
        itemIndex_ = i;
        syncing_ = true;
        SetText(c->currentText().toStdString());
        syncing_ = false;
        Click();
        if (OnChange) OnChange(this);
    });
    QObject::connect(c, &QComboBox::editTextChanged, c, [this](const QString& t) {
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
    c->setEditable(Style != csDropDownList);
    c->setMaxVisibleItems(std::max(1, DropDownCount));
    for (int i = 0; i < store_->Count(); ++i) c->addItem(qs(store_->Strings(i)));
    c->setCurrentIndex(itemIndex_);
    if (c->isEditable()) c->setEditText(qs(text_));
    syncing_ = false;
}

void TComboBox::UpdateWidgetText()
{
    if (!widget_ || syncing_) return;
    auto* c = static_cast<QComboBox*>(widget_);
    syncing_ = true;
    if (c->isEditable()) c->setEditText(qs(text_));
    syncing_ = false;
}

void TComboBox::SetItemIndex(int Value)
{
    if (Value < -1 || Value >= store_->Count()) Value = -1;
    itemIndex_ = Value;
    syncing_ = true;
    SetText(Value >= 0 ? store_->Strings(Value) : std::string());
    if (widget_) static_cast<QComboBox*>(widget_)->setCurrentIndex(Value);
    syncing_ = false;
}
