/*
 * Checks that a memo buffer survives being written to a component stream and read back. The buffer
 * goes into a memory stream, which is rewound and read into a second, new buffer whose properties
 * are then compared; the same bytes turned into text show which properties were written at all. A
 * property left out because it has its default comes back right only while a new buffer starts
 * with that same value. The names and order of the published properties are pinned down as well.
 */
#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zcstring_options.h"
#include "components/editor/buffer/zctemplates.h"
#include "platform/classes/filer.h"
#include "platform/classes/streams.h"
#include "platform/classes/typinfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Rewinds first, because writing leaves the position at the end of the stream. The conversion
// moves the position again, so a caller that goes on to read the component has to rewind once
// more.
std::string toText(TMemoryStream& bin)
{
    bin.SetPosition(0);
    TStringStream text;
    ObjectBinaryToText(&bin, &text);
    return text.DataString();
}

}  // namespace

TEST(MemoSourceProps, PublishedInStreamOrder)
{
    TMemoSource m(nullptr);
    std::vector<std::string> names;
    for (const TPropInfo* p : GetPropList(&m)) names.push_back(p->Name);
    // clang-format off
    const std::vector<std::string> want = {
        "Name", "Tag", "Version", "Options", "SyntaxParser", "TabStops", "Delimeters", "Lines",
        "ReadOnly", "BlockIndent", "SpacesInTab", "CodeTemplates", "TemplatesType", "HighlightUrls",
        "BlockOption", "OutFormat", "AllowUndo", "UndoLimit", "OnGetBackupName", "OnGetSelectionType",
        "OnSearchException", "OnPasteFromClipboard", "OnCreateDialog", "UseGlobalOptions"};
    // clang-format on
    EXPECT_EQ(names, want);
}

// A fresh buffer writes only what has no default, and reads back as it was.
TEST(MemoSourceProps, DefaultsAreLeftOutAndSurvive)
{
    TMemoSource src(nullptr);
    TMemoryStream bin;
    bin.WriteComponent(&src);
    const std::string text = toText(bin);
    for (const char* absent : {"Version", "BlockIndent", "BlockOption", "OutFormat", "AllowUndo", "UndoLimit",
                               "Delimeters", "SyntaxParser", "OnGetBackupName"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
    // ReadOnly and SpacesInTab are written although src was never changed: they have no default
    // that would leave them out.
    for (const char* present : {"Options = [", "TabStops = '9,17'", "ReadOnly = False", "SpacesInTab = 8"})
        EXPECT_NE(text.find(present), std::string::npos) << present << "\n" << text;

    // What is left out must be what a new buffer has, or it would read back different.
    TMemoSource fresh(nullptr);
    bin.SetPosition(0);
    bin.ReadComponent(&fresh);
    EXPECT_EQ(fresh.OutFormat, src.OutFormat);
    EXPECT_EQ(fresh.BlockIndent, 1);
    EXPECT_EQ(fresh.BlockOption, bkBoth);
    EXPECT_TRUE(fresh.AllowUndo);
    EXPECT_EQ(fresh.GetOptions(), src.GetOptions());
}

TEST(MemoSourceProps, NonDefaultValuesRoundTrip)
{
    TMemoSource src(nullptr);
    // Two bits on top of the defaults make the option set differ, so it cannot come back right
    // merely by being left out.
    src.SetOptions(DefaultStringsOptions | (1u << soCreateBackups) | (1u << soLimitEOL));
    src.SetTabStops("5,9,13");
    src.SetDelimeters(".;");
    // An empty line and letters beyond ASCII are in the text, so that both are seen to come
    // through the stream.
    src.SetTextUtf8("first line\nsecond: ünïcode\n\nlast");
    src.SetBlockIndent(4);
    src.SetSpacesInTab(3);
    src.GetCodeTemplates()->AddTemplate("fori", "for loop", "for (int i = 0; i < n; ++i) {\n|\n}");
    src.SetTemplatesType("Custom");
    src.SetHighLightUrls(true);
    src.SetBlockOption(bkStreamSel);
    src.SetOutFormat(ofWindows);
    src.SetAllowUndo(false);
    src.SetUndoLimit(25);
    // Set last, once the text and the other properties are in. In the stream ReadOnly likewise
    // comes after Lines, so the text is read before the buffer is locked.
    src.SetROnly(true);

    TMemoryStream bin;
    bin.WriteComponent(&src);
    const std::string text = toText(bin);
    EXPECT_EQ(text.find("Version"), std::string::npos) << text;

    bin.SetPosition(0);
    TMemoSource dst(nullptr);
    bin.ReadComponent(&dst);

    EXPECT_EQ(dst.GetOptions(), src.GetOptions());
    EXPECT_EQ(dst.GetTabStops(), "5,9,13");
    // The parsed stops are compared too, since reading the string back has to rebuild this list.
    EXPECT_EQ(dst.TabStopList, src.TabStopList);
    EXPECT_EQ(dst.GetDelimeters(), ".;");
    EXPECT_EQ(dst.GetTextUtf8(), "first line\nsecond: ünïcode\n\nlast");
    EXPECT_TRUE(dst.ReadOnly);
    EXPECT_EQ(dst.BlockIndent, 4);
    EXPECT_EQ(dst.SpacesInTab, 3);
    ASSERT_EQ(dst.GetCodeTemplates()->Count(), 1);
    EXPECT_EQ(dst.GetCodeTemplates()->GetItem(0)->Name, "fori");
    EXPECT_EQ(dst.GetCodeTemplates()->GetItem(0)->GetCode()->Text(),
              src.GetCodeTemplates()->GetItem(0)->GetCode()->Text());
    EXPECT_EQ(dst.GetTemplatesType(), "Custom");
    EXPECT_TRUE(dst.HighlightUrls);
    EXPECT_EQ(dst.BlockOption, bkStreamSel);
    EXPECT_EQ(dst.OutFormat, ofWindows);
    EXPECT_FALSE(dst.AllowUndo);
    EXPECT_EQ(dst.UndoLimit, 25);
    // Loading leaves an unmodified buffer with the caret at the start and no undo history.
    EXPECT_FALSE(dst.Modified);
    EXPECT_EQ(dst.CaretPosition->LineNo, 0);
    EXPECT_EQ(dst.CaretPosition->Column, 0);
    EXPECT_FALSE(dst.UndoAvailable());
}
