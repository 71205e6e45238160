// Tests of the registered ActiveX controls collection.
#include <gtest/gtest.h>

#include <string>

#include "components/base/zcsystem_design.h"
#include "components/base/zcsystem_options.h"
#include "components/design/zcaxreg.h"
#include "platform/registry.h"

namespace {

using namespace qor::platform;

// A class is listed as a control when this id stands under its Implemented Categories key;
// kNotAControl is registered without it and must be left out.
const char* const kCategory = "{40FC6ED4-2438-11CF-A3DB-080036F12502}";
const char* const kLib = "{11111111-2222-3333-4444-555555555555}";
const char* const kGrid = "{AAAAAAAA-0000-0000-0000-000000000001}";
const char* const kChart = "{AAAAAAAA-0000-0000-0000-000000000002}";
const char* const kLone = "{AAAAAAAA-0000-0000-0000-000000000003}";
const char* const kNotAControl = "{AAAAAAAA-0000-0000-0000-000000000004}";

// Creates the key under HKEY_CLASSES_ROOT if needed and writes one string; without a name it is
// the key's default value. ASSERT_TRUE returns from this helper alone, so the calling test goes on
// after a failure.
void setDefault(const std::string& key, const std::string& value, const std::string& name = "")
{
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(reg.OpenKey(key, true)) << key;
    reg.WriteString(name, value);
}

// Registers one control. The server path is built from the description, so Grid gets
// /opt/ax/Grid.so, and an empty `lib` leaves out the TypeLib key.
void control(const std::string& id, const std::string& description, const std::string& lib)
{
    const std::string key = "CLSID\\" + id;
    setDefault(key, description);
    setDefault(key + "\\Implemented Categories\\" + kCategory, "");
    setDefault(key + "\\InprocServer32", "/opt/ax/" + description + ".so");
    if (!lib.empty()) setDefault(key + "\\TypeLib", lib);
}

// Removes whole branches of the registry. It also runs at the start of a test, so that keys left
// behind by an earlier one are not counted.
void cleanUp()
{
    ZcDeleteRegKey(HKEY_CLASSES_ROOT, "", "Component Categories");
    ZcDeleteRegKey(HKEY_CLASSES_ROOT, "", "CLSID");
    ZcDeleteRegKey(HKEY_CLASSES_ROOT, "", "TypeLib");
}

TEST(ActiveXRegistry, NothingRegisteredGivesAnEmptyCollection)
{
    cleanUp();
    TAxControlCollection controls;
    EXPECT_EQ(controls.Count(), 0);
    TStringList names;
    controls.GetActiveXNames(&names);
    EXPECT_EQ(names.Count(), 0);
}

TEST(ActiveXRegistry, ControlsOfTheControlCategory)
{
    cleanUp();
    setDefault(std::string("Component Categories\\") + kCategory, "Controls", "409");
    control(kGrid, "Grid", kLib);
    // The text after the comma is the picture's index and is split from the file name. The chart's
    // x is not a number and gives 0.
    setDefault(std::string("CLSID\\") + kGrid + "\\ToolboxBitmap32", "/opt/ax/grid.so,3");
    // The control's name is the middle part of this id, GridControl; a control without a ProgID
    // gets an empty name.
    setDefault(std::string("CLSID\\") + kGrid + "\\ProgID", "AxLib.GridControl.1");
    control(kChart, "Chart", kLib);
    setDefault(std::string("CLSID\\") + kChart + "\\ToolboxBitmap32", "/opt/ax/chart.bmp,x");
    control(kLone, "Lone", "");
    setDefault(std::string("CLSID\\") + kNotAControl, "Helper object");
    setDefault(std::string("TypeLib\\") + kLib + "\\1.0", "Ax Sample Library");

    // The collection is filled as it is built, so the keys above have to be written first.
    TAxControlCollection controls;
    ASSERT_EQ(controls.Count(), 3);
    TAxControlInfo* grid = controls.ItemByGUID(StringToGUID(kGrid));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->Description, "Grid");
    EXPECT_EQ(grid->BitmapFile, "/opt/ax/grid.so");
    EXPECT_EQ(grid->BitmapIndex, 3);
    EXPECT_EQ(grid->ServerFile, "/opt/ax/Grid.so");
    EXPECT_EQ(grid->ControlName, "GridControl");
    TAxControlInfo* chart = controls.ItemByGUID(StringToGUID(kChart));
    EXPECT_EQ(chart->BitmapIndex, 0) << "an index that is no number";
    EXPECT_EQ(chart->ControlName, "");

    // The type library answers its first control.
    EXPECT_EQ(controls.ItemByGUID(StringToGUID(kLib)), controls.Item(0));
    TStringList names;
    // Grid and Chart share kLib and come out as its one name. Lone has no library and is listed by
    // its server file, with its own info as the line's object.
    controls.GetActiveXNames(&names);
    ASSERT_EQ(names.Count(), 2) << "two controls of one library give one line";
    EXPECT_EQ(names.Get(0), "Ax Sample Library");
    EXPECT_EQ(names.Get(1), "/opt/ax/Lone.so");
    EXPECT_EQ(names.GetObject(1), controls.ItemByGUID(StringToGUID(kLone)));

    TZcApplication* app = App();
    EXPECT_FALSE(app->ActiveXRegistered(StringToGUID(kLib)));
    // What is remembered is the library and not the control: registering grid makes kLib known,
    // and unregistering chart, which has the same library, takes it away again.
    app->RegisterActiveX(grid);
    EXPECT_TRUE(app->ActiveXRegistered(StringToGUID(kLib)));
    TStringList stored;
    ReadStringsFromRegistry(GetDuverRegKey("KnownActiveXs"), &stored);
    EXPECT_GE(stored.IndexOf(kLib), 0);
    app->UnRegisterActiveX(chart);
    EXPECT_FALSE(app->ActiveXRegistered(StringToGUID(kLib)));
    app->UnRegisterActiveX(chart);  // not known: nothing happens
    cleanUp();
}

}  // namespace
