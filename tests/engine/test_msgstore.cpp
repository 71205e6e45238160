// Tests of the message store: kinds, texts, limits and selectors.
#include <gtest/gtest.h>

#include <climits>

#include <string>
#include <vector>

#include "engine/configclass.h"
#include "engine/configoptions.h"
#include "engine/msgstore.h"
#include "foundation/allocation.h"
#include "foundation/specificlocation.h"

namespace {

// A run with default options and nothing else: enough for the store to decide.
class OptionsOnlyRun : public MessageRunContext {
public:
    OptionsOnlyRun() : config(nullptr) {}
    ConfigClass* getRunConfig() override { return &config; }
    // The tests hold the store themselves, so the run has none to hand out; the store learns of
    // the run through setRun.
    MsgStore* getRunMessages() override { return nullptr; }
    SpecificLocation getCurrentPosition() override { return SpecificLocation(); }
    SpecificLocation getTagStart() override { return SpecificLocation(); }
    int getDocTypeFlags() override { return 0x400; }
    const char* getRunSymbolValue(const char*) override { return nullptr; }

    // Public so that a test can change limits and output bits directly. The store goes by the
    // options as they stand at each add, so a change between two adds affects the second one.
    ConfigClass config;
};

class MsgStoreTest : public ::testing::Test {
protected:
    // The store refuses every message until it has a run, so this must come before the first add
    // of a test.
    void SetUp() override { store.setRun(&run); }

    // A message at line/column with the given severity; column < 1 leaves it unset.
    SingleMsgStore* make(int severity, int line, int column = -1, int number = 1, int runningNumber = 1,
                         const char* text = "text")
    {
        // The caller owns the result until a store takes it with add; a message that is not added
        // must be deleted by the test.
        SingleMsgStore* message = new SingleMsgStore();
        SpecificLocation place;
        // Both lines are the same here, the common form of a location; tests that need a second
        // line of its own fill a location themselves.
        place.setLines(line, line);
        place.setColumn(column);
        // fill takes the running number before the message number, the reverse of the parameters
        // of make and add.
        message->fill(&place, runningNumber, number, severity, text, nullptr);
        return message;
    }
    // Returns what the store answers: 1 when it took the message, which includes one it then
    // dropped, and 0 when it refused it.
    int add(int severity, int line, int column = -1, int number = 1, int runningNumber = 1,
            const char* text = "text")
    {
        return store.add(make(severity, line, column, number, runningNumber, text));
    }
    std::vector<std::string> keptTexts() const
    {
        std::vector<std::string> texts;
        // The getMessage... calls count from 1, while getKeptMessage and getDroppedMessage count
        // from 0. The texts come out in the store's sorted order, not in the order of adding.
        for (int i = 1; i <= store.getKeptCount(); ++i) texts.push_back(store.getMessageText(i));
        return texts;
    }

