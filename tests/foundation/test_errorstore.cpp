// Tests of the error store and the global error sink.
#include "foundation/errorstore.h"

#include "foundation/strstore.h"

#include <gtest/gtest.h>

#include <string>

// Checks that a store keeps an error's number and formatted message, and that the global functions
// pass reports to whichever store is registered as the sink. A flag decides whether a held error
// blocks later ones until it is cleared. The sink outlives a single test, so the sink tests leave
// it null for those that follow.
TEST(ErrorStore, StartsEmpty)
{
    ErrorStore store(1);
    EXPECT_EQ(store.number, 0);
    EXPECT_EQ(store.flags, 1);
    ASSERT_NE(store.message, nullptr);
    EXPECT_STREQ(store.message->getString(), "");
}

// The conversions meet the arguments in a different order in each setter: setError() alternates
// text and number, setErrorTexts() takes both texts first, setErrorEx() three texts, a number and
// a text. A format moved to another setter must be reordered.
TEST(ErrorStore, EachSetterHasItsOwnArgumentOrder)
{
    ErrorStore store;
    EXPECT_EQ(store.setError(9805241, "[%s|%d|%s|%d]", "a", "b", 1, 2), 1);
    EXPECT_EQ(store.number, 9805241);
    EXPECT_STREQ(store.message->getString(), "[a|1|b|2]");

    EXPECT_EQ(store.setErrorTexts(9805242, "[%s|%s|%d|%d]", "a", "b", 1, 2), 1);
    EXPECT_EQ(store.number, 9805242);
    EXPECT_STREQ(store.message->getString(), "[a|b|1|2]");

    EXPECT_EQ(store.setErrorEx(9805243, "[%s|%s|%s|%d|%s]", "a", "b", "c", 3, "d"), 1);
    EXPECT_EQ(store.number, 9805243);
    EXPECT_STREQ(store.message->getString(), "[a|b|c|3|d]");

    // A format may use fewer arguments than given.
    store.setError(9805244, "fseek() failed in loadWholeFile()", "unused");
    EXPECT_STREQ(store.message->getString(), "fseek() failed in loadWholeFile()");
}

TEST(ErrorStore, NullTextsCountAsEmpty)
{
    ErrorStore store;
    store.setErrorEx(1, "<%s%s%s%d%s>", nullptr, nullptr, nullptr, 7, nullptr);
    EXPECT_STREQ(store.message->getString(), "<7>");
    store.setErrorTexts(2, "<%s|%s>");
    EXPECT_STREQ(store.message->getString(), "<|>");
    // A null format still records the number, so the error is held with an empty message.
    store.setError(3, nullptr);
    EXPECT_EQ(store.number, 3);
    EXPECT_STREQ(store.message->getString(), "");
}

TEST(ErrorStore, LongTextsAreNeverCut)
{
    ErrorStore store;
    std::string big(5000, 'q');
    store.setErrorTexts(4, "%s and %s", big.c_str(), big.c_str());
    EXPECT_EQ(store.message->getStringLength(), 10005);
}

TEST(ErrorStore, KeepFirstHoldsTheFirstErrorUntilCleared)
{
    ErrorStore store(1);
    store.setError(10, "first");
    // A refused error also returns 1, so the result does not tell whether it was stored.
    EXPECT_EQ(store.setError(20, "second"), 1);
    EXPECT_EQ(store.setErrorTexts(21, "second"), 1);
    EXPECT_EQ(store.setErrorEx(22, "second"), 1);
    EXPECT_EQ(store.number, 10);
    EXPECT_STREQ(store.message->getString(), "first");

    EXPECT_EQ(store.clear(), 1);
    EXPECT_EQ(store.number, 0);
    EXPECT_STREQ(store.message->getString(), "");
    store.setError(30, "third");
    EXPECT_EQ(store.number, 30);
    EXPECT_STREQ(store.message->getString(), "third");

    // Without the flag the last error wins.
    ErrorStore last(0);
    last.setError(10, "first");
    last.setError(20, "second");
    EXPECT_EQ(last.number, 20);
    EXPECT_STREQ(last.message->getString(), "second");
}

