// The parts a run keeps: made once, on first use, each run its own, freed with the run.

#include <gtest/gtest.h>

#include "engine/runcaches.h"
#include "engine/validateargs.h"

namespace {

// Parts are built by the first get for a key, only looked up by find, and destroyed with their
// caches; this count of live Counted objects makes each construction and destruction visible to
// the tests.
int alive = 0;

struct Counted {
    Counted() { ++alive; }
    ~Counted() { --alive; }
    int value = 0;
};

// Keeps a reference to the caches passed in, so the test can compare addresses; it has no default
// constructor, unlike Counted.
struct Attached {
    explicit Attached(RunCaches& caches) : caches(caches) {}
    RunCaches& caches;
};

TEST(RunCaches, PartsAreMadeOnceAndFreedWithTheirOwner)
{
    {
        RunCaches caches;
        // Must precede the first get: null here, then a count of 1 after the get, shows that find
        // builds nothing.
        EXPECT_EQ(caches.find<Counted>(RunCaches::Semicolons), nullptr);
        Counted& made = caches.get<Counted>(RunCaches::Semicolons);
        made.value = 7;
        EXPECT_EQ(alive, 1);
        EXPECT_EQ(&caches.get<Counted>(RunCaches::Semicolons), &made);
        EXPECT_EQ(caches.find<Counted>(RunCaches::Semicolons), &made);
        EXPECT_EQ(caches.get<Counted>(RunCaches::Semicolons).value, 7);
        caches.get<Counted>(RunCaches::OmittedEnds);
        EXPECT_EQ(alive, 2);
        // A part that takes the caches is given its owner's.
        EXPECT_EQ(&caches.get<Attached>(RunCaches::OpenElements).caches, &caches);
    }
    // The inner block has closed, so destroying the caches has taken the count from 2 back to 0.
    EXPECT_EQ(alive, 0);
}

TEST(RunCaches, TwoRunsNeverShareAPart)
{
    ValidateArgsClass first;
    ValidateArgsClass second;
    first.caches.get<Counted>(RunCaches::TagLookups).value = 1;
    // This get builds the second run's own part, so value is the initial 0; a shared part would
    // give 1.
    EXPECT_EQ(second.caches.get<Counted>(RunCaches::TagLookups).value, 0);
    EXPECT_NE(&first.caches.get<Counted>(RunCaches::TagLookups),
              &second.caches.get<Counted>(RunCaches::TagLookups));
    EXPECT_EQ(first.caches.stateStamp, 1u);
    EXPECT_EQ(first.caches.tagDatabaseGeneration, 0u);
}

}  // namespace