    // Declared before the store, so it is destroyed after it and the store's pointer to the run
    // stays valid for the store's whole life.
    OptionsOnlyRun run;
    MsgStore store;
};

TEST_F(MsgStoreTest, NewMessageIsUnset)
{
    SingleMsgStore message;
    EXPECT_EQ(message.severity, SeverityUnset);
    EXPECT_EQ(message.runningNumber, -1);
    EXPECT_EQ(message.getId(), -1);
    EXPECT_EQ(message.getSecondId(), -1);
    EXPECT_EQ(message.messageNumber, -1);
    EXPECT_EQ(message.location.getLine(), -1);
    EXPECT_EQ(message.location.getColumn(), -1);
    EXPECT_EQ(message.location.getLength(), -1);
    EXPECT_EQ(message.flags, 0);
    EXPECT_EQ(message.getKind(), -1);
    EXPECT_STREQ(message.text.getString(), "");
}

TEST_F(MsgStoreTest, FillCopiesLocationWithoutSourceId)
{
    SpecificLocation place;
    // A source id is set here only so that the -1 read back below shows that fill left it behind.
    place.setSourceId(7);
    place.set(4, 9, 10);
    place.setLength(3);
    SingleMsgStore message;
    ASSERT_EQ(message.fill(&place, 2, 65, SeverityPlaceError, "hello", "General"), 1);
    EXPECT_EQ(message.location.getLine(), 9);
    EXPECT_EQ(message.getLocation().getSecondLine(), 10);
    EXPECT_EQ(message.location.getColumn(), 4);
    EXPECT_EQ(message.location.getLength(), 3);
    EXPECT_EQ(message.getLocation().getSourceId(), -1);
    EXPECT_EQ(message.runningNumber, 2);
    EXPECT_EQ(message.messageNumber, 65);
    EXPECT_STREQ(message.text.getString(), "hello");
    EXPECT_STREQ(message.getSecondText(), "General");

    // Filling again without a location or texts treats the two differently: the old place stays,
    // but both texts become empty.
    message.fill(nullptr, 3, 66, SeverityPlaceWarning, nullptr, nullptr);
    EXPECT_EQ(message.location.getLine(), 9);  // no location given: kept
    EXPECT_STREQ(message.text.getString(), "");
    EXPECT_STREQ(message.getSecondText(), "");
}

// Most messages have no name, no second text, a second line that is their line or none and
// no extra value, and carry no room for them: the others hold them apart. Each location and
// text, filled over a message that had the rare ones and over one that had none, reads back
// whole; a line set afterwards moves the second line with it.
TEST_F(MsgStoreTest, RareLocationPartsAndTextsReadBackWhateverTheMessageHadBefore)
{
    // In each row -1 stands for a number that is not set and nullptr for a text that is absent;
    // the latter reads back as an empty string, not as null.
    struct Case {
        int line, secondLine, extraValue;
        const char* name;
        const char* secondText;
    };
    const Case cases[] = {
        {9, 9, -1, nullptr, nullptr},      // the second line is the line
        {9, -1, -1, nullptr, nullptr},     // no second line
        {-1, -1, -1, nullptr, nullptr},    // no place at all
        {9, 8, -1, nullptr, nullptr},      // a second line of its own
        {9, 9, 5, nullptr, nullptr},       // an extra value
        {9, 9, -1, "Blink", nullptr},      // a name
        {9, 9, -1, nullptr, "General"},    // a second text
        {0, 12, 3, "entity", "Parsing"},   // all of them
    };
    const Case before[] = {cases[0], cases[7]};
    for (const Case& was : before) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.line) + "/" + std::to_string(c.secondLine) + "/" +
                         std::to_string(c.extraValue) + (c.name ? " named" : "") + (c.secondText ? " grouped" : "") +
                         (was.name ? ", over one with everything" : ", over a plain one"));
            SingleMsgStore message;
            const auto fillWith = [&](const Case& with) {
                SpecificLocation place;
                place.set(4, with.line, with.secondLine);
                place.setExtraValue(with.extraValue, 1);
                EXPECT_EQ(message.fill(&place, 1, 65, SeverityPlaceError, "text", with.secondText), 1);
                // fill takes no name, so the name is set on its own, and a null one must clear the
                // name of the fill before.
                EXPECT_EQ(message.setName(with.name), 1);
            };
            fillWith(was);
            fillWith(c);
            const SpecificLocation whole = message.getLocation();
            EXPECT_EQ(whole.getLine(), c.line);
            EXPECT_EQ(whole.getSecondLine(), c.secondLine);
            EXPECT_EQ(whole.getColumn(), 4);
            EXPECT_EQ(whole.getExtraValue(1), c.extraValue);
            EXPECT_EQ(whole.getSourceId(), -1);
            EXPECT_STREQ(message.getName(), c.name ? c.name : "");
            EXPECT_STREQ(message.getSecondText(), c.secondText ? c.secondText : "");
            // Lines are now changed on the filled message: 20 and 20 drop any second line of its
            // own, then 30 gives it one again, even in a message that had none. The extra value
            // must come through both changes.
            EXPECT_EQ(message.setLines(20, 20), 1);
            EXPECT_EQ(message.getLocation().getLine(), 20);
            EXPECT_EQ(message.getLocation().getSecondLine(), 20);
            EXPECT_EQ(message.setLines(-2, 30), 1);  // below -1: the line stays
            EXPECT_EQ(message.getLocation().getLine(), 20);
            EXPECT_EQ(message.getLocation().getSecondLine(), 30);
            EXPECT_EQ(message.getLocation().getExtraValue(1), c.extraValue);
        }
    }
}

// A second line of its own that finds no memory leaves the message as it was and says so.
TEST_F(MsgStoreTest, ASecondLineOfItsOwnWithoutMemoryFails)
{
    SingleMsgStore message;
    SpecificLocation place;
    place.set(4, 9, 9);
    ASSERT_EQ(message.fill(&place, 1, 65, SeverityPlaceError, "text", nullptr), 1);
    // Allocation is made to fail only after the message is filled, so that setLines alone meets
    // the failure, and the call with -1 ends it before the message is read back.
    qor::memory::failAllocations(0, false);
    EXPECT_EQ(message.setLines(-2, 3), 0);
    qor::memory::failAllocations(-1, false);
    EXPECT_EQ(message.getLocation().getLine(), 9);
    EXPECT_EQ(message.getLocation().getSecondLine(), 9);
}

