// Menu items, popup menus and the form's main menu.
#include "platform/visual/menus.h"

#include "platform/visual/published.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <memory>

// clang-format off
QOR_IMPLEMENT_CLASS(TMenuItem, TComponent, "Menus")
{
    b.Str("Caption", &TMenuItem::GetCaption, &TMenuItem::SetCaption);
    b.Bool("Checked", &TMenuItem::Checked, &TMenuItem::Checked).Default(0);
    b.Bool("Default", &TMenuItem::Default, &TMenuItem::Default).Default(0);
    b.Bool("Enabled", &TMenuItem::Enabled, &TMenuItem::Enabled).Default(1);
    b.Int("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::GroupIndex, &TypeInfoByte).Default(0);
    b.Str("Hint", &TMenuItem::Hint, &TMenuItem::Hint);
    b.Int("ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::ImageIndex).Default(-1);
    b.Bool("RadioItem", &TMenuItem::RadioItem, &TMenuItem::RadioItem).Default(0);
    b.Int("ShortCut", &TMenuItem::ShortCut, &TMenuItem::ShortCut, &TypeInfoTShortCut).Default(0);
    b.Bool("Visible", &TMenuItem::Visible, &TMenuItem::Visible).Default(1);
    b.Event("OnClick", &TMenuItem::OnClick, &TMenuItem::OnClick);
}
QOR_IMPLEMENT_CLASS(TMenu, TComponent, "Menus")
{
    b.Obj("Images", &TMenu::Images, &TMenu::Images, &TCustomImageList::StaticClass);
}
QOR_IMPLEMENT_CLASS(TMainMenu, TMenu, "Menus") {}
QOR_IMPLEMENT_CLASS(TPopupMenu, TMenu, "Menus")
{
    b.Bool("AutoPopup", &TPopupMenu::GetAutoPopup, &TPopupMenu::SetAutoPopup).Default(1);
    b.Event("OnPopup", &TPopupMenu::OnPopup, &TPopupMenu::OnPopup);
}
// clang-format on

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem()
{
    Clear();
    if (parentItem_) parentItem_->Remove(this);
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

TComponent* TMenuItem::GetParentComponent() const
{
    if (parentItem_ && parentItem_->menu_) return parentItem_->menu_;
    return parentItem_;
}

void TMenuItem::SetParentComponent(TComponent* Value)
{
    if (parentItem_) parentItem_->Remove(this);
    if (auto* m = dynamic_cast<TMenu*>(Value))
        m->GetItems()->Add(this);
    else if (auto* i = dynamic_cast<TMenuItem*>(Value))
        i->Add(this);
}

void TMenuItem::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    for (TMenuItem* i : items_)
        if (i->GetOwnerComponent() == Root) Proc(i);
}

void TMenuItem::Insert(int Index, TMenuItem* Item)
{
    if (!Item) return;
    if (Item->parentItem_) throw EInvalidOperation("Menu inserted twice");
    Index = std::clamp(Index, 0, Count());
    items_.insert(items_.begin() + Index, Item);
    Item->parentItem_ = this;
}

void TMenuItem::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    items_[size_t(Index)]->parentItem_ = nullptr;
    items_.erase(items_.begin() + Index);
}

void TMenuItem::Remove(TMenuItem* Item)
{
    int i = IndexOf(Item);
    if (i >= 0) Delete(i);
}

int TMenuItem::IndexOf(TMenuItem* Item) const
{
    auto it = std::find(items_.begin(), items_.end(), Item);
    return it == items_.end() ? -1 : int(it - items_.begin());
}

void TMenuItem::Clear()
{
    while (!items_.empty()) {
        TMenuItem* i = items_.back();
        items_.pop_back();
        i->parentItem_ = nullptr;
        i->Free();
    }
}

TMenuItem* TMenuItem::Find(const std::string& Caption) const
{
    for (TMenuItem* i : items_) {
        std::string c;
        for (char ch : i->caption_)
            if (ch != '&') c += ch;
        if (SameText(c, Caption)) return i;
    }
    return nullptr;
}

void TMenuItem::Click()
{
    if (Enabled && OnClick) OnClick(this);
}

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), items_(new TMenuItem(nullptr))
{
    items_->menu_ = this;
}

void TMenu::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    for (TMenuItem* i : items_->items_)
        if (i->GetOwnerComponent() == Root) Proc(i);
}
TMenu::~TMenu() { items_->Free(); }

