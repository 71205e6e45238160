// Views of an item tree: a view shows the children of one item inside one window and keeps
// one viewer per shown child (its size, rectangle and flags).
#pragma once

#include "toolbars/BarItem.h"

#include "platform/classes/geometry.h"

class TBarItemViewer : public TObject {
public:
    TBarItemViewer(TBarView* AView, TBarCustomItem* AItem) : Item(AItem), View(AView) {}
    ~TBarItemViewer() override = default;

    TRect BoundsRect;
    bool Clipped = false;
    TBarCustomItem* Item;
    bool OffEdge = false;
    bool Show = false;
    TBarView* View;
    // Repaint over a freshly erased background (set by Invalidate, cleared by drawing).
    bool NeedsErase = false;
    // A separator that ends a wrapped line and is drawn across the view.
    bool LineSeparator = false;
};

class TBarSeparatorItemViewer : public TBarItemViewer {
public:
    using TBarItemViewer::TBarItemViewer;
};

class TBarChevronItemViewer : public TBarItemViewer {
public:
    using TBarItemViewer::TBarItemViewer;
};
