// Skins: how toolbars, menus, popups and dock frames look (classic, office, the newer desktop
// look drawn by hand, or the native one), with a set of 28 named colours computed from the
// system colours, gradient and popup options, a caption font and the popup shadow style. Every
// dockable window and popup uses a skin (its own or the shared DefaultSkin) and registers with
// it, so that a change repaints it. Also the drop shadow beside popup menus (TShadow).
#pragma once

#include "platform/classes/persistent.h"
#include "platform/visual/controls.h"
#include "platform/visual/graphics.h"
#include "toolbars/BarSkinShared.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

QOR_EXCEPTION(ESkinError, Exception);

inline constexpr const char* SSkinNotInManagerRemove =
    "The skin cannot be removed because it's not part of the SkinManager";
inline constexpr const char* SSkinNotInManager = "This skin has not been added to the SkinManager.";

enum TBarSkinColor {
    cFace,
    cPopup,
    cBorder,
    cToolbar,
    cDragHandle,
    cImageList,
    cImgListShadow,
    cSelBar,
    cSelBarBorder,
    cSelItem,
    cSelItemBorder,
    cSelPushed,
    cSelPushedBorder,
    cSeparator,
    cChecked,
    cCheckedOver,
    cDockBorderTitle,
    cDockBorderIn,
    cDockBorderOut,
    cGradStart,
    cGradEnd,
    cPopupGradStart,
    cPopupGradEnd,
    cImgGradStart,
    cImgGradEnd,
    cText,
    cHighlightText,
    cCaptionText,
};
inline constexpr int BarSkinColorCount = 28;

// The property indexes of TBarColors (tcFace 1 ... tcCaptionText 28).
enum : int {
    tcFace = 1,
    tcPopup,
    tcBorder,
    tcToolbar,
    tcImageList,
    tcDockBorderIn,
    tcDockBorderOut,
    tcDockBorderTitle,
    tcDragHandle,
    tcChecked,
    tcCheckedOver,
    tcSelBar,
    tcSelBarBorder,
    tcSelItem,
    tcSelItemBorder,
    tcSelPushed,
    tcSelPushedBorder,
    tcSeparator,
    tcImgListShadow,
    tcGradStart,
    tcGradEnd,
    tcPopupGradStart,
    tcPopupGradEnd,
    tcImgGradStart,
    tcImgGradEnd,
    tcText,
    tcHighlightText,
    tcCaptionText,
};
// The colour a property index stands for (cFace for an index outside 1 to 28).
TBarSkinColor SkinColorOfIndex(int Index);

enum TBarSkins { tbsDisabled, tbsOfficeXP, tbsWindowsXP, tbsNativeXP };
enum TBarColorSets { tbcOfficeXP, tbcWindowsXP, tbcCustom };
enum TBarImgBackStyle { tbimsDefault, tbimsGradVert, tbimsGradHorz };
enum TBarPopupStyle { tbpsDefault, tbpsGradVert, tbpsGradHorz };
enum TShadowStyle { sOfficeXP, sWindowsXP };
// Options (a set of bits).
enum : uint32_t {
    tboPopupOverlap = 1u << 0,
    tboShadow = 1u << 1,
    tboDockedCaptions = 1u << 2,
    tboMenuTBColor = 1u << 3,
    tboGradSelItem = 1u << 4,
    tboBlendedImages = 1u << 5,
    tboNoHoverIconShadow = 1u << 6,
};
using TBarOptions = uint32_t;

// A registered window that the skin repaints performs this message first (WParam 0); a window
// that answers 1 has brought its frame and size up to date itself. Others get their layout
// forced (height one smaller and back) and a repaint.
enum : uint32_t { CM_BARSKINCHANGED = 0xB7A0 };

class TBarBaseSkin;