static TMenuItem* findShortCut(TMenuItem* parent, TShortCut sc)
{
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* it = parent->Items(i);
        if (!it->Visible) continue;
        if (it->ShortCut == sc && it->Enabled) return it;
        if (TMenuItem* f = findShortCut(it, sc)) return f;
    }
    return nullptr;
}

TMenuItem* TMenu::FindItemByShortCut(TShortCut SC) const { return SC ? findShortCut(items_, SC) : nullptr; }

bool TMenu::IsShortCut(uint16_t Key, TShiftState Shift)
{
    TMenuItem* item = FindItemByShortCut(::ShortCut(Key, Shift & (ssShift | ssCtrl | ssAlt)));
    if (!item) return false;
    item->Click();
    return true;
}

// The Qt menu shown last. It is not deleted when it closes: the chosen item's handler runs from
// inside Qt's handling of the menu and may run a modal window, and Qt touches the menu again when
// the handler returns. It goes when the popup menu pops up again or is freed, deleted from the
// event loop, and never before a running handler of its own has returned.
struct TPopupMenu::Open {
    struct Shown {
        QPointer<QMenu> menu;
        int running = 0;        // handlers of this menu's items now on the stack
        bool released = false;  // its popup menu has let it go
    };
    std::shared_ptr<Shown> shown;
};

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner), open_(new Open) {}

TPopupMenu::~TPopupMenu()
{
    release();
    delete open_;
}

static QString qtCaption(const std::string& caption) { return QString::fromStdString(caption); }

using Shown = std::shared_ptr<TPopupMenu::Open::Shown>;

static void fillMenu(QMenu* menu, TMenuItem* parent, const Shown& shown)
{
    QActionGroup* group = nullptr;
    int groupIndex = -1;
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (!item->Visible) continue;
        if (item->IsLine()) {
            menu->addSeparator();
            continue;
        }
        if (item->Count() > 0) {
            QMenu* sub = menu->addMenu(qtCaption(item->GetCaption()));
            sub->setEnabled(item->Enabled);
            fillMenu(sub, item, shown);
            continue;
        }
        QAction* a = menu->addAction(qtCaption(item->GetCaption()));
        a->setEnabled(item->Enabled);
        if (item->ShortCut) {
            // Shown only: the shortcut itself runs through IsShortCut.
            a->setShortcutVisibleInContextMenu(true);
            a->setText(a->text() + "\t" + QString::fromStdString(ShortCutToText(item->ShortCut)));
        }
        if (item->Checked || item->RadioItem) {
            a->setCheckable(true);
            a->setChecked(item->Checked);
            if (item->RadioItem) {
                if (!group || groupIndex != item->GroupIndex) {
                    group = new QActionGroup(menu);
                    groupIndex = item->GroupIndex;
                }
                group->addAction(a);
            }
        }
        if (item->Default) {
            QFont f = a->font();
            f.setBold(true);
            a->setFont(f);
        }
        QObject::connect(a, &QAction::triggered, menu, [item, shown] {
            ++shown->running;
            struct Done {
                Shown shown;
                ~Done()
                {
                    // Qt's handling of the menu goes on after this returns: a deferred delete
                    // runs only once control is back in the loop that delivered the choice.
                    if (--shown->running == 0 && shown->released && shown->menu) shown->menu->deleteLater();
                }
            } done{shown};
            item->Click();
        });
    }
}

void TPopupMenu::Popup(int X, int Y)
{
    release();
    if (OnPopup) OnPopup(this);
    auto shown = std::make_shared<Open::Shown>();
    auto* m = new QMenu;
    shown->menu = m;
    fillMenu(m, GetItems(), shown);
    open_->shown = shown;
    m->popup(QPoint(X, Y));
}

QMenu* TPopupMenu::OpenMenu() const
{
    QMenu* m = open_->shown ? open_->shown->menu.data() : nullptr;
    return m && m->isVisible() ? m : nullptr;
}

void TPopupMenu::CloseMenu()
{
    if (QMenu* m = open_->shown ? open_->shown->menu.data() : nullptr) m->close();
}

void TPopupMenu::release()
{
    std::shared_ptr<Open::Shown> shown = std::move(open_->shown);
    open_->shown.reset();
    if (!shown) return;
    shown->released = true;
    QMenu* m = shown->menu;
    if (!m) return;
    m->hide();
    // Deleted from the event loop, never under Qt's own handling of a menu; inside one of its
    // own handlers, once that handler has returned.
    if (shown->running == 0) m->deleteLater();
}
