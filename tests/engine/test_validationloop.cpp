// Tests of the validation loop.
#include "engine/zevoziv3.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/configoptions.h"
#include "engine/tokenizer.h"
#include "engine/validateargs.h"
#include "tagchecks_fixture.h"
#include "validation_fixture.h"

namespace {

// Adds helpers for three depths of test: validate() runs a whole document, readTag() stops after
// one collapsed token, and addStartTag() builds structure entries by hand for code that runs after
// reading.
class ValidationLoopTest : public ValidationFixture {
protected:
    // Edits the caller's configuration, so call it before the run it is meant for. A started run
    // keeps options of its own, and those are changed through run->setOption().
    void setBits(int word, uint32_t mask, bool on)
    {
        // The word is edited in place through the returned pointer, so the bits outside the mask
        // keep their values.
        uint32_t* w = config->GetFlagWord(word);
        *w = on ? (*w | mask) : (*w & ~mask);
    }

    std::vector<std::string> lines(const FileStore& text) const
    {
        std::vector<std::string> out;
        for (int i = 0; i < text.getNumberOfLines(); ++i) out.push_back(text.getLineText(i));
        return out;
    }

    bool hasLine(const FileStore& text, const std::string& line) const
    {
        // Compares whole lines, so a line that merely contains the text does not count.
        for (const auto& l : lines(text))
            if (l == line) return true;
        return false;
    }

    // Reads the first token of a document and collapses its server sections, as the loop
    // does before looking at a tag.
    int readTag(const std::string& line, const std::string& next = std::string())
    {
        std::vector<std::string> doc{line};
        if (!next.empty()) doc.push_back(next);
        startRun(doc);
        // The call with 1 comes first and its result is dropped; the token under test comes from
        // the call with 0.
        readNextToken(run, 1);
        // Returns 0 when no token could be read, so a test that expects 1 from readTag() also
        // catches a failed read.
        if (!readNextToken(run, 0)) return 0;
        return collapseServerSections(run);
    }

