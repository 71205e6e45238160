// Tests of the message catalog: texts, hints and arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/configclass.h"
#include "engine/configoptions.h"
#include "engine/interpreter.h"
#include "engine/messagecatalog.h"
#include "engine/msgstore.h"
#include "foundation/specificlocation.h"

namespace {

// A run with default options, its own message store and settable places.
class CatalogRun : public MessageRunContext {
public:
    // Starts out as a run that is not XHTML: with 0x400 the case message 444 gets its general
    // text, while the flags set in TextsThatDependOnTheRun bring out the XHTML one.
    CatalogRun() : config(nullptr), docTypeFlags(0x400)
    {
        // The store needs its run before the first message; WithoutARunNothingHappens shows that a
        // store without one refuses what it is given.
        store.setRun(this);
        current.set(5, 7, 7);
        tagStart.set(2, 6, 6);
        tagStart.setLength(4);
    }
    // The getters read the fields at the time of the call, so a test can change an option, a flag
    // or a place between two messages and the next one follows the change.
    ConfigClass* getRunConfig() override { return &config; }
    MsgStore* getRunMessages() override { return &store; }
    SpecificLocation getCurrentPosition() override { return current; }
    SpecificLocation getTagStart() override { return tagStart; }
    int getDocTypeFlags() override { return docTypeFlags; }
    const char* getRunSymbolValue(const char* name) override { return symbols.getValueByName(name, 0); }

    ConfigClass config;
    MsgStore store;
    SpecificLocation current;
    SpecificLocation tagStart;
    int docTypeFlags;
    // Empty until a test adds a symbol, so note 112 starts without its prefix.
    SymbolValueStore symbols;
};

// Googletest builds a new fixture for each test, so counts, held messages and the once-per-run
// hints start afresh every time.
class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The emit functions take no run as an argument; they work on the one set here. The text
        // table has to be filled before the first message is formatted.
        buildMessageTextTable();
        setCurrentMessageRun(&run);
    }
    // The run is a member of the fixture and dies with it, so the global pointer must be cleared
    // first.
    void TearDown() override { setCurrentMessageRun(nullptr); }

    MsgStore& store() { return run.store; }
    SingleMsgStore* kept(int index) { return store().getKeptMessage(index); }
    // The message of the latest emit call. After an error that brings a hint this is the error,
    // not the hint. It is null when the message was only counted and not built, and the
    // expectation then records a failure but still returns the null.
    SingleMsgStore* last()
    {
        SingleMsgStore* message = run.currentMessage;
        EXPECT_NE(message, nullptr);
        return message;
    }
    std::string lastText() { return last() ? last()->text.getString() : ""; }

    // A location in the document: line, column, span length.
    static SpecificLocation at(int line, int column, int length = -1)
    {
        SpecificLocation place;
        // The order is turned round here: callers give line then column, set() wants the column
        // first. The default length of -1 is the value a location without a span reports.
        place.set(column, line, line);
        place.setLength(length);
        return place;
    }

    CatalogRun run;
};

TEST_F(CatalogTest, TextTableHasTwoEqualLanguages)
{
    int filled = 0;
    for (int entry = 0; entry < MessageTableSize; ++entry) {
        const char* english = getMessageTableText(entry, 0);
        // On two char pointers EXPECT_EQ compares addresses, so both languages must share the very
        // same string, not just equal text. An entry without a text passes as null in both.
        EXPECT_EQ(english, getMessageTableText(entry, 1)) << entry;
        if (english) ++filled;
    }
    EXPECT_GT(filled, 150);
    EXPECT_LE(filled, MessageTableSize);
    // Indexes just outside either end, and a language other than 0 and 1, give null instead of a
    // read past the table. An entry inside the table may be null too, as MsgTextNamedEnd is.
    EXPECT_EQ(getMessageTableText(-1, 0), nullptr);
    EXPECT_EQ(getMessageTableText(MessageTableSize, 0), nullptr);
    EXPECT_EQ(getMessageTableText(MsgTextAnd, 2), nullptr);
    EXPECT_EQ(getMessageTableText(MsgTextNamedEnd), nullptr);

    EXPECT_STREQ(getMessageTableText(MsgTextAnd), "and");
    EXPECT_STREQ(getMessageTableText(MsgTextRelativeWidth), "a relative width in the form i*");
    EXPECT_STREQ(getMessageTableText(MsgTextSeparator),
                 "\n--------------------------------------------------\n");
    // Table texts are the raw format strings, so the doubled percent signs are still present;
    // printf-style formatting turns each pair into one.
    EXPECT_STREQ(getMessageTableText(MsgTextServerSections), "Number of <%% ... %%> sections: %d\n");
    EXPECT_STREQ(getMessageTableText(MsgTextHeadingTagWarning),
                 "[Qor] Warning number %d for the tag beginning in line %s:");
    EXPECT_STREQ(getMessageTableText(MsgTextLogWriteFailedCaption), "ZEVE Rezevazev: Error Opening Log File");
}

