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
    // DM_SETTEXT: SetText stores the text without it counting as an edit; the text is then
    // modified when the view set it as a new (Edited) text.
    template <class F>
    void Load(F&& SetText, bool Edited)
    {
        Loading = true;
        try {
            SetText();
        } catch (...) {
            Loading = false;
            throw;
        }
        Loading = false;
        Modified = Edited;
    }
    // DM_SHOWEDITOR: the editor takes the node's font and colour and is shown.
    void Show(TWinControl* Editor, const TMessage& M);
};

// Both editors over their control: the link to the view and the measuring the view's
// messages ask for.
template <class Control>
class TZcTreeEditorBase : public Control {
public:
    explicit TZcTreeEditorBase(TComponent* AOwner) : Control(AOwner)
    {
        this->ControlStyle |= csNoDesignVisible;
        this->SetTabStop(false);
    }
    bool GetModified() const { return link_.Modified; }
    virtual void GetBaseRect(const std::string& Text, const TRect& R, TRect& Out) = 0;
    virtual void GetEditorBounds(const TRect& R, TRect& Out) = 0;
    virtual void UpdateEditorBounds() = 0;

protected:
    TZcEditorLink link_;
};

// The supplied editors grow with their text: every change sets their bounds again.
template <class Custom>
class TZcTreeGrowingEditor : public Custom {
public:
    using Custom::Custom;

protected:
    void Change() override
    {
        Custom::Change();
        if (this->GetVisible()) this->UpdateEditorBounds();
    }
};

class TZcCustomTreeSimpleEditor : public TZcTreeEditorBase<TEdit> {
    QOR_CLASS(TZcCustomTreeSimpleEditor)
public:
    // The tree puts the caret after the node's text itself; focusing must not select it.
    explicit TZcCustomTreeSimpleEditor(TComponent* AOwner) : TZcTreeEditorBase(AOwner) { AutoSelect = false; }
    void WndProc(TMessage& Message) override;
    void GetBaseRect(const std::string& Text, const TRect& R, TRect& Out) override;
    void GetEditorBounds(const TRect& R, TRect& Out) override;
    void UpdateEditorBounds() override;

protected:
    void Change() override;
    bool bordered_ = false;
};

class TZcTreeSimpleEditor : public TZcTreeGrowingEditor<TZcCustomTreeSimpleEditor> {
    QOR_CLASS(TZcTreeSimpleEditor)
public:
    explicit TZcTreeSimpleEditor(TComponent* AOwner) : TZcTreeGrowingEditor(AOwner) {}
    void GetBaseRect(const std::string& Text, const TRect& R, TRect& Out) override;
    void GetEditorBounds(const TRect& R, TRect& Out) override;
};

class TZcCustomTreeMemoEditor : public TZcTreeEditorBase<TMemo> {
    QOR_CLASS(TZcCustomTreeMemoEditor)
public:
    explicit TZcCustomTreeMemoEditor(TComponent* AOwner);
    void WndProc(TMessage& Message) override;
    void GetBaseRect(const std::string& Text, const TRect& R, TRect& Out) override;
    void GetEditorBounds(const TRect& R, TRect& Out) override;
    void UpdateEditorBounds() override;

protected:
    virtual void Change();
    void changed(TObject*) { Change(); }
    bool drawWordWrap_ = false;
};

class TZcTreeMemoEditor : public TZcTreeGrowingEditor<TZcCustomTreeMemoEditor> {
    QOR_CLASS(TZcTreeMemoEditor)
public:
    explicit TZcTreeMemoEditor(TComponent* AOwner) : TZcTreeGrowingEditor(AOwner) {}
    void GetEditorBounds(const TRect& R, TRect& Out) override;
};
