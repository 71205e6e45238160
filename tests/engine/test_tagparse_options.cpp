// The run's option tests the tag checks make: a run without a private copy of the options has
// none set, words outside the numbered ones have none, and a run kept for its later texts
// reads the words as they were kept.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/configoptions.h"
#include "engine/validateargs.h"
#include "validation_fixture.h"

namespace {

class RunOptionTest : public ValidationFixture {};

TEST_F(RunOptionTest, WordsOfNoPlaceAndRunsWithoutOptionsHaveNoBits)
{
    ValidateArgsClass bare;
    EXPECT_EQ(bare.getOptionWord(OptionWordValidator), nullptr);
    EXPECT_EQ(bare.testOption(OptionWordValidator, ~0u), 0);

    startRun({"<p>"});
    for (int word : {999, 1023, 2000, -1}) EXPECT_EQ(run->testOption(word, ~0u), 0) << word;
    uint32_t* validator = run->getOptionWord(OptionWordValidator);
    ASSERT_NE(validator, nullptr);
    run->setOption(OptionWordValidator, ValidatorBits::Cfml, 1);
    EXPECT_EQ(run->testOption(OptionWordValidator, ValidatorBits::Cfml), 1);
    run->setOption(OptionWordValidator, ValidatorBits::Cfml, 0);
    EXPECT_EQ(run->testOption(OptionWordValidator, ValidatorBits::Cfml), 0);
    // A word changed where it lives is seen at once.
    *validator |= ValidatorBits::Cfml;
    EXPECT_EQ(run->testOption(OptionWordValidator, ValidatorBits::Cfml), 1);

    // Kept for the later texts: the words as they were then, whatever becomes of them.
    run->keepForLaterTexts(nullptr);
    *validator &= ~ValidatorBits::Cfml;
    EXPECT_EQ(run->testOption(OptionWordValidator, ValidatorBits::Cfml), 1);
    EXPECT_EQ(*run->getOptionWord(OptionWordValidator) & ValidatorBits::Cfml, ValidatorBits::Cfml);
    run->Uninitialize(1);
}

}  // namespace