TEST_F(MsgStoreTest, BracketedIdsAtTheStartOfTheText)
{
    struct Case {
        const char* text;
        int id;
        int secondId;
    };
    // An id is read only from a bracket that opens the text, and the second only if it follows
    // after one space or one tab; two spaces, or words between, give -1. A bracket without digits
    // counts as 0, a missing one as -1, and a number too large for an int stops at 2147483647.
    const Case cases[] = {
        {"[12] [7] text", 12, 7},    {"[12]  [7] text", 12, -1}, {"[12]\t[7]", 12, 7},
        {"[x] text", 0, -1},         {"[] [5]", 0, 5},           {"[99999999999999] x", 2147483647, -1},
        {"no brackets [3]", -1, -1}, {"[4] text [5]", 4, -1},
    };
    for (const Case& c : cases) {
        SingleMsgStore message;
        message.fillText(nullptr, 1, 1, SeverityPlaceError, c.text);
        EXPECT_EQ(message.getId(), c.id) << c.text;
        EXPECT_EQ(message.getSecondId(), c.secondId) << c.text;
        EXPECT_EQ(message.getInteger(MessageIntegerId), c.id);
        EXPECT_EQ(message.getInteger(MessageIntegerSecondId), c.secondId);
    }
}

TEST_F(MsgStoreTest, PickLanguageText)
{
    const char* both = "{ ENGLISH : 'Hello' FRENCH : 'Bonjour' }";
    const char* englishOnly = "{ENGLISH: \"Hello there\"}";
    struct Case {
        const char* text;
        int language;
        int fallBack;
        const char* expected;
    };
    // Language 0 is English and 1 is French. With the fallback on, a missing French text gives the
    // English one and text without a language block comes back whole; with it off, both give an
    // empty string. The fallback does not work the other way: a French-only block asked for
    // English stays empty.
    const Case cases[] = {
        {both, 0, 1, "Hello"},
        {both, 1, 1, "Bonjour"},
        {both, 1, 0, "Bonjour"},
        {englishOnly, 0, 0, "Hello there"},
        {englishOnly, 1, 1, "Hello there"},
        {englishOnly, 1, 0, ""},
        {"{ FRENCH : 'Bonjour' }", 0, 1, ""},
        {"{ ENGLISH 'Hello' }", 0, 1, ""},  // no ':' ends the reading
        {"Plain text", 0, 1, "Plain text"},
        {"Plain text", 0, 0, ""},
        {"\"unterminated", 0, 1, "\"unterminated"},
        {"", 0, 1, ""},
    };
    for (const Case& c : cases) {
        StrStore picked = SingleMsgStore::pickLanguageText(c.text, c.language, c.fallBack);
        EXPECT_STREQ(picked.getString(), c.expected) << c.text << " / " << c.language;
    }
    // fill takes the program's language, English.
    SingleMsgStore message;
    message.fillText(nullptr, 1, -1, SeverityMessage, both);
    EXPECT_STREQ(message.text.getString(), "Hello");
}

TEST_F(MsgStoreTest, SetKindKeepsPlaceOrTag)
{
    struct Case {
        int from;
        int kind;
        int to;
    };
    // Codes 0 and 3 are one pair of error and warning, 1 and 4 the other, and a change of kind
    // stays within its pair: 4 made an error gives 1, not 0. Codes outside the pairs, such as 5, 6
    // and 255, become 0 as errors, and 6 becomes 3 as a warning.
    const Case cases[] = {
        {3, SetKindError, 0},   {4, SetKindError, 1},   {0, SetKindError, 0},   {1, SetKindError, 1},
        {5, SetKindError, 0},   {255, SetKindError, 0}, {0, SetKindWarning, 3}, {1, SetKindWarning, 4},
        {3, SetKindWarning, 3}, {4, SetKindWarning, 4}, {6, SetKindWarning, 3}, {0, SetKindMessage, 6},
        {3, SetKindComment, 5},
    };
    for (const Case& c : cases) {
        SingleMsgStore message;
        message.severity = static_cast<unsigned char>(c.from);
        EXPECT_EQ(message.setKind(c.kind), 1);
        EXPECT_EQ(message.severity, c.to) << c.from << " kind " << c.kind;
    }
    SingleMsgStore message;
    message.severity = 3;
    // An unknown kind is refused with 0 and must leave the severity as it was.
    EXPECT_EQ(message.setKind(9), 0);
    EXPECT_EQ(message.severity, 3);
}

TEST_F(MsgStoreTest, KindsAndIntegerSelectors)
{
    // The two arrays are read side by side: severities 0 to 2 are kind 1, 3 and 4 are kind 2, 5 is
    // kind 3, 6 is kind 4, and 255 has no kind.
    const int kinds[] = {1, 1, 1, 2, 2, 3, 4, -1};
    const int severities[] = {0, 1, 2, 3, 4, 5, 6, 255};
    for (int i = 0; i < 8; ++i) {
        SingleMsgStore message;
        message.severity = static_cast<unsigned char>(severities[i]);
        EXPECT_EQ(message.getKind(), kinds[i]) << severities[i];
    }
    SingleMsgStore message;
    message.flags = 0x3;
    message.groupFlags = 0x1;
    EXPECT_EQ(message.getInteger(MessageIntegerFlags), 3);
    EXPECT_EQ(message.getInteger(MessageIntegerGroupFlags), 1);
    // A selector that names no value answers -1, the same as an id that is absent, so callers
    // can't tell the two apart by the result.
    EXPECT_EQ(message.getInteger(4), -1);
    EXPECT_EQ(message.getInteger(-1), -1);
}

