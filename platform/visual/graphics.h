// Colours, fonts, pens, brushes, the canvas and the pictures drawn on it, over QPainter.
//
// TColor is 0x00BBGGRR; values with the top bit set are system colours (clBtnFace, ...), which
// ColorToRGB resolves through one table onto the application palette (or, without a GUI
// application, onto a fixed table, so exports and tests are stable). A TCanvas draws through a
// QPainter it borrows (a control's paint) or owns (a TBitmap's image); measuring works on any
// canvas, also one that has no painter, through the font's metrics.
#pragma once

#include "platform/classes/events.h"
#include "platform/classes/geometry.h"
#include "platform/classes/persistent.h"

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPaintDevice;
class QFontMetrics;

using TColor = int32_t;
using HFONT = uint32_t;

enum : TColor {
    clBlack = 0x000000,
    clMaroon = 0x000080,
    clGreen = 0x008000,
    clOlive = 0x008080,
    clNavy = 0x800000,
    clPurple = 0x800080,
    clTeal = 0x808000,
    clGray = 0x808080,
    clSilver = 0xC0C0C0,
    clRed = 0x0000FF,
    clLime = 0x00FF00,
    clYellow = 0x00FFFF,
    clBlue = 0xFF0000,
    clFuchsia = 0xFF00FF,
    clAqua = 0xFFFF00,
    clWhite = 0xFFFFFF,
    clNone = 0x1FFFFFFF,
    clDefault = 0x20000000,
};

// System colours: the top bit and the index of the colour.
enum : uint32_t {
    COLOR_SCROLLBAR = 0,
    COLOR_BACKGROUND = 1,
    COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4,
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_MENUTEXT = 7,
    COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9,
    COLOR_ACTIVEBORDER = 10,
    COLOR_INACTIVEBORDER = 11,
    COLOR_APPWORKSPACE = 12,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_INACTIVECAPTIONTEXT = 19,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
    COLOR_INFOTEXT = 23,
    COLOR_INFOBK = 24,
    COLOR_ENDCOLORS = 25,
};
constexpr TColor SystemColor(uint32_t index) { return TColor(0x80000000u | index); }
inline constexpr TColor clScrollBar = SystemColor(COLOR_SCROLLBAR);
inline constexpr TColor clBackground = SystemColor(COLOR_BACKGROUND);
inline constexpr TColor clActiveCaption = SystemColor(COLOR_ACTIVECAPTION);
inline constexpr TColor clInactiveCaption = SystemColor(COLOR_INACTIVECAPTION);
inline constexpr TColor clMenu = SystemColor(COLOR_MENU);
inline constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
inline constexpr TColor clWindowFrame = SystemColor(COLOR_WINDOWFRAME);
inline constexpr TColor clMenuText = SystemColor(COLOR_MENUTEXT);
inline constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
inline constexpr TColor clCaptionText = SystemColor(COLOR_CAPTIONTEXT);
inline constexpr TColor clActiveBorder = SystemColor(COLOR_ACTIVEBORDER);
inline constexpr TColor clInactiveBorder = SystemColor(COLOR_INACTIVEBORDER);
inline constexpr TColor clAppWorkSpace = SystemColor(COLOR_APPWORKSPACE);
inline constexpr TColor clHighlight = SystemColor(COLOR_HIGHLIGHT);
inline constexpr TColor clHighlightText = SystemColor(COLOR_HIGHLIGHTTEXT);
inline constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
inline constexpr TColor clBtnShadow = SystemColor(COLOR_BTNSHADOW);
inline constexpr TColor clGrayText = SystemColor(COLOR_GRAYTEXT);
inline constexpr TColor clBtnText = SystemColor(COLOR_BTNTEXT);
inline constexpr TColor clInactiveCaptionText = SystemColor(COLOR_INACTIVECAPTIONTEXT);
inline constexpr TColor clBtnHighlight = SystemColor(COLOR_BTNHIGHLIGHT);
inline constexpr TColor cl3DDkShadow = SystemColor(COLOR_3DDKSHADOW);
inline constexpr TColor cl3DLight = SystemColor(COLOR_3DLIGHT);
inline constexpr TColor clInfoText = SystemColor(COLOR_INFOTEXT);
inline constexpr TColor clInfoBk = SystemColor(COLOR_INFOBK);

