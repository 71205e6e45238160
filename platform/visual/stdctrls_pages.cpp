// Tabbed pages and the row of tabs over a shared area.
#include "platform/visual/stdctrls_pages.h"

#include "platform/visual/forms.h"
#include "platform/visual/published.h"
#include "platform/visual/tabrow.h"

#include <QEvent>
#include <QIcon>
#include <QStyle>
#include <QStyleOptionTab>
#include <QTabBar>

#include <algorithm>
#include <vector>

// clang-format off
QOR_IMPLEMENT_CLASS(TPageControl, TWinControl, "ComCtrls")
{
    using namespace published;
    // A reference: set once the sheets are read.
    b.Obj("ActivePage", &TPageControl::GetActivePage, &TPageControl::SetActivePage, &TTabSheet::StaticClass);
    // ActivePage goes through SetActivePage, which refuses a sheet of another page control.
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
    // TabVisible is a plain field: setting it redraws nothing, and the row takes it up at the next
    // updateTabs.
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
    // The tabs come before the index, because SetTabIndex ignores an index that no stored tab has.
    b.Int("TabIndex", &TTabControl::GetTabIndex, &TTabControl::SetTabIndex).Default(-1);
    Visible(b);
    b.Event("OnChange", &TTabControl::OnChange, &TTabControl::OnChange);
    b.Event("OnChanging", &TTabControl::OnChanging, &TTabControl::OnChanging, &TypeInfoTTabChangingEvent);
    MouseEvents(b, false);
    KeyEvents(b);
}
// clang-format on

static QString qs(const std::string& s) { return OneLineText(s); }

namespace {

// The tabs of a page control take no focus themselves: the control does, and its chosen tab
// shows the focus mark while it has it (the style draws the mark only when the window is used
// from the keyboard, as for every other control).
class PageTabBar : public QTabBar {
public:
    explicit PageTabBar(QWidget* Owner) : QTabBar(Owner)
    {
        setFocusPolicy(Qt::NoFocus);
        // Qt sends the focus events to the owner and not to the bar, so the bar watches the owner
        // through a filter.
        Owner->installEventFilter(this);
    }

protected:
    void initStyleOption(QStyleOptionTab* Option, int TabIndex) const override
    {
        QTabBar::initStyleOption(Option, TabIndex);
        if (TabIndex == currentIndex() && parentWidget()->hasFocus()) Option->state |= QStyle::State_HasFocus;
    }
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        // The focus mark depends on the owner's focus, so the row repaints when that changes;
        // false lets the owner handle the event as usual.
        if (Watched == parentWidget() &&
            (Event->type() == QEvent::FocusIn || Event->type() == QEvent::FocusOut))
            update();
        return false;
    }
};

}  // namespace

// Without a window there is no row to measure, so 24 pixels serve as its height until CreateWnd
// lays the pages out again.
static int tabBarHeight(QTabBar* bar) { return bar ? bar->sizeHint().height() : 24; }

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner)
{
    tabStop_ = true;
    color_ = clBtnFace;
    ControlStyle |= csAcceptsControls;
    SetBounds(0, 0, 289, 193);
    imagesLink_.OnChange = TNotifyEvent(this, &TPageControl::imagesChanged);
}

TPageControl::~TPageControl()
{
    // The pages go with the control's children: they must not call back into it.
    for (TTabSheet* p : pages_) p->pageControl_ = nullptr;
    pages_.clear();
    active_ = nullptr;
}

// Takes the row of tabs off one edge and 2 pixels off the other three. A base area of 289 by 193
// with a row 24 high on top leaves 2, 24, 287, 191 for the pages.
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
    BoundsChanged();
}

void TPageControl::SetImages(TCustomImageList* Value)
{
    if (Value == images_) return;
    // The change link reports edits of the images and the free notification reports the list's
    // end; both come off the old list before the new one gets them.
    if (images_) {
        images_->UnRegisterChanges(&imagesLink_);
        images_->RemoveFreeNotification(this);
    }
    images_ = Value;
    if (Value) {
        Value->RegisterChanges(&imagesLink_);
        Value->FreeNotification(this);
    }
    updateTabs();
    BoundsChanged();  // the tabs' height may change with the images'
}