TEST_F(MsgStoreTest, WithoutRunNothingIsTaken)
{
    MsgStore lonely;
    SingleMsgStore* message = make(SeverityPlaceError, 1);
    // A result of 0 means refused, which is not the same as dropped: a dropped message gives 1,
    // belongs to the store and appears in the dropped count.
    EXPECT_EQ(lonely.add(message), 0);
    EXPECT_EQ(lonely.getErrorCount(), 0);
    EXPECT_EQ(lonely.getKeptCount(), 0);
    EXPECT_EQ(lonely.getDroppedCount(), 0);
    delete message;  // still the caller's
    EXPECT_EQ(store.add(nullptr), 0);
}

TEST_F(MsgStoreTest, ErrorLimitDropsButTerminatingMessagesPass)
{
    // The counts below rest on this default: 20 errors fill the limit exactly. A changed default
    // stops the test here instead of failing in every later line.
    ASSERT_EQ(run.config.Validator.MaximumErrors, 20);
    for (int i = 1; i <= 20; ++i) ASSERT_EQ(add(SeverityPlaceError, i), 1);
    // Being full is not yet reaching the limit: the flag rises with the first error that is turned
    // away, here the 21st.
    EXPECT_EQ(store.isErrorLimitReached(), 0);
    EXPECT_EQ(store.isAnyLimitReached(), 0);
    // The pointer is taken before the limit is reached and read again after it, so the flag must
    // stay in one place and change there, not be worked out on each call.
    const int* limitFlag = store.anyLimitFlag();
    EXPECT_EQ(*limitFlag, 0);
    EXPECT_EQ(add(SeverityPlaceError, 21), 1);
    EXPECT_EQ(store.isAnyLimitReached(), 1);
    EXPECT_EQ(*limitFlag, 1);  // read where it is kept, as the validation loop does
    EXPECT_EQ(store.getErrorCount(), 20);
    EXPECT_EQ(store.getKeptCount(), 20);
    EXPECT_EQ(store.getDroppedCount(), 1);
    EXPECT_EQ(store.isErrorLimitReached(), 1);

    // Numbers 50 and 90 are kept after the limit and still counted, so the error count goes past
    // the maximum, to 21 and 22.
    EXPECT_EQ(add(SeverityPlaceError, 22, -1, 50), 1);
    EXPECT_EQ(store.getErrorCount(), 21);
    EXPECT_EQ(add(SeverityPlaceError, 23, -1, 90), 1);
    EXPECT_EQ(store.getErrorCount(), 22);

    SingleMsgStore* exempt = make(SeverityPlaceError, 24, -1, 65);
    exempt->flags |= MessageFlagExempt;
    EXPECT_EQ(store.add(exempt), 1);
    EXPECT_EQ(store.getErrorCount(), 23);
    EXPECT_EQ(store.getKeptCount(), 23);
    // The exempt error has the highest line, 24, so it sorts last of the 23 kept: index 22 counted
    // from 0. The store holds the very object it was given and marks itself as its owner.
    EXPECT_EQ(store.getKeptMessage(22), exempt);
    EXPECT_EQ(exempt->owner, &store);
}

TEST_F(MsgStoreTest, WarningLimitAndExemptWarnings)
{
    run.config.Validator.MaximumWarnings = 2;
    add(SeverityPlaceWarning, 1);
    // Place and tag warnings share one limit: these first two fill it and the third is dropped.
    // The exempt one added later is kept beyond it, giving three kept and one dropped.
    add(SeverityTagWarning, 2);
    add(SeverityPlaceWarning, 3);
    EXPECT_EQ(store.getWarningCount(), 2);
    EXPECT_EQ(store.isWarningLimitReached(), 1);
    EXPECT_EQ(store.isErrorLimitReached(), 0);
    EXPECT_EQ(store.isAnyLimitReached(), 1);
    SingleMsgStore* exempt = make(SeverityPlaceWarning, 4);
    exempt->flags |= MessageFlagExempt;
    store.add(exempt);
    EXPECT_EQ(store.getWarningCount(), 3);
    EXPECT_EQ(store.getKeptCount(), 3);
    EXPECT_EQ(store.getDroppedCount(), 1);
}

TEST_F(MsgStoreTest, HiddenWarningsAreNeitherCountedNorLimited)
{
    run.config.Validator.OutputFlags40 &= ~OutputBits::ShowWarnings;
    run.config.Validator.MaximumWarnings = 1;
    // Five warnings against a limit of 1 would reach it if hidden ones counted. They are put aside
    // before counting, so the limit flags stay down and no first warning line is recorded.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(add(SeverityPlaceWarning, i + 1), 1);
    EXPECT_EQ(store.getWarningCount(), 0);
    EXPECT_EQ(store.isWarningLimitReached(), 0);
    EXPECT_EQ(store.isAnyLimitReached(), 0);
    EXPECT_EQ(store.getKeptCount(), 0);
    EXPECT_EQ(store.getDroppedCount(), 5);
    EXPECT_EQ(store.getFirstWarningLine(), 0);
}