// The RGB value of a colour: system colours from the palette, clNone and clDefault as
// black, anything else masked to its low 24 bits (out-of-range values never fail).
TColor ColorToRGB(TColor Color);
// Uses the fixed system-colour table instead of the application palette (tests, exports).
void SetFixedSystemColors(bool Fixed);
inline TColor RGB(int R, int G, int B) { return TColor((R & 0xFF) | ((G & 0xFF) << 8) | ((B & 0xFF) << 16)); }
inline int GetRValue(TColor C) { return C & 0xFF; }
inline int GetGValue(TColor C) { return (C >> 8) & 0xFF; }
inline int GetBValue(TColor C) { return (C >> 16) & 0xFF; }
QColor ToQColor(TColor Color);
TColor FromQColor(const QColor& Color);

// ---- fonts ------------------------------------------------------------------------------

// Font styles (a set).
enum : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;
enum TFontPitch { fpDefault, fpVariable, fpFixed };

// The installed face used for a face name the program asks for (the one substitution table:
// metric-compatible faces where Debian has them, DejaVu otherwise). Unknown names pass
// through; an empty name gives the default face.
std::string SubstituteFontName(const std::string& Name);
// The pixels per inch fonts are sized with (96, fixed, so that sizes are the same everywhere).
constexpr int ScreenPixelsPerInch = 96;

class TGraphicsObject : public TPersistent {
    QOR_CLASS(TGraphicsObject)
public:
    TNotifyEvent OnChange;

protected:
    virtual void Changed();
};

class TFont : public TGraphicsObject {
    QOR_CLASS(TFont)
public:
    TFont();
    void Assign(TPersistent* Source) override;

    const std::string& GetName() const { return name_; }
    void SetName(const std::string& Value);
    // Points; a size of 0 or less, or past 1000, is corrected to 8.
    int GetSize() const;
    void SetSize(int Value);
    // Pixels; negative means the character height without the internal leading (as sizes do).
    int GetHeight() const { return height_; }
    void SetHeight(int Value);
    TColor GetColor() const { return color_; }
    void SetColor(TColor Value);
    TFontStyles GetStyle() const { return style_; }
    void SetStyle(TFontStyles Value);
    TFontPitch GetPitch() const { return pitch_; }
    void SetPitch(TFontPitch Value);
    uint8_t GetCharset() const { return charset_; }
    void SetCharset(uint8_t Value) { charset_ = Value; }

    // The font as Qt draws it (the face name substituted, the pixel size set).
    const QFont& GetQFont() const;
    // A handle that stays the same for equal fonts for the life of the process.
    HFONT GetHandle() const;
    // Changes with every change of face, size, style or pitch (not of colour).
    uint32_t ShapeVersion() const { return shapeVersion_; }

private:
    std::string name_ = "MS Sans Serif";
    int height_ = -11;
    TColor color_ = clWindowText;
    TFontStyles style_ = 0;
    TFontPitch pitch_ = fpDefault;
    uint8_t charset_ = 1;
    mutable QFont qfont_;
    mutable HFONT handle_ = 0;
    mutable bool dirty_ = true;
    uint32_t shapeVersion_ = 0;
    void shapeChanged()
    {
        dirty_ = true;
        ++shapeVersion_;
    }
};

// The font of a handle made by TFont::GetHandle (the default font for an unknown handle).
QFont FontOfHandle(HFONT Font);

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};

class TPen : public TGraphicsObject {
    QOR_CLASS(TPen)
public:
    void Assign(TPersistent* Source) override;
    TColor GetColor() const { return color_; }
    void SetColor(TColor Value);
    int GetWidth() const { return width_; }
    void SetWidth(int Value);
    TPenStyle GetStyle() const { return style_; }
    void SetStyle(TPenStyle Value);
    TPenMode GetMode() const { return mode_; }
    void SetMode(TPenMode Value);

private:
    TColor color_ = clBlack;
    int width_ = 1;
    TPenStyle style_ = psSolid;
    TPenMode mode_ = pmCopy;
};

enum TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

class TBitmap;

class TBrush : public TGraphicsObject {
    QOR_CLASS(TBrush)
public:
    TBrush();
    ~TBrush() override;
    void Assign(TPersistent* Source) override;
    TColor GetColor() const { return color_; }
    void SetColor(TColor Value);
    TBrushStyle GetStyle() const { return style_; }
    void SetStyle(TBrushStyle Value);
    // A pattern bitmap (copied); null clears it.
    TBitmap* GetBitmap() const { return bitmap_; }
    void SetBitmap(TBitmap* Value);
    QBrush GetQBrush() const;

private:
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
    TBitmap* bitmap_ = nullptr;
};

// ---- regions ------------------------------------------------------------------------------

