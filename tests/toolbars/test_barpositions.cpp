// Tests of saved positions of dockable windows.
#include "bar_fixture.h"

#include "platform/registry.h"

using namespace qor::platform;

namespace {

// Without a leading backslash, as the TBReg functions are given it. The helpers below and TearDown
// prepend one themselves; both forms must reach the same key, or seeded values would not be seen
// by a load.
const char* const Base = "Software\\Test\\Editor\\Interface";

// Works on the registry from both sides: a test either seeds values with put and putText and then
// loads, or saves and checks the result with readInt and readText. Each window has its own subkey
// under Base, called by its Name. The helpers set no root key, so they rely on TRegistry starting
// at the one the tests pass, HKEY_CURRENT_USER.
class BarPositionsTest : public DockFormTest {
protected:
    void TearDown() override
    {
        DockFormTest::TearDown();
        TRegistry reg;
        // Several tests use the name "Standard", so a leftover Rev or DockedTo would change what
        // the next one loads.
        reg.DeleteKey(std::string("\\") + Base);
    }
    static void put(const std::string& Window, const std::string& Name, int V)
    {
        TRegistry reg;
        // The second argument lets the key be created when it does not exist yet. A failed ASSERT
        // leaves this helper only, not the calling test.
        ASSERT_TRUE(reg.OpenKey(std::string("\\") + Base + "\\" + Window, true));
        reg.WriteInteger(Name, V);
    }
    static void putText(const std::string& Window, const std::string& Name, const std::string& V)
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(std::string("\\") + Base + "\\" + Window, true));
        reg.WriteString(Name, V);
    }
    static int readInt(const std::string& Window, const std::string& Name)
    {
        TRegistry reg;
        // EXPECT, because ASSERT cannot be used in a function that returns a value. The key is not
        // created here, so a window that was never saved shows up as a failure.
        EXPECT_TRUE(reg.OpenKey(std::string("\\") + Base + "\\" + Window, false));
        return reg.ReadInteger(Name);
    }
    static std::string readText(const std::string& Window, const std::string& Name)
    {
        TRegistry reg;
        EXPECT_TRUE(reg.OpenKey(std::string("\\") + Base + "\\" + Window, false));
        return reg.ReadString(Name);
    }
};

TEST_F(BarPositionsTest, FloatingWindowSavesItsLastDockAndComesBackFloating)
{
    TestBar* a = bar("Standard", top, 100, 20, 0, 0);
    TestBar* b = bar("Format", top, 100, 20, 0, 150);
    b->SetHideWhenInactive(false);
    b->SetFloatingPosition(Point(320, 240));
    b->SetFloating(true);
    (void)a;
    TBRegSavePositions(form, HKEY_CURRENT_USER, Base);
    // The same number the loading tests must seed; with 1999 a load takes nothing over.
    EXPECT_EQ(readInt("Format", "Rev"), 2000);
    // "+" stands in place of a dock name for a floating window; the dock to return to goes
    // separately into LastDock.
    EXPECT_EQ(readText("Format", "DockedTo"), "+");
    EXPECT_EQ(readText("Format", "LastDock"), "TopDock");
    // Still the docked position, though the window floats now.
    EXPECT_EQ(readInt("Format", "DockPos"), 150);
    EXPECT_EQ(readInt("Format", "FloatLeft"), 320);
    EXPECT_EQ(readText("Standard", "DockedTo"), "TopDock");

    // Put it back into the dock, then load: floating again at its place, last dock known.
    b->DoubleClick();
    // Must hold before loading, otherwise a load that does nothing would pass the floating check.
    ASSERT_FALSE(b->GetFloating());
    TBRegLoadPositions(form, HKEY_CURRENT_USER, Base);
    EXPECT_TRUE(b->GetFloating());
    EXPECT_EQ(b->FloatingParent()->GetLeft(), 320);
    EXPECT_EQ(b->FloatingParent()->GetTop(), 240);
    EXPECT_EQ(b->GetLastDock(), top);
    // A double click docks a floating window in its last dock, which shows that dock and position
    // were both restored.
    b->DoubleClick();
    EXPECT_EQ(b->GetCurrentDock(), top);
    EXPECT_EQ(b->GetLeft(), 150);
}

TEST_F(BarPositionsTest, DockedWindowMovesToTheSavedDockWhateverTheCase)
{
    TestBar* a = bar("Standard", top, 100, 20, 0, 0);
    put("Standard", "Rev", 2000);
    put("Standard", "Visible", 1);
    // Differs from the dock's name in case alone and must still find it.
    putText("Standard", "DockedTo", "bottomdock");
    put("Standard", "DockRow", 0);
    put("Standard", "DockPos", 40);
    TBRegLoadPositions(form, HKEY_CURRENT_USER, Base);
    EXPECT_EQ(a->GetCurrentDock(), bottom);
    EXPECT_EQ(a->GetLeft(), 40);
}