TEST(ErrorStore, ClearTouchesTheMessageOnlyWhenAnErrorIsHeld)
{
    ErrorStore store;
    // While the number is 0, clear() leaves a directly written message alone.
    store.message->setString("set directly");
    EXPECT_EQ(store.clear(), 1);
    EXPECT_STREQ(store.message->getString(), "set directly");

    store.setError(5, "held");
    EXPECT_EQ(store.reset(1), 1);
    EXPECT_EQ(store.number, 0);
    EXPECT_EQ(store.flags, 1);
    EXPECT_STREQ(store.message->getString(), "");
}

TEST(ErrorStore, ErrorTextAndItsLengthLimit)
{
    ErrorStore store;
    store.setError(9806047, "StrStoreEx::getStringWithLoc(): end<(start-1)");
    EXPECT_STREQ(store.getErrorText(), "9806047: StrStoreEx::getStringWithLoc(): end<(start-1)");

    // With "7: " in front, 1997 characters make 2000, still given whole; one more and a notice
    // replaces the message.
    std::string fits(1997, 'm');
    store.setError(7, "%s", fits.c_str());
    EXPECT_EQ(std::string(store.getErrorText()), "7: " + fits);

    std::string tooLong(1998, 'm');
    store.setError(8, "%s", tooLong.c_str());
    EXPECT_STREQ(store.getErrorText(), "8: [error string too long to display]");
}

TEST(ErrorStore, CopyTakesNumberFlagsAndText)
{
    ErrorStore source(1);
    source.setError(99091201, "validateCloseTag() failed");
    ErrorStore copy(source);
    EXPECT_EQ(copy.number, 99091201);
    EXPECT_EQ(copy.flags, 1);
    EXPECT_STREQ(copy.message->getString(), "validateCloseTag() failed");
    // With a shared message object, a new error in either store would change the other's text.
    EXPECT_NE(copy.message, source.message);

    ErrorStore assigned;
    assigned = source;
    EXPECT_EQ(assigned.number, 99091201);
    EXPECT_STREQ(assigned.message->getString(), "validateCloseTag() failed");
}

TEST(GlobalErrorSink, ReportsGoToTheSinkWhenSet)
{
    setGlobalErrorStore(nullptr);
    // Without a sink a report is dropped and still returns 1, so callers need not check for one.
    EXPECT_EQ(reportGlobalError(1, "nowhere"), 1);
    EXPECT_EQ(reportGlobalErrorTexts(1, "nowhere"), 1);

    ErrorStore sink;
    EXPECT_EQ(setGlobalErrorStore(&sink), 1);
    EXPECT_EQ(getGlobalErrorStore(), &sink);
    // Null fills the unused second text; the format takes text, then number, so 5 reaches the %d.
    EXPECT_EQ(reportGlobalError(9806043, "string is %s, index is %d", "abc", nullptr, 5), 1);
    EXPECT_EQ(sink.number, 9806043);
    EXPECT_STREQ(sink.message->getString(), "string is abc, index is 5");
    EXPECT_EQ(reportGlobalErrorTexts(9806046, "start is %s, string is %s, stringlength is %d", "c", "abc", 3),
              1);
    EXPECT_EQ(sink.number, 9806046);
    EXPECT_STREQ(sink.message->getString(), "start is c, string is abc, stringlength is 3");
    setGlobalErrorStore(nullptr);
}

TEST(GlobalErrorSink, AStoreThatGoesAwayLeavesTheSink)
{
    {
        // A store must take itself out of the sink when destroyed, or the next report would write
        // into a dead object.
        ErrorStore shortLived;
        setGlobalErrorStore(&shortLived);
    }
    EXPECT_EQ(getGlobalErrorStore(), nullptr);
    EXPECT_EQ(reportGlobalError(1, "after the store is gone"), 1);

    // Another store going away leaves the sink where it is.
    ErrorStore sink;
    setGlobalErrorStore(&sink);
    {
        // A destructor that emptied the sink without checking whose it is would cut off the live
        // store here.
        ErrorStore other;
    }
    EXPECT_EQ(getGlobalErrorStore(), &sink);
    setGlobalErrorStore(nullptr);
}
