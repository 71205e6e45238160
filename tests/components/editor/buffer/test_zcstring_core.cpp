// The text buffer's update protocol, line attributes, names and options.
#include "memo_test_util.h"

#include "components/editor/buffer/zctemplates.h"
#include "platform/classes/sysutils.h"

#include <gtest/gtest.h>

TEST(MemoCore, NestedUpdatesNotifyOnceWithTheUnionOfChangedLines)
{
    auto m = makeMemo("a\nb\nc\nd\ne");
    ChangeRecorder rec(m.get());
    // The open update holds back what the jumps and inserts below report, so rec must still be
    // empty just before EndUpdate.
    m->BeginUpdate(5);
    m->JumpTo(0, 1);
    m->Insert(U"x");
    m->JumpTo(0, 3);
    m->Insert(U"y");
    EXPECT_TRUE(rec.calls.empty());
    m->EndUpdate();
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].first, 1);
    EXPECT_EQ(rec.calls[0].last, 3);
    EXPECT_TRUE(rec.has(msEdited));
    EXPECT_TRUE(rec.has(msPositionChanged));
}

TEST(MemoCore, AnUpdateThatChangesNothingSendsNothing)
{
    auto m = makeMemo("abc");
    ChangeRecorder rec(m.get());
    m->BeginUpdate(2);
    m->EndUpdate();
    m->JumpTo(0, 0);  // no move
    EXPECT_TRUE(rec.calls.empty());
}

TEST(MemoCore, LineAttributesNotifyWithoutCountingAsAnEdit)
{
    auto m = makeMemo("a\nb\nc");
    m->SetModified(false);
    // Attached after SetModified, so that call cannot add to the four notifications counted below.
    ChangeRecorder rec(m.get());
    m->SetLineTextStyle(1, 14);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_TRUE(rec.has(msBlockChanged));
    EXPECT_FALSE(rec.has(msEdited));
    m->SetImageBit(2, 3, true);
    m->SetLineReadOnly(0, true);
    m->SetCollapseState(0, csExpanded);
    // One call from each of the four setters: text style, image bit, read-only and collapse state.
    EXPECT_EQ(rec.calls.size(), 4u);
    for (auto& c : rec.calls) EXPECT_FALSE(c.state & MemoStateBit(msEdited));
    EXPECT_FALSE(m->GetModified());
    EXPECT_EQ(m->GetLineTextStyle(1), 14);
    EXPECT_TRUE(m->GetImageBit(2, 3));
    EXPECT_TRUE(m->GetLineReadOnly(0));
    // Out of range is ignored.
    m->SetLineTextStyle(9, 3);
    EXPECT_EQ(m->GetLineTextStyle(9), 0);
}

TEST(MemoCore, FoundRectLastsOneUpdate)
{
    auto m = makeMemo("one\ntwo\nthree");
    ChangeRecorder rec(m.get());
    m->BeginUpdate(17);
    m->FoundRect = {0, 2, 3, 3};
    m->EndUpdate();
    EXPECT_TRUE(rec.has(msFoundRectChanged));
    m->JumpTo(1, 0);
    EXPECT_TRUE(m->FoundRect.IsEmpty());
    EXPECT_TRUE(rec.has(msFoundRectChanged));
    EXPECT_EQ(rec.calls.back().first, 2);
    EXPECT_EQ(rec.calls.back().last, 3);
}

TEST(MemoCore, SpacesInTabOutsideOneToTenBecomesEight)
{
    auto m = makeMemo();
    // A bad value is replaced, not clamped: 11 gives 8 and not 10.
    for (int v : {0, 11, -3}) {
        m->SetSpacesInTab(v);
        EXPECT_EQ(m->SpacesInTab, 8);
    }
    m->SetSpacesInTab(4);
    EXPECT_EQ(m->SpacesInTab, 4);
}

TEST(MemoCore, TabCharacterAndSmartTabNeverStayTogether)
{
    auto m = makeMemo();
    m->SetOptions(m->GetOptions() | OptionBit(soUseTabCharacter));  // switched on: smart tab goes
    EXPECT_TRUE(m->HasOption(soUseTabCharacter));
    EXPECT_FALSE(m->HasOption(soSmartTab));
    // The value passed holds both bits, so it cannot show by itself which one to drop. The outcome
    // depends on the options set before: the bit just added wins over the one already on.
    m->SetOptions(m->GetOptions() | OptionBit(soSmartTab));  // stays on, smart tab asked: tab char goes
    EXPECT_TRUE(m->HasOption(soSmartTab));
    EXPECT_FALSE(m->HasOption(soUseTabCharacter));
}