class TBarColors : public TPersistent {
    QOR_CLASS(TBarColors)
public:
    explicit TBarColors(TBarBaseSkin* Owner = nullptr) : owner_(Owner) {}
    TPersistent* GetOwner() override;
    // The value (possibly a system colour) of property Index; clNone outside 1 to 28.
    TColor GetSkinColor(int Index) const;
    // Only while the owning skin's colour set is custom: stores the value and its RGB, passes
    // it on to DefaultSkin when the owner is the default skin, and repaints the owner's windows.
    void SetSkinColor(int Index, TColor Value);

    TColor Value(TBarSkinColor C) const { return values_[C]; }
    TColor RGBValue(TBarSkinColor C) const { return rgb_[C]; }
    // Used by the colour-set computations: no checks, no repaint.
    void Put(TBarSkinColor C, TColor V) { values_[C] = V; }
    void PutRGB(TBarSkinColor C, TColor V) { rgb_[C] = V; }

private:
    TBarBaseSkin* owner_;
    std::array<TColor, BarSkinColorCount> values_{};
    std::array<TColor, BarSkinColorCount> rgb_{};
};

class TBarBaseSkin : public TComponent {
    QOR_CLASS(TBarBaseSkin)
public:
    explicit TBarBaseSkin(TComponent* AOwner);
    ~TBarBaseSkin() override;

    TBarSkins GetSkinType() const { return skinType_; }
    void SetBarSkin(TBarSkins Value);
    void SetSkinType(TBarSkins Value) { SetBarSkin(Value); }
    TBarColorSets GetColorSet() const { return colorSet_; }
    void SetTBColorSet(TBarColorSets Value);
    void SetColorSet(TBarColorSets Value) { SetTBColorSet(Value); }
    TBarColors* GetColors() const { return colors_; }
    TBarGradDir GetGradient() const { return gradient_; }
    void SetGradSel(TBarGradDir Value);
    void SetGradient(TBarGradDir Value) { SetGradSel(Value); }
    TBarImgBackStyle GetImgBackStyle() const { return imgBackStyle_; }
    void SetImgBackStyle(TBarImgBackStyle Value);
    TBarPopupStyle GetPopupStyle() const { return popupStyle_; }
    void SetPopupStyle(TBarPopupStyle Value);
    TBarOptions GetOptions() const { return options_; }
    void SetOptions(TBarOptions Value);
    TShadowStyle GetShadowStyle() const { return shadowStyle_; }
    void SetShadowStyle(TShadowStyle Value);
    TFont* GetCaptionFont() const { return captionFont_; }
    void SetCaptionFont(TFont* Value);
    bool GetParentFont() const { return parentFont_; }
    void SetParentFont(bool Value);
    bool GetIsDefaultSkin() const { return isDefault_; }
    void SetDefault(bool Value);
    void SetIsDefaultSkin(bool Value) { SetDefault(Value); }
    std::string GetVersion() const { return "Version 1.00.15"; }

    // The resolved RGB of a colour (white outside the enumeration).
    TColor RGBColor(int Color) const;
    TColor RGBColor(TBarSkinColor Color) const { return RGBColor(int(Color)); }
    void CalculateColorSet();
    void OfficeXPColorSet();
    void WindowsXPColorSet();
    // Resolves every colour to the RGB the screen shows.
    virtual void AssignColorsToRGB();

    // Windows that use the skin (dockable windows, popups): each registered once.
    void RegisterDockable(TWinControl* Obj);
    // Answers whether it was registered (true when there is no list at all).
    bool UnregisterDockable(TWinControl* Obj);
    int RegisteredCount() const { return int(registered_.size()); }
    virtual void RepaintRegisteredClasses();

    // Change callbacks, each registered once (kept for users of the skin; nothing here calls them).
    using TChangeProc = std::function<void(TBarBaseSkin*)>;
    virtual void RegisterChanges(void* Key, TChangeProc Proc);
    virtual void UnregisterChanges(void* Key);

