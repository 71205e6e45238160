// Skins: the colours, options and painting of toolbars, menus, popups and dock frames.
#include "toolbars/BarSkinUnit.h"

#include "platform/visual/extctrls.h"
#include "platform/visual/qorwidget.h"
#include "toolbars/Barcommon.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

// Holds the colours and options of toolbar skins, carries changes to the windows that registered
// for them, and shades the strips that form a popup's shadow. A setter stores its value,
// recalculates colours where the look or colour set calls for it, and passes the value on to one
// shared default skin if this skin carries the default flag. The manager copies the first skin to
// join, or a chosen one, into that shared skin, and restores it from a snapshot once no skin is
// left. TShadow works apart from this: Prepare builds and shades its picture, Paint shows it, and
// UnPrepare drops it.
QOR_IMPLEMENT_CLASS(TBarColors, TPersistent, "Barskinunit") {}
QOR_IMPLEMENT_CLASS(TBarBaseSkin, TComponent, "Barskinunit") {}
QOR_IMPLEMENT_CLASS(TBarSkin, TBarBaseSkin, "Barskinunit") {}
QOR_IMPLEMENT_CLASS(TShadow, TCustomControl, "Barskinunit") {}

// One value for all skins: SetBarSkin rewrites it, to 11 for tbsOfficeXP and 12 otherwise, so the
// skin whose look changed last decides.
int tbChevronSize = 12;

// As this is constantly false, SetBarSkin turns a request for tbsNativeXP into tbsWindowsXP.
bool IsThemeActive() { return false; }

// clang-format off
// Property index (1..28) to colour.
static const TBarSkinColor colorOfIndex[BarSkinColorCount] = {
    cFace, cPopup, cBorder, cToolbar, cImageList, cDockBorderIn, cDockBorderOut, cDockBorderTitle,
    cDragHandle, cChecked, cCheckedOver, cSelBar, cSelBarBorder, cSelItem, cSelItemBorder, cSelPushed,
    cSelPushedBorder, cSeparator, cImgListShadow, cGradStart, cGradEnd, cPopupGradStart, cPopupGradEnd,
    cImgGradStart, cImgGradEnd, cText, cHighlightText, cCaptionText,
};
// clang-format on

TBarSkinColor SkinColorOfIndex(int Index)
{
    // Indexes count from 1, so 1 gives cFace and 28 gives cCaptionText. Others fall back to cFace,
    // which is why GetSkinColor and SetSkinColor test the range themselves first.
    return Index >= 1 && Index <= BarSkinColorCount ? colorOfIndex[Index - 1] : cFace;
}

// ---- colours ----------------------------------------------------------------------------------

TPersistent* TBarColors::GetOwner() { return owner_; }

TColor TBarColors::GetSkinColor(int Index) const
{
    if (Index < 1 || Index > BarSkinColorCount) return clNone;
    return values_[SkinColorOfIndex(Index)];
}

void TBarColors::SetSkinColor(int Index, TColor Value)
{
    // Single colours can be changed only in a custom set; in the other sets the call is silently
    // ignored, so switch the set first.
    if (!owner_ || owner_->GetColorSet() != tbcCustom || Index < 1 || Index > BarSkinColorCount) return;
    TBarSkinColor c = SkinColorOfIndex(Index);
    values_[c] = Value;
    // values_ keeps the colour as given, possibly a system colour, while rgb_ holds it resolved.
    // The two must change together.
    rgb_[c] = ColorToRGB(Value);
    if (owner_->GetIsDefaultSkin() && DefaultSkin() != owner_) {
        // The shared skin's arrays are written directly, since its own SetSkinColor would refuse
        // the colour while its set is not custom.
        TBarColors* d = DefaultSkin()->GetColors();
        d->values_[c] = Value;
        d->rgb_[c] = rgb_[c];
    }
    owner_->RepaintRegisteredClasses();
}

// ---- skins ------------------------------------------------------------------------------------

