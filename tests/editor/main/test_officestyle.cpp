// "Use Office XP style menus and toolbars" gives one look however it was reached: on a fresh
// start as after the option was switched off and on again (menu shadows, blended icons), for
// the main window's skin and for the default skin its popup menus and other bars use.
#include "tests/editor/main/bare_form_test.h"

#include "toolbars/BarSkinUnit.h"

namespace {

struct OfficeStyle : BareMainFormTest {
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

TEST_F(OfficeStyle, OneLookOnAFreshStartAndAfterTheOptionWasSwitchedOffAndOn)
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