TEST_F(BarPositionsTest, OtherRevisionsAndUnknownDocksAreIgnored)
{
    TestBar* a = bar("Standard", top, 100, 20, 0, 0);
    put("Standard", "Rev", 1999);
    put("Standard", "Visible", 0);
    putText("Standard", "DockedTo", "BottomDock");
    TBRegLoadPositions(form, HKEY_CURRENT_USER, Base);
    EXPECT_TRUE(a->GetVisible());
    EXPECT_EQ(a->GetCurrentDock(), top);
    // Visible is still 0 from the first half. With the right revision it now takes effect, while
    // the unknown dock name leaves the window where it was.
    put("Standard", "Rev", 2000);
    putText("Standard", "DockedTo", "NoSuchDock");
    TBRegLoadPositions(form, HKEY_CURRENT_USER, Base);
    EXPECT_FALSE(a->GetVisible());  // visibility is still restored
    EXPECT_EQ(a->GetCurrentDock(), top);
}

TEST_F(BarPositionsTest, AbsurdAndWrongTypedValuesKeepTheDefaults)
{
    TestBar* a = bar("Standard", top, 100, 20, 0, 30);
    put("Standard", "Rev", 2000);
    putText("Standard", "DockedTo", "TopDock");
    // A negative row ends up as 0. The text stored where DockPos expects a number is passed over,
    // so the window keeps its current 30.
    put("Standard", "DockRow", -7);
    putText("Standard", "DockPos", "far away");
    TBRegLoadPositions(form, HKEY_CURRENT_USER, Base);
    EXPECT_EQ(a->GetDockRow(), 0);
    EXPECT_EQ(a->GetDockPos(), 30);
    // A floating place on no screen at all comes back onto one.
    putText("Standard", "DockedTo", "+");
    put("Standard", "FloatLeft", 90000);
    put("Standard", "FloatTop", -90000);
    a->SetHideWhenInactive(false);
    TBRegLoadPositions(form, HKEY_CURRENT_USER, Base);
    ASSERT_TRUE(a->GetFloating());
    TRect r = a->FloatingParent()->BoundsRect();
    TRect work = GetRectOfMonitorContainingRect(r, true);
    TRect x;
    // Any overlap with the work area is enough; the window need not lie wholly inside it.
    EXPECT_TRUE(IntersectRect(x, r, work));
}

TEST_F(BarPositionsTest, WindowsWithoutNamesAndDocksWithoutDragging)
{
    TestBar* a = bar("Standard", top, 100, 20);
    top->SetAllowDrag(false);
    TBRegSavePositions(form, HKEY_CURRENT_USER, Base);
    // A window in a dock without dragging is saved with an empty dock name.
    EXPECT_EQ(readText("Standard", "DockedTo"), "");
    a->SetName("");
    // Caught by hand rather than with EXPECT_THROW, since the exact message is compared too.
    try {
        TBRegSavePositions(form, HKEY_CURRENT_USER, Base);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Cannot save dockable window's position because Name property is not set");
    }
    EXPECT_THROW(TBRegLoadPositions(form, HKEY_CURRENT_USER, Base), Exception);
    // The docks' update ended anyway: they arrange again.
    a->SetName("Standard");
    top->SetAllowDrag(true);
    EXPECT_EQ(top->GetHeight(), 24);
}

TEST_F(BarPositionsTest, ToolWindowSizeAndHiddenWindowsInAnIniFile)
{
    auto* t = new TBarToolWindow(form);
    t->SetName("Tool");
    t->SetParent(right);
    t->SetClientAreaSize(80, 120);
    TestBar* h = bar("Hidden", top, 100, 20, 0, 60);
    h->Hide();
    // Needs HOME to be set when the test runs.
    std::string file = std::string(getenv("HOME")) + "/positions.ini";
    TBIniSavePositions(form, file, "Bar_");
    // Both windows are changed after saving, so the checks below can pass only if the load brings
    // the old state back.
    t->SetClientAreaSize(50, 50);
    h->Show();
    TBIniLoadPositions(form, file, "Bar_");
    EXPECT_EQ(t->GetClientAreaWidth(), 80);
    EXPECT_EQ(t->GetClientAreaHeight(), 120);
    EXPECT_FALSE(h->GetVisible());
    EXPECT_EQ(h->GetDockPos(), 60);
    // Not resizable: the stored size is not taken.
    t->SetResizable(false);
    // The file still holds 80 by 120, yet the width must stay 50.
    t->SetClientAreaSize(50, 50);
    TBIniLoadPositions(form, file, "Bar_");
    EXPECT_EQ(t->GetClientAreaWidth(), 50);
}

}  // namespace

#include "platform/uiservice.h"

namespace {

// The nameless window raises the same error as in the test above, but here it arrives as one
// message at the UiService, and the caller sees just false.
TEST_F(BarPositionsTest, FailureAtShutDownIsToldNotRaised)
{
    ScriptedUiService ui;
    // The service is a local object, so the previous one has to be put back before the test ends.
    UiService* old = setUiService(&ui);
    TestBar* a = bar("", top, 100, 20);
    (void)a;
    // Starts as true so that the false below must come from the call.
    bool saved = true;
    EXPECT_NO_THROW(saved = TBRegSavePositionsReported(form, HKEY_CURRENT_USER, Base, "Qor"));
    EXPECT_FALSE(saved);
    // ASSERT, because the next line reads the first call and needs it to exist.
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_NE(ui.calls()[0].text.find("Name property is not set"), std::string::npos);
    setUiService(old);
}

}  // namespace