TBarBaseSkin::TBarBaseSkin(TComponent* AOwner) : TComponent(AOwner)
{
    colors_ = new TBarColors(this);
    captionFont_ = new TFont;
    captionFont_->SetStyle(fsBold);
    // A second bold font kept apart from captionFont_, so that SetParentFont(true) has something
    // to go back to after the caption font was changed.
    keptFont_ = new TFont;
    keptFont_->SetStyle(fsBold);
    CalculateColorSet();
}

TBarBaseSkin::~TBarBaseSkin()
{
    delete colors_;
    delete captionFont_;
    delete keptFont_;
}

void TBarBaseSkin::passOn(const std::function<void(TBarBaseSkin*)>& F)
{
    // The second test stops the recursion: the setter that F calls on the shared skin comes back
    // here and must not forward to itself.
    if (isDefault_ && DefaultSkin() != this) F(DefaultSkin());
}

void TBarBaseSkin::SetBarSkin(TBarSkins Value)
{
    // This compares the requested look, before the substitution below. Asking for tbsNativeXP on a
    // skin that is already tbsWindowsXP therefore runs the whole method again.
    if (Value == skinType_) return;
    if (Value == tbsNativeXP && (!IsWindowsXP() || !IsThemeActive())) Value = tbsWindowsXP;
    skinType_ = Value;
    tbChevronSize = 12;
    switch (Value) {
        case tbsOfficeXP:
            // Only the named option bits change and the others survive. A caller who wants
            // different options must set them after the look, as Assign does.
            options_ = (options_ & ~tboPopupOverlap) | tboShadow | tboBlendedImages;
            shadowStyle_ = sOfficeXP;
            tbChevronSize = 11;
            // A custom set outlives a change of look with its colours untouched; any other set is
            // replaced by the one that belongs to the look.
            if (colorSet_ != tbcCustom) {
                colorSet_ = tbcOfficeXP;
                CalculateColorSet();
            }
            break;
        case tbsWindowsXP:
        case tbsNativeXP:
            options_ = (options_ & ~tboBlendedImages) | tboPopupOverlap | tboShadow;
            shadowStyle_ = sWindowsXP;
            if (colorSet_ != tbcCustom) {
                colorSet_ = tbcWindowsXP;
                CalculateColorSet();
            }
            break;
        // The classic look leaves options, shadow style and colours as they were.
        case tbsDisabled: break;
    }
    passOn([Value](TBarBaseSkin* d) { d->SetBarSkin(Value); });
    RepaintRegisteredClasses();
}

void TBarBaseSkin::SetTBColorSet(TBarColorSets Value)
{
    // A classic skin ignores colour sets, so the look has to be set before the set.
    if (skinType_ == tbsDisabled || Value == colorSet_) return;
    colorSet_ = Value;
    // Switching to custom keeps the present colours as the starting point for single changes.
    if (Value != tbcCustom) CalculateColorSet();
    passOn([Value](TBarBaseSkin* d) { d->SetTBColorSet(Value); });
    RepaintRegisteredClasses();
}

void TBarBaseSkin::SetOptions(TBarOptions Value)
{
    options_ = Value;
    passOn([Value](TBarBaseSkin* d) { d->SetOptions(Value); });
    RepaintRegisteredClasses();
}

void TBarBaseSkin::SetCaptionFont(TFont* Value)
{
    if (Value != captionFont_) captionFont_->Assign(Value);
    parentFont_ = false;
    passOn([this](TBarBaseSkin* d) { d->SetCaptionFont(captionFont_); });
    RepaintRegisteredClasses();
}

void TBarBaseSkin::SetParentFont(bool Value)
{
    parentFont_ = Value;
    // Turning the flag off only records it; the caption font stays as it is.
    if (Value) captionFont_->Assign(keptFont_);
    passOn([Value](TBarBaseSkin* d) { d->SetParentFont(Value); });
    RepaintRegisteredClasses();
}

void TBarBaseSkin::SetGradSel(TBarGradDir Value)
{
    // Unlike SetOptions, this and the next three setters pass the value on but do not repaint the
    // registered windows.
    gradient_ = Value;
    passOn([Value](TBarBaseSkin* d) { d->SetGradSel(Value); });
}