TEST_F(MsgStoreTest, WarningsBecomeErrorsAgainstTheErrorLimit)
{
    run.config.Validator.ValidatorFlags250 |= Validator250Bits::ChangeWarningsToErrors;
    run.config.Validator.MaximumErrors = 1;
    SingleMsgStore* warning = make(SeverityTagWarning, 3);
    store.add(warning);
    // The store changes the severity of the message itself, and before it counts: the tag warning
    // becomes a tag error, uses up the error limit of 1, and the next warning is turned away as an
    // error.
    EXPECT_EQ(warning->severity, SeverityTagError);
    EXPECT_EQ(store.getErrorCount(), 1);
    EXPECT_EQ(store.getWarningCount(), 0);
    EXPECT_EQ(store.getFirstErrorLine(), 3);
    add(SeverityPlaceWarning, 4);
    EXPECT_EQ(store.getErrorCount(), 1);
    EXPECT_EQ(store.isErrorLimitReached(), 1);
    EXPECT_EQ(store.getMessageKind(1), MessageKindError);
}

TEST_F(MsgStoreTest, CommentsAreCountedEvenWhenHidden)
{
    // Hidden comments differ from hidden warnings: they are dropped from the output but still
    // raise their count.
    run.config.Validator.OutputFlags40 &= ~OutputBits::ShowComments;
    add(SeverityComment, -1);
    add(SeverityComment, -1);
    EXPECT_EQ(store.getCommentCount(), 2);
    EXPECT_EQ(store.getKeptCount(), 0);
    EXPECT_EQ(store.getDroppedCount(), 2);
}

TEST_F(MsgStoreTest, DroppedMessagesPastTheHeldOnesAreOnlyCounted)
{
    run.config.Validator.MaximumErrors = 2;
    const int held = MsgStore::DroppedMessagesHeld;
    for (int i = 1; i <= 2 + held; ++i) ASSERT_EQ(add(SeverityPlaceError, i, -1, 52), 1);
    EXPECT_EQ(store.getDroppedCount(), held);
    EXPECT_EQ(store.getDroppedMessage(0)->location.getLine(), 3);  // the first ones stay

    // A later one is deleted at once and no longer named as the run's current message.
    for (int i = 0; i < 1000; ++i) {
        SingleMsgStore* message = make(SeverityPlaceError, 500 + i, -1, 52);
        // Set before the add because the store is about to delete this message: the run's pointer
        // must be cleared, or it would point at freed memory.
        run.currentMessage = message;
        ASSERT_EQ(store.add(message), 1);
        EXPECT_EQ(run.currentMessage, nullptr);
    }
    EXPECT_EQ(store.getDroppedCount(), held);
    // The total includes messages that were deleted at once, while getDroppedCount gives only
    // those still held and bounds the index for getDroppedMessage.
    EXPECT_EQ(store.getDroppedTotal(), held + 1000);
    EXPECT_EQ(store.getErrorCount(), 2);
    EXPECT_EQ(store.getKeptCount(), 2);
    EXPECT_EQ(store.isErrorLimitReached(), 1);
    EXPECT_EQ(store.getFirstErrorLine(), 1);

    // The limit's own message and exempt messages are still kept.
    EXPECT_EQ(add(SeverityPlaceError, 2000, -1, 50), 1);
    SingleMsgStore* exempt = make(SeverityPlaceError, 2001, -1, 65);
    exempt->flags |= MessageFlagExempt;
    EXPECT_EQ(store.add(exempt), 1);
    EXPECT_EQ(store.getKeptCount(), 4);
    EXPECT_EQ(store.getErrorCount(), 4);
}

