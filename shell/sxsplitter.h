// The layout splitter: a control that holds exactly two panes, side by side or one above the
// other, with a bar between them that the user drags. The bar's place is a pixel Position, or,
// when the control is resized, a Proportion of its extent; each pane has a minimum size.
#pragma once

#include "shell/sxframe.h"

class QWidget;
class TSxSplitter;

enum TSxSplitterStyle { ptstVertical, ptstHorizontal };
enum TSxFullDragMode { ptfdOff, ptfdOn, ptfdUser };
extern const TTypeInfo TypeInfoTSxSplitterStyle;
extern const TTypeInfo TypeInfoTSxFullDragMode;

using TSxSplitterDragEvent = TEvent<void(TObject* Sender, int Position)>;

// One of the two panes of a splitter, named after it ("<splitter>_pane1", "_pane2").
class TSxPane : public TSxGroup {
    QOR_CLASS(TSxPane)
public:
    explicit TSxPane(TComponent* AOwner);

    int GetMinSize() const { return minSize_; }
    void SetMinSize(int Value) { minSize_ = Value; }
    int GetIndex() const { return index_; }
    void SetIndex(int Value) { index_ = Value; }
    // -1 while the pane is the designer's active pane, else 0.
    int32_t Active = 0;
    void WndProc(TMessage& Message) override;

protected:
    void Paint() override;

private:
    int minSize_ = 20;
    int index_ = 0;
};

class TSxSplitter : public TCustomControl {
    QOR_CLASS(TSxSplitter)
public:
    explicit TSxSplitter(TComponent* AOwner);
    ~TSxSplitter() override;

    TSxPane* GetPane(int Index) const { return (Index == 0 || Index == 1) ? panes_[Index] : nullptr; }
    // Exchanges the two panes; with Adjust the bar moves so each pane keeps its extent.
    void SwapPanes(bool Adjust);
    void SetActivePane(int Index);

    TSxSplitterStyle GetStyle() const { return style_; }
    void SetStyle(TSxSplitterStyle Value);
    int GetSplitterWidth() const { return splitterWidth_; }
    void SetSplitterWidth(int Value);
    int GetPosition() const { return position_; }
    void SetPosition(int Value) { setPosition(Value, true); }
    TSxFullDragMode GetFullDragMode() const { return fullDragMode_; }
    void SetFullDragMode(TSxFullDragMode Value) { fullDragMode_ = Value; }
    bool GetProportional() const { return proportional_; }
    void SetProportional(bool Value) { proportional_ = Value; }
    float GetProportion() const { return proportion_; }
    void SetProportion(float Value);

    // What the panes keep; read from and written to the panes.
    TColor GetPane1Color() const { return paneColor(0); }
    void SetPane1Color(TColor Value) { setPaneColor(0, Value); }
    TColor GetPane2Color() const { return paneColor(1); }
    void SetPane2Color(TColor Value) { setPaneColor(1, Value); }
    TSxFrameStyle GetPane1FrameStyle() const { return paneStyle(0); }
    void SetPane1FrameStyle(TSxFrameStyle Value) { SetPaneStyle(0, Value); }
    TSxFrameStyle GetPane2FrameStyle() const { return paneStyle(1); }
    void SetPane2FrameStyle(TSxFrameStyle Value) { SetPaneStyle(1, Value); }
    int GetPane1MinSize() const { return paneMinSize(0); }
    void SetPane1MinSize(int Value) { SetPaneMinSize(0, Value); }
    int GetPane2MinSize() const { return paneMinSize(1); }
    void SetPane2MinSize(int Value) { SetPaneMinSize(1, Value); }
    void SetPaneStyle(int Index, TSxFrameStyle Style);
    void SetPaneMinSize(int Index, int Size);

    // The extent the bar moves along: the width of a vertical splitter, the height of a
    // horizontal one.
    int Extent() const { return style_ == ptstVertical ? width_ : height_; }
    bool IsDragging() const { return dragging_; }
    // Whether the panes follow the mouse while the bar is dragged.
    bool FullDrag() const;

    TNotifyEvent OnChange;
    TSxSplitterDragEvent OnSplitterDrag, OnSplitterDrop;

    void Loaded() override;
    void SetName(const std::string& NewName) override;
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    TComponent* GetChildOwner() override;
    void WndProc(TMessage& Message) override;

protected:
    virtual void Change();
    virtual void InternalResize(bool Force);
    virtual void SplitterDrag(int Position);
    virtual void SplitterDrop(int Position);
    // Shows or removes the inverted line at the drag coordinate (drawing it twice removes it).
    virtual void PaintSizingLine();
    void Resize() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    void createPanes();
    void initPanePos();
    void setPosition(int Value, bool FixProportion);
    void recomputeProportion();
    int limitDrag(int C) const;
    void beginDrag(int C);
    void setDragPos(int C);
    void endDrag();
    TColor paneColor(int i) const;
    void setPaneColor(int i, TColor c);
    TSxFrameStyle paneStyle(int i) const;
    int paneMinSize(int i) const;
    std::string paneName(int Index) const;

    TSxPane* panes_[2] = {nullptr, nullptr};
    TSxSplitterStyle style_ = ptstVertical;
    int splitterWidth_ = 3;
    int position_ = 65;
    TSxFullDragMode fullDragMode_ = ptfdUser;
    bool proportional_ = true;
    float proportion_ = 65.0f / 200.0f;
    bool dragging_ = false;
    int dragCoord_ = -1;
    int dragOffset_ = 0;
    TMouseButton dragButton_ = mbLeft;
    QWidget* sizingLine_ = nullptr;
};