void TBarBaseSkin::SetPopupStyle(TBarPopupStyle Value)
{
    popupStyle_ = Value;
    passOn([Value](TBarBaseSkin* d) { d->SetPopupStyle(Value); });
}

void TBarBaseSkin::SetImgBackStyle(TBarImgBackStyle Value)
{
    imgBackStyle_ = Value;
    passOn([Value](TBarBaseSkin* d) { d->SetImgBackStyle(Value); });
}

void TBarBaseSkin::SetShadowStyle(TShadowStyle Value)
{
    shadowStyle_ = Value;
    passOn([Value](TBarBaseSkin* d) { d->SetShadowStyle(Value); });
}

void TBarBaseSkin::SetDefault(bool Value)
{
    isDefault_ = Value;
    // Only a TBarSkin can be known to the manager; a plain base skin just keeps the flag. Clearing
    // the flag puts the shared skin back to the snapshot.
    if (auto* self = dynamic_cast<TBarSkin*>(this))
        BarSkinManager()->SetSkinAsDefault(Value ? self : nullptr);
    RepaintRegisteredClasses();
}

TColor TBarBaseSkin::RGBColor(int Color) const
{
    // Color is the zero-based TBarSkinColor value here, not the property index that starts at 1.
    if (Color < 0 || Color >= BarSkinColorCount) return clWhite;
    return colors_->RGBValue(TBarSkinColor(Color));
}

void TBarBaseSkin::CalculateColorSet()
{
    switch (colorSet_) {
        case tbcOfficeXP: OfficeXPColorSet(); break;
        case tbcWindowsXP: WindowsXPColorSet(); break;
        case tbcCustom: break;
    }
}

void TBarBaseSkin::OfficeXPColorSet()
{
    // The order of the entries matters, because later ones read earlier ones through Value:
    // cSelItem needs cSelBar, and cChecked needs cSelPushed. Blended entries are fixed RGB values
    // from this moment, while plain ones such as clBtnFace are stored as system colours.
    TBarColors& c = *colors_;
    c.Put(cFace, clBtnFace);
    c.Put(cPopup, BlendColors(clWindow, clBtnFace, 0.15));
    // The weight belongs to the second colour: a shadow channel of 128 blended with black at 0.2
    // becomes 102.
    c.Put(cBorder, BlendColors(clBtnShadow, clBlack, 0.2));
    c.Put(cToolbar, BlendColors(clBtnFace, clWindow, 0.16));
    c.Put(cImageList, BlendColors(clBtnFace, clWindow, 0.16));
    c.Put(cDragHandle, BlendColors(clBtnShadow, clWindow, 0.231));
    c.Put(cSelBar, BlendColors(clHighlight, clWindow, 0.7));
    c.Put(cSelItem, c.Value(cSelBar));
    c.Put(cSelBarBorder, clHighlight);
    c.Put(cSelItemBorder, clHighlight);
    c.Put(cSelPushed, BlendColors(clHighlight, clWindow, 0.601));
    c.Put(cSelPushedBorder, clHighlight);
    // Two blends: face and window are mixed first, then that mix makes up 79.4 percent of the
    // result, leaving only a tint of the pushed colour.
    c.Put(cChecked, BlendColors(c.Value(cSelPushed), BlendColors(clBtnFace, clWindow, 0.44), 0.794));
    c.Put(cCheckedOver, c.Value(cSelPushed));
    c.Put(cDockBorderIn, BlendColors(clBtnShadow, clBlack, 0.15));
    c.Put(cDockBorderOut, BlendColors(clBtnShadow, clBlack, 0.15));
    c.Put(cDockBorderTitle, clBtnShadow);
    c.Put(cImgListShadow, BlendColors(clHighlight, clBtnShadow, 0.701));
    // A channel of 128 gains 15 * 127 / 100 = 19 and becomes 147.
    c.Put(cSeparator, ColorLighter(clBtnShadow, 15));
    c.Put(cGradStart, ColorLighter(c.Value(cSelItem), 70));
    c.Put(cGradEnd, c.Value(cSelItem));
    c.Put(cPopupGradStart, c.Value(cImageList));
    c.Put(cPopupGradEnd, ColorLighter(c.Value(cImageList), 70));
    c.Put(cImgGradStart, c.Value(cImageList));
    c.Put(cImgGradEnd, ColorDarker(c.Value(cImageList), 50));
    c.Put(cText, clWindowText);
    c.Put(cHighlightText, clWindowText);
    c.Put(cCaptionText, clHighlightText);
    AssignColorsToRGB();
}