// A clip region (a set of rectangles), passed by value.
struct TRegion {
    QRegion Region;
    static TRegion FromRect(const TRect& R);
    void Combine(const TRegion& Other, int Mode);  // RGN_AND 1, RGN_OR 2, RGN_XOR 3, RGN_DIFF 4, RGN_COPY 5
    bool Contains(const TPoint& P) const;
    bool IsEmpty() const { return Region.isEmpty(); }
    TRect BoundingRect() const;
};
enum { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

// ---- the canvas -----------------------------------------------------------------------------

class TGraphic;

// Text-out options.
enum : uint32_t { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };
// Text-drawing flags (DrawText).
enum : uint32_t {
    DT_TOP = 0,
    DT_LEFT = 0,
    DT_CENTER = 1,
    DT_RIGHT = 2,
    DT_VCENTER = 4,
    DT_BOTTOM = 8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EXPANDTABS = 0x40,
    DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_END_ELLIPSIS = 0x8000,
};
enum TCopyMode : uint32_t {
    cmSrcCopy = 0x00CC0020,
    cmSrcAnd = 0x008800C6,
    cmSrcInvert = 0x00660046,
    cmSrcPaint = 0x00EE0086,
    cmNotSrcCopy = 0x00330008,
    cmBlackness = 0x00000042,
    cmWhiteness = 0x00FF0062,
    cmPatCopy = 0x00F00021,
    cmDstInvert = 0x00550009
};

class TCanvas : public TPersistent {
    QOR_CLASS(TCanvas)
public:
    TCanvas();
    ~TCanvas() override;

    TFont* GetFont() const { return font_; }
    void SetFont(TFont* Value) { font_->Assign(Value); }
    TPen* GetPen() const { return pen_; }
    void SetPen(TPen* Value) { pen_->Assign(Value); }
    TBrush* GetBrush() const { return brush_; }
    void SetBrush(TBrush* Value) { brush_->Assign(Value); }
    TPoint GetPenPos() const { return penPos_; }
    void SetPenPos(TPoint P) { penPos_ = P; }
    TCopyMode GetCopyMode() const { return copyMode_; }
    void SetCopyMode(TCopyMode M) { copyMode_ = M; }

    // Whether drawing reaches a device now (a control canvas has one only while it paints).
    bool HandleAllocated() const { return painter_ != nullptr; }
    QPainter* Painter();

    void FillRect(const TRect& R);
    void FrameRect(const TRect& R);
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
    void Ellipse(int X1, int Y1, int X2, int Y2);
    void MoveTo(int X, int Y) { penPos_ = {X, Y}; }
    void LineTo(int X, int Y);
    void Polyline(const std::vector<TPoint>& Points);
    void Polygon(const std::vector<TPoint>& Points);
    void DrawFocusRect(const TRect& R);
    // Fills the area of the colour at (X, Y) is not offered: no caller needs it.

    // Text in the font at (X, Y) (the top of the character cell), with the brush's background
    // unless the brush is clear.
    void TextOut(int X, int Y, const std::string& Text);
    // The same, clipped to R.
    void TextRect(const TRect& R, int X, int Y, const std::string& Text);
    // The full text-out: Options ETO_OPAQUE fills Rect with the brush first, ETO_CLIPPED clips
    // to it; Dx, when given, holds one advance per character (code point), so that every
    // character stands in its own cell whatever the font's own advances are.
    void ExtTextOut(int X, int Y, uint32_t Options, const TRect* Rect, const std::u32string& Text,
                    const int* Dx = nullptr);
    void ExtTextOut(int X, int Y, uint32_t Options, const TRect* Rect, const std::string& Text,
                    const int* Dx = nullptr);
    // Text in R with DT_* flags; DT_CALCRECT only measures (R's right and bottom set). Answers
    // the text's height.
    int DrawText(const std::string& Text, TRect& R, uint32_t Flags);
    TSize TextExtent(const std::string& Text);
    int TextWidth(const std::string& Text) { return TextExtent(Text).cx; }
    int TextHeight(const std::string& Text) { return TextExtent(Text).cy; }

    void Draw(int X, int Y, TGraphic* Graphic);
    void StretchDraw(const TRect& R, TGraphic* Graphic);
    // Copies a rectangle of another canvas with the canvas's copy mode.
    void CopyRect(const TRect& Dest, TCanvas* Source, const TRect& SourceRect);

    // The pixel at (X, Y); -1 when the canvas has no image behind it or the point lies
    // outside it. Writing draws one pixel.
    TColor GetPixel(int X, int Y);
    void SetPixel(int X, int Y, TColor Color);