TEST_F(CatalogTest, ReportStatisticLabelsAreAligned)
{
    const int labels[] = {
        MsgTextLinesChecked,      MsgTextProgramsRun, MsgTextLinesInDocument, MsgTextLinesIgnored,
        MsgTextCharacterEntities, MsgTextTags,        MsgTextClosingTags,     MsgTextHtmlComments,
        MsgTextValidatorComments, MsgTextMessages,    MsgTextErrors};
    for (int label : labels) {
        const char* text = getMessageTableText(label);
        ASSERT_NE(text, nullptr);
        // The distance from the start of the text to its first colon. With 28 characters before
        // the colon in each label, the figures printed after them line up.
        EXPECT_EQ(std::strchr(text, ':') - text, 28) << text;
    }
}

TEST_F(CatalogTest, NestingErrorWithItsHint)
{
    run.current = at(1, 9);
    SpecificLocation place = at(1, 8, 4);
    // The first name is the tag being closed, the second the one left open, and the number is the
    // line where that one was opened. The text names them the other way round.
    EXPECT_EQ(emitErrorMessage(74, &place, "b", "i", 1), 1);
    ASSERT_EQ(store().getKeptCount(), 2);
    SingleMsgStore* error = kept(0);
    SingleMsgStore* hint = kept(1);
    EXPECT_STREQ(error->text.getString(),
                 "The \"i\" tag (opened in line 1) should be closed before the \"b\" tag is closed "
                 "(nesting error).");
    EXPECT_EQ(error->messageNumber, 74);
    EXPECT_EQ(error->severity, SeverityPlaceError);
    EXPECT_EQ(error->runningNumber, 1);
    // The place passed in wins over the run's current position, which was set to column 9 above.
    EXPECT_EQ(error->location.getColumn(), 8);
    EXPECT_EQ(error->location.getLength(), 4);
    EXPECT_EQ(hint->messageNumber, 200);
    EXPECT_EQ(hint->severity, SeverityComment);
    // Both messages are number 1 because errors and comments are numbered separately. The hint has
    // no place of its own, hence the -1 for line and column.
    EXPECT_EQ(hint->runningNumber, 1);
    EXPECT_EQ(hint->location.getLine(), -1);
    EXPECT_EQ(hint->location.getColumn(), -1);
    // rfind with start 0 can only match at the very beginning, so a result of 0 means "starts
    // with".
    EXPECT_EQ(std::string(hint->text.getString()).rfind("You can ignore the nesting errors", 0), 0u);

    // The hint is given once per run.
    SpecificLocation later = at(2, 1);
    emitErrorMessage(74, &later, "b", "u", 1);
    EXPECT_EQ(store().getKeptCount(), 3);
    EXPECT_EQ(store().getCommentCount(), 1);
    // Kept errors stand before comments whatever the order of arrival: the list was 74, 200 and is
    // now 74, 74, 200. Index 1 is therefore the second error, and the hint has moved to index 2.
    EXPECT_EQ(kept(1)->runningNumber, 2);
}

TEST_F(CatalogTest, HiddenHintIsTriedAgainEachTime)
{
    // A hidden hint goes to the dropped messages and does not count as given, so the second error
    // brings it again. It still raises the comment count, which is why the second dropped one has
    // running number 2.
    run.config.Validator.OutputFlags40 &= ~OutputBits::ShowComments;
    emitErrorMessage(74, nullptr, "b", "i", 1);
    emitErrorMessage(74, nullptr, "b", "i", 1);
    EXPECT_EQ(store().getKeptCount(), 2);
    EXPECT_EQ(store().getDroppedCount(), 2);
    EXPECT_EQ(store().getCommentCount(), 2);
    EXPECT_EQ(store().getDroppedMessage(1)->runningNumber, 2);
}

