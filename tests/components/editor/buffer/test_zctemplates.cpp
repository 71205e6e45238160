/*
 * Tests the collection of code templates: filtering by the beginning of a name, the popup lines
 * made from the matches, the built-in sets, the lookup of sets by name and storage in a file. A
 * set is a fill procedure that gets a collection and replaces its contents; FindTemplateSet turns
 * a set's name into that procedure. FilterNames yields template pointers, while
 * ConvertCodeTemplates yields text lines that lead back to the collection by index. The
 * collections are local to each test, but a set registered by name is not tied to one of them and
 * outlives the test that adds it.
 */
#include "components/editor/buffer/zctemplates.h"

#include "platform/classes/lists.h"
#include "platform/classes/sysutils.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The list holds untyped pointers, so the cast is right only for lists filled with templates. The
// order is kept, which makes each comparison check the order too.
std::vector<std::string> names(const TList& List)
{
    std::vector<std::string> out;
    for (int i = 0; i < List.Count(); ++i) out.push_back(static_cast<TMemoCodeTemplate*>(List.Get(i))->Name);
    return out;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(CodeTemplates, FilterNamesByPrefix)
{
    TMemoCodeTemplates t;
    FillWithDelphiTemplates(&t);
    ASSERT_EQ(t.Count(), 22);
    Names all;
    for (int i = 0; i < t.Count(); ++i) all.push_back(t.GetItem(i)->Name);

    struct Case {
        const char* prefix;
        Names want;
        bool exact;
    };
    const Case cases[] = {
        {"for", {"forb", "fors"}, false},
        {"forb", {"forb"}, true},
        {"FORB", {"forb"}, true},  // case is ignored
        {"if", {"ifb", "ife", "ifeb", "ifs"}, false},
        {"ife", {"ife"}, true},  // exact although "ifeb" begins with it too
        {"Tr", {"trycf", "trye", "tryf"}, false},
        {"zzz", all, false},  // begins no name: everything
        {"", all, false},
    };
    for (const Case& c : cases) {
        TList list;
        // Starts as the opposite of the expected value, so a call that forgets to set it fails.
        bool exact = !c.exact;
        t.FilterNames(&list, c.prefix, exact);
        EXPECT_EQ(names(list), c.want) << c.prefix;
        EXPECT_EQ(exact, c.exact) << c.prefix;
    }
}

TEST(CodeTemplates, OnlyTheFirstBeginningNameMakesAnExactMatch)
{
    // A later template named exactly like the prefix is listed with the others.
    TMemoCodeTemplates t;
    // "forx" comes first and is the first name to begin with "for". It is not equal to the prefix,
    // so the match is not exact, and both names are listed in the order they were added.
    t.AddTemplate("forx", "", "a");
    t.AddTemplate("for", "", "b");
    t.AddTemplate("while", "", "c");
    TList list;
    bool exact = true;
    t.FilterNames(&list, "for", exact);
    EXPECT_FALSE(exact);
    EXPECT_EQ(names(list), (Names{"forx", "for"}));
}

TEST(CodeTemplates, PopupLinesCarryTheCollectionIndex)
{
    TMemoCodeTemplates t;
    FillWithCppTemplates(&t);
    TStringList lines;
    // This line must be gone after the call: the four matches replace what the list held.
    lines.Add("stale");
    // The result is -1 when the prefix is no exact match; with an exact match, as for "Struct"
    // below, it is the row of that match, 0.
    EXPECT_EQ(t.ConvertCodeTemplates(&lines, "if"), -1);
    ASSERT_EQ(lines.Count(), 4);
    EXPECT_EQ(lines[0], "if statement|~ifb~");
    EXPECT_EQ(lines[3], "if (no opening/closing braces)|~ifs~");
    // The object slot carries a number and not an object, so it must not be dereferenced or freed.
    // It is the template's index in the whole collection, which differs from the row in the
    // filtered list.
    EXPECT_EQ(reinterpret_cast<intptr_t>(lines.Objects(0)), t.IndexOfName("ifb"));
    EXPECT_EQ(reinterpret_cast<intptr_t>(lines.Objects(3)), t.IndexOfName("ifs"));

    EXPECT_EQ(t.ConvertCodeTemplates(&lines, "Struct"), 0);
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines[0], "structure declaration|~struct~");
    EXPECT_EQ(reinterpret_cast<intptr_t>(lines.Objects(0)), t.IndexOfName("struct"));
}

