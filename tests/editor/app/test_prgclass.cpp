// Tests of the editor's root object: its parts, defaults, filters and option copies.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "app_test_util.h"
#include "editor/app/prgclass.h"
#include "editor/app/prginserter.h"
#include "editor/app/prgsource.h"
#include "editor/app/storehelpers.h"

using namespace qor::platform;

namespace {

// Entries stored as the filter list's registry values.
void storeFilters(const std::vector<std::string>& entries)
{
    // AddQueue keeps the entries in the order given, which the tests rely on when they compare
    // positions.
    StringArrayStore list;
    list.maximum = -1;
    for (const auto& e : entries) addString(list, e.c_str(), AddQueue);
    // A failed ASSERT returns from this helper only, so the calling test would still go on to its
    // own checks.
    ASSERT_EQ(saveToRegistry(list, HKEY_CURRENT_USER, FileFiltersKey, static_cast<int>(entries.size())), 1);
}

// The order matters as much as the text: tests compare the whole list, take index 4 as the HTML
// entry and expect a user's own entries from index 13, right after these 13.
const std::vector<std::string> BuiltIns = {
    "All Files (*.*)",
    "C/C++ Files (*.c;*.cpp;*.h;*.hpp)",
    "CSS Documents (*.css)",
    "Graphic Files (*.jpg;*.jpeg;*.gif;*.bmp)",
    "HTML Documents (*.htm;*.html;*.jhtml;*.shtm;*.shtml)",
    "Pascal/Delphi Files (*.pas)",
    "Perl Files (*.perl;*.pl;*.pls,*.plx;*.pm;*.cgi)",
    "PHP/ASP/CFM Files (*.php;*.php3;*.php4;*.asa;*.asp;*.cfm;*.cfml)",
    "RealText Files (*.rt)",
    "SMIL Files (*.smi;*.smil)",
    "Text Files (*.txt)",
    "VBScript Files (*.vb;*.vbs;*.bas)",
    "WML Files (*.wml)",
};

using PrgClassTest = AppCoreTest;

TEST_F(PrgClassTest, NewUserGetsTheBuiltInFiltersWrittenBack)
{
    // Nothing is stored beforehand, so the constructor itself has to fill the list and save it.
    interfaceclass intf;
    EXPECT_EQ(itemsOf(intf.FileFilters), BuiltIns);
    // Read back into a separate store, so that this shows what was written and not what intf holds
    // in memory.
    StringArrayStore stored;
    ASSERT_EQ(loadFromRegistry(stored, HKEY_CURRENT_USER, FileFiltersKey, CountMaximum), 1);
    EXPECT_EQ(itemsOf(stored), BuiltIns);
    const std::string filter = intf.DialogFilter.getString();
    // rfind with position 0 can match only at the start, so a result of 0 means the filter begins
    // with this text. Each entry gives a pair: its full caption, then the patterns from its
    // parentheses.
    EXPECT_EQ(filter.rfind("All Files (*.*)|*.*|C/C++ Files (*.c;*.cpp;*.h;*.hpp)|*.c;*.cpp;*.h;*.hpp|", 0),
              0u);
    // The filter ends with the last pattern, with no closing bar.
    const std::string last = "|WML Files (*.wml)|*.wml";
    EXPECT_EQ(filter.substr(filter.size() - last.size()), last);
}

TEST_F(PrgClassTest, UserFiltersKeepTheirSpellingAndFollowTheBuiltIns)
{
    // One entry that matches a built-in despite other case and patterns, one new one, and two
    // without a complete pair of parentheses. The match replaces and the other three are added: 13
    // + 3 = 16.
    storeFilters({"My Pages (*.xyz)", "html documents (*.htm)", "Broken (no close", "No parenthesis"});
    interfaceclass intf;
    const auto items = itemsOf(intf.FileFilters);
    ASSERT_EQ(items.size(), 16u);
    // The stored HTML entry took the built-in's place with its own patterns.
    EXPECT_EQ(items[4], "html documents (*.htm)");
    EXPECT_EQ(std::vector<std::string>(items.begin() + 13, items.end()),
              (std::vector<std::string>{"My Pages (*.xyz)", "Broken (no close", "No parenthesis"}));
    const std::string filter = intf.DialogFilter.getString();
    EXPECT_NE(filter.find("|html documents (*.htm)|*.htm|"), std::string::npos);
    // Only the built-in HTML entry has this pattern, so its absence shows that the patterns were
    // replaced and not merged.
    EXPECT_EQ(filter.find("*.jhtml"), std::string::npos);
    // Entries without a readable pattern stay in the list, as checked above, but give the dialog
    // no pair.
    EXPECT_EQ(filter.find("Broken"), std::string::npos);
    EXPECT_EQ(filter.find("No parenthesis"), std::string::npos);
    EXPECT_NE(filter.find("|My Pages (*.xyz)|*.xyz"), std::string::npos);
}

TEST_F(PrgClassTest, TwentyUserFiltersLoseTheirLastToTheBuiltIns)
{
    // The result holds 20 entries: the 13 built-ins leave room for 7 of these, so Mine 0 to Mine 6
    // stay and Mine 7 to Mine 19 drop out.
    std::vector<std::string> own;
    for (int i = 0; i < 20; ++i)
        own.push_back("Mine " + std::to_string(i) + " (*.m" + std::to_string(i) + ")");
    storeFilters(own);
    interfaceclass intf;
    const auto items = itemsOf(intf.FileFilters);
    ASSERT_EQ(items.size(), 20u);
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 13), BuiltIns);
    EXPECT_EQ(items[13], "Mine 0 (*.m0)");
    EXPECT_EQ(items[19], "Mine 6 (*.m6)");
}