TEST_F(CatalogTest, MessagesOnlyCountedAreNotBuiltPastTheHeldOnes)
{
    // Comments hidden: each error 95 brings its hint 207 again, which is counted and dropped;
    // errors past the limit are dropped without being counted.
    run.config.Validator.OutputFlags40 &= ~OutputBits::ShowComments;
    const int calls = 5000;
    for (int i = 0; i < calls; ++i) {
        SpecificLocation place = at(1, i + 1);
        // The return value is 1 for a known number even when the error itself is dropped at the
        // limit.
        ASSERT_EQ(emitErrorMessage(95, &place, nullptr, nullptr, 0), 1);
    }
    const int limit = run.config.Validator.MaximumErrors;
    EXPECT_EQ(store().getErrorCount(), limit);
    EXPECT_EQ(store().isErrorLimitReached(), 1);
    EXPECT_EQ(store().getCommentCount(), calls);
    EXPECT_EQ(store().getKeptCount(), limit);
    // Two different figures: the dropped count is the number of messages still held and stops at
    // DroppedMessagesHeld, while the total goes on. With a limit of 100, for example, the total
    // would be 4900 errors plus 5000 hints, or 9900.
    EXPECT_EQ(store().getDroppedCount(), MsgStore::DroppedMessagesHeld);
    EXPECT_EQ(store().getDroppedTotal(), (calls - limit) + calls);
    // Once the held messages are full, a message that would be dropped is not built at all, so no
    // current message remains.
    EXPECT_EQ(run.currentMessage, nullptr);

    // The messages that follow are numbered as if every one had been built.
    run.config.Validator.OutputFlags40 |= OutputBits::ShowComments;
    // This error is past the limit and is dropped, but its hint is now shown and kept as comment
    // number calls + 1.
    EXPECT_EQ(emitErrorMessage(95, nullptr, nullptr, nullptr, 0), 1);
    // Error 50 is kept although the limit is reached, and it brings hint 210. Together with hint
    // 207 that makes three more kept messages, again with the error ahead of both comments.
    EXPECT_EQ(emitErrorMessage(50, nullptr, nullptr, nullptr, 0), 1);
    ASSERT_EQ(store().getKeptCount(), limit + 3);
    EXPECT_EQ(kept(limit)->messageNumber, 50);
    EXPECT_EQ(kept(limit)->runningNumber, limit + 1);
    EXPECT_EQ(kept(limit + 1)->messageNumber, 207);
    EXPECT_EQ(kept(limit + 1)->runningNumber, calls + 1);
    EXPECT_EQ(kept(limit + 2)->messageNumber, 210);
    EXPECT_EQ(kept(limit + 2)->runningNumber, calls + 2);

    // Hidden warnings and texts of the tag database alike.
    const int droppedBefore = store().getDroppedTotal();
    EXPECT_EQ(droppedBefore, (calls - limit) + calls + 1);  // that second 95 too
    run.config.Validator.OutputFlags40 &= ~(OutputBits::ShowWarnings | OutputBits::ShowMessages);
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(emitNote(109, nullptr, nullptr, nullptr), 1);
        // The database text is handed over in the run's message buffer. Formatted messages are
        // written to the same buffer, so the text is put there anew before each call.
        std::strcpy(run.messageText, "Use alt text");
        EXPECT_EQ(emitDatabaseMessage(), 1);
    }
    // Unlike hidden comments, hidden warnings and database messages leave their own counts at 0.
    // They only add to the dropped total, two for each of the 300 rounds.
    EXPECT_EQ(store().getWarningCount(), 0);
    EXPECT_EQ(store().getMessageCount(), 0);
    EXPECT_EQ(store().getKeptCount(), limit + 3);
    EXPECT_EQ(store().getDroppedTotal(), droppedBefore + 600);
    EXPECT_EQ(store().getDroppedCount(), MsgStore::DroppedMessagesHeld);
}