// A message that is only counted need not be built: asking first and adding only when the
// store says no gives the very same store as adding every message.
TEST_F(MsgStoreTest, UnbuiltMessagesCountAsAddedOnes)
{
    struct Options {
        int maximumErrors;
        int maximumWarnings;
        uint32_t outputOff;  // output bits switched off
        bool warningsToErrors;
    } optionSets[] = {
        {3, 2, 0, false},
        {3, 2, OutputBits::ShowComments | OutputBits::ShowMessages, false},
        {1000, 4, OutputBits::ShowWarnings, false},
        {2, 1000, OutputBits::ShowComments, true},
    };
    const int severities[] = {SeverityPlaceError, SeverityTagError, SeverityPlaceWarning,
                              SeverityTagWarning, SeverityComment,  SeverityMessage};
    for (const Options& o : optionSets) {
        // Each store has its own run, so neither can see the other's limits or current message.
        OptionsOnlyRun addingRun, askingRun;
        for (OptionsOnlyRun* r : {&addingRun, &askingRun}) {
            r->config.Validator.MaximumErrors = o.maximumErrors;
            r->config.Validator.MaximumWarnings = o.maximumWarnings;
            r->config.Validator.OutputFlags40 &= ~o.outputOff;
            if (o.warningsToErrors)
                r->config.Validator.ValidatorFlags250 |= Validator250Bits::ChangeWarningsToErrors;
        }
        MsgStore adding, asking;
        adding.setRun(&addingRun);
        asking.setRun(&askingRun);
        int skipped = 0;
        for (int i = 0; i < 3000; ++i) {
            // The severity moves on by one for each message, since 7 % 6 is 1, and skips one more
            // at every multiple of 11: i = 10 gives index 4, i = 11 gives 78 % 6 = 0 instead of 5.
            const int severity = severities[(i * 7 + i / 11) % 6];
            const int number = (i % 97 == 0) ? 50 : (i % 89 == 0 ? 90 : 200 + i % 5);
            const int flags = (i % 53 == 0) ? MessageFlagExempt : 0;
            // Built anew for each store because an added message belongs to the store that took
            // it.
            auto build = [&] {
                SingleMsgStore* message = make(severity, 1 + i % 40, 1 + i % 13, number, i);
                message->flags = flags;
                return message;
            };
            ASSERT_EQ(adding.add(build()), 1);
            // A nonzero answer has already counted the message, so adding it as well would count
            // it twice. Zero has counted nothing, and the message must then be built and added.
            if (asking.dropsUnbuilt(severity, number, flags))
                ++skipped;
            else
                ASSERT_EQ(asking.add(build()), 1);
        }
        // Without a skipped message the comparison below would only set two equal ways of adding
        // side by side.
        EXPECT_GT(skipped, 0);
        EXPECT_EQ(asking.getErrorCount(), adding.getErrorCount());
        EXPECT_EQ(asking.getWarningCount(), adding.getWarningCount());
        EXPECT_EQ(asking.getCommentCount(), adding.getCommentCount());
        EXPECT_EQ(asking.getMessageCount(), adding.getMessageCount());
        EXPECT_EQ(asking.isErrorLimitReached(), adding.isErrorLimitReached());
        EXPECT_EQ(asking.isWarningLimitReached(), adding.isWarningLimitReached());
        EXPECT_EQ(asking.isAnyLimitReached(), adding.isAnyLimitReached());
        EXPECT_EQ(asking.getFirstErrorLine(), adding.getFirstErrorLine());
        EXPECT_EQ(asking.getFirstWarningLine(), adding.getFirstWarningLine());
        EXPECT_EQ(asking.getDroppedTotal(), adding.getDroppedTotal());
        // Skipping starts only once the held list is full, so the list must end up at its full
        // size here too.
        EXPECT_EQ(asking.getDroppedCount(), MsgStore::DroppedMessagesHeld);
        ASSERT_EQ(asking.getKeptCount(), adding.getKeptCount());
        for (int i = 1; i <= adding.getKeptCount(); ++i) {
            // The running number is the loop index, so equal numbers mean that both stores kept
            // the same messages, not just as many.
            EXPECT_EQ(asking.getMessageSequenceNumber(i), adding.getMessageSequenceNumber(i));
            EXPECT_EQ(asking.getMessageKind(i), adding.getMessageKind(i));
            EXPECT_EQ(asking.getMessageLine(i), adding.getMessageLine(i));
        }
    }

    // Before the held list is full the message is to be built and added.
    MsgStore fresh;
    fresh.setRun(&run);
    EXPECT_EQ(fresh.dropsUnbuilt(SeverityComment, 200, 0), 0);
    EXPECT_EQ(fresh.getCommentCount(), 0);
    MsgStore lonely;
    // Without a run there is nothing to decide by, so the answer is to build the message; add then
    // refuses it.
    EXPECT_EQ(lonely.dropsUnbuilt(SeverityPlaceError, 52, 0), 0);
}

TEST_F(MsgStoreTest, DatabaseMessagesFollowTheirOption)
{
    add(SeverityMessage, 2);
    EXPECT_EQ(store.getMessageCount(), 1);
    run.config.Validator.OutputFlags40 &= ~OutputBits::ShowMessages;
    add(SeverityMessage, 3);
    EXPECT_EQ(store.getMessageCount(), 1);
    EXPECT_EQ(store.getKeptCount(), 1);
    EXPECT_EQ(store.getDroppedCount(), 1);
}