void TBarBaseSkin::WindowsXPColorSet()
{
    // As in OfficeXPColorSet, entries build on earlier ones: cSelItem feeds the pushed and
    // gradient colours, so it must be put before them.
    TBarColors& c = *colors_;
    c.Put(cFace, clMenu);
    c.Put(cPopup, clWindow);
    c.Put(cBorder, clBtnShadow);
    c.Put(cToolbar, clBtnFace);
    c.Put(cImageList, clMenu);
    c.Put(cDragHandle, clBtnShadow);
    c.Put(cSelBar, clWindow);
    c.Put(cSelItem, ColorLighter(clHighlight, 13));
    c.Put(cSelBarBorder, clBtnShadow);
    c.Put(cSelItemBorder, clHighlight);
    c.Put(cSelPushed, ColorDarker(c.Value(cSelItem), 20));
    c.Put(cSelPushedBorder, c.Value(cSelItem));
    c.Put(cChecked, c.Value(cSelBar));
    c.Put(cCheckedOver, c.Value(cSelPushed));
    c.Put(cDockBorderIn, c.Value(cPopup));
    c.Put(cDockBorderOut, clBlack);
    c.Put(cDockBorderTitle, clWindow);
    c.Put(cImgListShadow, clBtnShadow);
    c.Put(cSeparator, c.Value(cBorder));
    c.Put(cGradStart, ColorLighter(c.Value(cSelItem), 70));
    c.Put(cGradEnd, c.Value(cSelItem));
    c.Put(cPopupGradStart, ColorLighter(c.Value(cSelItem), 40));
    // Lightening by 100 percent gives white whatever cSelItem is, so this gradient and the image
    // strip's both end in white.
    c.Put(cPopupGradEnd, ColorLighter(c.Value(cSelItem), 100));
    c.Put(cImgGradStart, ColorLighter(c.Value(cSelItem), 50));
    c.Put(cImgGradEnd, ColorLighter(c.Value(cSelItem), 100));
    c.Put(cText, clWindowText);
    c.Put(cHighlightText, clHighlightText);
    c.Put(cCaptionText, clWindowText);
    AssignColorsToRGB();
}

// Both built-in sets end here. A system colour is resolved at this moment, so a later change of
// the desktop colours does not reach the resolved values by itself.
void TBarBaseSkin::AssignColorsToRGB()
{
    // Every colour the screen shows is a true colour here, so the nearest is the colour itself.
    for (int i = 0; i < BarSkinColorCount; ++i)
        colors_->PutRGB(TBarSkinColor(i), ColorToRGB(colors_->Value(TBarSkinColor(i))));
}

void TBarBaseSkin::RegisterDockable(TWinControl* Obj)
{
    // Null and repeated windows are ignored. The list holds bare pointers that
    // RepaintRegisteredClasses follows, so a window must unregister before it is destroyed.
    if (Obj && std::find(registered_.begin(), registered_.end(), Obj) == registered_.end())
        registered_.push_back(Obj);
}

bool TBarBaseSkin::UnregisterDockable(TWinControl* Obj)
{
    auto it = std::find(registered_.begin(), registered_.end(), Obj);
    if (it == registered_.end()) return false;
    registered_.erase(it);
    return true;
}

void TBarBaseSkin::RepaintRegisteredClasses()
{
    // A window may unregister while it repaints: walk a copy and skip those gone meanwhile.
    std::vector<TWinControl*> list = registered_;
    for (TWinControl* w : list) {
        if (std::find(registered_.begin(), registered_.end(), w) == registered_.end()) continue;
        if (!w->HandleAllocated() || !w->Showing()) continue;
        // A result other than 0 means the window has dealt with the change itself and needs no
        // forced layout.
        if (w->Perform(CM_BARSKINCHANGED, 0, 0) == 0) {
            // Force the layout: one pixel smaller and back, then paint in the new look.
            int h = w->GetHeight();
            w->SetBounds(w->GetLeft(), w->GetTop(), w->GetWidth(), std::max(h - 1, 0));
            w->SetBounds(w->GetLeft(), w->GetTop(), w->GetWidth(), h);
        }
        w->Invalidate();
    }
}