// Errors past the limit and the held ones, counted at once, leave the store as emitting them
// one by one does: just under, at and over the limit and the held messages.
TEST_F(CatalogTest, ErrorsCountedAtOnceLeaveTheStoreAsEmittedOnes)
{
    const int limit = run.config.Validator.MaximumErrors;
    const int held = MsgStore::DroppedMessagesHeld;
    // Each threshold is met from one below, exactly and one above: the limit, where errors stop
    // being kept, and limit + held, where dropped ones stop being stored. 10000 is meant to lie
    // far beyond both.
    for (int count : {limit - 1, limit, limit + 1, limit + held - 1, limit + held, limit + held + 1, 10000}) {
        SCOPED_TRACE(count);
        CatalogRun oneByOne;
        CatalogRun atOnce;
        setCurrentMessageRun(&oneByOne);
        for (int i = 0; i < count; ++i) {
            SpecificLocation place = at(1, i + 1);
            emitErrorMessage(450, &place, nullptr, nullptr, 0);
        }
        // Error 50 passes the limit, so it ends both runs with a kept message whose numbering
        // shows whether the counts before it agree.
        emitErrorMessage(50, nullptr, nullptr, nullptr, 0);
        setCurrentMessageRun(&atOnce);
        int built = 0;
        // Before each error the loop asks whether all that remain can be counted in one step. A
        // nonzero answer means they have been, and the loop ends. The test of built < count comes
        // first, so the question is never put with nothing remaining.
        for (; built < count && !dropUnbuiltErrors(450, count - built); ++built) {
            SpecificLocation place = at(1, built + 1);
            emitErrorMessage(450, &place, nullptr, nullptr, 0);
        }
        emitErrorMessage(50, nullptr, nullptr, nullptr, 0);
        // Both local runs end with this iteration, so the global pointer goes back to the
        // fixture's run before they are destroyed. The loop after this one relies on it too.
        setCurrentMessageRun(&run);
        // The first errors up to the limit are kept and the next ones up to held are stored as
        // dropped, so these must be built. From limit + held on nothing is stored, and the rest
        // needs only counting.
        EXPECT_EQ(built, std::min(count, limit + held));
        // The extra one is error 50, which is counted even past the limit.
        for (MsgStore* store : {&oneByOne.store, &atOnce.store}) EXPECT_EQ(store->getErrorCount(), std::min(count, limit) + 1);
        EXPECT_EQ(atOnce.store.getKeptCount(), oneByOne.store.getKeptCount());
        EXPECT_EQ(atOnce.store.getDroppedCount(), oneByOne.store.getDroppedCount());
        EXPECT_EQ(atOnce.store.getDroppedTotal(), oneByOne.store.getDroppedTotal());
        EXPECT_EQ(atOnce.store.isErrorLimitReached(), oneByOne.store.isErrorLimitReached());
        EXPECT_EQ(atOnce.store.getCommentCount(), oneByOne.store.getCommentCount());
        const int last = atOnce.store.getKeptCount() - 1;
        ASSERT_GE(last, 0);
        // The last kept message is the hint that came with error 50, since comments stand after
        // errors. Its number has to agree as well.
        EXPECT_EQ(atOnce.store.getKeptMessage(last)->runningNumber, oneByOne.store.getKeptMessage(last)->runningNumber);
    }
    // An error that brings its hint with it is emitted each time (the hint may be counted).
    for (int i = 0; i < limit + held; ++i) emitErrorMessage(95, nullptr, nullptr, nullptr, 0);
    // The store is in the same state for both calls, so the message number alone decides: 95 has a
    // hint and is refused, 450 is accepted.
    EXPECT_EQ(dropUnbuiltErrors(95, 10), 0);
    EXPECT_EQ(dropUnbuiltErrors(450, 10), 1);
}

