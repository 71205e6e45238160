// The in-place editors of the tree view: a single-line one over the edit control and a
// multi-line one over the memo control. Both speak the view's editor protocol (DM_* in
// zcntree_view.h) and nothing else, so a control of any class can take their place.
#pragma once

#include "components/tree/view/zcntree_view.h"
#include "platform/visual/stdctrls_qt.h"

// What both editors keep of the view, and the protocol messages they answer alike.
struct TZcEditorLink {
    TZcCanvas* Canvas = nullptr;
    TWinControl* View = nullptr;
    TRect EditRect;
    bool Modified = false;
    bool Loading = false;
    // Answers the messages both editors handle the same way (true: handled); a loss of focus
    // is told to the view and then left to the editor's own handling.
    bool Handle(TWinControl* Editor, TMessage& M);
    // Asks the view to end editing, saved (DM_SAVECHANGES) or cancelled (DM_CANCELCHANGES).
    void Tell(uint32_t Msg);
};

class TZcCustomTreeSimpleEditor : public TEdit {
    QOR_CLASS(TZcCustomTreeSimpleEditor)
public:
    explicit TZcCustomTreeSimpleEditor(TComponent* AOwner);
    void WndProc(TMessage& Message) override;
    bool GetModified() const { return link_.Modified; }
    virtual void GetBaseRect(const std::string& Text, const TRect& R, TRect& Out);
    virtual void GetEditorBounds(const TRect& R, TRect& Out);
    void UpdateEditorBounds();

protected:
    void Change() override;
    TZcEditorLink link_;
    bool bordered_ = false;
};

class TZcTreeSimpleEditor : public TZcCustomTreeSimpleEditor {
    QOR_CLASS(TZcTreeSimpleEditor)
public:
    explicit TZcTreeSimpleEditor(TComponent* AOwner) : TZcCustomTreeSimpleEditor(AOwner) {}
    void GetBaseRect(const std::string& Text, const TRect& R, TRect& Out) override;
    void GetEditorBounds(const TRect& R, TRect& Out) override;

protected:
    void Change() override;
};

class TZcCustomTreeMemoEditor : public TMemo {
    QOR_CLASS(TZcCustomTreeMemoEditor)
public:
    explicit TZcCustomTreeMemoEditor(TComponent* AOwner);
    void WndProc(TMessage& Message) override;
    bool GetModified() const { return link_.Modified; }
    virtual void GetBaseRect(const std::string& Text, const TRect& R, TRect& Out);
    virtual void GetEditorBounds(const TRect& R, TRect& Out);
    void UpdateEditorBounds();

protected:
    virtual void Change();
    void changed(TObject*) { Change(); }
    TZcEditorLink link_;
    bool drawWordWrap_ = false;
};

class TZcTreeMemoEditor : public TZcCustomTreeMemoEditor {
    QOR_CLASS(TZcTreeMemoEditor)
public:
    explicit TZcTreeMemoEditor(TComponent* AOwner) : TZcCustomTreeMemoEditor(AOwner) {}
    void GetBaseRect(const std::string& Text, const TRect& R, TRect& Out) override;
    void GetEditorBounds(const TRect& R, TRect& Out) override;

protected:
    void Change() override;
};