    // A start tag as the tag checks record it: (0, name, 0, end-tag rule, -1, 0).
    int addStartTag(const char* name, int line, int column, int rule)
    {
        StrStoreEx* text = new StrStoreEx();
        SpecificLocation place;
        place.setLines(line, line);
        place.setColumn(column);
        text->addTextWithLoc(name, &place);
        // Returns the index of the new component, which callers pass to setComponentValue() to
        // mark the tag as closed, quick-closed or not checked.
        return result.structure->addComponent(StructureStartTag, text, StructureValueEndTagRule, rule, -1, 0);
    }
};

// ---- Run state ------------------------------------------------------------------------------

TEST_F(ValidationLoopTest, DocTypeClassification)
{
    // One state serves all the cases, so each call has to replace the flags of the one before:
    // "nothing known" must give 0 right after a text that set four flags. The cases also show that
    // letter case does not matter, that runs of blanks and tabs count as one separator, and that
    // "xhtml" alone also sets DocTypeHtml.
    ValidateArgsClass state;
    struct Case {
        const char* text;
        int flags;
    } cases[] = {
        {"", DocTypeEmpty},
        {"!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"",
         DocTypeStrict | DocTypeXhtml | DocTypeXhtml10 | DocTypeHtml},
        {"!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML   4.0\tTransitional//EN\"",
         DocTypeHtml40 | DocTypeTransitional | DocTypeHtml},
        {"xhtml basic 1.1 frameset", DocTypeXhtml | DocTypeXhtmlBasic | DocTypeHtml | DocTypeFrameset},
        {"nothing known", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(state.SetDocType(c.text, 1), 0);
        EXPECT_EQ(state.docTypeFlags, c.flags) << c.text;
        EXPECT_STREQ(state.docTypeText.getString(), c.text);
    }
    // "XHTML" would set flags if it were classified, so the 0 left by the last case shows that the
    // refused call changed nothing.
    EXPECT_EQ(state.SetDocType("XHTML", 0), -1);
    EXPECT_EQ(state.docTypeFlags, 0) << "unchanged without flag 1";
}

TEST_F(ValidationLoopTest, ParsedSlots)
{
    ValidateArgsClass state;
    TagDisClass& slot = state.slots[3];
    // These values differ from the defaults checked below, so each check proves that Reset() wrote
    // the field.
    slot.known = 1;
    slot.valueMessage = 444;
    slot.valueIds.addValue(5, nullptr);
    slot.name = "CFoutput";
    slot.Reset();
    EXPECT_EQ(slot.known, 0);
    EXPECT_EQ(slot.attributeMessage, 85);
    EXPECT_EQ(slot.valueMessage, 86);
    EXPECT_EQ(slot.serverSide, -1);
    EXPECT_EQ(slot.valueIds.getCount(), 0);
    EXPECT_STREQ(slot.name.getString(), "CFoutput") << "names survive a reset";
    // The prefix is recognised in mixed case. The argument selects the question asked, and 3 is
    // outside the accepted values, which gives -1 rather than a yes or no.
    EXPECT_EQ(slot.IsColdFusionTag(1), 1);
    EXPECT_EQ(slot.IsColdFusionTag(2), 0);
    EXPECT_EQ(slot.IsColdFusionTag(3), -1);

    // One call fills two forms of the text: form 1 keeps it as written, form 2 has the entities
    // decoded. badEntities stays 0 because "&lt;" is a known entity.
    EXPECT_EQ(slot.SetAttributeText("a &lt; b", 1), 0);
    EXPECT_STREQ(slot.GetAttributeText(1), "a &lt; b");
    EXPECT_STREQ(slot.GetAttributeText(2), "a < b");
    EXPECT_EQ(slot.badEntities, 0);
    EXPECT_EQ(slot.SetAttributeText("x", 4), -1);
    EXPECT_EQ(slot.GetAttributeText(3), nullptr);
    // The address is that of the slot's own field, so a caller who writes through it changes the
    // slot.
    EXPECT_EQ(slot.GetAttributeTextEx(1), &slot.value);

    state.slots[0].name = "img";
    state.slots[1].name = "SRC";
    state.slots[2].name = "alt";
    // The search ignores case and takes the slot count, then the start index. "src" is in slot 1,
    // so a start at 2 misses it; a start at 3 equals the count and looks at no slot, although
    // "img" is in slot 0.
    EXPECT_EQ(findTagDisClass("src", state.slots, 3, 0), 1);
    EXPECT_EQ(findTagDisClass("src", state.slots, 3, 2), -1);
    EXPECT_EQ(findTagDisClass("img", state.slots, 3, 3), -1) << "start at the count";
}

TEST_F(ValidationLoopTest, InitializeNeedsFlagResultAndConfiguration)
{
    ValidateArgsClass state;
    // Flag 0 succeeds without a result or configuration, and leaves nothing to restore.
    EXPECT_EQ(state.Initialize(0), 0);
    EXPECT_EQ(state.restorePending, 0);
    EXPECT_EQ(state.Initialize(1), -2) << "no result";
    state.result = reinterpret_cast<ResultClass*>(&result);
    EXPECT_EQ(state.Initialize(1), -2) << "no configuration";
    state.config = config;
    // When the private copy cannot be made, the error code is both returned and shown in a box.
    // The same state can be initialized again afterwards, as the next successful call shows.
    host.failPrivateConfiguration = true;
    EXPECT_EQ(state.Initialize(1), -5);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0], "-5||");
    host.failPrivateConfiguration = false;
    EXPECT_EQ(state.Initialize(1), 0);
    EXPECT_EQ(getCurrentRun(), &state);
    EXPECT_EQ(state.privateConfig, 100);
    EXPECT_EQ(state.docTypeFlags, DocTypeNotSeen);
    EXPECT_EQ(state.lineLocation.getLine(), 1);
    // Column -1 means that only the line is known; collapsed sections use the same value.
    EXPECT_EQ(state.lineLocation.getColumn(), -1);
    EXPECT_EQ(state.Initialize(1), 0);
    // The handle moves from 100 to 101 while the host still holds one configuration, so
    // initializing again must release the old copy.
    EXPECT_EQ(state.privateConfig, 101) << "a new run gets a new private copy";
    EXPECT_EQ(host.configs.size(), 1u) << "the previous one is freed";
}