void TPageControl::Notification(TComponent* AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == images_) SetImages(nullptr);
}

void TPageControl::CreateWnd()
{
    TWinControl::CreateWnd();
    bar_ = new PageTabBar(widget_);
    if (tabPosition_ == tpBottom) bar_->setShape(QTabBar::RoundedSouth);
    bar_->setDrawBase(false);
    // Qt has already moved the bar to the new tab when this runs, while active_ is still the old
    // page. A refusal therefore rebuilds the row, which puts the selection back on active_.
    QObject::connect(bar_, &QTabBar::currentChanged, bar_, [this](int i) {
        // updateTabs moves the current tab too; syncing_ keeps that from being taken for the
        // user's choice.
        if (syncing_ || i < 0) return;
        bool allow = true;
        if (OnChanging) OnChanging(this, allow);
        // The bar counts only the pages whose tab is visible: with pages A, B, C and B hidden, tab
        // 1 is C.
        std::vector<TTabSheet*> shown;
        for (TTabSheet* p : pages_)
            if (p->TabVisible) shown.push_back(p);
        if (!allow || i >= int(shown.size())) {
            updateTabs();
            return;
        }
        SetActivePage(shown[size_t(i)]);
        if (OnChange) OnChange(this);
    });
    updateTabs();
    bar_->show();
    // The row can be measured from here on, so the pages are laid out again with its real height.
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
    for (TTabSheet* p : pages_) p->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TPageControl::updateTabs()
{
    if (!bar_) return;
    // Qt makes the first tab added the current one and signals it, so the handler stays shut off
    // until the row is complete.
    syncing_ = true;
    while (bar_->count() > 0) bar_->removeTab(0);
    if (images_) bar_->setIconSize(QSize(images_->GetWidth(), images_->GetHeight()));
    int current = -1;
    for (TTabSheet* p : pages_) {
        if (!p->TabVisible) continue;
        // The count before addTab is the index this page's tab is about to get; -1 stays when the
        // active page has no visible tab.
        if (p == active_) current = bar_->count();
        bar_->addTab(tabIcon(p), qs(p->GetCaption()));
    }
    bar_->setCurrentIndex(current);
    syncing_ = false;
}

QIcon TPageControl::tabIcon(const TTabSheet* Page) const
{
    const int image = Page->imageIndex_;
    // An index outside the list gives an empty icon, so a sheet may hold its index before the
    // images are there.
    if (!images_ || image < 0 || image >= images_->Count()) return {};
    return QIcon(images_->Pixmap(image));
}

void TPageControl::updateTabImage(const TTabSheet* Page)
{
    if (!bar_ || !Page->TabVisible) return;
    // The tab's number is the count of visible tabs before the page: with the first of three pages
    // hidden, the third has tab 1.
    int tab = 0;
    for (const TTabSheet* p : pages_) {
        if (p == Page) break;
        if (p->TabVisible) ++tab;
    }
    if (tab < bar_->count()) bar_->setTabIcon(tab, tabIcon(Page));
}

// SetPageControl sets the sheet's back pointer before it calls this; otherwise SetActivePage would
// refuse the page. The sheet starts hidden and is shown at once only when no page is active.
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
        // Cleared first, so that SetActivePage does not call into the leaving sheet, which may be
        // in its destructor.
        active_ = nullptr;
        if (!pages_.empty()) SetActivePage(pages_.front());
    }
    updateTabs();
}

// Runs neither OnChanging nor OnChange: the tab handler and SelectNextPage do that around this
// call. Null hides the active page and leaves none chosen.
void TPageControl::SetActivePage(TTabSheet* Page)
{
    if (Page && Page->GetPageControl() != this) return;
    if (Page == active_) return;
    if (active_) active_->SetVisible(false);
    active_ = Page;
    if (Page) {
        Page->SetVisible(true);
        Page->BringToFront();
    }
    updateTabs();
}

