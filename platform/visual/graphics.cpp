// Colours, fonts, pens, brushes, the canvas, pictures and image lists, over QPainter.
#include "platform/visual/graphics.h"

#include "platform/classes/filer.h"
#include "platform/classes/sysutils.h"
#include "platform/visual/celltext.h"
#include "platform/visual/graphicstypes.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>

// Wraps QPainter in a family of drawing objects. Fonts, pens and brushes hold plain values and
// raise OnChange when one changes; the canvas listens, marks the tool as not applied, and puts it
// on the painter just before drawing with it. The painter is either lent through BeginPaint or
// made on demand by CreateHandle, as a bitmap's canvas does over the bitmap's QImage. A bitmap
// therefore makes its canvas let go of the painter before its pixels are copied or replaced. A
// picture owns a copy of its graphic and streams it as PNG, and an image list keeps pixmaps scaled
// to one size and tells its links of changes.
QOR_IMPLEMENT_CLASS(TGraphicsObject, TPersistent, "Graphics") {}
QOR_IMPLEMENT_CLASS(TFont, TGraphicsObject, "Graphics")
{
    b.Str("Name", &TFont::GetName, &TFont::SetName);
    b.Int("Height", &TFont::GetHeight, &TFont::SetHeight);
    b.Int("Color", &TFont::GetColor, &TFont::SetColor, &TypeInfoTColor);
    b.Int("Charset", &TFont::GetCharset, &TFont::SetCharset, &TypeInfoByte).Default(1);
    b.Enum("Pitch", &TypeInfoTFontPitch, &TFont::GetPitch, &TFont::SetPitch).Default(fpDefault);
    // Height carries the size into streams; Size is the same value in points.
    b.Int("Size", &TFont::GetSize, &TFont::SetSize).Stored(false);
    b.Set("Style", &TypeInfoTFontStyles, &TFont::GetStyle, &TFont::SetStyle).Default(0);
}
QOR_IMPLEMENT_CLASS(TPen, TGraphicsObject, "Graphics")
{
    b.Int("Color", &TPen::GetColor, &TPen::SetColor, &TypeInfoTColor).Default(clBlack);
    b.Enum("Mode", &TypeInfoTPenMode, &TPen::GetMode, &TPen::SetMode).Default(pmCopy);
    b.Enum("Style", &TypeInfoTPenStyle, &TPen::GetStyle, &TPen::SetStyle).Default(psSolid);
    b.Int("Width", &TPen::GetWidth, &TPen::SetWidth).Default(1);
}
// The pattern bitmap is not streamed: a brush in a stream is its colour and style.
QOR_IMPLEMENT_CLASS(TBrush, TGraphicsObject, "Graphics")
{
    b.Int("Color", &TBrush::GetColor, &TBrush::SetColor, &TypeInfoTColor).Default(clWhite);
    b.Enum("Style", &TypeInfoTBrushStyle, &TBrush::GetStyle, &TBrush::SetStyle).Default(bsSolid);
}
QOR_IMPLEMENT_CLASS(TCanvas, TPersistent, "Graphics") {}
QOR_IMPLEMENT_CLASS(TGraphic, TPersistent, "Graphics") {}
QOR_IMPLEMENT_CLASS(TBitmap, TGraphic, "Graphics") {}
QOR_IMPLEMENT_CLASS(TIcon, TGraphic, "Graphics") {}
QOR_IMPLEMENT_CLASS(TPicture, TPersistent, "Graphics") {}
QOR_IMPLEMENT_CLASS(TCustomImageList, TComponent, "ImgList") {}
QOR_IMPLEMENT_CLASS(TImageList, TCustomImageList, "Controls") {}

// ---- colours --------------------------------------------------------------------------------

namespace {

// While true, ColorToRGB passes over the palette and takes system colours from the table below,
// even in a GUI application.
bool gFixedColors = false;

// The classic desktop colours, used without a GUI application and for tests.
const TColor kFixedSystemColors[COLOR_ENDCOLORS] = {
    0xC8C8C8, 0x000000, 0x800000, 0x808080, 0xF0F0F0, 0xFFFFFF, 0x000000, 0x000000, 0x000000,
    0xFFFFFF, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D,
    0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF,
};

// Role is written only when the result is true, so a caller must test the result before using it.
// False means the index has no counterpart in the palette and the fixed table has to serve.
bool paletteRole(uint32_t index, QPalette::ColorGroup& group, QPalette::ColorRole& role)
{
    group = QPalette::Active;
    switch (index) {
        case COLOR_WINDOW: role = QPalette::Base; return true;
        case COLOR_WINDOWTEXT: role = QPalette::Text; return true;
        case COLOR_MENU: role = QPalette::Window; return true;
        case COLOR_MENUTEXT: role = QPalette::WindowText; return true;
        case COLOR_BTNFACE: role = QPalette::Button; return true;
        case COLOR_BTNTEXT: role = QPalette::ButtonText; return true;
        case COLOR_HIGHLIGHT: role = QPalette::Highlight; return true;
        case COLOR_HIGHLIGHTTEXT: role = QPalette::HighlightedText; return true;
        case COLOR_BTNSHADOW: role = QPalette::Mid; return true;
        case COLOR_BTNHIGHLIGHT: role = QPalette::Light; return true;
        case COLOR_3DDKSHADOW: role = QPalette::Shadow; return true;
        case COLOR_3DLIGHT: role = QPalette::Midlight; return true;
        case COLOR_INFOBK: role = QPalette::ToolTipBase; return true;
        case COLOR_INFOTEXT: role = QPalette::ToolTipText; return true;
        // Greyed text is the one entry taken from the Disabled group; the others keep the Active
        // group set above.
        case COLOR_GRAYTEXT:
            group = QPalette::Disabled;
            role = QPalette::Text;
            return true;
        default: return false;
    }
}

}  // namespace

// Takes effect at the next conversion. A pen or brush already applied to a painter keeps its
// former colour until the canvas applies it again.
void SetFixedSystemColors(bool Fixed) { gFixedColors = Fixed; }

// Turns a colour value into plain 24-bit RGB. A negative value names a system colour by its low
// byte: 0x8000000F is negative as an int, has index 15, and gives 0xF0F0F0 from the fixed table.
// Other values lose their top byte.
TColor ColorToRGB(TColor Color)
{
    // The two marker values are settled first, so that they are neither looked up as system
    // colours nor cut to 24 bits.
    if (Color == clNone || Color == clDefault) return clBlack;
    if (Color < 0) {
        uint32_t index = uint32_t(Color) & 0xFF;
        // Keeps the table access below in bounds, as the low byte can be as high as 255.
        if (index >= COLOR_ENDCOLORS) return clBlack;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
        // The palette belongs to QGuiApplication, so the cast tests that the running application
        // object is one. With no application or a console one the cast gives null and the table is
        // used.
        if (!gFixedColors && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
            paletteRole(index, group, role))
            return FromQColor(QGuiApplication::palette().color(group, role));
        return kFixedSystemColors[index];
    }
    return Color & 0xFFFFFF;
}