TEST_F(ValidationLoopTest, UninitializeRestoresTheCategories)
{
    CfgStore* db = config->GetCfgStore();
    // The XHTML document type switches this category on during the run. The entry must therefore
    // exist before the run starts, and it must be inactive so that the change can be seen.
    CfgEntryRecord category = {"xhtml", 33, 0, -1, {-1, -1, -1, -1, -1}};
    ASSERT_EQ(db->AddEntry(CfgTableCategories, category), 33);
    // Marked as saved so that the run's change to the active categories shows as 0, and its
    // undoing by Uninitialize() as 1.
    db->SetSaved(1);
    const int before = db->GetActiveCategories().getCount();

    startRun({"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">"});
    ASSERT_EQ(validateDocument(run), 0);
    EXPECT_EQ(db->IsCategoryActive(33), 1);
    EXPECT_EQ(db->IsSaved(), 0);
    // The run's own options follow the XHTML rules; the caller's do not change.
    for (uint32_t bit : {0x10000u, 0x40u, 0x40000u, 0x20000u, 0x80000u, 0x1u, 0x400000u})
        EXPECT_EQ(run->testOption(OptionWordValidator, bit), 1) << std::hex << bit;
    EXPECT_EQ(run->testOption(OptionWordValidator250, 0x2), 1);
    // The caller's word must not have the bit, although the run tested the same bit as set just
    // above.
    EXPECT_EQ(config->Validator.ValidatorFlags40 & 0x40000u, 0u);

    EXPECT_EQ(run->Uninitialize(1), 0);
    EXPECT_EQ(db->IsCategoryActive(33), 0);
    EXPECT_EQ(db->GetActiveCategories().getCount(), before);
    EXPECT_EQ(db->IsSaved(), 1);
    EXPECT_EQ(run->restorePending, 0);
}

// ---- The loop -------------------------------------------------------------------------------

TEST_F(ValidationLoopTest, ColdFusionFollowsTheFileName)
{
    // The file name overrides the option in both directions: ".htm" switches it off although it
    // was set here, and the ".cfm" and ".cfml" names below switch it on although it was cleared.
    setBits(OptionWordValidator, ValidatorBits::Cfml, true);
    validate({"<p>"}, "page.htm");
    EXPECT_EQ(run->testOption(OptionWordValidator, ValidatorBits::Cfml), 0);
    setBits(OptionWordValidator, ValidatorBits::Cfml, false);
    for (const char* name : {"/site/page.CFML", "x.cfm", "a.CfM"}) {
        validate({"<p>"}, name);
        EXPECT_EQ(run->testOption(OptionWordValidator, ValidatorBits::Cfml), 1) << name;
    }
}

TEST_F(ValidationLoopTest, DeclarationsAndTheirPlaces)
{
    EXPECT_EQ(validate({"<!DOCTYPE html>", "<!DOCTYPE html>"}), 0);
    EXPECT_EQ(count(98), 1);
    EXPECT_EQ(find(98)->line, 2);
    // Column 2 is the first character after the '<', so declarations are placed at their token and
    // not at the bracket.
    EXPECT_EQ(find(98)->column, 2);
    EXPECT_EQ(result.counters.getValue(CounterDocTypes), 2);

    // An XML declaration is accepted only at the start, so one that follows a document type gets
    // the message.
    validate({"<!DOCTYPE html>", "<?xml version=\"1.0\"?>"});
    EXPECT_EQ(count(316), 1);
    EXPECT_EQ(result.counters.getValue(CounterXmlDeclarations), 1);

    // Each validate() starts with fresh messages and counters: the 2 below counts this document
    // alone, without the declaration of the previous one.
    validate({"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\"?>", "<?php x ?>"});
    EXPECT_EQ(count(316), 1) << "the second declaration; other '<?' tags are ignored";
    EXPECT_EQ(result.counters.getValue(CounterXmlDeclarations), 2);
}

TEST_F(ValidationLoopTest, CommentsAndStrictComments)
{
    setBits(OptionWordValidator, ValidatorBits::StrictComments, true);
    // Both forms count as comments and as declarations in the structure; the strict option only
    // decides whether the loose form gets message 87.
    validate({"<!-- fine -->", "<! loose >"});
    EXPECT_EQ(count(87), 1);
    EXPECT_EQ(find(87)->line, 2);
    EXPECT_EQ(result.counters.getValue(CounterComments), 2);
    EXPECT_EQ(result.structure->getTypeCounter(StructureDeclaration), 2);

    setBits(OptionWordValidator, ValidatorBits::StrictComments, false);
    validate({"<! loose >"});
    EXPECT_EQ(count(87), 0);
}

TEST_F(ValidationLoopTest, EmptyTagsAndSpacing)
{
    setBits(OptionWordValidator, ValidatorBits::AllowSpacesAroundTags, false);
    // Columns count from 1. In "a < > b" the '<' is at 3, so the token starts at 4. In "x< p>" the
    // blank after the '<' is at 3, and in "<i >" the blank before the '>' is at 3.
    validate({"a < > b", "x< p>", "<##x##>", "<i >"});
    ASSERT_TRUE(find(304).has_value());
    EXPECT_EQ(find(304)->line, 1);
    EXPECT_EQ(find(304)->column, 4) << "at the token's start";
    ASSERT_TRUE(find(416).has_value());
    EXPECT_EQ(find(416)->line, 2);
    EXPECT_EQ(find(416)->column, 3);
    ASSERT_TRUE(find(76).has_value());
    EXPECT_EQ(find(76)->line, 4);
    EXPECT_EQ(find(76)->column, 3);
    EXPECT_EQ(count(76), 1) << "the empty tag and the '##' block have no closing-space note";

    setBits(OptionWordValidator, ValidatorBits::AllowSpacesAroundTags, true);
    validate({"<i >"});
    EXPECT_EQ(count(76), 0);
}

TEST_F(ValidationLoopTest, ClosingSpaceNoteOnEveryKindOfTag)
{
    // A closing tag, a tag that begins with a blank and one that ends in a tab all get the
    // note at their last character; a tag without the blank gets none.
    setBits(OptionWordValidator, ValidatorBits::AllowSpacesAroundTags, false);
    // In "</b  >" the tag starts at column 5 and its two blanks are at 8 and 9, so the note goes
    // to the last one, 9. "< i >" has its closing blank at 4 and also gets message 416 for the
    // leading one. The tab in "<em" is at 4, while "</em>" gets no note.
    validate({"<b>x</b  >", "< i >", "<em\t>y</em>"});
    std::vector<std::pair<int, int>> places;
    for (const auto& m : messages())
        if (m.number == 76) places.emplace_back(m.line, m.column);
    EXPECT_EQ(places, (std::vector<std::pair<int, int>>{{1, 9}, {2, 4}, {3, 4}}));
    EXPECT_EQ(count(416), 1);
}

TEST_F(ValidationLoopTest, TextBecomesStructure)
{
    // The tokens are "one", the tag, and "two" joined with "three": a line break does not split a
    // text, which gives two texts and three tokens.
    validate({"one<p>two", "three"});
    EXPECT_EQ(result.structure->getTypeCounter(StructureText), 2);
    EXPECT_EQ(host.progressUpdates, 3) << "the bar moves once per token";
}

TEST_F(ValidationLoopTest, ServerSectionsCollapseInsideTags)
{
    setBits(OptionWordValidator,
            ValidatorBits::IgnoreTextInPercents | ValidatorBits::CollapseASP | ValidatorBits::PhpBlocks |
                ValidatorBits::MivaBlocks,
            true);
    // Four constructs meet in one tag. The '<%', '<?php' and '&[' sections are replaced by a word,
    // while '<?xml?>' is left as it stands. Only the '<%' section raises the server section
    // counter; the other two show up as messages 220 and 224.
    ASSERT_EQ(readTag("<a href=\"<%=x%>\" id=<?php echo 1 ?> x=<?xml?> y=&[v]>"), 1);
    EXPECT_STREQ(run->tokenBeingRead().getString(), "a href=\"ASP\" id=PHP x=<?xml?> y=MIVA");
    EXPECT_EQ(result.counters.getValue(CounterServerSections), 1);
    EXPECT_EQ(count(220), 1);
    EXPECT_EQ(count(224), 1);
    // Characters behind a section keep their places; a replacement has a line only.
    EXPECT_EQ(run->tokenBeingRead().getLocation(11, 0).getColumn(), 16);
    // Index 8 is the 'A' of "ASP". In the collapsed text the quote behind it is at index 11 and
    // "id" at 13, while in the source they are at columns 16 and 18, so places cannot be computed
    // from the index once a section has been replaced.
    SpecificLocation asp = run->tokenBeingRead().getLocation(8, 0);
    EXPECT_EQ(asp.getLine(), 1);
    EXPECT_EQ(asp.getColumn(), -1);
    EXPECT_EQ(run->tokenBeingRead().getLocation(13, 0).getColumn(), 18);

    // Without CollapseASP the section is still removed, but no word takes its place, so the quotes
    // end up empty.
    setBits(OptionWordValidator, ValidatorBits::CollapseASP, false);
    ASSERT_EQ(readTag("<a href=\"<%=x%>\">"), 1);
    EXPECT_STREQ(run->tokenBeingRead().getString(), "a href=\"\"");

    validate({"<a href=\"<%=x%>\">", "<% x %>"});
    EXPECT_EQ(result.counters.getValue(CounterServerSections), 2) << "one section, one '<%' tag";
}

TEST_F(ValidationLoopTest, ColdFusionExpressionsCollapse)
{
    setBits(OptionWordValidator, ValidatorBits::Cfml, true);
    ASSERT_EQ(readTag("<a x=#v# y=#w", "#>"), 1);
    EXPECT_STREQ(run->tokenBeingRead().getString(), "a x=CxF y=CxF");
    SpecificLocation second = run->tokenBeingRead().getLocation(10, 0);
    EXPECT_EQ(second.getLine(), 1) << "a section over two lines is placed on its first";
    EXPECT_EQ(second.getColumn(), -1);

    ASSERT_EQ(readTag("<a y=## z>"), 1);
    EXPECT_STREQ(run->tokenBeingRead().getString(), "a y=## z") << "a '#' directly followed by '#' stays";
}

TEST_F(ValidationLoopTest, ManySectionsInOneTag)
{
    setBits(OptionWordValidator, ValidatorBits::IgnoreTextInPercents | ValidatorBits::CollapseASP, true);
    std::string tag = "<a ";
    // Each five-character section shrinks to the three characters of "ASP". With the leading "a "
    // the result is 2 + 60000 characters long, so a skipped or doubled replacement would change
    // the length.
    for (int i = 0; i < 20000; ++i) tag += "<%x%>";
    tag += ">";
    ASSERT_EQ(readTag(tag), 1);
    EXPECT_EQ(result.counters.getValue(CounterServerSections), 20000);
    EXPECT_EQ(run->tokenBeingRead().getStringLength(), 2 + 3 * 20000);
}

TEST_F(ValidationLoopTest, IgnoredSectionsUpToTheClosingTag)
{
    startRun({"<script>", "if (a < b) x();", "<p>", "</SCRIPT >", "<b>"});
    // The test opens the ignored section itself, after startRun(), as if the check of "<script>"
    // had done so. The closing tag is found in spite of its capitals and its blank.
    run->ignoreToClose.tagName = "script";
    run->ignoreToClose.startLine = 1;
    run->ignoreToClose.tagLine = 1;
    run->ignoreToClose.active = 1;
    ASSERT_EQ(validateDocument(run), 0);
    EXPECT_EQ(run->ignoreToClose.active, 0);
    // The count is the distance from the start line to the line of the closing tag: 4 - 1 = 3.
    EXPECT_EQ(result.counters.getValue(CounterLinesIgnored), 3);
    // "<script>" and "<p>" were tags inside the section; the '<' of "a < b" started a tag
    // that the '<' of "<p>" cut short, silently while ignoring.
    EXPECT_EQ(result.structure->getTypeCounter(StructureIgnoredTag), 2);
    EXPECT_EQ(count(52, true), 0);
    EXPECT_EQ(count(91), 0);
}

TEST_F(ValidationLoopTest, DocumentEndingInsideAnIgnoredSection)
{
    // "</scripts>" must not close the section, because the whole name has to match and not just
    // its beginning. The section then runs to the end, and 5 - 1 = 4 lines are ignored.
    startRun({"<script>", "x", "y", "</scripts>", "z"});
    run->ignoreToClose.tagName = "script";
    run->ignoreToClose.startLine = 1;
    run->ignoreToClose.tagLine = 1;
    run->ignoreToClose.active = 1;
    ASSERT_EQ(validateDocument(run), 0);
    auto m = find(91);
    ASSERT_TRUE(m.has_value());
    EXPECT_NE(m->text.find("\"script\" in line 1."), std::string::npos) << m->text;
    EXPECT_EQ(m->line, 5) << "at the current position";
    EXPECT_EQ(result.counters.getValue(CounterLinesIgnored), 4);
}

TEST_F(ValidationLoopTest, ErrorLimitStopsReadingButNotTheSummary)
{
    config->Validator.MaximumErrors = 2;
    std::vector<std::string> doc(10, "< >");
    ASSERT_EQ(validate(doc), 0);
    // Reading goes one token past the limit: a limit of 2 gives three updates here, and the
    // warning limit of 1 in the next test gives two.
    EXPECT_EQ(host.progressUpdates, 3) << "reading stops once the limit is reached";
    std::vector<int> n = numbers();
    // Stops the test on an empty list, because back() on an empty vector is undefined.
    ASSERT_FALSE(n.empty());
    EXPECT_EQ(n.back(), 50);
    EXPECT_EQ(count(210), 1) << "its hint";
    EXPECT_NE(result.flags & ResultFlagStoppedAtLimit, 0u);
    EXPECT_EQ(count(226), 1);
    // An exact comparison works because 0.5 has an exact binary form.
    EXPECT_EQ(result.elapsed, 0.5) << "the elapsed time is stored";
}

TEST_F(ValidationLoopTest, WarningLimit)
{
    config->Validator.MaximumWarnings = 1;
    setBits(OptionWordValidator, ValidatorBits::AllowSpacesAroundTags, false);
    // Each line brings one closing-space warning, so four lines are enough to show that the later
    // ones are not read.
    validate({"<i >", "<i >", "<i >", "<i >"});
    EXPECT_EQ(count(90), 1);
    EXPECT_EQ(host.progressUpdates, 2);
    EXPECT_NE(result.flags & ResultFlagStoppedAtLimit, 0u);
}

TEST_F(ValidationLoopTest, Summary)
{
    char text[128];
    // Only a count of exactly 1 takes the singular; 0 is written with the plural.
    buildSummaryText(1, 0, 2, 1, text, sizeof text);
    EXPECT_STREQ(text, "1 error, 0 warnings, 2 messages, 1 comment.");
    buildSummaryText(0, 1, 1, 3, text, sizeof text);
    EXPECT_STREQ(text, "0 errors, 1 warning, 1 message, 3 comments.");

    validate({"< >"});
    auto m = find(226);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->severity, 5);
    EXPECT_EQ(m->text, "1 error, 0 warnings, 0 messages, 1 comment.");
}

TEST_F(ValidationLoopTest, UnclosedTagsAtTheEnd)
{
    startRun({});
    // The fourth argument is the end-tag rule: 0 means the end tag is required, 1 optional and 2
    // forbidden. Of the seven tags, div is closed, img is quick-closed and blink is marked as not
    // checked, so those three stay silent throughout.
    addStartTag("p", 2, 3, 0);
    int closed = addStartTag("div", 3, 1, 0);
    result.structure->setComponentValue(closed, StructureValueClosed, 1, 0, 0);
    addStartTag("br", 4, 1, 2);
    addStartTag("li", 5, 1, 1);
    int quick = addStartTag("img", 6, 1, 2);
    result.structure->setComponentValue(quick, StructureValueQuickClose, 1, 0, 0);
    int unknown = addStartTag("blink", 7, 1, 0);
    result.structure->setComponentValue(unknown, StructureValueNotChecked, 1, 0, 0);
    addStartTag("cfif", 8, 1, 1);

    checkUnclosedTags(run);
    // Without RequireQuickClose only the missing required end tag is reported; br, li and cfif are
    // accepted as they are.
    EXPECT_EQ(numbers(), std::vector<int>{69});
    auto m = find(69);
    EXPECT_EQ(m->line, 2);
    EXPECT_EQ(m->column, 3);
    EXPECT_NE(m->text.find("\"p\""), std::string::npos);

    run->setOption(OptionWordValidator, ValidatorBits::RequireQuickClose, 1);
    // Messages add up over the repeated calls, because the run and its result stay the same.
    checkUnclosedTags(run);
    EXPECT_EQ(count(311), 1);
    EXPECT_EQ(find(311)->line, 4);
    EXPECT_EQ(count(312), 2) << "li and cfif";

    run->setOption(OptionWordValidator, ValidatorBits::Cfml, 1);
    checkUnclosedTags(run);
    // The two from the previous call plus one more for li make 3. With Cfml on, cfif is left out;
    // otherwise the total would be 4.
    EXPECT_EQ(count(312), 3) << "no second one for cfif";
}

TEST_F(ValidationLoopTest, ResultTexts)
{
    job.flags = JobFlagKeyValueReport | JobFlagStructureText;
    validate({"<p>"});
    EXPECT_TRUE(hasLine(result.firstText, "ENDOFFILE=YES"));
    EXPECT_GT(result.secondText.getNumberOfLines(), 0);

    job.flags = 0;
    // The structure text can be requested by the job flag or by this output option, so both are
    // off for the check that it is empty.
    setBits(OptionWordOutput, OutputBits::ShowDocumentStructure, false);
    validate({"<p>"});
    EXPECT_FALSE(hasLine(result.firstText, "ENDOFFILE=YES"));
    EXPECT_EQ(result.secondText.getNumberOfLines(), 0);
}

TEST_F(ValidationLoopTest, AnErrorOfTheResultEndsTheRun)
{
    // Puts an error into the result while the second token is being handled, so the run is broken
    // off from within the loop. The loop must notice it, copy its number to the run's errors and
    // return -2.
    host.onProgress = [this] {
        if (host.progressUpdates == 2) result.errors.setError(12345, "broken");
    };
    startRun({"<a>", "<b>", "<c>"});
    EXPECT_EQ(validateDocument(run), -2);
    EXPECT_EQ(run->runErrors.getNumber(), 12345);
    EXPECT_EQ(count(226), 0) << "no end-of-document work after a failure";
}

TEST_F(ValidationLoopTest, ContentSizeAndLimitedLists)
{
    EXPECT_EQ(structureSizeWithoutIgnored(0), -1);
    startRun({});
    // Two components less the one counted as not content give 1. Raising the counter by 2 more
    // makes it 3, and 2 - 3 is negative, which brings up a message box and returns -1.
    addStartTag("p", 1, 1, 0);
    addStartTag("jsp:x", 1, 4, 0);
    run->addToCounter(CounterNotContent, 1);
    EXPECT_EQ(structureSizeWithoutIgnored(1), 1);
    run->addToCounter(CounterNotContent, 2);
    EXPECT_EQ(structureSizeWithoutIgnored(1), -1);
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_EQ(ui.calls()[0].caption, "ZEVE Rezevazev: Negative");

    // The value -1 marks a free entry, so the list takes three numbers. The fourth call returns 0
    // and shows the limit in a box.
    int list[3] = {-1, -1, -1};
    EXPECT_EQ(addToLimitedList(0, 7, list, 3), 1);
    EXPECT_EQ(addToLimitedList(0, 70000, list, 3), 1);
    // 70000 does not fit into 16 bits, so the stored number is 4464.
    EXPECT_EQ(list[1], 70000 - 65536) << "kept as a 16-bit number";
    EXPECT_EQ(addToLimitedList(0, 9, list, 3), 1);
    EXPECT_EQ(addToLimitedList(0, 10, list, 3), 0);
    ASSERT_EQ(ui.callCount(), 2u);
    EXPECT_EQ(ui.calls()[1].caption, "ZEVE Rezevazev: Limit Reached");
    EXPECT_EQ(ui.calls()[1].text, "There is a limit of 3 entries.");
}

TEST_F(ValidationLoopTest, HostileDocumentsRunToTheEnd)
{
    std::vector<std::string> doc;
    std::string bytes;
    for (int i = 1; i < 256; ++i) bytes += static_cast<char>(i);
    doc.push_back(bytes);
    // A single line of 1048576 characters without any markup.
    doc.push_back(std::string(1 << 20, 'y'));
    std::string nested;
    // Ten thousand start tags, none of them closed, leave that many entries open when the document
    // ends.
    for (int i = 0; i < 10000; ++i) nested += "<div>";
    doc.push_back(nested);
    std::string attributes = "<p";
    for (int i = 0; i < 5000; ++i) attributes += " a" + std::to_string(i) + "=\"v\"";
    doc.push_back(attributes + ">");
    // Each of these lines opens a quote that its own line does not close, and the last tag is cut
    // off by the end of the document.
    for (int i = 0; i < 1000; ++i) doc.push_back("<a href='x");
    // With lower limits the loop could stop early and leave the later lines unread.
    config->Validator.MaximumErrors = 1000000;
    config->Validator.MaximumWarnings = 1000000;
    EXPECT_EQ(validate(doc), 0);
    EXPECT_EQ(count(226), 1);
}

}  // namespace