    // Clipping: to a rectangle, to a region, or none.
    void SetClipRect(const TRect& R);
    void SetClipRegion(const TRegion& R);
    void ClearClip();
    TRect GetClipRect();

    // The image behind the canvas, when there is one (bitmap canvases).
    virtual QImage* GetImage() { return nullptr; }

    // Drawing sessions: a borrowed painter (a control's paint, a print page); the canvas
    // applies its font, pen and brush to it lazily.
    void BeginPaint(QPainter* Painter);
    void EndPaint();

protected:
    // Makes a painter when the canvas can have one of its own (bitmaps); none in the base.
    virtual void CreateHandle() {}
    void SetPainter(QPainter* Painter, bool Owned);
    void FreePainter();
    const QFontMetrics& Metrics();

private:
    void fontChanged(TObject*);
    void toolChanged(TObject*);
    void applyPen();
    void applyBrush();
    void applyFont();

    TFont* font_;
    TPen* pen_;
    TBrush* brush_;
    TPoint penPos_;
    TCopyMode copyMode_ = cmSrcCopy;
    QPainter* painter_ = nullptr;
    bool ownsPainter_ = false;
    bool fontApplied_ = false, penApplied_ = false, brushApplied_ = false;
    std::unique_ptr<QFontMetrics> metrics_;
    uint32_t fontShape_ = ~0u;
    // Draws the text (UTF-16 already) and answers its advance width.
    int drawText(int X, int Y, uint32_t Options, const TRect* Rect, const QString& Text);
};

// ---- pictures ------------------------------------------------------------------------------

class TGraphic : public TPersistent {
    QOR_CLASS(TGraphic)
public:
    TNotifyEvent OnChange;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual bool Empty() const { return GetWidth() == 0 || GetHeight() == 0; }
    bool GetTransparent() const { return transparent_; }
    void SetTransparent(bool Value);
    // Draws the picture into R of the canvas (scaled to it).
    virtual void Draw(TCanvas* Canvas, const TRect& R) = 0;
    virtual void LoadFromFile(const std::string& FileName) = 0;
    virtual void SaveToFile(const std::string& FileName) = 0;

protected:
    virtual void Changed();
    bool transparent_ = false;
};

enum TTransparentMode { tmAuto, tmFixed };

class TBitmapCanvas;

// An image of 32-bit pixels with its canvas. Transparent bitmaps leave out the pixels of
// their transparent colour when drawn (the bottom-left pixel's colour with tmAuto).
class TBitmap : public TGraphic {
    QOR_CLASS(TBitmap)
public:
    TBitmap();
    ~TBitmap() override;
    void Assign(TPersistent* Source) override;

    int GetWidth() const override;
    int GetHeight() const override;
    void SetWidth(int Value) { SetSize(Value, GetHeight()); }
    void SetHeight(int Value) { SetSize(GetWidth(), Value); }
    // Keeps the pixels that still fit; sizes below 0 count as 0 and past 32767 as 32767.
    void SetSize(int Width, int Height);
    TCanvas* GetCanvas();
    // The pixels, with any drawing through the canvas finished.
    QImage& Image();
    const QImage& Image() const;
    void SetImage(const QImage& Image);

    TColor GetTransparentColor() const;
    void SetTransparentColor(TColor Value);
    TTransparentMode GetTransparentMode() const { return transparentMode_; }
    void SetTransparentMode(TTransparentMode Value) { transparentMode_ = Value; }
    bool GetMonochrome() const { return monochrome_; }
    void SetMonochrome(bool Value) { monochrome_ = Value; }
    // A mask of the picture: white (1) where the pixel is of Color, black elsewhere.
    QImage CreateMask(TColor Color) const;
    // Releases the canvas's drawing state; the pixels stay.
    void Dormant();
    void FreeImage() { Dormant(); }

    void Draw(TCanvas* Canvas, const TRect& R) override;
    void LoadFromFile(const std::string& FileName) override;
    void SaveToFile(const std::string& FileName) override;

protected:
    // Streams the pixels as "Data" (PNG); nothing is written for an empty bitmap. Bytes that
    // are no image raise EInvalidGraphic.
    void DefineProperties(TFiler* Filer) override;

private:
    friend class TBitmapCanvas;
    void canvasChanged();
    QImage image_;
    TBitmapCanvas* canvas_ = nullptr;
    TColor transparentColor_ = clDefault;
    TTransparentMode transparentMode_ = tmAuto;
    bool monochrome_ = false;
};

class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap* Owner) : owner_(Owner) {}
    QImage* GetImage() override;
    void Release() { FreePainter(); }