TEST(MemoCore, MemoSourceByNameIgnoresCaseAndFindsTheFirst)
{
    auto a = makeMemo();
    auto b = makeMemo();
    a->SetObjectName("/tmp/Index.HTML");
    b->SetObjectName("/tmp/index.html");
    // This is exactly b's spelling, yet a is returned: order comes before an exact match.
    EXPECT_EQ(TCustomMemoSource::MemoSourceByName("/tmp/index.html"), a.get());
    EXPECT_EQ(TCustomMemoSource::MemoSourceByName("/TMP/INDEX.html"), a.get());
    EXPECT_EQ(b->GetShortObjectName(), "index");
    // A destroyed buffer must leave the name lookup, or the next search would return a dangling
    // pointer to a.
    a.reset();
    EXPECT_EQ(TCustomMemoSource::MemoSourceByName("/tmp/INDEX.HTML"), b.get());
}

TEST(MemoCore, ObjectNameAndReadOnlyChangesAreReported)
{
    auto m = makeMemo("x");
    ChangeRecorder rec(m.get());
    m->SetObjectName("a.txt");
    EXPECT_TRUE(rec.has(msObjNameChanged));
    EXPECT_EQ(m->OldObjectName, "");
    m->SetROnly(true);
    EXPECT_TRUE(rec.has(msReadOnlyChanged));
    m->JumpTo(1, 0);
    // A read-only buffer refuses the edit through the return value, without throwing.
    EXPECT_FALSE(m->Insert(U"y"));
    EXPECT_EQ(text(*m), "x");
}

TEST(MemoCore, RegisterNotifierWithInitialSendsAFullNotification)
{
    auto m = makeMemo("a\nb");
    struct View : TObject {
        // The event carries just the sender and the line range; what changed is read from
        // MemoState while the call runs.
        void Changed(TObject*, int32_t f, int32_t l) { first = f, last = l, state = memo->MemoState; }
        TCustomMemoSource* memo = nullptr;
        // Starting at -1 proves that the 0 expected below came from a call.
        int32_t first = -1, last = -1;
        TMemoStates state = 0;
    } v;
    v.memo = m.get();
    // Registering with true calls Changed at once, so v.memo has to be set first.
    m->RegisterNotifier(MakeEvent(&v, &View::Changed), true);
    EXPECT_EQ(v.first, 0);
    EXPECT_EQ(v.last, MaxInt);
    // The whole mask is compared, because a plain non-zero test would pass with some of its bits
    // missing.
    EXPECT_EQ(v.state & msFullNotification, msFullNotification);
    // v is destroyed before m, so its handler must be removed here. A newly made event with the
    // same object and method is enough to find it.
    m->UnregisterNotifier(MakeEvent(&v, &View::Changed));
}

TEST(MemoCore, CharactersAreCodePoints)
{
    auto m = makeMemo("h\xC3\xA9llo \xF0\x9F\x98\x80!");
    // Eight code points: h, é, l, l, o, a blank, the emoji and the exclamation mark. The same text
    // is 12 bytes in UTF-8, so column 7 below lies just after the emoji.
    EXPECT_EQ(m->GetStoredLine(0).size(), 8u);
    m->JumpTo(7, 0);
    m->Insert(U"\u00E9");
    EXPECT_EQ(line(*m, 0), "h\xC3\xA9llo \xF0\x9F\x98\x80\xC3\xA9!");
    // Invalid UTF-8 never crashes and becomes replacement characters.
    EXPECT_EQ(Utf8ToMemo(std::string("a\xFF\xC3", 3)), TMemoString(U"a\uFFFD\uFFFD"));
}

