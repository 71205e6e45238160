// Controls of a position in a range: the scroll bar and the track bar (QScrollBar, QSlider),
// the drawn up-down arrows and the progress bar (QProgressBar).
#pragma once

#include "platform/visual/controls.h"

enum TScrollBarKind { sbHorizontal, sbVertical };
// Down means towards Max and Up towards Min in either orientation, as these codes stand for Qt's
// Add and Sub actions.
enum TScrollCode {
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scPosition,
    scTrack,
    scTop,
    scBottom,
    scEndScroll
};
using TScrollEvent = TEvent<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

// The control's own fields hold the state, with or without a widget; SetParams changes them from
// code and the handler set up in CreateWidget changes the position for the user.
class TScrollBar : public TWinControl {
    QOR_CLASS(TScrollBar)
public:
    explicit TScrollBar(TComponent* AOwner);
    TScrollBarKind Kind = sbHorizontal;
    void SetParams(int APosition, int AMin, int AMax);
    int GetPosition() const { return position_; }
    void SetPosition(int Value) { SetParams(Value, min_, max_); }
    int GetMin() const { return min_; }
    int GetMax() const { return max_; }
    // A plain field: a new value reaches an existing widget at the next SetParams, even one that
    // changes nothing else.
    int PageSize = 0;
    int SmallChange = 1;
    int LargeChange = 1;
    TNotifyEvent OnChange;
    // Runs before the new position is stored, so GetPosition still gives the old one while
    // ScrollPos holds the new one.
    TScrollEvent OnScroll;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;

private:
    void apply();
    int position_ = 0, min_ = 0, max_ = 100;
};

enum TTrackBarOrientation { trHorizontal, trVertical };

class TTrackBar : public TWinControl {
    QOR_CLASS(TTrackBar)
public:
    explicit TTrackBar(TComponent* AOwner);
    TTrackBarOrientation Orientation = trHorizontal;
    int GetMin() const { return min_; }
    void SetMin(int V);
    int GetMax() const { return max_; }
    void SetMax(int V);
    int GetPosition() const { return position_; }
    void SetPosition(int V);
    // Like the scroll bar's plain fields, it is copied when the widget is made and on the next
    // apply().
    int Frequency = 1;
    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;

private:
    void apply();
    // min_ <= position_ <= max_ holds after each setter.
    int min_ = 0, max_ = 10, position_ = 0;
};

enum TUDBtnType { btNext, btPrev };
using TUDClickEvent = TEvent<void(TObject* Sender, TUDBtnType Button)>;

// Two arrows that step Position between Min and Max (and the text of an associated edit).
class TUpDown : public TCustomControl {
    QOR_CLASS(TUpDown)
public:
    explicit TUpDown(TComponent* AOwner);
    // Changing Min or Max does not move the position; the next SetPosition or Step applies them.
    int Min = 0;
    int Max = 100;
    int Increment = 1;
    bool Wrap = false;
    int GetPosition() const { return position_; }
    void SetPosition(int V);
    // Receives the position as decimal text from SetPosition; null means no control is attached.
    // Assigning it writes nothing yet.
    TWinControl* Associate = nullptr;
    // Raised by Step, not by SetPosition.
    TUDClickEvent OnClick;
    // One step, as a click on an arrow does.
    void Step(TUDBtnType Button);

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    int position_ = 0;
};

class TProgressBar : public TWinControl {
    QOR_CLASS(TProgressBar)
public:
    explicit TProgressBar(TComponent* AOwner);
    int GetMin() const { return min_; }
    int GetMax() const { return max_; }
    void SetRange(int AMin, int AMax);
    int GetPosition() const { return position_; }
    void SetPosition(int V);
    int Step = 10;
    void StepIt();
    // Stops at the ends where StepIt starts again: from 95 in 0..100, StepBy(10) gives 100.
    void StepBy(int Delta) { SetPosition(position_ + Delta); }

protected:
    QWidget* CreateWidget(QWidget* Parent) override;

private:
    void apply();
    int min_ = 0, max_ = 100, position_ = 0;
};