TEST_F(MsgStoreTest, SortOrder)
{
    add(SeverityComment, -1, -1, 200, 2, "comment 2");
    add(SeverityMessage, 5, 1, -1, 1, "database line 5");
    add(SeverityPlaceError, 5, 0, 1, 1, "error 5:-");
    add(SeverityComment, -1, -1, 201, 1, "comment 1");
    add(SeverityPlaceError, 5, 3, 1, 2, "error 5:3");
    add(SeverityPlaceWarning, 2, 9, 1, 1, "warning 2:9");
    add(SeverityPlaceError, -1, -1, 1, 3, "error no line");
    add(SeverityTagError, 9, -1, 1, 4, "error 9");
    const std::vector<std::string> expected = {
        "error no line",   "warning 2:9", "error 5:3", "error 5:-",
        "database line 5", "error 9",     "comment 1", "comment 2",
    };
    EXPECT_EQ(keptTexts(), expected);
}

TEST_F(MsgStoreTest, FirstErrorAndWarningLines)
{
    // The lowest line wins, whatever the order of adding: 8, then 4, and 6 changes nothing. Place
    // and tag warnings share one value in the same way, 12 and then 10.
    add(SeverityPlaceError, 8);
    add(SeverityPlaceError, -1);  // a message without a line does not hide the first one
    add(SeverityPlaceError, 4);
    add(SeverityPlaceError, 6);
    add(SeverityTagWarning, 12);
    add(SeverityPlaceWarning, 10);
    EXPECT_EQ(store.getFirstErrorLine(), 4);
    EXPECT_EQ(store.getFirstWarningLine(), 10);
}

TEST_F(MsgStoreTest, LookupsByNumberAndName)
{
    SingleMsgStore* warning = make(SeverityTagWarning, 1, -1, 100);
    warning->setName("Blink");
    store.add(warning);
    add(SeverityComment, -1, -1, 200);
    add(SeverityPlaceError, 2, -1, 201);

    // The last argument is the running number, which must match as well as the message number; add
    // gave this comment 1, so asking with 0 finds nothing.
    EXPECT_EQ(store.hasComment(200, 1), 1);
    EXPECT_EQ(store.hasComment(200, 0), 0);
    EXPECT_EQ(store.hasComment(201, 1), 0);  // an error, not a comment
    EXPECT_EQ(store.hasNamedWarning(100, "Blink", 1), 1);
    EXPECT_EQ(store.hasNamedWarning(100, "blink", 1), 0);
    EXPECT_EQ(store.hasNamedWarning(101, "Blink", 1), 0);
    EXPECT_EQ(store.hasNamedWarning(100, "Blink", 0), 0);
    EXPECT_EQ(store.hasNamedWarning(100, nullptr, 1), 0);
}

TEST_F(MsgStoreTest, IndexedGetters)
{
    SingleMsgStore* message = new SingleMsgStore();
    SpecificLocation place;
    place.set(7, 3, 3);
    place.setLength(4);
    message->fill(&place, 5, 86, SeverityPlaceError, "[12] [7] bad value", "Parsing");
    message->groupFlags = MessageGroupStyleSheet;
    store.add(message);
    add(SeverityComment, -1, -1, 200, 1, "a longer comment text");

    EXPECT_STREQ(store.getMessageText(1), "[12] [7] bad value");
    EXPECT_STREQ(store.getMessageSecondText(1), "Parsing");
    EXPECT_EQ(store.getMessageLine(1), 3);
    EXPECT_EQ(store.getMessageCharPosition(1), 7);
    EXPECT_EQ(store.getMessageCharLength(1), 4);
    EXPECT_EQ(store.getMessageSequenceNumber(1), 5);
    EXPECT_EQ(store.getMessageKind(1), MessageKindError);
    EXPECT_EQ(store.getMessageKind(2), MessageKindComment);
    EXPECT_EQ(store.getMessageInteger(1, MessageIntegerId), 12);
    EXPECT_EQ(store.getMessageInteger(1, MessageIntegerGroupFlags), 1);
    EXPECT_EQ(store.getMessageInteger(1, MessageIntegerSecondId), 7);
    // The longest is the comment's text with 21 characters; the error's text has 18.
    EXPECT_EQ(store.getLongestTextLength(), 21);

    // The ends of the range too: no index may overflow on its way to the check.
    for (int bad : {0, 3, -1, INT_MIN, INT_MIN + 1, INT_MAX}) {
        // Two messages are kept, so 0 and 3 are the nearest wrong indexes. Taking 1 from INT_MIN
        // would overflow, so the range must be checked before the index is shifted. Texts answer
        // null, numbers -1.
        EXPECT_EQ(store.getMessageText(bad), nullptr);
        EXPECT_EQ(store.getMessageSecondText(bad), nullptr);
        EXPECT_EQ(store.getMessageLine(bad), -1);
        EXPECT_EQ(store.getMessageCharPosition(bad), -1);
        EXPECT_EQ(store.getMessageCharLength(bad), -1);
        EXPECT_EQ(store.getMessageSequenceNumber(bad), -1);
        EXPECT_EQ(store.getMessageKind(bad), -1);
        EXPECT_EQ(store.getMessageInteger(bad, 0), -1);
        EXPECT_EQ(store.setMessageLine(bad, 4), -1);
    }

    EXPECT_EQ(store.setMessageLine(1, 40), 1);
    EXPECT_EQ(store.getMessageLine(1), 40);
    EXPECT_EQ(store.getKeptMessage(0)->getLocation().getSecondLine(), 40);
}