TEST_F(CatalogTest, HintOptionOffSuppressesTheHint)
{
    int bit = -1;
    // The lookup returns the word that holds option 516 and puts the position of its bit into the
    // second argument. This option governs hint 210, the one error 50 brings.
    uint32_t* word = run.config.GetNumberedOptionWord(516, &bit);
    ASSERT_NE(word, nullptr);
    *word &= ~(1u << bit);
    EXPECT_EQ(emitErrorMessage(50, nullptr, nullptr, nullptr, 0), 1);
    ASSERT_EQ(store().getKeptCount(), 1);
    EXPECT_EQ(kept(0)->messageNumber, 50);
    // A hint switched off by its option is not emitted at all, so it is neither counted nor
    // dropped. One hidden by ShowComments is both.
    EXPECT_EQ(store().getCommentCount(), 0);
    EXPECT_EQ(store().getDroppedCount(), 0);

    // 90's hint 211 has its own option, still on.
    emitErrorMessage(90, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(store().getCommentCount(), 1);
}

TEST_F(CatalogTest, HintsOfOneMessageComeInOrder)
{
    // Error 300 brings two hints; index 0 is the error itself.
    emitErrorMessage(300, nullptr, "x", "align", 0);
    ASSERT_EQ(store().getKeptCount(), 3);
    EXPECT_EQ(kept(1)->messageNumber, 218);
    EXPECT_EQ(kept(2)->messageNumber, 219);
}

TEST_F(CatalogTest, PlacesOfTheCatalogs)
{
    SpecificLocation given = at(3, 4, 2);

    emitErrorMessage(52, &given, nullptr, nullptr, 0);  // given place
    EXPECT_EQ(last()->location.getLine(), 3);
    EXPECT_EQ(last()->location.getColumn(), 4);

    emitErrorMessage(52, nullptr, nullptr, nullptr, 0);  // no place given: current position
    EXPECT_EQ(last()->location.getLine(), 7);
    EXPECT_EQ(last()->location.getColumn(), 5);

    emitErrorMessage(96, &given, "nbps", nullptr, 0);  // always the current position
    EXPECT_EQ(last()->location.getLine(), 7);

    emitErrorMessage(56, &given, nullptr, nullptr, 0);  // the tag's line only
    EXPECT_EQ(last()->severity, SeverityTagError);
    EXPECT_EQ(last()->location.getLine(), 6);
    EXPECT_EQ(last()->location.getColumn(), -1);
    EXPECT_EQ(last()->location.getLength(), -1);

    emitNote(100, &given, "p", nullptr);  // the tag start
    EXPECT_EQ(last()->severity, SeverityTagWarning);
    EXPECT_EQ(last()->location.getLine(), 6);
    EXPECT_EQ(last()->location.getColumn(), 2);
    EXPECT_EQ(last()->location.getLength(), 4);

    emitNote(106, &given, "foo", nullptr);  // always the current position
    EXPECT_EQ(last()->severity, SeverityPlaceWarning);
    EXPECT_EQ(last()->location.getLine(), 7);

    // Notes are not all bound to the tag or the current position: 61 takes the given place, as
    // error 52 does.
    emitNote(61, &given, nullptr, nullptr);
    EXPECT_EQ(last()->location.getLine(), 3);
}

TEST_F(CatalogTest, ArgumentOrderOfTheTexts)
{
    // The fields follow the arguments of emitErrorMessage, with the place left out.
    struct Case {
        int number;
        const char* t1;
        const char* t2;
        int n;
        const char* expected;
    };
    // The rows cover the ways arguments are used. 64 prints n - 1, so 50 becomes 49; 78, 312 and
    // 303 use a name more than once or inside markup; 103 puts the number between the two names;
    // 319 ignores its first text. 314 takes the caller's text as the whole message, and its
    // percent signs must come through unchanged, as must those in the name given to 65. Null names
    // print as empty in 79.
    const Case cases[] = {
        {64, nullptr, nullptr, 50, "Too many attributes! Cannot check past first 49 attributes."},
        {78, "br", nullptr, 0, "The closing tag for \"br\" was found, but br cannot have an end tag."},
        {91, "script", nullptr, 12,
         "Reached the end of the document before finding the closing tag for \"script\" in line "
         "12. All text after this tag was ignored."},
        {103, "alt", "img", 3, "The \"alt\" attribute appears 3 times in the \"img\" tag."},
        {312, "p", nullptr, 0,
         "The \"p\" tag must be closed by adding a slash to the end of the tag (<p ... />) or by "
         "a separate closing tag (</p>)."},
        {319, "ignored", "bgcolor", 0,
         "The hexadecimal color value for the \"bgcolor\" attribute is missing the '#' "
         "character."},
        {303, "Auml", "auml", 0,
         "The character entity \"&Auml;\" was found in the configuration, but its case did not "
         "match. Character entities are case sensitive. Perhaps you meant \"&auml;\"?"},
        {314, "100% plain %s text", nullptr, 0, "100% plain %s text"},
        {65, "%s%d%n", nullptr, 0,
         "The \"%s%d%n\" element is not a recognized element. Did you misspell it?"},
        {79, nullptr, nullptr, 0, "The \"\" tag is missing the required attribute \"\"."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(emitErrorMessage(c.number, nullptr, c.t1, c.t2, c.n), 1) << c.number;
        EXPECT_EQ(lastText(), c.expected) << c.number;
        EXPECT_EQ(last()->messageNumber, c.number);
    }
}

TEST_F(CatalogTest, TextsThatNameTheSpecification)
{
    SpecificLocation given;
    given.set(1, 1, 1);
    EXPECT_EQ(emitNote(76, &given, nullptr, nullptr), 1);
    EXPECT_EQ(
        lastText(),
        "Spaces found before the character '>'. Text should immediately end with the character '>'. Note "
        "that these spaces are valid according to the official specification but not as Qor ZEVE "
        "Rezevazev is currently configured (see comment).");
    // Note 110 is this text as the tokenizer hands it over.
    EXPECT_STREQ(getMessageTableText(MsgTextUnopenedGreaterThan),
                 "Found the character '>' with no previous character '<' to open the tag. The character '<' "
                 "must appear before each '>' to open a tag. If you actually want to use this character in "
                 "the text portion of your document, then you should use the character entity \"&gt;\". "
                 "Note, however, that using this entity is not technically necessary according to the "
                 "HTML specification (but it is highly recommended that you use it).");
}

TEST_F(CatalogTest, TextsThatDependOnTheRun)
{
    // Strict comments on (the default) and off.
    emitErrorMessage(53, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(lastText(),
              "Reached the end of the document before the closing '>', '-->', '?>', '##>', or "
              "'%>'.");
    // With strict comments off the list of possible endings loses '-->', leaving four of the five.
    run.config.Validator.ValidatorFlags40 &= ~ValidatorBits::StrictComments;
    emitErrorMessage(53, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(lastText(), "Reached the end of the document before the closing '>', '?>', '##>', or '%>'.");

    // The part both forms of 315 share; the document type decides whether a full stop or the XHTML
    // reason follows.
    const std::string upper =
        "\"P\" contains uppercase characters. All open tags, end tags, and tag attributes must "
        "be in lowercase";
    emitErrorMessage(315, nullptr, "P", nullptr, 0);
    EXPECT_EQ(lastText(), upper + ".");
    run.docTypeFlags = 0x20 | 0x80 | 0x100;
    emitErrorMessage(315, nullptr, "P", nullptr, 0);
    EXPECT_EQ(lastText(), upper + " because this is an XHTML document.");

    // The case message: the XHTML text only for a lower-case value in an XHTML document.
    emitErrorMessage(444, nullptr, "Left", "left", 0);
    EXPECT_EQ(lastText(),
              "In XHTML, enumerated attribute values are case sensitive and must be lowercase. "
              "Instead of \"Left\", use \"left\". This is in contrast to HTML, where values are "
              "normally case-insensitive.");
    emitErrorMessage(444, nullptr, "left%s", "Left", 0);
    EXPECT_EQ(lastText(),
              "The attribute value \"left%s\" is not in the correct case. Try using \"Left\" "
              "instead.");
    // Same arguments as the first 444 above, with only the document type changed, so the
    // difference in text comes from the flags alone.
    run.docTypeFlags = 0x400;
    emitErrorMessage(444, nullptr, "Left", "left", 0);
    EXPECT_EQ(lastText(),
              "The attribute value \"Left\" is not in the correct case. Try using \"left\" "
              "instead.");

    // Note 112 takes the run's prefix symbol when it is defined.
    const std::string entityText = "An invalid entity was found in the value for the \"href\" attribute.";
    emitNote(112, nullptr, "href", nullptr);
    EXPECT_EQ(lastText().rfind(entityText, 0), 0u);
    run.symbols.addSymbol("CheckEntInAttValPrepend", "[3] ", -1, 0);
    emitNote(112, nullptr, "href", nullptr);
    EXPECT_EQ(lastText().rfind("[3] " + entityText, 0), 0u);
    // The id agrees with the bracketed number at the start of the prefix.
    EXPECT_EQ(last()->getId(), 3);
}

TEST_F(CatalogTest, LongArgumentsStayWithinTheBuffer)
{
    const std::string huge(5000, 'x');
    // The longest text that fits, since one byte of the buffer goes to the terminating null.
    const std::string fits(MessageTextBufferSize - 1, 'y');

    emitErrorMessage(85, nullptr, huge.c_str(), nullptr, 0);
    EXPECT_EQ(lastText(), "[MESSAGE EXCEEDS MAXIMUM LENGTH]");
    // Exactly the buffer size, one character too many. Messages 85 and 86 consist of the caller's
    // text alone, and when it does not fit it is replaced by a fixed notice, not cut.
    const std::string limit(MessageTextBufferSize, 'z');
    emitErrorMessage(86, nullptr, limit.c_str(), nullptr, 0);
    EXPECT_EQ(lastText(), "[MESSAGE EXCEEDS MAXIMUM LENGTH]");
    emitErrorMessage(86, nullptr, fits.c_str(), nullptr, 0);
    EXPECT_EQ(lastText(), fits);

    const std::string prefix = "The \"a\" tag was found, but it is not valid due to where it is used.";
    // The second text of error 67 may have up to 2048 characters. One more and it is left out
    // entirely, while the sentence before it stays.
    const std::string longTail(2049, 't');
    const std::string tail(2048, 't');
    emitErrorMessage(67, nullptr, "a", longTail.c_str(), 0);
    EXPECT_EQ(lastText(), prefix);
    emitErrorMessage(67, nullptr, "a", tail.c_str(), 0);
    EXPECT_EQ(lastText(), prefix + tail);

    // Any other message is cut at the buffer's end.
    emitErrorMessage(65, nullptr, huge.c_str(), nullptr, 0);
    EXPECT_EQ(last()->text.getStringLength(), MessageTextBufferSize - 1);
    EXPECT_EQ(lastText().rfind("The \"xxx", 0), 0u);
    EXPECT_EQ(run.messageText[MessageTextBufferSize - 1], '\0');
}

TEST_F(CatalogTest, EveryNumberFormatsWithinBounds)
{
    // The limits are raised far above the 465 numbers tried, so that each error is still built and
    // last() has a message to look at.
    run.config.Validator.MaximumErrors = 1000000;
    run.config.Validator.MaximumWarnings = 1000000;
    run.docTypeFlags = 0x20;
    run.symbols.addSymbol("checkentinattvalprepend", std::string(3000, 'p').c_str(), -1, 0);
    // 6006 characters with format sequences in the middle, so both an overrun and a text wrongly
    // used as a format would show.
    const std::string huge = std::string(3000, 'a') + "%s%d%%" + std::string(3000, 'b');
    // Runs from below zero to past the highest numbers used in the other tests, so numbers without
    // a text of their own are covered too.
    for (int number = -5; number < 460; ++number) {
        emitErrorMessage(number, nullptr, huge.c_str(), huge.c_str(), number);
        EXPECT_LT(last()->text.getStringLength(), MessageTextBufferSize) << number;
        EXPECT_EQ(last()->messageNumber, number);
        emitNoteMessage(0, number, nullptr, huge.c_str(), huge.c_str());
        // Unlike the errors, a note is not required to leave a current message here, so the length
        // is checked only if there is one.
        if (run.currentMessage) {
            EXPECT_LT(run.currentMessage->text.getStringLength(), MessageTextBufferSize);
        }
        emitHintMessage(number, huge.c_str());
    }
}

TEST_F(CatalogTest, UnknownNumbers)
{
    SpecificLocation given = at(2, 2);
    // An unknown number returns 0, yet an error is still filed under that number to make the
    // mistake visible in the report.
    EXPECT_EQ(emitErrorMessage(99, &given, "x", "y", 5), 0);
    ASSERT_EQ(store().getKeptCount(), 1);
    EXPECT_STREQ(kept(0)->text.getString(),
                 "Internal error for error number 99. No case statement for error number.");
    EXPECT_EQ(kept(0)->messageNumber, 99);
    EXPECT_EQ(kept(0)->severity, SeverityPlaceError);
    EXPECT_EQ(kept(0)->location.getLine(), 7);  // the current position, not the given place

    EXPECT_EQ(emitNote(150, &given, "x", nullptr), 0);
    EXPECT_EQ(lastText(), "Internal error for warning number 150. No case statement for error number.");
    // An unknown note is reported as an error, not as a warning, so it raises the error count to
    // 2.
    EXPECT_EQ(last()->severity, SeverityPlaceError);
    EXPECT_EQ(last()->messageNumber, 150);
    EXPECT_EQ(store().getErrorCount(), 2);

    // Hints outside the catalog add nothing.
    EXPECT_EQ(emitHintMessage(204, nullptr), 1);
    EXPECT_EQ(emitHintMessage(199, nullptr), 1);
    EXPECT_EQ(store().getCommentCount(), 0);
}

TEST_F(CatalogTest, OncePerNameNotes)
{
    EXPECT_EQ(emitNote(100, nullptr, "Blink", nullptr), 1);
    // Suppressed because the same note was already given for this name. The match is on note
    // number and exact spelling: "blink" and note 101 for "Blink" both go through.
    EXPECT_EQ(emitNote(100, nullptr, "Blink", nullptr), 0);
    EXPECT_EQ(store().getWarningCount(), 1);
    EXPECT_EQ(emitNote(100, nullptr, "blink", nullptr), 1);
    EXPECT_EQ(emitNote(101, nullptr, "Blink", nullptr), 1);
    EXPECT_EQ(store().getWarningCount(), 3);
    EXPECT_STREQ(last()->getName(), "Blink");

    // Other notes repeat freely; an empty name is never suppressed.
    emitNote(108, nullptr, "img", nullptr);
    emitNote(108, nullptr, "img", nullptr);
    EXPECT_EQ(emitNote(105, nullptr, "", nullptr), 1);
    EXPECT_EQ(emitNote(105, nullptr, "", nullptr), 1);
    // Three from the named notes above, two of 108 and two of 105.
    EXPECT_EQ(store().getWarningCount(), 7);
}

TEST_F(CatalogTest, RunningNumbersFollowTheCounts)
{
    run.config.Validator.MaximumErrors = 2;
    for (int i = 0; i < 3; ++i) emitErrorMessage(88, nullptr, nullptr, nullptr, 0);
    // Two errors were counted, so the third was built as number 3 and then dropped without being
    // counted. Error 50 below gets that number 3 again.
    EXPECT_EQ(store().getDroppedMessage(0)->runningNumber, 3);
    emitErrorMessage(50, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(last()->runningNumber, 3);  // the dropped one left the count as it was
    EXPECT_EQ(store().getErrorCount(), 3);

    emitNote(109, nullptr, nullptr, nullptr);
    emitNote(109, nullptr, nullptr, nullptr);
    // Warnings have a sequence of their own, which the errors before them do not move.
    EXPECT_EQ(last()->runningNumber, 2);
}

TEST_F(CatalogTest, ExemptNotesPassTheWarningLimit)
{
    run.config.Validator.MaximumWarnings = 1;
    emitNote(109, nullptr, nullptr, nullptr);
    emitNote(109, nullptr, nullptr, nullptr);
    EXPECT_EQ(store().isWarningLimitReached(), 1);
    // The first argument of 1 marks the note as exempt. It is kept and counted although the second
    // 109 above was dropped at the limit, so the count goes from 1 to 2.
    EXPECT_EQ(emitNoteMessage(1, 109, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(store().getWarningCount(), 2);
    EXPECT_EQ(store().getKeptCount(), 2);
    EXPECT_EQ(last()->flags & MessageFlagExempt, MessageFlagExempt);
}

TEST_F(CatalogTest, HintsWithTheCallersText)
{
    // Hint 226 is the caller's text as it stands and may be given any number of times.
    emitHintMessage(226, "1 error, 0 warnings, 0 messages, 1 comment.");
    emitHintMessage(226, "again");
    EXPECT_EQ(store().getCommentCount(), 2);
    EXPECT_EQ(lastText(), "again");

    emitHintMessage(216, "head");
    EXPECT_EQ(lastText(),
              "The first tag in the document was out of range. The document has been checked with "
              "the assumption that you are validating a block of HTML that belongs in a <head> ... "
              "</head> section.");
    EXPECT_EQ(last()->runningNumber, 3);
    // The once-per-run rule goes by the hint's number and not by its argument, so "body" is
    // refused after "head".
    emitHintMessage(216, "body");  // once per run
    EXPECT_EQ(store().getCommentCount(), 3);
}

TEST_F(CatalogTest, DatabaseMessages)
{
    // A text with language blocks: only the one for English reaches the message.
    std::strcpy(run.messageText, "{ ENGLISH : 'Use alt text' FRENCH : 'Texte' }");
    EXPECT_EQ(emitDatabaseMessage(), 1);
    ASSERT_EQ(store().getKeptCount(), 1);
    EXPECT_STREQ(kept(0)->text.getString(), "Use alt text");
    EXPECT_EQ(kept(0)->severity, SeverityMessage);
    EXPECT_EQ(kept(0)->messageNumber, -1);
    EXPECT_EQ(kept(0)->runningNumber, 1);
    EXPECT_EQ(kept(0)->location.getLine(), 6);
    EXPECT_EQ(kept(0)->location.getColumn(), 2);
    EXPECT_EQ(store().getMessageCount(), 1);
}

TEST_F(CatalogTest, WithoutARunNothingHappens)
{
    setCurrentMessageRun(nullptr);
    EXPECT_EQ(emitErrorMessage(52, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(emitNote(61, nullptr, nullptr, nullptr), 0);
    // Hints return 1 here as well, the same answer as for a hint number outside the catalog, while
    // the other calls return 0.
    EXPECT_EQ(emitHintMessage(200, nullptr), 1);
    EXPECT_EQ(emitDatabaseMessage(), 0);
    EXPECT_EQ(finishErrorMessage(nullptr), 0);
    EXPECT_EQ(store().getKeptCount() + store().getDroppedCount(), 0);

    // A store without its run refuses the message; the catalog does not leave it behind.
    setCurrentMessageRun(&run);
    store().setRun(nullptr);
    // The number is known and a run is set, so the call returns 1 even though the store takes
    // nothing.
    EXPECT_EQ(emitErrorMessage(52, nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(run.currentMessage, nullptr);
    EXPECT_EQ(store().getKeptCount() + store().getDroppedCount(), 0);
}

}  // namespace