protected:
    void CreateHandle() override;

private:
    TBitmap* owner_;
};

class TIcon : public TGraphic {
    QOR_CLASS(TIcon)
public:
    void Assign(TPersistent* Source) override;
    int GetWidth() const override { return pixmap_.width(); }
    int GetHeight() const override { return pixmap_.height(); }
    void Draw(TCanvas* Canvas, const TRect& R) override;
    void LoadFromFile(const std::string& FileName) override;
    void SaveToFile(const std::string& FileName) override;
    const QPixmap& GetPixmap() const { return pixmap_; }
    void SetPixmap(const QPixmap& P);

private:
    QPixmap pixmap_;
};

// Holds one picture of any kind.
class TPicture : public TPersistent {
    QOR_CLASS(TPicture)
public:
    ~TPicture() override;
    void Assign(TPersistent* Source) override;
    TGraphic* GetGraphic() const { return graphic_; }
    void SetGraphic(TGraphic* Value);  // copied
    TBitmap* GetBitmap();              // makes the picture a bitmap when it is none
    int GetWidth() const { return graphic_ ? graphic_->GetWidth() : 0; }
    int GetHeight() const { return graphic_ ? graphic_->GetHeight() : 0; }
    // ".ico" files load as icons, anything else as bitmaps; an unreadable file raises
    // EInvalidGraphic.
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName);
    TNotifyEvent OnChange;

protected:
    // Streams the picture as "Data": the graphic's class name (a length byte and the name)
    // and its pixels as PNG. Nothing is written for an empty picture. Reading an unknown
    // class or bytes that are no image raises EInvalidGraphic.
    void DefineProperties(TFiler* Filer) override;

private:
    void changed(TObject*);
    void readData(TStream* Stream);
    void writeData(TStream* Stream);
    TGraphic* graphic_ = nullptr;
};

QOR_EXCEPTION(EInvalidGraphic, Exception);

class TCustomImageList;

// Hears the changes of one image list; a list has any number of links and clears them when it
// goes, so a link never holds a freed list.
class TChangeLink {
public:
    virtual ~TChangeLink();
    TCustomImageList* GetSender() const { return sender_; }
    virtual void Change();  // OnChange with the list as Sender
    TNotifyEvent OnChange;

private:
    friend class TCustomImageList;
    TCustomImageList* sender_ = nullptr;
};

// A list of images of one size, each with a mask.
class TCustomImageList : public TComponent {
    QOR_CLASS(TCustomImageList)
public:
    explicit TCustomImageList(TComponent* AOwner);
    ~TCustomImageList() override;
    // Every change fires OnChange and then each registered link.
    void RegisterChanges(TChangeLink* Value);
    void UnRegisterChanges(TChangeLink* Value);
    int GetWidth() const { return width_; }
    void SetWidth(int Value);
    int GetHeight() const { return height_; }
    void SetHeight(int Value);
    int Count() const { return int(images_.size()); }
    // Adds an image (scaled to the list's size) with a mask (white = transparent); answers its index.
    int Add(TBitmap* Image, TBitmap* Mask);
    // The mask is made from the colour (clDefault: the bottom-left pixel).
    int AddMasked(TBitmap* Image, TColor MaskColor);
    int AddIcon(TIcon* Icon);
    void Replace(int Index, TBitmap* Image, TBitmap* Mask);
    void Delete(int Index);
    void Clear();
    // Draws image Index at (X, Y); a disabled image is drawn greyed. Nothing for a bad index.
    void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);
    bool GetBitmap(int Index, TBitmap* Image);
    TColor GetBkColor() const { return bkColor_; }
    void SetBkColor(TColor Value) { bkColor_ = Value; }
    const QPixmap& Pixmap(int Index) const { return images_.at(size_t(Index)); }
    TNotifyEvent OnChange;

private:
    QPixmap makeImage(TBitmap* Image, const QImage* Mask) const;
    void changed();
    std::vector<TChangeLink*> links_;
    int width_ = 16;
    int height_ = 16;
    TColor bkColor_ = clNone;
    std::vector<QPixmap> images_;
};

class TImageList : public TCustomImageList {
    QOR_CLASS(TImageList)
public:
    explicit TImageList(TComponent* AOwner) : TCustomImageList(AOwner) {}
};

// Text for a place that holds one line (a tab, a window title): control characters, such as a
// newline in a file name, are shown as blanks, as the status line shows them, instead of
// breaking the line (the interface fonts have no pictures for them).
QString OneLineText(const std::string& Text);