TEST_F(MsgStoreTest, MessageOfNoKnownKind)
{
    add(SeverityUnset, 1);
    ASSERT_EQ(store.getKeptCount(), 1);
    // A kept message without a known kind gives -2, which sets it apart from the -1 of a wrong
    // index.
    EXPECT_EQ(store.getMessageKind(1), -2);
}

TEST_F(MsgStoreTest, ResetEmptiesEverything)
{
    // A limit of 1 makes the second error a dropped one, so the flags, the dropped list and the
    // counts all have something for reset to clear.
    run.config.Validator.MaximumErrors = 1;
    add(SeverityPlaceError, 1);
    add(SeverityPlaceError, 2);
    add(SeverityPlaceWarning, 3);
    add(SeverityComment, -1);
    store.outputCursor = 2;
    store.reportNumbers[MsgStore::ReportErrors] = 4;
    EXPECT_EQ(store.reset(), 1);
    EXPECT_EQ(store.isAnyLimitReached(), 0);
    EXPECT_EQ(store.getKeptCount(), 0);
    EXPECT_EQ(store.getDroppedCount(), 0);
    EXPECT_EQ(store.getDroppedTotal(), 0);
    EXPECT_EQ(store.getErrorCount(), 0);
    EXPECT_EQ(store.getWarningCount(), 0);
    EXPECT_EQ(store.getCommentCount(), 0);
    EXPECT_EQ(store.isErrorLimitReached(), 0);
    EXPECT_EQ(store.getFirstErrorLine(), 0);
    EXPECT_EQ(store.getFirstWarningLine(), 0);
    EXPECT_EQ(store.outputCursor, -1);
    EXPECT_EQ(store.reportNumbers[MsgStore::ReportErrors], 0);
    EXPECT_EQ(store.getRun(), &run);  // the run stays
}

}  // namespace

// Messages of one store that say the same hold one copy of the wording, and every message
// reads its own text back whatever happens to the others, the store or its wordings.
TEST_F(MsgStoreTest, MessagesShareTheirWordings)
{
    const char* const texts[] = {"[12] unknown entity", "[12] unknown entity", "another wording",
                                 "[12] unknown entity", ""};
    for (const char* text : texts) {
        // Built with the store, so that its texts go into the store's pool; the name is given the
        // pool in its own call.
        auto* message = new SingleMsgStore(&store);
        SpecificLocation place;
        place.setLines(3, 3);
        message->fill(&place, 1, 7, SeverityPlaceError, text, "General");
        message->setName("entity", store.textPool());
        ASSERT_EQ(store.add(message), 1);
    }
    // Three wordings and one group name and one name: the empty text holds none.
    EXPECT_EQ(store.textPool()->count(), 4);
    // These are plain character pointers, so the check compares addresses: the two messages must
    // share one copy, not merely hold equal texts.
    EXPECT_EQ(store.getKeptMessage(0)->text.getString(), store.getKeptMessage(1)->text.getString());
    // All five have the same line, severity and running number, so the sort finds them equal and
    // must keep the order of adding.
    EXPECT_EQ(keptTexts(), std::vector<std::string>(std::begin(texts), std::end(texts)));
    EXPECT_STREQ(store.getMessageSecondText(5), "General");
    EXPECT_EQ(store.getMessageInteger(4, MessageIntegerId), 12);
    EXPECT_EQ(store.getLongestTextLength(), 19);
    EXPECT_EQ(store.hasNamedWarning(7, "entity", 1), 0);  // errors, not warnings

    // A message taken out of its store keeps its text after the store lets go of its wordings,
    // and a text set again lets go of the old one.
    SingleMsgStore* kept = store.getKeptMessage(0);
    SingleMsgStore alone(&store);
    // This message is filled from the pooled wording but not added, so reset does not remove it.
    // The text has to be read from the kept message before reset, as that one belongs to the
    // store.
    alone.fillText(nullptr, 1, 1, SeverityComment, kept->text.getString());
    store.reset();
    // The pool counts nothing any more, yet the wording must live on for as long as this message
    // uses it.
    EXPECT_EQ(store.textPool()->count(), 0);
    EXPECT_STREQ(alone.text.getString(), "[12] unknown entity");
    EXPECT_EQ(alone.text.getStringLength(), 19);
    EXPECT_EQ(alone.text.setString("changed"), 1);
    EXPECT_STREQ(alone.text.getString(), "changed");
    alone.text.setString(nullptr);
    EXPECT_STREQ(alone.text.getString(), "");
}