void TBarBaseSkin::RegisterChanges(void* Key, TChangeProc Proc)
{
    // The first procedure registered for a Key stays; to replace it, call UnregisterChanges before
    // registering again.
    for (auto& c : changes_)
        if (c.first == Key) return;
    changes_.emplace_back(Key, std::move(Proc));
}

void TBarBaseSkin::UnregisterChanges(void* Key)
{
    changes_.erase(
        std::remove_if(changes_.begin(), changes_.end(), [Key](auto& c) { return c.first == Key; }),
        changes_.end());
}

int TBarBaseSkin::GetPopupNCSize() const
{
    switch (skinType_) {
        // The border is 3 only while both the popup style and the image background are at their
        // defaults; changing either one makes it 1.
        case tbsWindowsXP: return popupStyle_ != tbpsDefault || imgBackStyle_ != tbimsDefault ? 1 : 3;
        case tbsOfficeXP: return 2;
        default: return 3;
    }
}

void TBarBaseSkin::Assign(TPersistent* Source)
{
    // A null Source or one of another class gives null here and is left to the base class.
    auto* src = dynamic_cast<TBarBaseSkin*>(Source);
    if (!src) {
        TComponent::Assign(Source);
        return;
    }
    // The look first and then the colour set, so that a custom set's colours are taken in full:
    // copying the colours before the set would leave this skin custom with its old colours.
    SetBarSkin(src->skinType_);
    SetTBColorSet(src->colorSet_);
    // SetSkinColor accepts colours only once this skin's set is custom, so the test is on this
    // skin and not on the source.
    if (colorSet_ == tbcCustom)
        for (int i = 1; i <= BarSkinColorCount; ++i) colors_->SetSkinColor(i, src->colors_->GetSkinColor(i));
    SetGradSel(src->gradient_);
    // Options and shadow style must follow SetBarSkin, which overwrites both with the defaults of
    // the look.
    SetOptions(src->options_);
    SetShadowStyle(src->shadowStyle_);
    SetPopupStyle(src->popupStyle_);
    SetImgBackStyle(src->imgBackStyle_);
    SetTag(src->GetTag());
}

// The first skin to join becomes the default, so its later property changes also reach the shared
// skin.
TBarSkin::TBarSkin(TComponent* AOwner) : TBarBaseSkin(AOwner) { BarSkinManager()->AddSkin(this); }

TBarSkin::~TBarSkin()
{
    // Done while the skin is still in the manager's list and its colours exist: if it is the
    // default, the shared skin turns classic with it, and the windows repaint before the skin is
    // gone.
    SetBarSkin(tbsDisabled);
    try {
        BarSkinManager()->RemoveSkin(this);
    } catch (const ESkinError&) {
        // Never raised for a skin that joined on construction.
    }
}

// ---- the manager ------------------------------------------------------------------------------

namespace {
// Both are created on first request by the functions below, so skins built during static
// initialisation find them whatever the order.
TBarBaseSkin* defaultSkin = nullptr;
TBarSkinManager* manager = nullptr;

// Copies everything of a skin that the snapshot keeps, also while Target is classic (where the
// setters would ignore the colour set).
void copyWhole(TBarBaseSkin* Target, TBarBaseSkin* Source)
{
    Target->Assign(Source);
    Target->SetBarSkin(Source->GetSkinType());
}
}  // namespace

TBarBaseSkin* DefaultSkin()
{
    if (!defaultSkin) {
        // This must be a plain TBarBaseSkin: the TBarSkin constructor asks for the manager, whose
        // constructor asks for DefaultSkin again.
        defaultSkin = new TBarBaseSkin(nullptr);
        defaultSkin->SetBarSkin(tbsDisabled);
        defaultSkin->SetOptions(0);
    }
    return defaultSkin;
}

