// Window placement in the registry and INI files, the geometry of a maximised editor window,
// and the helpers that find, create and activate forms and data modules.
//
// Stored placements are checked before use: sizes that are not positive or past 32767 keep
// the control's own size, a window state outside 0..2 counts as normal, and a form placed
// off every screen comes back onto the nearest one.
#pragma once

#include "components/base/zcsystem_designer.h"
#include "platform/visual/forms.h"

#include <cstdint>
#include <string>

// The placement of a window: flags, show state, minimised and maximised places, normal place.
struct WINDOWPLACEMENT {
    uint32_t length = 44;
    uint32_t flags = 0;
    uint32_t showCmd = 1;  // 1 normal, 2 minimised, 3 maximised
    TPoint ptMinPosition{-1, -1};
    TPoint ptMaxPosition{-1, -1};
    TRect rcNormalPosition;
};
bool GetWindowPlacement(TWinControl* Control, WINDOWPLACEMENT& Placement);

struct MINMAXINFO {
    TPoint ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};

struct TCreateParams {
    uint32_t Style = 0;
    uint32_t ExStyle = 0;
};
enum : uint32_t { WS_BORDER = 0x00800000, WS_EX_CLIENTEDGE = 0x00000200 };

extern bool UseOneFont;
extern TCustomForm* FMainForm;

void WriteWinPosToReg(TWinControl* Control, const std::string& Name);
void ReadWinPosFromReg(TWinControl* Control, const std::string& Name);
void WriteWinPosToIni(TWinControl* Control, TObject* Ignored, const std::string& FileName,
                      const std::string& Prefix);
void ReadWinPosFromIni(TWinControl* Control, TObject* Ignored, const std::string& FileName,
                       const std::string& Prefix);
// Answers WM_GETMINMAXINFO (LParam points to a MINMAXINFO).
void CalcEditorMinMaxInfo(TMessage& Message, TCustomForm* Form, bool FullScreen);
void UpdateParamsWithBorderStyle(TCreateParams& Params, TBorderStyle BorderStyle, bool Ctl3D);
void SetFormFont(TCustomForm* Form);
int ScreenFormCount();
TCustomForm* ScreenForms(int Index);
TCustomForm* FindFormWithClass(TClass Class);
TCustomForm* FindOrCreateFormWithClass(TClass Class, TComponent* Owner);
// Forms have no stored resources here: always 0.
intptr_t GetFormResourceHandler(TClass Class);
TCustomForm* CreateFormWithClass(TClass Class);
TDataModule* CreateDataModuleWithClass(TClass Class);
bool FormIsActive(TCustomForm* Form);
TCustomForm* GetPForm(TPersistent* Instance);
TComponent* GetTopOwner(TPersistent* Instance);
TComponent* GlobalFindObject(const std::string& Name);
void CallCompOnCreate(TComponent* Component);
void SetDesign(TComponent* Component, bool Value);
void DesignerSelectComponent(TComponent* Component);
void UpdateEditors(TWinControl* Control);
// The folder chooser; true with the chosen folder.
bool QueryDirectory(const std::string& Caption, std::string& Directory);