    // The width of a popup's frame.
    int GetPopupNCSize() const;
    void Assign(TPersistent* Source) override;

protected:
    // Setters that only store (the manager's snapshot and restore use them too).
    void passOn(const std::function<void(TBarBaseSkin*)>& F);
    friend class TBarColors;
    friend class TBarSkinManager;

private:
    TBarSkins skinType_ = tbsOfficeXP;
    TBarColorSets colorSet_ = tbcOfficeXP;
    TBarColors* colors_;
    TBarGradDir gradient_ = tbgTopBottom;
    TBarImgBackStyle imgBackStyle_ = tbimsDefault;
    TBarPopupStyle popupStyle_ = tbpsDefault;
    TBarOptions options_ = 0;
    TShadowStyle shadowStyle_ = sOfficeXP;
    TFont* captionFont_;
    TFont* keptFont_;
    bool parentFont_ = true;
    bool isDefault_ = false;
    std::vector<TWinControl*> registered_;
    std::vector<std::pair<void*, TChangeProc>> changes_;
};

class TBarSkin : public TBarBaseSkin {
    QOR_CLASS(TBarSkin)
public:
    explicit TBarSkin(TComponent* AOwner);
    ~TBarSkin() override;
};

// The skins in existence, and which of them is the application's default skin.
class TBarSkinManager : public TObject {
public:
    TBarSkinManager();
    ~TBarSkinManager() override;
    int AddSkin(TBarSkin* Skin);
    void RemoveSkin(TBarSkin* Skin);
    void SetSkinAsDefault(TBarSkin* Skin);
    int Count() const { return int(skins_.size()); }
    TBarSkin* Skins(int Index) const { return skins_.at(size_t(Index)); }
    // Puts DefaultSkin back as it was at start.
    void RestoreDefault();

private:
    std::vector<TBarSkin*> skins_;
    TBarBaseSkin* snapshot_;
};

// The skin of every dockable window and popup that has none of its own: classic look at start.
TBarBaseSkin* DefaultSkin();
TBarSkinManager* BarSkinManager();
// The width of a chevron: 12, 11 while the office look is chosen.
extern int tbChevronSize;
// Whether the desktop offers a native look that the native skin can draw with (it does not here:
// tbsNativeXP falls back to the hand-drawn look).
bool IsThemeActive();

// ---- the popup shadow -------------------------------------------------------------------------

inline constexpr int ShadowThickness = 4;

// Darkens Image (a strip of the screen) the way a popup's shadow does: Vertical strips lie beside
// the popup, horizontal ones below it. Pure: the shadow window and the tests use it.
void ShadeShadowImage(QImage& Image, bool Vertical, TShadowStyle Style, bool Corner1, bool Corner2,
                      int ClipStart, int ClipFinish);

// The drop shadow: a top-level, topmost, mouse-transparent tool window without frame that shows
// the darkened picture of what lies under it. Where the screen cannot be captured the picture is
// the face colour, so the shadow is drawn flat.
class TShadow : public TCustomControl {
    QOR_CLASS(TShadow)
public:
    TShadow(TComponent* AOwner, bool Vertical);
    ~TShadow() override;
    bool GetCorner1() const { return corner1_; }
    void SetCorner1(bool V) { corner1_ = V; }
    bool GetCorner2() const { return corner2_; }
    void SetCorner2(bool V) { corner2_ = V; }
    int GetClipStart() const { return clipStart_; }
    void SetClipStart(int V) { clipStart_ = V; }
    int GetClipFinish() const { return clipFinish_; }
    void SetClipFinish(int V) { clipFinish_ = V; }
    TShadowStyle GetShadowStyle() const { return style_; }
    void SetShadowStyle(TShadowStyle V) { style_ = V; }
    bool Vertical() const { return vertical_; }
    // Captures what lies under the bounds (once) and darkens it.
    void Prepare();
    void UnPrepare();
    const QImage& Image() const { return image_; }

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void Paint() override;
    void WndProc(TMessage& Message) override;

private:
    bool vertical_;
    bool corner1_ = false, corner2_ = false;
    int clipStart_ = -1, clipFinish_ = 0;
    TShadowStyle style_ = sOfficeXP;
    bool prepared_ = false;
    QImage image_;
};