TBarSkinManager* BarSkinManager()
{
    if (!manager) manager = new TBarSkinManager;
    return manager;
}

TBarSkinManager::TBarSkinManager()
{
    // The snapshot records the shared skin's look and options at the manager's creation, before
    // AddSkin can copy a skin over them.
    snapshot_ = new TBarBaseSkin(nullptr);
    snapshot_->SetBarSkin(DefaultSkin()->GetSkinType());
    snapshot_->SetOptions(DefaultSkin()->GetOptions());
}

TBarSkinManager::~TBarSkinManager()
{
    // Needs the snapshot, so it has to come before the delete.
    RestoreDefault();
    delete snapshot_;
}

void TBarSkinManager::RestoreDefault()
{
    TBarBaseSkin* d = DefaultSkin();
    d->SetBarSkin(snapshot_->GetSkinType());
    if (snapshot_->GetSkinType() == tbsDisabled) {
        // The classic look ignores colour-set changes: put the snapshot's set back directly.
        d->colorSet_ = snapshot_->colorSet_;
        // Called directly because SetTBColorSet, which would normally do it, returns at once on a
        // classic skin.
        d->CalculateColorSet();
    }
    copyWhole(d, snapshot_);
}

int TBarSkinManager::AddSkin(TBarSkin* Skin)
{
    auto it = std::find(skins_.begin(), skins_.end(), Skin);
    // A skin added twice keeps its first position, and that index is returned.
    if (it != skins_.end()) return int(it - skins_.begin());
    skins_.push_back(Skin);
    if (skins_.size() == 1) {
        DefaultSkin()->Assign(Skin);
        // Set on the field directly; SetDefault would go through the manager and copy the skin a
        // second time.
        Skin->isDefault_ = true;
    }
    return int(skins_.size()) - 1;
}

void TBarSkinManager::RemoveSkin(TBarSkin* Skin)
{
    auto it = std::find(skins_.begin(), skins_.end(), Skin);
    if (it == skins_.end()) throw ESkinError(SSkinNotInManagerRemove);
    bool wasDefault = Skin->isDefault_;
    skins_.erase(it);
    // The flag moves to the skin that joined earliest among those left. The shared skin returns to
    // the snapshot only when the list is empty.
    if (wasDefault && !skins_.empty())
        skins_.front()->isDefault_ = true;
    else if (skins_.empty())
        RestoreDefault();
}

void TBarSkinManager::SetSkinAsDefault(TBarSkin* Skin)
{
    if (!Skin) {
        RestoreDefault();
        return;
    }
    // Checked before the flags are touched, so a throw leaves the current default in place.
    if (std::find(skins_.begin(), skins_.end(), Skin) == skins_.end()) throw ESkinError(SSkinNotInManager);
    // Clearing all flags first keeps a single default; two flagged skins would both pass their
    // changes on to the shared one.
    for (TBarSkin* s : skins_) s->isDefault_ = false;
    Skin->isDefault_ = true;
    DefaultSkin()->Assign(Skin);
}

// ---- the popup shadow -------------------------------------------------------------------------

