// 3-D frames, lines and captioned group boxes, and the two framed containers built on them:
// TSxGroup (a windowed container whose frame lies outside its client area) and TSxFrame (a
// window-less decoration).
//
// Rectangles given to the drawing routines are inclusive: Right and Bottom are the last pixel,
// so a caller passes the client rectangle less one on the right and bottom.
#pragma once

#include "platform/visual/controls.h"
#include "platform/visual/graphics.h"

enum TSxFrameStyle {
    ptfsNone,
    ptfsGroup,
    ptfsLowered,
    ptfsRaised,
    ptfsDint,
    ptfsBump,
    ptfsSingle,
    ptfsHorzLine,
    ptfsHorzEdge,
    ptfsVertLine,
    ptfsVertEdge,
};
extern const TTypeInfo TypeInfoTSxFrameStyle;

using TSxFramePaintEvent = TEvent<void(TObject* Sender, TCanvas* Canvas)>;

void DrawLoweredFrame(TCanvas* Canvas, const TRect& R);
void DrawRaisedFrame(TCanvas* Canvas, const TRect& R);
void DrawDintFrame(TCanvas* Canvas, const TRect& R);
void DrawBumpFrame(TCanvas* Canvas, const TRect& R);
void DrawSingleFrame(TCanvas* Canvas, const TRect& R);
void DrawHorzLine(TCanvas* Canvas, const TRect& R, TColor C1, TColor C2);
void DrawHorzEdge(TCanvas* Canvas, const TRect& R, TColor C1, TColor C2);
void DrawVertLine(TCanvas* Canvas, const TRect& R, TColor C1, TColor C2);
void DrawVertEdge(TCanvas* Canvas, const TRect& R, TColor C1, TColor C2);
// An etched group box filled with Color, the caption set into its top edge.
void DrawGroupFrame(TCanvas* Canvas, const TRect& R, const std::string& Caption, TColor Color, bool Enabled);
void DrawFrame(TSxFrameStyle Style, TCanvas* Canvas, const TRect& R);
// The interior of a frame of the style drawn in R.
TRect AdjustRectForFrame(TSxFrameStyle Style, const TRect& R);

// A windowed container with a frame around its client area. The frame is not part of the
// client rectangle, so aligned children and client coordinates stay inside it.
class TSxCustomGroup : public TCustomControl {
    QOR_CLASS(TSxCustomGroup)
public:
    explicit TSxCustomGroup(TComponent* AOwner);

    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);
    bool GetDefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool Value);
    int GetFrameSpace() const { return frameSpace_; }
    void SetFrameSpace(int Value);
    TSxFrameStyle GetFrameStyle() const { return frameStyle_; }
    void SetFrameStyle(TSxFrameStyle Value);
    TSxFramePaintEvent OnPaint;

    void EnableAllChildren(bool Enabled);
    void RepaintNonClient();
    // The widths of the frame: left, top, right and bottom.
    TRect NonClientInsets() const;
    TRect GetClientRect() const override;
    void WndProc(TMessage& Message) override;

protected:
    void Paint() override;
    void PaintWindow(QPainter* Painter) override;
    virtual void PaintNonClient(TCanvas* Canvas, const TRect& R);

    TAlignment alignment_ = taCenter;
    bool defaultDrawing_ = true;
    int frameSpace_ = 2;
    TSxFrameStyle frameStyle_ = ptfsGroup;
    bool frameStyleChanged_ = false;
};

class TSxGroup : public TSxCustomGroup {
    QOR_CLASS(TSxGroup)
public:
    explicit TSxGroup(TComponent* AOwner) : TSxCustomGroup(AOwner) {}
};

// A window-less decoration: a frame, optionally with an interior caption.
class TSxCustomFrame : public TGraphicControl {
    QOR_CLASS(TSxCustomFrame)
public:
    explicit TSxCustomFrame(TComponent* AOwner);

    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);
    bool GetDefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool Value);
    int GetFrameSpace() const { return frameSpace_; }
    void SetFrameSpace(int Value);
    TSxFrameStyle GetFrameStyle() const { return frameStyle_; }
    void SetFrameStyle(TSxFrameStyle Value);
    TSxFramePaintEvent OnPaint;

    // Invalidates the area inside the frame on the parent, without erasing.
    void InvalidateInterior();
    void WndProc(TMessage& Message) override;

protected:
    void Paint() override;

    TAlignment alignment_ = taCenter;
    bool defaultDrawing_ = true;
    int frameSpace_ = 2;
    TSxFrameStyle frameStyle_ = ptfsLowered;
};

class TSxFrame : public TSxCustomFrame {
    QOR_CLASS(TSxFrame)
public:
    explicit TSxFrame(TComponent* AOwner) : TSxCustomFrame(AOwner) {}
};
