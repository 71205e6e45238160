// A dockable window of a fixed size for the dock and drag tests, and a form with four docks.
#pragma once

#include "visual_app.h"

#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"
#include "toolbars/BarDock.h"
#include "toolbars/BarToolWindow.h"

#include <memory>
#include <string>
#include <vector>

class TestBar : public TBarCustomDockableWindow {
public:
    TestBar(TComponent* Owner, int W, int H, TBarShrinkMode Mode = tbsmNone, int MinLen = 0)
        : TBarCustomDockableWindow(Owner), w_(W), h_(H), mode_(Mode), min_(MinLen)
    {}
    void GetBaseSize(TPoint& Size) override { Size = Point(w_, h_); }
    TPoint DoArrange(bool, TBarDockType, bool, TBarDock* NewDock) override
    {
        // Shrunk by the dock: the length it was given, less the frame.
        if (ArrangedLength > 0 && NewDock) {
            bool lr = NewDock->GetPosition() == dpLeft || NewDock->GetPosition() == dpRight;
            return lr ? Point(w_, ArrangedLength - GetNonClientHeight())
                      : Point(ArrangedLength - GetNonClientWidth(), h_);
        }
        return Point(w_, h_);
    }
    TBarShrinkMode GetShrinkMode() override { return mode_; }
    void GetMinShrinkSize(int& M) override { M = min_; }
    std::vector<std::string> Events;
    void onChanging(TObject*, bool, TBarDock*) { Events.push_back("DockChanging"); }
    void onChangingHidden(TObject*, bool, TBarDock*) { Events.push_back("DockChangingHidden"); }
    void onRecreating(TObject*) { Events.push_back("Recreating"); }
    void onRecreated(TObject*) { Events.push_back("Recreated"); }
    void onChanged(TObject*) { Events.push_back("DockChanged"); }
    void Track()
    {
        OnDockChanging = TBarDockChangingEvent(this, &TestBar::onChanging);
        OnDockChangingHidden = TBarDockChangingEvent(this, &TestBar::onChangingHidden);
        OnRecreating = TNotifyEvent(this, &TestBar::onRecreating);
        OnRecreated = TNotifyEvent(this, &TestBar::onRecreated);
        OnDockChanged = TNotifyEvent(this, &TestBar::onChanged);
    }

protected:
    void Paint() override
    {
        Canvas()->GetBrush()->SetColor(clTeal);
        Canvas()->FillRect(GetClientRect());
    }

private:
    int w_, h_;
    TBarShrinkMode mode_;
    int min_;
};

class DockFormTest : public VisualTest {
protected:
    void SetUp() override
    {
        VisualTest::SetUp();
        form = new TForm(nullptr);
        form->SetName("MainForm");
        form->SetBounds(100, 100, 400, 300);
        top = makeDock("TopDock", dpTop);
        bottom = makeDock("BottomDock", dpBottom);
        left = makeDock("LeftDock", dpLeft);
        right = makeDock("RightDock", dpRight);
        form->Show();
        form->BringToFrontAndActivate();
        // On an X server the activation arrives later, as an event: a test that starts before it
        // would see it arrive in the middle, inside a menu loop it then ends. (Where another
        // program holds the input, it never comes: the test goes on without it.)
        (void)QTest::qWaitForWindowActive(form->Widget(), 2000);
    }
    void TearDown() override
    {
        delete form;
        ProcessMessages();
    }
    TBarDock* makeDock(const char* Name, TBarDockPosition P)
    {
        auto* d = new TBarDock(form);
        d->SetName(Name);
        d->SetPosition(P);
        d->SetParent(form);
        return d;
    }
    TestBar* bar(const char* Name, TBarDock* Dock, int W, int H, int Row = 0, int Pos = -1)
    {
        auto* b = new TestBar(form, W, H);
        b->SetName(Name);
        b->SetDockRow(Row);
        b->SetDockPos(Pos);
        b->SetParent(Dock);
        return b;
    }
    // A point of the form's window for a point of a control.
    QPoint formPoint(TWinControl* C, QPoint P)
    {
        return form->Widget()->mapFromGlobal(C->Widget()->mapToGlobal(P));
    }

    TForm* form = nullptr;
    TBarDock *top = nullptr, *bottom = nullptr, *left = nullptr, *right = nullptr;
};