namespace {
inline TColor pixelToColor(uint32_t P) { return RGB((P >> 16) & 0xFF, (P >> 8) & 0xFF, P & 0xFF); }
// Image pixels are 0xAARRGGBB. The alpha was dropped by pixelToColor, so shaded pixels are written
// back opaque.
inline uint32_t colorToPixel(TColor C)
{
    return 0xFF000000u | (uint32_t(GetRValue(C)) << 16) | (uint32_t(GetGValue(C)) << 8) |
           uint32_t(GetBValue(C));
}

// Pixel access for ShadeShadowImage. Img is a reference, so the caller's image is changed in
// place. Both darken and blend skip points outside the image, which lets the loops run past the
// end of a short strip; only darken looks at the clip range.
struct Shader {
    QImage& Img;
    bool Vertical;
    int ClipStart, ClipFinish;
    // Both ends must be above 0 for clipping to apply. The range is inclusive: 10 to 20 leaves 11
    // pixels along the strip undarkened.
    bool ClipOn() const { return ClipStart > 0 && ClipFinish > 0; }
    // The coordinate along the strip is y for a vertical strip, x for a horizontal one.
    bool clipped(int X, int Y) const
    {
        int along = Vertical ? Y : X;
        return ClipOn() && along >= ClipStart && along <= ClipFinish;
    }
    bool inside(int X, int Y) const { return X >= 0 && Y >= 0 && X < Img.width() && Y < Img.height(); }
    uint32_t* at(int X, int Y) { return reinterpret_cast<uint32_t*>(Img.scanLine(Y)) + X; }
    void darken(int X, int Y, int Amount, bool ClipTest = true)
    {
        if (!inside(X, Y) || (ClipTest && clipped(X, Y))) return;
        *at(X, Y) = colorToPixel(ColorDarkerRGB(pixelToColor(*at(X, Y)), Amount));
    }
    void blend(int X, int Y, double W)
    {
        if (!inside(X, Y)) return;
        *at(X, Y) = colorToPixel(BlendColors(pixelToColor(*at(X, Y)), RGB(30, 30, 30), W));
    }
};

// clang-format off
// The top corner of a vertical strip in the newer desktop look, by (row - T, column).
const double xpTopCorner[4][4] = {
    {0.1, 0.031, 0, 0},
    {0.175, 0.1, 0.031, 0},
    {0.245, 0.175, 0.1, 0.01},
    {0.315, 0.245, 0.175, 0.031},
};
// clang-format on

double xpEndCorner(int J, int Y)
{
    // J counts columns inward from the right end. The order of the tests matters: J = 1 in row 3
    // takes 0.05 here, not the 0.2 of the next line.
    if (Y == 3 || J == 0) return 0.05;
    if (J == 1) return 0.2;
    if (Y == 2) return 0.2;  // j 2 or 3, row 2
    if (J == 3 && Y == 0) return 0.5;
    return 0.35;  // (3, 1), (2, 0), (2, 1)
}
}  // namespace

void ShadeShadowImage(QImage& Image, bool Vertical, TShadowStyle Style, bool Corner1, bool Corner2,
                      int ClipStart, int ClipFinish)
{
    if (Image.isNull()) return;
    // Shader reads each pixel as 32 bits with red, green and blue in fixed places, so any other
    // format has to be converted first.
    if (Image.format() != QImage::Format_ARGB32 && Image.format() != QImage::Format_RGB32)
        Image = Image.convertToFormat(QImage::Format_RGB32);
    const int T = ShadowThickness;
    const int W = Image.width(), H = Image.height();
    Shader s{Image, Vertical, ClipStart, ClipFinish};
    // Runs that would pass the strip's end stop at its last pixel.
    if (Style == sOfficeXP) {
        if (Vertical) {
            for (int x = 0; x < T; ++x) {
                // The first T rows stay untouched, then the shadow fades in. With T = 4, column 0
                // goes from 25 in row 4 to 40 in row 7, and column 3 starts at 10.
                if (Corner1)
                    for (int y = T; y <= 2 * T - 1; ++y) s.darken(x, y, 40 - 5 * (2 * T - 1 - y + x));
                // The full run fades outward by column: 60, 45, 30, 15.
                for (int y = 2 * T; y <= std::min(H - T + 3, H - 1); ++y) s.darken(x, y, 60 - 15 * x);
            }
        } else {
            for (int y = 0; y < T; ++y) {
                if (Corner1)
                    for (int x = 0; x < T; ++x) s.darken(x, y, 60 - 5 * (2 * T - 1 - x + y));
                for (int x = T; x <= W - T - 1; ++x) s.darken(x, y, 60 - 15 * y);
                // j counts from the right end. With T = 4, row 0 is darkened by 20 at the very end
                // and by 35 at j = 3. The false switches the clip test off, so this corner is
                // drawn even within the clip range.
                if (Corner2)
                    for (int j = 0; j < T; ++j) s.darken(W - 1 - j, y, 5 * (2 * T - 1 - y + j) - 15, false);
            }
        }
        return;
    }
    if (Vertical) {
        for (int x = 0; x < T; ++x) {
            // The table has four rows and four columns, so ShadowThickness must not exceed 4
            // without extending it.
            if (Corner1)
                for (int y = T; y <= 2 * T - 1; ++y) s.blend(x, y, xpTopCorner[y - T][x]);
            // Here the fade is a weight towards RGB(30, 30, 30): 0.5, 0.35, 0.2 and 0.05 by
            // column.
            for (int y = 2 * T; y <= std::min(H - T + 3, H - 1); ++y) s.blend(x, y, (50 - 15 * x) / 100.0);
        }
    } else {
        for (int y = 0; y < T; ++y) {
            // With T = 4 the weight is 0.316 at x = 3, y = 0, but at x = 0, y = 3 the formula
            // gives -0.11. The max turns that into 0, since a negative weight would move the pixel
            // away from the dark colour.
            if (Corner1)
                for (int x = 0; x < T; ++x)
                    s.blend(x, y, std::max(0.0, (60 - 7.1 * (2 * T + y - x - 1)) / 100.0));
            for (int x = T; x <= W - T - 1; ++x) s.blend(x, y, (50 - 15 * y) / 100.0);
            if (Corner2)
                for (int j = 0; j < T; ++j) s.blend(W - 1 - j, y, xpEndCorner(j, y));
        }
    }
}