// UTF-8 text is split and decoded straight into stored lines, and read back from them: the
// same lines and bytes as going through code points.
TEST(MemoCore, Utf8TextSplitsLikeCodePoints)
{
    // The text with a NUL needs its explicit length of 10, or it would end at the NUL. In the last
    // entry a line end splits the three bytes of a euro sign, which must not be joined again
    // across the two lines.
    const std::string texts[] = {
        "",
        "a",
        "a\n",
        "a\r\nb",
        "a\rb\n\r\n\nc\r",
        std::string("nul \0 kept", 10),
        "caf\xC3\xA9 \xF0\x9F\x98\x80",
        "\xC2\x80 and \xC3\xBF: one byte each",
        "\xC4\x80 needs four",
        "bad \xFF\xFE bytes",
        "cut \xE2\x82",
        "cut by a line end \xE2\n\x82\xAC",
    };
    for (const std::string& t : texts) {
        SCOPED_TRACE(::testing::PrintToString(t));
        auto bytes = makeMemo();
        bytes->SetTextUtf8(t);
        auto points = makeMemo();
        points->SetText(Utf8ToMemo(t));
        // Fatal on a mismatch, since the loop indexes both buffers by the count of one.
        ASSERT_EQ(bytes->GetStrCount(), points->GetStrCount());
        for (int i = 0; i < bytes->GetStrCount(); ++i) {
            EXPECT_EQ(bytes->GetStoredLine(i), points->GetStoredLine(i));
            // Storage width must agree too: U+0080 and U+00FF still fit one byte per character,
            // U+0100 does not.
            EXPECT_EQ(bytes->GetStoredText(i).IsNarrow(), points->GetStoredText(i).IsNarrow());
        }
        // Compared with the other buffer's text and not with t, because invalid bytes have become
        // replacement characters.
        EXPECT_EQ(bytes->GetTextUtf8(), MemoToUtf8(points->GetText()));
    }
}

#include "components/editor/buffer/zcstring_lines.h"

TEST(MemoLines, TheStringListFaceIsOutsideTheUndoHistory)
{
    auto m = makeMemo("one\ntwo\nthree");
    m->JumpTo(1, 1);
    m->Insert(U"x");
    ASSERT_TRUE(m->UndoAvailable());
    TStrings* L = m->Lines();
    EXPECT_EQ(L->Count(), 3);
    // Add clears the undo history that the insert above had just created.
    L->Add("four\tfive");
    EXPECT_FALSE(m->UndoAvailable());
    EXPECT_EQ(L->Get(3), "four        five");  // a tab becomes SpacesInTab (8) blanks
    L->Insert(0, "zero");
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{1, 2}));  // the caret followed its line
    L->Delete(1);
    L->Put(0, "ZERO");
    EXPECT_EQ(text(*m), "ZERO\ntxwo\nthree\nfour        five");
    L->Clear();
    // Clearing leaves no lines at all, not one empty line.
    EXPECT_EQ(m->GetStrCount(), 0);
    EXPECT_EQ(m->GetCaretPoint(), (TMemoPoint{0, 0}));
}

// The buffer owns a template collection and fills it from a registered set chosen by name.
TEST(MemoCore, TemplateSetsAreChosenByTheirExactName)
{
    auto m = makeMemo();
    EXPECT_EQ(m->GetTemplatesType(), "None");
    EXPECT_EQ(m->GetCodeTemplates()->Count(), 0);
    m->SetTemplatesType("delphi");  // unknown (case counts): nothing changes
    EXPECT_EQ(m->GetTemplatesType(), "None");
    m->SetTemplatesType("Delphi");
    EXPECT_EQ(m->GetTemplatesType(), "Delphi");
    // Kept for comparison, so the test does not depend on the size of the registered set.
    const int delphi = m->GetCodeTemplates()->Count();
    EXPECT_GT(delphi, 0);
    m->SetTemplatesType("Custom");  // a set without a fill procedure keeps the collection
    EXPECT_EQ(m->GetTemplatesType(), "Custom");
    EXPECT_EQ(m->GetCodeTemplates()->Count(), delphi);

    // Declared after m and so destroyed before it; sharing this collection would leave m with a
    // dangling pointer.
    TMemoCodeTemplates own;
    own.AddTemplate("x", "an x", "x|");
    m->SetCodeTemplates(&own);  // copied, not shared
    // The count is 1 because the new collection replaces the Delphi templates and is not added to
    // them.
    ASSERT_EQ(m->GetCodeTemplates()->Count(), 1);
    own.AddTemplate("y", "a y", "y|");
    EXPECT_EQ(m->GetCodeTemplates()->Count(), 1);
    EXPECT_EQ(m->GetCodeTemplates()->GetItem(0)->GetDescription(), "an x");
}