// Goes through ColorToRGB, so system colours work here too. Red sits in the low byte: 0xFF9933 is
// red 0x33, green 0x99 and blue 0xFF.
QColor ToQColor(TColor Color)
{
    TColor c = ColorToRGB(Color);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The alpha of the QColor is dropped, as a TColor made here holds three channels.
TColor FromQColor(const QColor& Color) { return RGB(Color.red(), Color.green(), Color.blue()); }

// ---- fonts ----------------------------------------------------------------------------------

std::string SubstituteFontName(const std::string& Name)
{
    static const std::pair<const char*, const char*> table[] = {
        {"courier new", "Liberation Mono"},
        {"times new roman", "Liberation Serif"},
        {"arial", "Liberation Sans"},
        {"ms sans serif", "DejaVu Sans"},
    };
    std::string lower;
    // The cast matters for bytes of UTF-8 names above 0x7F: a negative char passed to tolower
    // would be undefined behaviour.
    for (char c : Name) lower += char(std::tolower(static_cast<unsigned char>(c)));
    if (lower.empty()) return "DejaVu Sans";
    // The whole name has to match, so "Arial" is replaced but "Arial Narrow" goes through
    // unchanged with its own spelling.
    for (auto& [from, to] : table)
        if (lower == from) return to;
    return Name;
}

namespace {

// Registry behind the font handles. Handle n stands for fonts[n - 1], and 0 stands for no font.
// Entries are not removed, so a handle once given out stays valid until the program ends.
struct FontTable {
    std::mutex m;
    std::vector<QFont> fonts;
    // Finds the handle by QFont::key(), so that fonts with equal attributes share one entry
    // instead of growing the list.
    std::map<QString, HFONT> byKey;
};
FontTable& fontTable()
{
    // Left allocated on purpose of lifetime: objects destroyed while the program exits can still
    // look up fonts here.
    static FontTable* t = new FontTable;
    return *t;
}

}  // namespace

// Returns a copy made under the lock, because a GetHandle on another thread may append to the
// vector and move its elements. Zero or an unknown handle gives a usable fallback font.
QFont FontOfHandle(HFONT Font)
{
    FontTable& t = fontTable();
    std::lock_guard<std::mutex> g(t.m);
    if (Font == 0 || Font > t.fonts.size()) return QFont("DejaVu Sans");
    return t.fonts[Font - 1];
}

void TGraphicsObject::Changed()
{
    if (OnChange) OnChange(this);
}

TFont::TFont() = default;

// Copies the fields directly instead of through the setters, so listeners hear of one change and
// not of one for each property.
void TFont::Assign(TPersistent* Source)
{
    if (auto* f = dynamic_cast<TFont*>(Source)) {
        if (f == this) return;
        name_ = f->name_;
        height_ = f->height_;
        color_ = f->color_;
        style_ = f->style_;
        pitch_ = f->pitch_;
        charset_ = f->charset_;
        // Has to come before Changed: a listening canvas compares ShapeVersion during the
        // notification to decide whether its font and metrics are stale.
        shapeChanged();
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

void TFont::SetName(const std::string& Value)
{
    // An empty name is stored as this default, which SubstituteFontName later turns into "DejaVu
    // Sans".
    std::string v = Value.empty() ? std::string("MS Sans Serif") : Value;
    if (v == name_) return;
    name_ = v;
    shapeChanged();
    Changed();
}

// The sign turns round, since a negative height stands for a character size. At 96 pixels per inch
// a height of -11 is -8.25 points, rounded to -8, and the result is 8.
int TFont::GetSize() const { return -int(std::lround(height_ * 72.0 / ScreenPixelsPerInch)); }

// Stores the size as a negative height. At 96 pixels per inch 10 points become 13.33 and are
// stored as -13; 1000 points become -1333, just within what SetHeight accepts. A size outside 1 to
// 1000 is taken as 8.
void TFont::SetSize(int Value)
{
    if (Value <= 0 || Value > 1000) Value = 8;
    SetHeight(-int(std::lround(Value * double(ScreenPixelsPerInch) / 72.0)));
}

void TFont::SetHeight(int Value)
{
    // A zero or absurd height would give a font nothing can be measured with.
    if (Value == 0 || Value < -1333 || Value > 1333) Value = -11;
    if (Value == height_) return;
    height_ = Value;
    shapeChanged();
    Changed();
}

// The colour is no part of the QFont, so shapeChanged is not called, and the cached font, its
// handle and a canvas's metrics stay in use.
void TFont::SetColor(TColor Value)
{
    if (Value == color_) return;
    color_ = Value;
    Changed();
}

void TFont::SetStyle(TFontStyles Value)
{
    // Cut to the four low bits before the comparison, so that stray higher bits are neither stored
    // nor taken for a change.
    Value &= 0x0F;
    if (Value == style_) return;
    style_ = Value;
    shapeChanged();
    Changed();
}

void TFont::SetPitch(TFontPitch Value)
{
    if (Value == pitch_) return;
    pitch_ = Value;
    shapeChanged();
    Changed();
}

// Builds the QFont on first use after a change of shape and returns the cached one afterwards.
// Several setters in a row thus cost one rebuild.
const QFont& TFont::GetQFont() const
{
    if (dirty_) {
        QFont f(QString::fromStdString(SubstituteFontName(name_)));
        // A negative height is the pixel size itself, so -13 gives 13. A positive one counts as
        // the height of the whole line cell, of which about 85 % is used: 20 gives 17.
        int px = height_ < 0 ? -height_ : std::max(1, int(std::lround(height_ * 0.85)));
        f.setPixelSize(std::max(1, px));
        f.setBold(style_ & fsBold);
        f.setItalic(style_ & fsItalic);
        f.setUnderline(style_ & fsUnderline);
        f.setStrikeOut(style_ & fsStrikeOut);
        if (pitch_ == fpFixed) {
            f.setFixedPitch(true);
            f.setStyleHint(QFont::TypeWriter);
        }
        // Advances are summed per character by the callers: kerning would make a run narrower
        // than its characters.
        f.setKerning(false);
        qfont_ = f;
        // The old handle belongs to the former shape; zero makes GetHandle look the new font up.
        handle_ = 0;
        dirty_ = false;
    }
    return qfont_;
}

// Registers the font in the shared table on first need and remembers the handle until the shape
// changes.
HFONT TFont::GetHandle() const
{
    // Must run before handle_ is tested, because a rebuild inside it resets a stale handle to 0.
    const QFont& f = GetQFont();
    if (handle_) return handle_;
    FontTable& t = fontTable();
    std::lock_guard<std::mutex> g(t.m);
    QString key = f.key();
    auto it = t.byKey.find(key);
    if (it == t.byKey.end()) {
        t.fonts.push_back(f);
        // The size after the append is the handle, so the first font gets 1 and 0 stays free to
        // mean none.
        it = t.byKey.emplace(key, HFONT(t.fonts.size())).first;
    }
    handle_ = it->second;
    return handle_;
}

// ---- pens and brushes -------------------------------------------------------------------------

void TPen::Assign(TPersistent* Source)
{
    if (auto* p = dynamic_cast<TPen*>(Source)) {
        color_ = p->color_;
        width_ = p->width_;
        style_ = p->style_;
        mode_ = p->mode_;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

void TPen::SetColor(TColor Value)
{
    if (Value == color_) return;
    color_ = Value;
    Changed();
}

void TPen::SetWidth(int Value)
{
    // A width of 0 is kept as a value, though applyPen and Rectangle draw it one pixel wide.
    Value = std::clamp(Value, 0, 1000);
    if (Value == width_) return;
    width_ = Value;
    Changed();
}

void TPen::SetStyle(TPenStyle Value)
{
    if (Value == style_) return;
    style_ = Value;
    Changed();
}

void TPen::SetMode(TPenMode Value)
{
    if (Value == mode_) return;
    mode_ = Value;
    Changed();
}

TBrush::TBrush() = default;
// The bitmap is the brush's own copy, made in SetBitmap, so it is deleted here.
TBrush::~TBrush() { delete bitmap_; }

void TBrush::Assign(TPersistent* Source)
{
    if (auto* b = dynamic_cast<TBrush*>(Source)) {
        color_ = b->color_;
        style_ = b->style_;
        // Makes a copy, so the two brushes do not share a bitmap. When a brush is assigned to
        // itself this passes its own bitmap, which SetBitmap leaves in place.
        SetBitmap(b->bitmap_);
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

// Giving a colour to a clear brush makes it solid, even if the colour is the one it already holds;
// hence the style in the first test.
void TBrush::SetColor(TColor Value)
{
    if (Value == color_ && style_ != bsClear) return;
    color_ = Value;
    if (style_ == bsClear) style_ = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle Value)
{
    if (Value == style_) return;
    style_ = Value;
    Changed();
}

// Copies the given bitmap, and the caller keeps its own. Null removes the pattern and brings the
// colour and style back into effect.
void TBrush::SetBitmap(TBitmap* Value)
{
    if (Value == bitmap_) return;
    delete bitmap_;
    bitmap_ = nullptr;
    if (Value) {
        bitmap_ = new TBitmap;
        bitmap_->Assign(Value);
    }
    Changed();
}

QBrush TBrush::GetQBrush() const
{
    // A non-empty pattern bitmap wins over colour and style, bsClear included. Drawing methods
    // that must honour bsClear test the style themselves.
    if (bitmap_ && !bitmap_->Empty()) return QBrush(bitmap_->Image());
    QColor c = ToQColor(color_);
    switch (style_) {
        case bsClear: return QBrush(Qt::NoBrush);
        case bsHorizontal: return QBrush(c, Qt::HorPattern);
        case bsVertical: return QBrush(c, Qt::VerPattern);
        case bsFDiagonal: return QBrush(c, Qt::FDiagPattern);
        case bsBDiagonal: return QBrush(c, Qt::BDiagPattern);
        case bsCross: return QBrush(c, Qt::CrossPattern);
        case bsDiagCross: return QBrush(c, Qt::DiagCrossPattern);
        default: return QBrush(c);
    }
}

// ---- regions --------------------------------------------------------------------------------

static QRect toQRect(const TRect& R) { return QRect(R.Left, R.Top, R.Width(), R.Height()); }
// Carries position and size over instead of the edges: QRect::right() lies one less than the
// exclusive Right of a TRect.
static TRect fromQRect(const QRect& R) { return Bounds(R.x(), R.y(), R.width(), R.height()); }

// An empty rectangle gives an empty region, which contains no point and adds nothing when united
// with another.
TRegion TRegion::FromRect(const TRect& R)
{
    TRegion r;
    if (!IsRectEmpty(R)) r.Region = QRegion(toQRect(R));
    return r;
}

// Stores the result in this region and leaves Other as it is. A mode not listed replaces this
// region with a copy of Other.
void TRegion::Combine(const TRegion& Other, int Mode)
{
    switch (Mode) {
        case RGN_AND: Region = Region.intersected(Other.Region); break;
        case RGN_OR: Region = Region.united(Other.Region); break;
        case RGN_XOR: Region = Region.xored(Other.Region); break;
        case RGN_DIFF: Region = Region.subtracted(Other.Region); break;
        default: Region = Other.Region; break;
    }
}

bool TRegion::Contains(const TPoint& P) const { return Region.contains(QPoint(P.X, P.Y)); }
TRect TRegion::BoundingRect() const { return fromQRect(Region.boundingRect()); }

// ---- canvas ---------------------------------------------------------------------------------

TCanvas::TCanvas() : font_(new TFont), pen_(new TPen), brush_(new TBrush)
{
    // Set before the handlers are connected, so that building the canvas triggers no callback.
    font_->SetColor(clBlack);
    font_->OnChange = TNotifyEvent(this, &TCanvas::fontChanged);
    pen_->OnChange = TNotifyEvent(this, &TCanvas::toolChanged);
    brush_->OnChange = TNotifyEvent(this, &TCanvas::toolChanged);
}

TCanvas::~TCanvas()
{
    // Ends an owned painter first; a lent one is merely forgotten and stays with its owner.
    FreePainter();
    delete font_;
    delete pen_;
    delete brush_;
}

void TCanvas::fontChanged(TObject*)
{
    // A colour change needs nothing here: the text colour is set with every text drawn.
    if (font_->ShapeVersion() == fontShape_) return;
    // Font on the painter and metrics are dropped together, so measured widths and drawn text keep
    // belonging to the same font.
    fontShape_ = font_->ShapeVersion();
    fontApplied_ = false;
    metrics_.reset();
}

// Serves both pen and brush without telling which one changed, so both are applied again at their
// next use.
void TCanvas::toolChanged(TObject*)
{
    penApplied_ = false;
    brushApplied_ = false;
}

// Replaces the current painter. With Owned true the canvas takes it over and will end and delete
// it; otherwise the caller must keep it alive until EndPaint or the next SetPainter.
void TCanvas::SetPainter(QPainter* Painter, bool Owned)
{
    FreePainter();
    painter_ = Painter;
    ownsPainter_ = Owned;
    // A new painter knows nothing of the tools set on the previous one, so all three have to be
    // applied afresh.
    fontApplied_ = penApplied_ = brushApplied_ = false;
}

void TCanvas::FreePainter()
{
    if (painter_ && ownsPainter_) {
        painter_->end();
        delete painter_;
    }
    painter_ = nullptr;
    ownsPainter_ = false;
}

// Lends a painter for the time of one paint. Pair it with EndPaint, so that the canvas does not
// hold the pointer after the painter is gone.
void TCanvas::BeginPaint(QPainter* Painter) { SetPainter(Painter, false); }
void TCanvas::EndPaint()
{
    // An owned painter stays, since it was made by the canvas's own CreateHandle and can serve
    // further drawing.
    if (!ownsPainter_) painter_ = nullptr;
}

// Creates the painter on demand. The result can still be null, for example on a bitmap without an
// image, which is why the drawing methods test it.
QPainter* TCanvas::Painter()
{
    if (!painter_) CreateHandle();
    return painter_;
}

// Built from the font alone, so text can be measured without a painter. The reference holds until
// the font's shape changes, when fontChanged discards the object.
const QFontMetrics& TCanvas::Metrics()
{
    if (!metrics_) metrics_ = std::make_unique<QFontMetrics>(font_->GetQFont());
    return *metrics_;
}

// Puts pen and drawing mode on the painter unless they are there already. It uses painter_
// directly, so callers must have got a non-null Painter() before.
void TCanvas::applyPen()
{
    if (penApplied_) return;
    penApplied_ = true;
    if (pen_->GetStyle() == psClear) {
        painter_->setPen(Qt::NoPen);
    } else {
        QPen p(ToQColor(pen_->GetColor()));
        // Qt treats width 0 as a hairline of one device pixel at every scale; at least 1 makes the
        // line grow with the scale.
        p.setWidth(std::max(1, pen_->GetWidth()));
        // A thin line's corners are whole pixels at every scale, not cut off.
        if (p.width() == 1) p.setJoinStyle(Qt::MiterJoin);
        switch (pen_->GetStyle()) {
            case psDash: p.setStyle(Qt::DashLine); break;
            case psDot: p.setStyle(Qt::DotLine); break;
            case psDashDot: p.setStyle(Qt::DashDotLine); break;
            case psDashDotDot: p.setStyle(Qt::DashDotDotLine); break;
            default: break;
        }
        painter_->setPen(p);
    }
    // Done for a clear pen as well: the composition mode belongs to the whole painter and also
    // governs the fill of an ellipse or polygon.
    switch (pen_->GetMode()) {
        case pmXor: painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
        case pmNot: painter_->setCompositionMode(QPainter::RasterOp_NotDestination); break;
        case pmNotXor: painter_->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination); break;
        default: painter_->setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    }
}

void TCanvas::applyBrush()
{
    if (brushApplied_) return;
    brushApplied_ = true;
    painter_->setBrush(brush_->GetQBrush());
}

void TCanvas::applyFont()
{
    if (fontApplied_) return;
    fontApplied_ = true;
    painter_->setFont(font_->GetQFont());
}

// Fills up to but not including Right and Bottom and leaves the pen out of it. A clear brush draws
// nothing.
void TCanvas::FillRect(const TRect& R)
{
    QPainter* p = Painter();
    if (!p || IsRectEmpty(R) || brush_->GetStyle() == bsClear) return;
    p->fillRect(toQRect(R), brush_->GetQBrush());
}

// Draws a one-pixel frame with the brush, not the pen, wholly inside R. For (0, 0, 10, 5) the
// lower strip is row 4 and the right one column 9.
void TCanvas::FrameRect(const TRect& R)
{
    QPainter* p = Painter();
    if (!p || IsRectEmpty(R)) return;
    QBrush b = brush_->GetQBrush();
    p->fillRect(QRect(R.Left, R.Top, R.Width(), 1), b);
    p->fillRect(QRect(R.Left, R.Bottom - 1, R.Width(), 1), b);
    p->fillRect(QRect(R.Left, R.Top, 1, R.Height()), b);
    p->fillRect(QRect(R.Right - 1, R.Top, 1, R.Height()), b);
}

// Fills with the brush, then outlines with the pen inside the same bounds. Empty or reversed
// bounds draw nothing.
void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2)
{
    QPainter* p = Painter();
    if (!p || X2 <= X1 || Y2 <= Y1) return;
    if (brush_->GetStyle() != bsClear) p->fillRect(QRect(X1, Y1, X2 - X1, Y2 - Y1), brush_->GetQBrush());
    if (pen_->GetStyle() != psClear) {
        applyPen();
        // The inside is filled already, so drawRect must draw the outline alone. Clearing the flag
        // brings the real brush back at its next use.
        p->setBrush(Qt::NoBrush);
        brushApplied_ = false;
        int w = std::max(1, pen_->GetWidth());
        // Qt centres the pen on the path, so the path moves inwards by half the width. For (0, 0,
        // 10, 10) and width 3 it starts at 1.5 with size 7, and the stroke covers exactly 0 to 10.
        p->drawRect(QRectF(X1 + w / 2.0, Y1 + w / 2.0, X2 - X1 - w, Y2 - Y1 - w));
    }
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2)
{
    QPainter* p = Painter();
    if (!p) return;
    applyPen();
    applyBrush();
    // The outline reaches one pixel past the size given to Qt: bounds of 0 to 10 pass a size of 9,
    // and a thin pen ends on pixel 9.
    p->drawEllipse(QRect(X1, Y1, X2 - X1 - 1, Y2 - Y1 - 1));
}

// Draws from the pen position to the point given, and that point becomes the new pen position.
void TCanvas::LineTo(int X, int Y)
{
    QPainter* p = Painter();
    if (p && pen_->GetStyle() != psClear) {
        applyPen();
        // The end point itself is not drawn, as lines of the class library end before it.
        QPointF a(penPos_.X + 0.5, penPos_.Y + 0.5), b(X + 0.5, Y + 0.5);
        // Shortens the line by one unit along its direction. From (0, 0) to (5, 0) it runs from
        // 0.5 to 4.5, so pixel 4 is the last one drawn.
        QPointF d = b - a;
        double len = std::hypot(d.x(), d.y());
        // The test also keeps a line to the same point from dividing by a length of zero.
        if (len >= 1) p->drawLine(a, b - d / len);
    }
    // Moved even when nothing was drawn, so a run of LineTo calls keeps its path under a clear pen
    // or without a painter.
    penPos_ = {X, Y};
}

static QPolygon toPolygon(const std::vector<TPoint>& Points)
{
    QPolygon poly;
    for (const TPoint& pt : Points) poly << QPoint(pt.X, pt.Y);
    return poly;
}

// Unlike LineTo it includes the last point, and it leaves the pen position alone. Fewer than two
// points draw nothing.
void TCanvas::Polyline(const std::vector<TPoint>& Points)
{
    QPainter* p = Painter();
    if (!p || Points.size() < 2) return;
    applyPen();
    // Through the pixels' centres, as LineTo draws: at a scale above 100 % a line on the
    // points' corners would cover half of its pixels and half of the neighbours'.
    p->drawPolyline(QPolygonF(toPolygon(Points)).translated(0.5, 0.5));
}

// Closes the outline from the last point back to the first and fills it with the brush.
void TCanvas::Polygon(const std::vector<TPoint>& Points)
{
    QPainter* p = Painter();
    if (!p || Points.size() < 2) return;
    applyPen();
    applyBrush();
    p->drawPolygon(toPolygon(Points));
}

// Inverts the dotted pixels by XOR with white, so drawing the same rectangle a second time takes
// the mark away again.
void TCanvas::DrawFocusRect(const TRect& R)
{
    QPainter* p = Painter();
    if (!p || IsRectEmpty(R)) return;
    // Save and restore leave the painter's pen, brush and mode as they were, so the canvas's
    // applied flags stay true.
    p->save();
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(Qt::white, 1, Qt::DotLine);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    // One less than the size, since the thin outline itself adds a pixel: a rectangle 10 wide is
    // drawn over 10 pixels.
    p->drawRect(QRect(R.Left, R.Top, R.Width() - 1, R.Height() - 1));
    p->restore();
}

// Moves the pen position to the right by the text's advance, so that text or a line can continue
// from its end.
void TCanvas::TextOut(int X, int Y, const std::string& Text)
{
    int w = drawText(X, Y, 0, nullptr, QString::fromUtf8(Text.data(), qsizetype(Text.size())));
    penPos_ = {X + w, Y};
}

// Clips the text to R. With a visible brush the whole of R is filled first, not just the cell
// behind the text.
void TCanvas::TextRect(const TRect& R, int X, int Y, const std::string& Text)
{
    drawText(X, Y, uint32_t(ETO_CLIPPED) | (brush_->GetStyle() != bsClear ? uint32_t(ETO_OPAQUE) : 0u), &R,
             QString::fromUtf8(Text.data(), qsizetype(Text.size())));
}

// Common core of the plain text calls. It returns the advance width even without a painter, so
// that TextOut can still move the pen position.
int TCanvas::drawText(int X, int Y, uint32_t Options, const TRect* Rect, const QString& s)
{
    const QFontMetrics& fm = Metrics();
    int width = fm.horizontalAdvance(s);
    QPainter* p = Painter();
    if (!p) return width;
    bool clip = Rect && (Options & ETO_CLIPPED);
    if (Rect && (Options & ETO_OPAQUE)) p->fillRect(toQRect(*Rect), ToQColor(brush_->GetColor()));
    if (clip) {
        p->save();
        p->setClipRect(toQRect(*Rect), Qt::IntersectClip);
    }
    applyFont();
    // Without ETO_OPAQUE a visible brush paints only the text's own cell; a clear brush lets the
    // background show through.
    if (!(Options & ETO_OPAQUE) && brush_->GetStyle() != bsClear)
        p->fillRect(QRect(X, Y, width, fm.height()), ToQColor(brush_->GetColor()));
    p->setPen(ToQColor(font_->GetColor()));
    // Qt takes the text colour from the painter's pen, so the canvas pen was just overwritten and
    // must be applied again before the next line.
    penApplied_ = false;
    // Y is the top of the text, while Qt expects the baseline, so the ascent is added.
    p->drawText(QPoint(X, Y + fm.ascent()), s);
    if (clip) {
        p->restore();
        // The restore brought back the tools from before the save, which may differ from what the
        // flags claim, so all are applied anew.
        fontApplied_ = penApplied_ = brushApplied_ = false;
    }
    return width;
}

void TCanvas::ExtTextOut(int X, int Y, uint32_t Options, const TRect* Rect, const std::string& Text,
                         const int* Dx)
{
    QString s = QString::fromUtf8(Text.data(), qsizetype(Text.size()));
    if (!Dx) {
        drawText(X, Y, Options, Rect, s);
        return;
    }
    std::u32string u;
    // Splits the text into whole code points, so Dx needs one entry for each of them and not for
    // each UTF-8 byte: "é" takes two bytes but one entry.
    for (char32_t c : s.toUcs4()) u += c;
    ExtTextOut(X, Y, Options, Rect, u, Dx);
}

// Draws each code point in a cell of the width given in Dx, which must hold at least Text.size()
// entries. With a null Dx the font's own advances are used.
void TCanvas::ExtTextOut(int X, int Y, uint32_t Options, const TRect* Rect, const std::u32string& Text,
                         const int* Dx)
{
    QPainter* p = Painter();
    if (!p) return;
    bool clip = Rect && (Options & ETO_CLIPPED);
    if (Rect && (Options & ETO_OPAQUE)) p->fillRect(toQRect(*Rect), ToQColor(brush_->GetColor()));
    if (clip) {
        p->save();
        p->setClipRect(toQRect(*Rect), Qt::IntersectClip);
    }
    applyFont();
    const QFontMetrics& fm = Metrics();
    p->setPen(ToQColor(font_->GetColor()));
    penApplied_ = false;
    int y = Y + fm.ascent();
    if (!Dx) {
        QString s = QString::fromUcs4(Text.data(), qsizetype(Text.size()));
        if (!(Options & ETO_OPAQUE) && brush_->GetStyle() != bsClear)
            p->fillRect(QRect(X, Y, fm.horizontalAdvance(s), fm.height()), ToQColor(brush_->GetColor()));
        p->drawText(QPoint(X, y), s);
    } else {
        int total = 0;
        // The background has to span the cells and not the natural text width: three entries of 8
        // fill 24 pixels whatever the glyphs measure.
        for (size_t i = 0; i < Text.size(); ++i) total += Dx[i];
        if (!(Options & ETO_OPAQUE) && brush_->GetStyle() != bsClear)
            p->fillRect(QRect(X, Y, total, fm.height()), ToQColor(brush_->GetColor()));
        DrawTextInCells(*p, font_->GetQFont(), font_->GetHandle(), X, y, Text, Dx);
    }
    if (clip) {
        p->restore();
        fontApplied_ = penApplied_ = brushApplied_ = false;
    }
}

// Translates the DT_ flags for Qt. Centring wins over right alignment, and vertical alignment
// counts only together with DT_SINGLELINE.
static int qtFlags(uint32_t Flags)
{
    int f = 0;
    if (Flags & DT_CENTER)
        f |= Qt::AlignHCenter;
    else if (Flags & DT_RIGHT)
        f |= Qt::AlignRight;
    else
        f |= Qt::AlignLeft;
    if (Flags & DT_SINGLELINE) {
        f |= Qt::TextSingleLine;
        if (Flags & DT_VCENTER)
            f |= Qt::AlignVCenter;
        else if (Flags & DT_BOTTOM)
            f |= Qt::AlignBottom;
        else
            f |= Qt::AlignTop;
    } else {
        f |= Qt::AlignTop;
    }
    if (Flags & DT_WORDBREAK) f |= Qt::TextWordWrap;
    if (Flags & DT_EXPANDTABS) f |= Qt::TextExpandTabs;
    // Unless DT_NOPREFIX is given, an ampersand marks the next character as a mnemonic instead of
    // being drawn.
    if (!(Flags & DT_NOPREFIX)) f |= Qt::TextShowMnemonic;
    return f;
}

// With DT_CALCRECT it only measures: R keeps its top left corner, gets a new right and bottom, and
// no painter is needed. Otherwise it draws within R and returns the height of the drawn text.
int TCanvas::DrawText(const std::string& Text, TRect& R, uint32_t Flags)
{
    QString s = QString::fromUtf8(Text.data(), qsizetype(Text.size()));
    const QFontMetrics& fm = Metrics();
    int f = qtFlags(Flags);
    if ((Flags & DT_CALCRECT) && (Flags & DT_SINGLELINE)) {
        // Takes out each ampersand that no other follows, because horizontalAdvance would count
        // it. "&Save && Exit" is measured as "Save & Exit".
        if (!(Flags & DT_NOPREFIX)) s.remove(QRegularExpression("&(?!&)"));
        R.Right = R.Left + fm.horizontalAdvance(s);
        R.Bottom = R.Top + fm.height();
        return fm.height();
    }
    if (Flags & DT_CALCRECT) {
        // Wrapped text is measured at the width R has on entry, at least 1. Without wrapping the
        // limit of 1048576 is wide enough to leave lines unbroken.
        QRect limit = (Flags & DT_WORDBREAK) ? QRect(R.Left, R.Top, std::max(1, R.Width()), 1 << 20)
                                             : QRect(R.Left, R.Top, 1 << 20, 1 << 20);
        QRect b = fm.boundingRect(
            limit, f & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom), s);
        // An empty text still counts as one line high, so a rectangle sized by this call does not
        // collapse.
        if (s.isEmpty()) b.setHeight(fm.height());
        R.Right = R.Left + b.width();
        R.Bottom = R.Top + b.height();
        return b.height();
    }
    QPainter* p = Painter();
    if (!p) return 0;
    // Shortened before the background is measured, so the filled cell fits the text that is really
    // drawn.
    if (Flags & DT_END_ELLIPSIS) s = fm.elidedText(s, Qt::ElideRight, R.Width());
    if (brush_->GetStyle() != bsClear) {
        // The text's own cell gets the background, as opaque text does.
        QRect cell = fm.boundingRect(toQRect(R), f, s);
        // The background obeys the same bounds as the text, which is clipped to R unless DT_NOCLIP
        // is set.
        if (!(Flags & DT_NOCLIP)) cell = cell.intersected(toQRect(R));
        p->fillRect(cell, ToQColor(brush_->GetColor()));
    }
    applyFont();
    p->setPen(ToQColor(font_->GetColor()));
    penApplied_ = false;
    QRect out;
    if (Flags & DT_NOCLIP) {
        p->drawText(toQRect(R), f, s, &out);
    } else {
        p->save();
        p->setClipRect(toQRect(R), Qt::IntersectClip);
        p->drawText(toQRect(R), f, s, &out);
        p->restore();
        fontApplied_ = penApplied_ = brushApplied_ = false;
    }
    return out.height();
}

// The height is that of one font line, also for an empty text. Ampersands count as ordinary
// characters here, unlike in DrawText.
TSize TCanvas::TextExtent(const std::string& Text)
{
    const QFontMetrics& fm = Metrics();
    QString s = QString::fromUtf8(Text.data(), qsizetype(Text.size()));
    return {int32_t(fm.horizontalAdvance(s)), int32_t(fm.height())};
}

void TCanvas::Draw(int X, int Y, TGraphic* Graphic)
{
    if (!Graphic || Graphic->Empty()) return;
    Graphic->Draw(this, Bounds(X, Y, Graphic->GetWidth(), Graphic->GetHeight()));
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic)
{
    if (!Graphic || Graphic->Empty()) return;
    Graphic->Draw(this, R);
}

static QPainter::CompositionMode compositionOf(TCopyMode Mode)
{
    switch (Mode) {
        case cmSrcAnd: return QPainter::RasterOp_SourceAndDestination;
        case cmSrcInvert: return QPainter::RasterOp_SourceXorDestination;
        case cmSrcPaint: return QPainter::RasterOp_SourceOrDestination;
        case cmNotSrcCopy: return QPainter::RasterOp_NotSource;
        default: return QPainter::CompositionMode_Source;
    }
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Source, const TRect& SourceRect)
{
    QPainter* p = Painter();
    if (!p || IsRectEmpty(Dest)) return;
    // Black, white and inversion depend on the destination alone, so they are settled before a
    // source is asked for, and Source may be null for them.
    if (copyMode_ == cmBlackness || copyMode_ == cmWhiteness) {
        p->fillRect(toQRect(Dest), copyMode_ == cmBlackness ? Qt::black : Qt::white);
        return;
    }
    if (copyMode_ == cmDstInvert) {
        p->save();
        // This mode inverts what is there and ignores the fill colour, so the black passed below
        // has no effect.
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        p->fillRect(toQRect(Dest), Qt::black);
        p->restore();
        return;
    }
    // Reads the pixels of the source canvas directly; a canvas that offers no image copies
    // nothing.
    QImage* src = Source ? Source->GetImage() : nullptr;
    if (!src) return;
    p->save();
    p->setCompositionMode(compositionOf(copyMode_));
    p->drawImage(toQRect(Dest), *src, toQRect(SourceRect));
    p->restore();
    fontApplied_ = penApplied_ = brushApplied_ = false;
}

// Returns -1 outside the image and on a canvas without one, so the result must be checked before
// it is used as a colour.
TColor TCanvas::GetPixel(int X, int Y)
{
    QImage* img = GetImage();
    if (!img || X < 0 || Y < 0 || X >= img->width() || Y >= img->height()) return -1;
    QRgb c = img->pixel(X, Y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

void TCanvas::SetPixel(int X, int Y, TColor Color)
{
    QPainter* p = Painter();
    if (!p) return;
    p->fillRect(QRect(X, Y, 1, 1), ToQColor(Color));
}

// Replaces the previous clip instead of narrowing it. It lives in the painter and is lost when the
// painter is released.
void TCanvas::SetClipRect(const TRect& R)
{
    if (QPainter* p = Painter()) p->setClipRect(toQRect(R));
}

void TCanvas::SetClipRegion(const TRegion& R)
{
    if (QPainter* p = Painter()) p->setClipRegion(R.Region);
}

void TCanvas::ClearClip()
{
    if (QPainter* p = Painter()) p->setClipping(false);
}

// Without clipping the answer is the whole device. A clip with fractional edges is widened to the
// smallest whole-pixel rectangle around it.
TRect TCanvas::GetClipRect()
{
    QPainter* p = Painter();
    if (!p) return TRect();
    if (p->hasClipping()) return fromQRect(p->clipBoundingRect().toAlignedRect());
    QPaintDevice* d = p->device();
    return d ? Rect(0, 0, d->width(), d->height()) : TRect();
}

// ---- pictures -------------------------------------------------------------------------------

void TGraphic::SetTransparent(bool Value)
{
    if (Value == transparent_) return;
    transparent_ = Value;
    Changed();
}

void TGraphic::Changed()
{
    if (OnChange) OnChange(this);
}

TBitmap::TBitmap() = default;
// Runs before the members are destroyed, so the canvas ends its painter while image_ still exists.
TBitmap::~TBitmap() { delete canvas_; }

// Takes pixels and transparency settings from another bitmap. A null source empties the image but
// keeps this bitmap's transparency settings.
void TBitmap::Assign(TPersistent* Source)
{
    if (auto* b = dynamic_cast<TBitmap*>(Source)) {
        if (b == this) return;
        Dormant();
        // Both canvases let go of their painters: the source before its pixels are copied, this
        // one before image_ is replaced under it.
        b->Dormant();
        image_ = b->image_.copy();
        transparent_ = b->transparent_;
        transparentColor_ = b->transparentColor_;
        transparentMode_ = b->transparentMode_;
        monochrome_ = b->monochrome_;
        Changed();
        return;
    }
    if (!Source) {
        Dormant();
        image_ = QImage();
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

int TBitmap::GetWidth() const { return image_.width(); }
int TBitmap::GetHeight() const { return image_.height(); }

// Keeps the old pixels at the top left, cuts off what no longer fits and fills new area white.
// Growing from 10 by 10 to 20 by 10 leaves columns 10 to 19 white. A zero side empties the image.
void TBitmap::SetSize(int Width, int Height)
{
    Width = std::clamp(Width, 0, 32767);
    Height = std::clamp(Height, 0, 32767);
    if (Width == image_.width() && Height == image_.height()) return;
    Dormant();
    if (Width == 0 || Height == 0) {
        image_ = QImage();
    } else {
        QImage n(Width, Height, QImage::Format_RGB32);
        n.fill(Qt::white);
        if (!image_.isNull()) {
            // The inner block ends this painter before n is handed to image_.
            QPainter p(&n);
            p.drawImage(0, 0, image_);
        }
        image_ = n;
    }
    Changed();
}

// Created on first request and owned by the bitmap, so the pointer stays good for as long as the
// bitmap lives.
TCanvas* TBitmap::GetCanvas()
{
    if (!canvas_) canvas_ = new TBitmapCanvas(this);
    return canvas_;
}

// Gives access to the pixels after releasing the canvas's painter, which is made again at the next
// drawing. Changes made through the reference raise no OnChange.
QImage& TBitmap::Image()
{
    Dormant();
    return image_;
}

const QImage& TBitmap::Image() const { return image_; }

void TBitmap::SetImage(const QImage& Image)
{
    Dormant();
    // Stores one of two 32-bit formats, so that CreateMask can read each scan line as QRgb values.
    // Images with an alpha channel keep it.
    image_ = Image.format() == QImage::Format_RGB32 || Image.format() == QImage::Format_ARGB32_Premultiplied
                 ? Image
                 : Image.convertToFormat(Image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                 : QImage::Format_RGB32);
    Changed();
}

// Call it before reading or replacing image_. The canvas object stays, and its painter is made
// again when next needed, without the former clip.
void TBitmap::Dormant()
{
    if (canvas_) canvas_->Release();
}

TColor TBitmap::GetTransparentColor() const
{
    if (transparentMode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
    if (image_.isNull()) return clDefault;
    // In automatic mode the bottom left pixel gives the transparent colour; an image must exist
    // for that, hence the test above.
    QRgb c = image_.pixel(0, image_.height() - 1);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

// clDefault switches back to automatic choice by pixel, and any other value fixes the colour.
void TBitmap::SetTransparentColor(TColor Value)
{
    transparentColor_ = Value;
    transparentMode_ = Value == clDefault ? tmAuto : tmFixed;
    Changed();
}

// Makes a two-colour image, white where the pixel has the given colour and black elsewhere. An
// image list cuts out the white part.
QImage TBitmap::CreateMask(TColor Color) const
{
    if (image_.isNull()) return QImage();
    // QRgb has red in the high byte and TColor in the low one, so the key is converted: 0x0000FF,
    // red, becomes 0xFF0000. Masking removes alpha from the comparison.
    QRgb key = ToQColor(Color).rgb() & 0xFFFFFF;
    QImage mask(image_.size(), QImage::Format_Mono);
    mask.setColor(0, qRgb(0, 0, 0));
    mask.setColor(1, qRgb(255, 255, 255));
    for (int y = 0; y < image_.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        for (int x = 0; x < image_.width(); ++x) mask.setPixel(x, y, (line[x] & 0xFFFFFF) == key ? 1 : 0);
    }
    return mask;
}

void TBitmap::canvasChanged() { Changed(); }

void TBitmap::Draw(TCanvas* Canvas, const TRect& R)
{
    QPainter* p = Canvas ? Canvas->Painter() : nullptr;
    if (!p || image_.isNull() || IsRectEmpty(R)) return;
    QRect target(R.Left, R.Top, R.Width(), R.Height());
    if (!transparent_) {
        p->drawImage(target, image_);
        return;
    }
    // The transparent pixels are cut out before scaling, so the mask always fits the image.
    QImage cut = image_.convertToFormat(QImage::Format_ARGB32);
    // Alpha is left out on both sides, so a pixel matches by colour alone; a match is set to 0,
    // which is fully transparent.
    QRgb key = ToQColor(GetTransparentColor()).rgb() & 0xFFFFFF;
    for (int y = 0; y < cut.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(cut.scanLine(y));
        for (int x = 0; x < cut.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    p->drawImage(target, cut);
}

void TBitmap::LoadFromFile(const std::string& FileName)
{
    // Loaded into a separate image, so a failed load throws with the current picture still in
    // place.
    QImage img;
    if (!img.load(QString::fromStdString(FileName))) throw EInvalidGraphic("Bitmap image is not valid");
    SetImage(img);
}

void TBitmap::SaveToFile(const std::string& FileName)
{
    // Goes through Image() so that the canvas's painter is finished before the pixels are written.
    if (!Image().save(QString::fromStdString(FileName))) throw EInvalidGraphic("Cannot save the image");
}

QImage* TBitmapCanvas::GetImage() { return &owner_->image_; }

// Opens an owned painter on the bitmap's image. An empty bitmap gets none, and drawing on its
// canvas then does nothing.
void TBitmapCanvas::CreateHandle()
{
    if (owner_->image_.isNull()) return;
    auto* p = new QPainter(&owner_->image_);
    SetPainter(p, true);
}

// Accepts an icon or a bitmap. A bitmap's pixels are taken as they are, without applying its
// transparent colour; the base class handles other sources.
void TIcon::Assign(TPersistent* Source)
{
    if (auto* i = dynamic_cast<TIcon*>(Source)) {
        pixmap_ = i->pixmap_;
        Changed();
        return;
    }
    if (auto* b = dynamic_cast<TBitmap*>(Source)) {
        pixmap_ = QPixmap::fromImage(b->Image());
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

void TIcon::Draw(TCanvas* Canvas, const TRect& R)
{
    QPainter* p = Canvas ? Canvas->Painter() : nullptr;
    if (p && !pixmap_.isNull()) p->drawPixmap(QRect(R.Left, R.Top, R.Width(), R.Height()), pixmap_);
}

void TIcon::LoadFromFile(const std::string& FileName)
{
    QPixmap p;
    if (!p.load(QString::fromStdString(FileName))) throw EInvalidGraphic("Icon image is not valid");
    SetPixmap(p);
}

void TIcon::SaveToFile(const std::string& FileName)
{
    if (!pixmap_.save(QString::fromStdString(FileName))) throw EInvalidGraphic("Cannot save the image");
}

void TIcon::SetPixmap(const QPixmap& P)
{
    pixmap_ = P;
    Changed();
}

TPicture::~TPicture() { delete graphic_; }

void TPicture::Assign(TPersistent* Source)
{
    if (auto* p = dynamic_cast<TPicture*>(Source)) {
        SetGraphic(p->graphic_);
        return;
    }
    if (auto* g = dynamic_cast<TGraphic*>(Source)) {
        SetGraphic(g);
        return;
    }
    if (!Source) {
        SetGraphic(nullptr);
        return;
    }
    TPersistent::Assign(Source);
}

// Keeps a copy of the same class as Value, so the caller remains the owner of what it passed. Null
// empties the picture.
void TPicture::SetGraphic(TGraphic* Value)
{
    TGraphic* n = nullptr;
    if (Value) {
        n = static_cast<TGraphic*>(Value->ClassType()->Create(nullptr));
        n->Assign(Value);
        // Connected after the copy is filled, so that one change of graphic is reported once, by
        // the call at the end.
        n->OnChange = TNotifyEvent(this, &TPicture::changed);
    }
    // The old graphic goes last, because Value may be that very object.
    delete graphic_;
    graphic_ = n;
    changed(nullptr);
}

// Makes sure the picture holds a bitmap. Any other graphic is discarded and not converted, and the
// new empty bitmap is set without raising OnChange.
TBitmap* TPicture::GetBitmap()
{
    if (!dynamic_cast<TBitmap*>(graphic_)) {
        delete graphic_;
        graphic_ = new TBitmap;
        graphic_->OnChange = TNotifyEvent(this, &TPicture::changed);
    }
    return static_cast<TBitmap*>(graphic_);
}

void TPicture::LoadFromFile(const std::string& FileName)
{
    std::string lower;
    for (char c : FileName) lower += char(std::tolower(static_cast<unsigned char>(c)));
    // The extension alone decides, without regard to case: "App.ICO" loads as an icon, anything
    // else as a bitmap.
    TGraphic* g = lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".ico") == 0
                      ? static_cast<TGraphic*>(new TIcon)
                      : new TBitmap;
    // The new graphic belongs to nobody yet, so it is deleted on failure, and the picture keeps
    // its former one.
    try {
        g->LoadFromFile(FileName);
    } catch (...) {
        delete g;
        throw;
    }
    delete graphic_;
    graphic_ = g;
    g->OnChange = TNotifyEvent(this, &TPicture::changed);
    changed(nullptr);
}

void TPicture::SaveToFile(const std::string& FileName)
{
    if (graphic_) graphic_->SaveToFile(FileName);
}

void TPicture::changed(TObject*)
{
    if (OnChange) OnChange(this);
}

void TPicture::DefineProperties(TFiler* Filer)
{
    TPersistent::DefineProperties(Filer);
    // The last argument limits writing to a graphic with content; writeData relies on it, as it
    // uses graphic_ without a test.
    Filer->DefineBinaryProperty(
        "Data", [this](TStream* s) { readData(s); }, [this](TStream* s) { writeData(s); },
        graphic_ && !graphic_->Empty());
}

void TBitmap::DefineProperties(TFiler* Filer)
{
    TGraphic::DefineProperties(Filer);
    Filer->DefineBinaryProperty(
        "Data",
        [this](TStream* s) {
            // The data is a bare PNG without a class name, unlike that of TPicture, and takes up
            // all that remains of the stream. No bytes at all give an empty bitmap.
            QByteArray bytes(qsizetype(s->Remaining()), Qt::Uninitialized);
            if (!bytes.isEmpty()) s->ReadBuffer(bytes.data(), bytes.size());
            QImage img;
            if (!bytes.isEmpty() && !img.loadFromData(bytes, "PNG"))
                throw EInvalidGraphic("The bitmap's data is not a valid image");
            SetImage(img);
        },
        [this](TStream* s) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!Image().save(&buffer, "PNG")) throw EInvalidGraphic("Cannot save the image");
            s->WriteBuffer(bytes.constData(), bytes.size());
        },
        !Empty());
}

// Reads what writeData wrote: a length byte, the class name of that length, then PNG data to the
// end. For "TBitmap" the first byte is 7.
void TPicture::readData(TStream* Stream)
{
    uint8_t n = 0;
    std::string cls;
    if (Stream->Read(&n, 1) == 1) {
        cls.resize(n);
        // A name cut short is cleared, so it ends in the exception for an unknown class below.
        if (Stream->Read(cls.data(), n) != n) cls.clear();
    }
    const bool bitmap = SameText(cls, "TBitmap");
    if (!bitmap && !SameText(cls, "TIcon")) throw EInvalidGraphic("Unknown picture class \"" + cls + "\"");
    QByteArray bytes(qsizetype(Stream->Remaining()), Qt::Uninitialized);
    if (!bytes.isEmpty()) Stream->ReadBuffer(bytes.data(), bytes.size());
    QImage img;
    // Checked before SetGraphic is called, so invalid data leaves the current graphic untouched.
    if (!bytes.isEmpty() && !img.loadFromData(bytes, "PNG"))
        throw EInvalidGraphic("The picture's data is not a valid image");
    if (bitmap) {
        TBitmap b;
        b.SetImage(img);
        // SetGraphic copies, so a local object is enough here.
        SetGraphic(&b);
    } else {
        TIcon i;
        i.SetPixmap(QPixmap::fromImage(img));
        SetGraphic(&i);
    }
}

void TPicture::writeData(TStream* Stream)
{
    const std::string& cls = graphic_->ClassName();
    // The length has to fit one byte, and the same limited count is used for writing the name.
    const uint8_t n = uint8_t(std::min<size_t>(cls.size(), 255));
    Stream->WriteBuffer(&n, 1);
    Stream->WriteBuffer(cls.data(), n);
    QImage img;
    if (auto* b = dynamic_cast<TBitmap*>(graphic_))
        img = b->Image();
    else if (auto* i = dynamic_cast<TIcon*>(graphic_))
        img = i->GetPixmap().toImage();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A graphic that is neither bitmap nor icon leaves img null, which cannot be saved and so ends
    // in this exception.
    if (!img.save(&buffer, "PNG")) throw EInvalidGraphic("Cannot save the image");
    Stream->WriteBuffer(bytes.constData(), bytes.size());
}

// ---- image lists ------------------------------------------------------------------------------

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::~TCustomImageList()
{
    // Links can outlive the list; clearing sender_ keeps their destructors from calling a list
    // that is gone.
    for (TChangeLink* l : links_) l->sender_ = nullptr;
}

// A link belongs to one list at a time, so it leaves its former list first. Registering it again
// with the same list does nothing.
void TCustomImageList::RegisterChanges(TChangeLink* Value)
{
    if (!Value || Value->sender_ == this) return;
    if (Value->sender_) Value->sender_->UnRegisterChanges(Value);
    Value->sender_ = this;
    links_.push_back(Value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Value)
{
    auto it = std::find(links_.begin(), links_.end(), Value);
    if (it == links_.end()) return;
    links_.erase(it);
    Value->sender_ = nullptr;
}

void TCustomImageList::changed()
{
    if (OnChange) OnChange(this);
    // A handler may unregister links (its own or others): walk a copy, skipping the gone.
    const std::vector<TChangeLink*> links = links_;
    // A destroyed link unregisters itself, so the pointer is looked up in the live list before it
    // is used.
    for (TChangeLink* l : links)
        if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->Change();
}

TChangeLink::~TChangeLink()
{
    if (sender_) sender_->UnRegisterChanges(this);
}

void TChangeLink::Change()
{
    if (OnChange) OnChange(sender_);
}

// The stored images have the old size, so a real change empties the list, and the caller must add
// them again. Clear also does the notifying.
void TCustomImageList::SetWidth(int Value)
{
    Value = std::clamp(Value, 1, 1024);
    if (Value == width_) return;
    width_ = Value;
    Clear();
}

void TCustomImageList::SetHeight(int Value)
{
    Value = std::clamp(Value, 1, 1024);
    if (Value == height_) return;
    height_ = Value;
    Clear();
}

// Brings an image to the list's size, with the masked part transparent.
QPixmap TCustomImageList::makeImage(TBitmap* Image, const QImage* Mask) const
{
    QImage img = Image ? Image->Image().convertToFormat(QImage::Format_ARGB32) : QImage();
    // A missing image becomes a transparent one, so that the entry still takes its place and later
    // indexes stay as expected.
    if (img.isNull()) {
        img = QImage(width_, height_, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
    }
    if (Mask && !Mask->isNull()) {
        // Stretched to the image first, so both can be walked row by row with the same
        // coordinates.
        QImage m = Mask->convertToFormat(QImage::Format_RGB32).scaled(img.size());
        for (int y = 0; y < img.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            const QRgb* ml = reinterpret_cast<const QRgb*>(m.constScanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if (qRed(ml[x]) > 127) line[x] = 0;
        }
    }
    // Scaled after the mask is applied, so the smoothing does not blend the mask colour into the
    // edges. The aspect ratio is not kept.
    if (img.width() != width_ || img.height() != height_)
        img = img.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(img);
}

int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask)
{
    QImage m = Mask ? Mask->Image() : QImage();
    images_.push_back(makeImage(Image, Mask ? &m : nullptr));
    changed();
    return Count() - 1;
}

// With clDefault the bitmap's own transparent colour serves as the key. A null image gives a null
// mask, and a transparent entry is added.
int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor)
{
    QImage m;
    if (Image) m = Image->CreateMask(MaskColor == clDefault ? Image->GetTransparentColor() : MaskColor);
    images_.push_back(makeImage(Image, &m));
    changed();
    return Count() - 1;
}

int TCustomImageList::AddIcon(TIcon* Icon)
{
    QPixmap p = Icon ? Icon->GetPixmap() : QPixmap();
    // An empty icon gets a transparent picture, so the returned index still stands for an entry.
    if (p.isNull()) {
        p = QPixmap(width_, height_);
        p.fill(Qt::transparent);
    }
    images_.push_back(p.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    changed();
    return Count() - 1;
}

// An index out of range throws here, while Delete and Draw quietly ignore one.
void TCustomImageList::Replace(int Index, TBitmap* Image, TBitmap* Mask)
{
    if (Index < 0 || Index >= Count()) throw EInvalidOperation("Invalid image list index");
    QImage m = Mask ? Mask->Image() : QImage();
    images_[size_t(Index)] = makeImage(Image, Mask ? &m : nullptr);
    changed();
}

void TCustomImageList::Delete(int Index)
{
    if (Index < 0 || Index >= Count()) return;
    // Later images move down by one, so indexes kept elsewhere for them no longer fit.
    images_.erase(images_.begin() + Index);
    changed();
}

void TCustomImageList::Clear()
{
    images_.clear();
    changed();
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled)
{
    QPainter* p = Canvas ? Canvas->Painter() : nullptr;
    if (!p || Index < 0 || Index >= Count()) return;
    if (Enabled) {
        p->drawPixmap(X, Y, images_[size_t(Index)]);
        return;
    }
    QImage g = images_[size_t(Index)].toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < g.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(g.scanLine(y));
        for (int x = 0; x < g.width(); ++x) {
            // Turns the pixel grey and lifts it into the upper half of the range: black becomes
            // 128 and white 255. Alpha is kept, so the shape stays.
            int v = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(v, v, v, qAlpha(line[x]));
        }
    }
    p->drawImage(X, Y, g);
}

// Gives the entry as an opaque bitmap over the list's background colour, or over white when that
// is clNone. False leaves Image unchanged.
bool TCustomImageList::GetBitmap(int Index, TBitmap* Image)
{
    if (!Image || Index < 0 || Index >= Count()) return false;
    QImage img(width_, height_, QImage::Format_RGB32);
    img.fill(bkColor_ == clNone ? Qt::white : ToQColor(bkColor_));
    QPainter p(&img);
    p.drawPixmap(0, 0, images_[size_t(Index)]);
    // Ended before the image is passed on, so that no painter is still active on it.
    p.end();
    Image->SetImage(img);
    return true;
}

// Replaces each control character by one space, so the length stays the same: a carriage return
// and line feed between two words become two spaces.
QString OneLineText(const std::string& Text)
{
    QString s = QString::fromStdString(Text);
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QChar(u' ');
    return s;
}