int TPageControl::GetActivePageIndex() const
{
    auto it = std::find(pages_.begin(), pages_.end(), active_);
    return it == pages_.end() ? -1 : int(it - pages_.begin());
}

void TPageControl::SetActivePageIndex(int Index)
{
    SetActivePage(Index >= 0 && Index < PageCount() ? pages_[size_t(Index)] : nullptr);
}

void TPageControl::SelectNextPage(bool GoForward)
{
    if (pages_.empty()) return;
    int n = PageCount(), i = GetActivePageIndex();
    for (int k = 1; k <= n; ++k) {
        // Adding n keeps the remainder from being negative: backwards from page 0 of 3, (0 - 1) %
        // 3 is -1, plus 3 is 2, the last page. k runs up to n, so the current page is tried last.
        TTabSheet* p = pages_[size_t(((i + (GoForward ? k : -k)) % n + n) % n)];
        if (p->TabVisible) {
            bool allow = true;
            if (OnChanging) OnChanging(this, allow);
            if (!allow) return;
            SetActivePage(p);
            if (OnChange) OnChange(this);
            return;
        }
    }
}

void TPageControl::WndProc(TMessage& M)
{
    TWinControl::WndProc(M);
    if (M.Msg != CM_DIALOGKEY || M.Result != 0) return;
    const auto key = uint16_t(M.WParam);
    // GetKeyState is negative while a key is down: Ctrl must be held and Alt must not.
    if ((key != VK_TAB && key != VK_NEXT && key != VK_PRIOR) || GetKeyState(VK_CONTROL) >= 0 ||
        GetKeyState(VK_MENU) < 0)
        return;
    TCustomForm* form = GetParentForm(this);
    TWinControl* focused = form ? form->GetActiveControl() : nullptr;
    if (!TurnsFromWholeForm && (!focused || (focused != this && !ContainsControl(focused)))) return;
    SelectNextPage(key == VK_NEXT || (key == VK_TAB && GetKeyState(VK_SHIFT) >= 0));
    // A page without a control that can take the focus leaves it on the page control itself.
    TWinControl* first = active_ ? active_->FindNextControl(nullptr, true, true, false) : nullptr;
    TWinControl* target = first ? first : this;
    if (target->CanFocus()) {
        target->ShowFocusMarks();
        target->SetFocus();
    }
    // The key counts as used even when OnChanging refused the turn.
    M.Result = 1;
}

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner)
{
    color_ = clBtnFace;
    ControlStyle |= csAcceptsControls;
    visible_ = false;
}

TTabSheet::~TTabSheet()
{
    if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* Value)
{
    if (Value == pageControl_) return;
    // The old control lets go while the back pointer still names it; the new pointer must stand
    // before InsertPage, which may make the sheet active.
    if (pageControl_) pageControl_->RemovePage(this);
    pageControl_ = Value;
    if (Value) Value->InsertPage(this);
}

void TTabSheet::SetImageIndex(int Value)
{
    if (Value == imageIndex_) return;
    imageIndex_ = Value;
    if (pageControl_) pageControl_->updateTabImage(this);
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
    // A sheet that has no tab in the row yet, or whose tab is hidden, has no text to change in
    // place, so the row is rebuilt.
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
        // Before the window exists only the store changes; CreateWnd fills the row from it later.
        if (!bar_) return;
        bar_->insertTab(i, qs(t));
        bar_->setCurrentIndex(tabIndex_);
    };
    tabs->remove = [this](int i) {
        store_->Delete(i);
        // Deleting the last of three tabs while it is chosen (index 2, count now 2) moves the
        // selection to 1; deleting the only tab gives -1.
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
    // The window goes first, as its row calls back into this control; then the adapter, and last
    // the store it reads.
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
        // Nothing moves until CanChange agrees. Change comes after both indexes are set, so its
        // handler reads the new tab.
        if (!CanChange()) return;
        tabIndex_ = i;
        bar_->setCurrentIndex(i);
        Change();
    };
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
    // An index out of range is ignored, not clamped, and -1 clears the selection. No event runs
    // for a change made by the program.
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