// ---- The loop with the checks, over a small tag database -------------------------------------

namespace {

// Runs the same loop with the tag checks and a small tag database behind it. Tags are now looked
// up, so a "<script>" start tag opens an ignored section by itself, without the test setting up
// ignoreToClose.
class LoopWithChecksTest : public TagChecksTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because buildHtml() fills the database that it prepares.
        TagChecksTest::SetUp();
        buildHtml();
    }
};

TEST_F(LoopWithChecksTest, DocTypeAfterATag)
{
    // A document type that follows a tag gets the same message, 98, as a second document type; the
    // reversed order below gets none.
    validate({"<html>", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">", "</html>"});
    auto m = find(98);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->line, 2);

    validate({"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">", "<html>", "</html>"});
    EXPECT_EQ(count(98), 0);
}

TEST_F(LoopWithChecksTest, XhtmlDocTypeTightensTheRulesForThisRunOnly)
{
    const std::vector<std::string> doc = {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">",
                                          "<html><body><P align=left>x</P></body></html>"};
    validate(doc);
    EXPECT_GE(count(315), 1) << "upper-case names";
    EXPECT_GE(count(302), 1) << "the value must be quoted";
    EXPECT_EQ(config->Validator.ValidatorFlags40 & ValidatorBits::RequireLowercaseTags, 0u);

    // The second run has no document type, and its markup breaks the same XHTML rules. Silence
    // here shows that the stricter rules ended with the first run.
    validate({"<html><body><P align=left>x</P></body></html>"});
    EXPECT_EQ(count(315), 0);
    EXPECT_EQ(count(302), 0);
}

TEST_F(LoopWithChecksTest, UnclosedTagsAreReportedWhereTheyStand)
{
    validate({"<html><body>", "  <p>text", "</body></html>"});
    auto m = find(69);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->line, 2);
    // The '<' is at column 3 behind two blanks, so column 4 is where the tag's name begins.
    EXPECT_EQ(m->column, 4);
    EXPECT_NE(m->text.find("\"p\""), std::string::npos);

    validatorBits(ValidatorBits::RequireQuickClose, true);
    // The li is ended by "</ul>" and the br has no end tag at all. Neither is reported until the
    // option asks for a quick close.
    validate({"<html><body><ul><li>one</ul><br></body></html>"});
    EXPECT_EQ(count(312), 1) << "li: optional end tag";
    EXPECT_EQ(count(311), 1) << "br: forbidden end tag";
}

