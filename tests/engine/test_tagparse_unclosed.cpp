// The end-of-document report of start tags left open whose end tag is required: visited from
// the parser's list of such tags when it holds them all, from the structure itself otherwise;
// both give the same messages, in the same order.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/checks.h"
#include "engine/configoptions.h"
#include "engine/tagparse.h"
#include "engine/zevoziv3.h"
#include "tagchecks_fixture.h"

namespace {

class UnclosedRequiredTest : public TagChecksTest {
protected:
    void SetUp() override
    {
        TagChecksTest::SetUp();
        buildHtml();
    }

    // How often each message 69 (line, column, text) is kept.
    std::map<std::tuple<int, int, std::string>, int> unclosedMessages() const
    {
        std::map<std::tuple<int, int, std::string>, int> out;
        for (const auto& m : messages(true))
            if (m.number == 69) ++out[{m.line, m.column, m.text}];
        return out;
    }
};

TEST_F(UnclosedRequiredTest, TheListAndTheStructureGiveTheSameMessages)
{
    startRun({"<html><body>", "<p><b>x</b><a href=y>z", " <i>w</i><ul><li>k</ul><b>",
              "<form><i>q</i></form><a href=z>"});
    ASSERT_EQ(validateDocument(run), 0);
    // html, body, p, the first a and the last b are left open; the rest closed. (The li ended
    // with its list: the last a stands in the first, which may not hold it, and is not kept.)
    const auto once = unclosedMessages();
    ASSERT_EQ(once.size(), 5u);
    for (const auto& [key, n] : once) EXPECT_EQ(n, 1) << std::get<2>(key);
    const auto named = [&once](const char* name) {
        int n = 0;
        for (const auto& entry : once) n += std::get<2>(entry.first).find(name) != std::string::npos ? 1 : 0;
        return n;
    };
    EXPECT_EQ(named("\"html\""), 1);
    EXPECT_EQ(named("\"a\""), 1);
    EXPECT_EQ(named("\"li\""), 0) << "li has an optional end tag";

    // The parser's list holds every required start tag of the run: it is what the report
    // visits, and the structure itself gives the same.
    int listed = 0;
    ASSERT_NE(listedRequiredTags(run, run->getStructure(), &listed), nullptr);
    EXPECT_GE(listed, 5);
    checkUnclosedTags(run);
    run->requiredListState = 2;
    EXPECT_EQ(listedRequiredTags(run, run->getStructure(), &listed), nullptr);
    checkUnclosedTags(run);
    for (const auto& [key, n] : unclosedMessages()) EXPECT_EQ(n, 3) << std::get<2>(key);
    run->Uninitialize(1);
}

TEST_F(UnclosedRequiredTest, OnlyAListThatHoldsThemAllIsTaken)
{
    // A structure built without the parser has no list for the run.
    startRun({});
    int listed = -1;
    EXPECT_EQ(listedRequiredTags(run, run->getStructure(), &listed), nullptr);
    EXPECT_EQ(listed, 0);
    run->Uninitialize(1);

    // Nor has a run whose parser noted no required start tag, or whose list started over.
    startRun({"<html><body><a href=x>"});
    ASSERT_EQ(validateDocument(run), 0);
    EXPECT_EQ(count(69), 3);
    EXPECT_NE(listedRequiredTags(run, run->getStructure(), &listed), nullptr);
    EXPECT_EQ(listed, 3);
    for (int state : {0, 2}) {
        run->requiredListState = state;
        EXPECT_EQ(listedRequiredTags(run, run->getStructure(), &listed), nullptr) << state;
    }
    // Nor a run asking about another structure.
    run->requiredListState = 1;
    StructureStore other(nullptr);
    EXPECT_EQ(listedRequiredTags(run, &other, &listed), nullptr);
    run->Uninitialize(1);
}

}  // namespace