TEST_F(PrgClassTest, RootHoldsItsPartsWithTheirDefaults)
{
    auto* root = new prgclass();
    // Asserted, since the checks below dereference these pointers.
    ASSERT_TRUE(root->intf && root->vol && root->cfg && root->tools && root->update &&
                root->downloadsemaphore);
    EXPECT_EQ(root->intf->Flags40, 0x2FC2039F);
    EXPECT_TRUE(root->intf->Flags40 & interfaceclass::ResourceWindow);
    EXPECT_FALSE(root->intf->Flags40 & interfaceclass::ResultsWindow);
    EXPECT_EQ(root->cfg->EditorFont->GetName(), "Courier New");
    EXPECT_EQ(root->cfg->EditorFont->GetSize(), 9);
    EXPECT_EQ(root->cfg->Delimiters.getStringLength(), 19);
    EXPECT_EQ(root->tools->DefaultDragAndDropTool, 2);
    volatileclass& vol = *root->vol;
    EXPECT_EQ(vol.ConfigurationHandle, -1);
    EXPECT_TRUE(vol.HTMLParser && vol.CParser && vol.PerlParser && vol.DelphiParser && vol.VBScriptParser &&
                vol.JavaScriptParser && vol.SqlParser);
    EXPECT_TRUE(vol.ScratchPad1Source && vol.ScratchPad2Source && vol.MessageSource);
    EXPECT_TRUE(vol.filearray && vol.undofiles && vol.tabinfoarray);
    ASSERT_EQ(vol.inserters->getCount(), 3);
    // The cast is unchecked: the entry must really be an inserterclass.
    const auto* css = static_cast<inserterclass*>(vol.inserters->getPointer(1));
    EXPECT_STREQ(css->Caption.getString(), "CSS Inserter");
    EXPECT_EQ(css->Kind, interfaceclass::CSSInserter);
    EXPECT_EQ(css->Top, 150);

    // The temporary folder is the process's own, and goes with the root.
    const std::string temp = vol.TempFolder.getString();
    struct stat st;
    ASSERT_EQ(::stat(temp.c_str(), &st), 0);
    // The mask drops the file type bits; 0700 leaves access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(std::string(vol.BrowserSourceFile.getString()), temp + "/~qor_WBSource");
    // With a file inside, removing the folder takes more than a plain rmdir, which fails on a
    // folder that is not empty.
    writeFile(temp + "/scratch", "x");
    // temp is a copy of the path, so it can still be checked once root is gone.
    delete root;
    EXPECT_FALSE(fileExists(temp));
}

TEST_F(PrgClassTest, OptionsCopyTakesEveryField)
{
    prgconfigclass a, b;
    a.Flags40 = 5;
    a.RightMargin = 120;
    a.HTMLExtensions = "HTM";
    a.ReloadMode = prgconfigclass::ReloadNever;
    a.EditorFont->SetName("DejaVu Sans Mono");
    a.EditorFont->SetSize(14);
    a.EditorLineNumberColor = 0x123456;
    b.Assign(a);
    EXPECT_EQ(b.Flags40, 5);
    EXPECT_EQ(b.RightMargin, 120);
    EXPECT_STREQ(b.HTMLExtensions.getString(), "HTM");
    EXPECT_EQ(b.ReloadMode, prgconfigclass::ReloadNever);
    EXPECT_EQ(b.EditorFont->GetName(), "DejaVu Sans Mono");
    EXPECT_EQ(b.EditorFont->GetSize(), 14);
    EXPECT_EQ(b.EditorLineNumberColor, 0x123456);
    // The name and size checks would also pass if Assign had copied the pointer; this one shows
    // that each object keeps its own font.
    EXPECT_NE(a.EditorFont, b.EditorFont);
}

TEST(ViewStyles, MapBothWays)
{
    // Styles 0 to 3 are stored as they are; values outside, on either side, become -1.
    for (int style : {0, 1, 2, 3}) EXPECT_EQ(ViewStyleToSetting(style), style);
    EXPECT_EQ(ViewStyleToSetting(7), -1);
    EXPECT_EQ(ViewStyleToSetting(-1), -1);
    // Going back, 0 to 2 stand for themselves and other numbers, such as 7 or -5, fall to style 3.
    for (int n : {0, 1, 2}) EXPECT_EQ(SettingToViewStyle(n), n);
    EXPECT_EQ(SettingToViewStyle(7), 3);
    EXPECT_EQ(SettingToViewStyle(-5), 3);
}

}  // namespace
