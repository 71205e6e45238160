// Tabbed pages (TPageControl with its TTabSheet pages over a QTabBar) and the row of tabs over
// a shared area (TTabControl).
#pragma once

#include "platform/visual/controls.h"
#include "platform/visual/stdctrls_common.h"

class QTabBar;
class TabRow;

class TTabSheet;
class QIcon;

// Pages with a row of tabs; each page is a TTabSheet child filling the area under the tabs.
enum TTabPosition { tpTop, tpBottom };

class TPageControl : public TWinControl {
    QOR_CLASS(TPageControl)
public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;
    // Where the row of tabs stands: above the pages (the default) or below them.
    TTabPosition GetTabPosition() const { return tabPosition_; }
    void SetTabPosition(TTabPosition Value);
    int PageCount() const { return int(pages_.size()); }
    TTabSheet* Pages(int Index) const { return pages_.at(size_t(Index)); }
    TTabSheet* GetActivePage() const { return active_; }
    void SetActivePage(TTabSheet* Page);
    int GetActivePageIndex() const;
    void SetActivePageIndex(int Index);
    void SelectNextPage(bool GoForward);
    // The images the tabs show before their caption (not owned; none: no images).
    TCustomImageList* GetImages() const { return images_; }
    void SetImages(TCustomImageList* Value);
    TRect GetClientRect() const override;
    // While the focus is on the control or on one of its pages, Ctrl+Tab and Ctrl+PageDown show
    // the next page, Ctrl+Shift+Tab and Ctrl+PageUp the one before; the focus goes to the first
    // control of the page shown. A page control on a page takes the keys first.
    void WndProc(TMessage& Message) override;
    // The keys turn the pages wherever the focus is in the form, also on the buttons beside the
    // pages: for a dialog made of one set of pages.
    bool TurnsFromWholeForm = false;
    TNotifyEvent OnChange;
    using TTabChangingEvent = TEvent<void(TObject* Sender, bool& AllowChange)>;
    TTabChangingEvent OnChanging;

protected:
    void CreateWnd() override;
    void BoundsChanged() override;
    void InsertPage(TTabSheet* Page);
    void RemovePage(TTabSheet* Page);
    void updateTabs();
    void updateTabImage(const TTabSheet* Page);
    QIcon tabIcon(const TTabSheet* Page) const;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    friend class TTabSheet;

private:
    void imagesChanged(TObject*) { updateTabs(); }
    std::vector<TTabSheet*> pages_;
    TCustomImageList* images_ = nullptr;
    TChangeLink imagesLink_;
    TTabSheet* active_ = nullptr;
    QTabBar* bar_ = nullptr;
    bool syncing_ = false;
    TTabPosition tabPosition_ = tpTop;
};

class TTabSheet : public TWinControl {
    QOR_CLASS(TTabSheet)
public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;
    TPageControl* GetPageControl() const { return pageControl_; }
    void SetPageControl(TPageControl* Value);
    int PageIndex() const;
    // The tab's image in the page control's Images; -1 none.
    int GetImageIndex() const { return imageIndex_; }
    void SetImageIndex(int Value);
    bool TabVisible = true;
    // A sheet read from a stream joins the page control it is read into.
    void SetParentComponent(TComponent* Value) override;

protected:
    void TextChanged() override;

private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
    int imageIndex_ = -1;
};

// A row of tabs over an area that its children share.
class TTabControl : public TWinControl {
    QOR_CLASS(TTabControl)
public:
    explicit TTabControl(TComponent* AOwner);
    ~TTabControl() override;
    TStrings* Tabs() const { return tabs_; }
    int GetTabIndex() const { return tabIndex_; }
    void SetTabIndex(int Value);
    TRect GetClientRect() const override;
    TNotifyEvent OnChange;
    using TTabChangingEvent = TEvent<void(TObject* Sender, bool& AllowChange)>;
    TTabChangingEvent OnChanging;
    // Runs OnChanging and, when allowed, OnChange (the user's selection).
    virtual bool CanChange();
    virtual void Change();

protected:
    void CreateWnd() override;
    void BoundsChanged() override;

private:
    TStringList* store_;
    TCallbackStrings* tabs_;
    int tabIndex_ = -1;
    TabRow* bar_ = nullptr;
};