TShadow::TShadow(TComponent* AOwner, bool Vertical) : TCustomControl(AOwner), vertical_(Vertical)
{
    floating_ = true;
    visible_ = false;
    SetTabStop(false);
    ControlStyle = csOpaque;
}

TShadow::~TShadow() = default;

QWidget* TShadow::CreateWidget(QWidget* Parent)
{
    (void)Parent;
    auto* w = new QorWidget(this, nullptr);
    // The shadow takes no mouse events itself.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

void TShadow::Prepare()
{
    if (prepared_) return;
    // Set before the paint messages are processed, so a call that comes back here meanwhile
    // returns at once. Position, size, style, corners and clip range must be set before Prepare;
    // later changes show only after UnPrepare and a new Prepare.
    prepared_ = true;
    ProcessPaintMessages();
    QImage captured;
    // Where the platform lets a program read the screen, the shadow darkens what lies under it.
    if (QGuiApplication::platformName() == "xcb")
        if (QScreen* screen = QGuiApplication::screenAt(QPoint(GetLeft(), GetTop())))
            captured = screen
                           ->grabWindow(0, GetLeft() - screen->geometry().left(),
                                        GetTop() - screen->geometry().top(), GetWidth(), GetHeight())
                           .toImage();
    // A capture of another size, as a scaled display can give, is discarded as well, because the
    // shading counts pixels along the control's own size.
    if (captured.isNull() || captured.width() != GetWidth() || captured.height() != GetHeight()) {
        // Elsewhere it is drawn flat, over the face colour.
        captured = QImage(std::max(GetWidth(), 1), std::max(GetHeight(), 1), QImage::Format_RGB32);
        captured.fill(ToQColor(clBtnFace));
    }
    image_ = captured.convertToFormat(QImage::Format_RGB32);
    ShadeShadowImage(image_, vertical_, style_, corner1_, corner2_, clipStart_, clipFinish_);
}

void TShadow::UnPrepare()
{
    // Both are reset together: a flag left set would make the next Prepare return without building
    // a picture.
    prepared_ = false;
    image_ = QImage();
}

void TShadow::Paint()
{
    if (QPainter* p = Canvas()->Painter()) {
        // Without a prepared picture the strip is still filled, in plain shadow colour, because
        // the control is declared opaque and WndProc skips the background erase.
        if (image_.isNull())
            p->fillRect(0, 0, GetWidth(), GetHeight(), ToQColor(clBtnShadow));
        else
            p->drawImage(0, 0, image_);
    }
}

void TShadow::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_ERASEBKGND) {
        Message.Result = 1;  // the prepared picture covers everything
        return;
    }
    TCustomControl::WndProc(Message);
}
