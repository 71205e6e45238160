// Menu, tab, image and drawing helpers, the tab control that switches pages with Ctrl+Tab,
// the speed button that keeps no image copy while idle, and the registry of option-page forms.
#pragma once

#include "components/base/vovadeviru_lists.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/menus.h"
#include "platform/visual/stdctrls_qt.h"

#include <string>
#include <vector>

void RemoveExtraMenuSeparators(TMenuItem* Item);
void ClearMenuSubItems(TMenuItem* Item, bool Disable);
void ChangeTab(TTabControl* TabControl, bool Forward);
void AddNewTab(TTabControl* TabControl, const std::string& Caption);
void MovePages(TPageControl* Source, TPageControl* Dest);

class TZcTabControl : public TTabControl {
    QOR_CLASS(TZcTabControl)
public:
    explicit TZcTabControl(TComponent* AOwner) : TTabControl(AOwner) {}
    std::string Version;
    void WndProc(TMessage& Message) override;
};

class TZcSpeedButton : public TSpeedButton {
    QOR_CLASS(TZcSpeedButton)
public:
    explicit TZcSpeedButton(TComponent* AOwner);
    std::string Version;

private:
    void GlyphChanged(TObject* Sender);
    TNotifyEvent previous_;
};

void SetFlatProp(const std::vector<TSpeedButton*>& Buttons, bool Flat);
void SetFlatPropToAll(TComponent* Owner, bool Flat);
// The action registration exists only inside a development environment: nothing here.
void SafeRegisterActions(const std::string& Category, const std::vector<TClass>& Actions, TClass Resource);

void ChangeImageList(TCustomImageList* ImageList, TBitmap* Bitmap, TColor TransparentColor, int Index);
void CorrectBitmap(TBitmap* Bitmap);
void CreateBrushPatternEx(TBitmap* Bitmap, TColor Back, TColor Fore);
void CreateBrushPattern(TBitmap* Bitmap);
// Copies the source rectangle onto the destination rectangle (scaled), leaving out the pixels
// of TransparentColor; the mask scales with the picture.
void StretchBltTransparent(TCanvas* Dest, int DestX, int DestY, int DestW, int DestH, TCanvas* Src, int SrcX,
                           int SrcY, int SrcW, int SrcH, TColor TransparentColor);
// An image list's image or a bitmap (transparent at its top-left colour) drawn over BackColor.
void DrawImage(TCanvas* Canvas, TPersistent* Image, TColor BackColor, int Index, const TRect& Rect);
// The plus/minus box of folded blocks.
void PaintExpandCollapse(TCanvas* Canvas, int X, int Y, int Size, int Margin, bool Expanded);

// Option-page forms by order and caption.
void RegisterOptionsFormOrder(TClass FormClass, int Order, const std::string& Caption);
void RegisterOptionsForm(TClass FormClass, const std::string& Caption);
void UnregisterOptionsForm(TClass FormClass);
int OptionFormCount();
TClass OptionFormClass(int Index);
std::string GetOptionsFormCaption(TClass FormClass);