TEST_F(LoopWithChecksTest, ScriptContentIsSkipped)
{
    validate({"<html><body><script>", "if (a < b && c > d) { x = \"<p>\"; }", "</script></body></html>"});
    EXPECT_EQ(placed(), std::vector<Placed>{});
    EXPECT_EQ(result.counters.getValue(CounterLinesIgnored), 2);

    // Without a closing tag the message must name the tag and the line where the section began,
    // not just where the document ended.
    validate({"<html><body><script>", "x <b>", "y"});
    auto m = find(91);
    ASSERT_TRUE(m.has_value());
    EXPECT_NE(m->text.find("\"script\" in line 1."), std::string::npos) << m->text;
}

}  // namespace

namespace {

// Documents stitched from the characters and words the tokenizer and the checks react to,
// under random option words: every run must end normally with its summary.
TEST_F(LoopWithChecksTest, RandomDocumentsUnderRandomOptions)
{
    const char* pieces[] = {"<",     ">",    "\"",       "'",        "&",         ";",     "&amp;", "&#x41;",
                            "<!--",  "-->",  "<%",       "%>",       "<?",        "?>",    "##",    "&[",
                            "]",     "#",    "=",        " ",        "\t",        "/",     "p",     "b",
                            "a",     "html", "body",     "script",   "li",        "ul",    "br",    "img",
                            "align", "left", "cfoutput", "!DOCTYPE", "XHTML 1.0", "?xml ", "\xe9",  "\x01"};
    const int count = static_cast<int>(sizeof pieces / sizeof *pieces);
    // A fixed start value makes the generator give the same numbers on every run, so the round
    // printed by a failing check can be repeated.
    uint32_t state = 12345;
    auto next = [&state] {
        // The unsigned arithmetic wraps modulo 2^32. The shift then drops the low eight bits,
        // which repeat after short periods in such a generator, and leaves 24 bits.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int round = 0; round < 300; ++round) {
        // One number has only 24 bits, so a second one fills the top eight of the option word.
        config->Validator.ValidatorFlags40 = next() | (next() << 24);
        config->Validator.OutputFlags40 = next() | (next() << 24);
        config->Validator.EntityFlags40 = next() | (next() << 24);
        config->Validator.ValidatorFlags250 = next();
        config->Validator.MaximumErrors = static_cast<int>(next() % 30);
        config->Validator.MaximumWarnings = static_cast<int>(next() % 30);
        // The mask lets only two of the job flags vary, 0x8000 and 0x1.
        job.flags = next() & 0x8001;
        // Between 0 and 7 lines of 0 to 29 pieces each, so empty documents and empty lines occur
        // too.
        std::vector<std::string> doc(next() % 8);
        for (auto& line : doc)
            for (int k = static_cast<int>(next() % 30); k > 0; --k) line += pieces[next() % count];
        // The name also decides whether ColdFusion handling is on, whatever the random option word
        // says.
        ASSERT_EQ(validate(doc, (next() & 1) ? "page.cfm" : "page.htm"), 0) << round;
        // The local constant count hides the fixture's method of the same name, so the call needs
        // this->.
        ASSERT_EQ(this->count(226, true), 1) << round;
    }
}

}  // namespace