TEST(CodeTemplates, BuiltInSetsKeepTheirLinesAndBlanks)
{
    TMemoCodeTemplates t;
    FillWithDelphiTemplates(&t);
    FillWithDelphiTemplates(&t);  // cleared first: the set once
    EXPECT_EQ(t.Count(), 22);
    TMemoCodeTemplate* forb = t.GetItem(t.IndexOfName("forb"));
    EXPECT_EQ(forb->Description, "for statement");
    EXPECT_EQ(forb->GetCode()->Count(), 4);
    EXPECT_EQ(forb->GetCode()->Strings(0), "for | :=  to  do");
    EXPECT_EQ(forb->GetCode()->Strings(2), "");

    // Filling replaces the 22 Delphi templates, so the count is 17 and not 39.
    FillWithCppTemplates(&t);
    EXPECT_EQ(t.Count(), 17);
    EXPECT_EQ(t.GetItem(0)->Name, "classc");
    EXPECT_EQ(t.GetItem(16)->Name, "whiles");

    FillWithClipperTemplates(&t);
    ASSERT_EQ(t.Count(), 16);
    TMemoCodeTemplate* access = t.GetItem(0);
    EXPECT_EQ(access->Name, "access assign");
    // A final line break adds no empty line; the blank before it stays.
    ASSERT_EQ(access->GetCode()->Count(), 1);
    EXPECT_EQ(access->GetCode()->Strings(0), "access assign | ");
    TMemoCodeTemplate* last = t.GetItem(15);
    EXPECT_EQ(last->Name, "while!");
    const std::string br(sLineBreak);
    // Text() puts a line break after every line, the last included, and the break depends on the
    // platform, hence sLineBreak.
    EXPECT_EQ(last->GetCode()->Text(), "while ! eof()" + br + br + "   dbskip()" + br + "end" + br);
}

TEST(CodeTemplates, SetsByName)
{
    std::vector<std::string> sets = TemplateSetNames();
    // Other code may register more sets, so only the first five names and their order are fixed.
    ASSERT_GE(sets.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(sets.begin(), sets.begin() + 5),
              (std::vector<std::string>{"None", "Custom", "Delphi", "C++ Builder", "Clipper"}));

    // Starts non-null, so the null checked below must have been written by the call. "None" and
    // "Custom" are known names without a fill procedure: a caller has to test the pointer even
    // when the result is true.
    TFillTemplatesProc proc = &FillWithDelphiTemplates;
    EXPECT_TRUE(FindTemplateSet("None", proc));
    EXPECT_EQ(proc, nullptr);
    EXPECT_TRUE(FindTemplateSet("Custom", proc));
    EXPECT_EQ(proc, nullptr);
    EXPECT_TRUE(FindTemplateSet("C++ Builder", proc));
    EXPECT_EQ(proc, &FillWithCppTemplates);
    EXPECT_FALSE(FindTemplateSet("delphi", proc));  // the name's case counts
    EXPECT_FALSE(FindTemplateSet("Fortran", proc));

    // A lambda without captures converts to the plain function pointer that is stored. It clears
    // the collection first, as the built-in fills do.
    RegisterTemplatesProc("Tiny", [](TMemoCodeTemplates* T) {
        T->Clear();
        T->AddTemplate("x", "the x", "x|");
    });
    ASSERT_TRUE(FindTemplateSet("Tiny", proc));
    TMemoCodeTemplates t;
    proc(&t);
    ASSERT_EQ(t.Count(), 1);
    EXPECT_EQ(t.GetItem(0)->GetCode()->Strings(0), "x|");
    EXPECT_EQ(TemplateSetNames().back(), "Tiny");
}

TEST(CodeTemplates, FileRoundTrip)
{
    // A user's own set is kept in a file as an object image of the collection.
    TMemoCodeTemplates t;
    FillWithClipperTemplates(&t);
    // Quotes, tildes, leading blanks and CR LF breaks all have to survive the file unchanged.
    t.AddTemplate("quote", "with \"quotes\" and ~tildes~", "a\r\n  |b\r\n");
    const std::string dir = newTempFolder("templates");
    ASSERT_FALSE(dir.empty());
    const std::string file = dir + "/custom.tpl";
    t.SaveToFile(file);

    TMemoCodeTemplates back;
    // Loading must replace and not append; with this entry left over, the counts below would
    // differ by one.
    back.AddTemplate("old", "", "gone");
    back.LoadFromFile(file);
    ASSERT_EQ(back.Count(), t.Count());
    for (int i = 0; i < t.Count(); ++i) {
        EXPECT_EQ(back.GetItem(i)->Name, t.GetItem(i)->Name);
        EXPECT_EQ(back.GetItem(i)->Description, t.GetItem(i)->Description);
        EXPECT_EQ(back.GetItem(i)->GetCode()->Text(), t.GetItem(i)->GetCode()->Text());
    }

    // A file with the wrong content and a missing file both raise an exception, so a caller that
    // loads a user's file has to be ready to catch it.
    writeFile(file, "not an image");
    EXPECT_ANY_THROW(back.LoadFromFile(file));
    EXPECT_ANY_THROW(back.LoadFromFile(dir + "/missing.tpl"));
}
