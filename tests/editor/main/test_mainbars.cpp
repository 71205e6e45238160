// The main window's bars: "Use Office XP style menus and toolbars" gives one look however it
// was reached, on a fresh start as after the option was switched off and on again (menu
// shadows, blended icons), for the main window's skin and for the default skin its popup menus
// and other bars use; and "Hide Toolbar" is reachable from the main toolbar itself.
#include "tests/editor/main/bare_form_test.h"

#include "toolbars/BarSkinUnit.h"
#include "toolbars/BarToolbar.h"

#include <QTimer>

#include <string>

namespace {

struct MainBars : BareMainFormTest {
    struct Look {
        TBarSkins type, defaultType;
        TBarOptions options, defaultOptions;
        bool operator==(const Look&) const = default;
    };
    Look look() const
    {
        return {form->BarSkin->GetSkinType(), DefaultSkin()->GetSkinType(), form->BarSkin->GetOptions(),
                DefaultSkin()->GetOptions()};
    }
    void setOption(bool On)
    {
        int& flags = prg->intf->Flags3;
        flags = On ? flags | interfaceclass::OfficeXPStyleMenus : flags & ~interfaceclass::OfficeXPStyleMenus;
        form->ApplySettings(0x40);
    }
};

TEST_F(MainBars, OneLookOnAFreshStartAndAfterTheOptionWasSwitchedOffAndOn)
{
    prg->intf->Flags3 |= interfaceclass::OfficeXPStyleMenus;
    ShowForm();
    form->ApplySettings(0x40);  // as the start applies the settings
    const Look fresh = look();
    EXPECT_EQ(fresh.type, tbsOfficeXP);
    EXPECT_TRUE(fresh.options & tboShadow) << "menus have their shadow";
    EXPECT_TRUE(fresh.options & tboBlendedImages) << "icons are blended";
    setOption(false);
    EXPECT_EQ(form->BarSkin->GetSkinType(), tbsDisabled);
    setOption(true);
    EXPECT_TRUE(look() == fresh) << "the same look after the option was switched off and on";
}

}  // namespace

// In the first window (620x460) every dock row holds a bar: a right click on the main toolbar
// itself offers "Hide Toolbar", which hides it.
TEST_F(MainBars, ARightClickOnTheMainToolbarOffersHideToolbar)
{
    ShowForm();
    prg->intf->Flags40 |= interfaceclass::MainToolbar;
    std::string offered;
    QTimer poll;
    WhenPopupShows(poll, [&](TBarPopupWindowView* view) {
        if (auto* item = view->Find(form->Item("HideSpeedBar"))) offered = item->Item->GetCaption();
        CancelMenuLoop();
        form->Item("HideSpeedBar")->Click();
    });
    QObject scope;
    QTimer::singleShot(4000, &scope, [] {
        if (MenuLoopRunning()) CancelMenuLoop();
    });
    const TPoint at = form->EditorToolbar->ClientToScreen(Point(40, 5));
    form->EditorToolbar->Perform(WM_CONTEXTMENU, WPARAM(form->EditorToolbar->GetHandle()),
                                 MAKELPARAM(at.X, at.Y));
    ProcessMessages();
    EXPECT_EQ(offered, "&Hide Toolbar");
    EXPECT_FALSE(prg->intf->Flags40 & interfaceclass::MainToolbar)
        << "the menu's item hides the main toolbar";
}
