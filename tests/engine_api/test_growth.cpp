// Pages with very many distinct names cost time in proportion to their length: the run's
// tables of names grow by constant work per new name. Measured as the ratio of the processor
// time of a page of distinct names to that of a page as long whose names are all one, so that
// neither a loaded machine nor the processor's caches change the verdict: both pages are run
// alternately, and the least of three runs of each is judged. A new name costs more than one
// seen before (an entry in the tables, the name kept, memory the caches do not hold): linear
// work gives 4 to 6, loaded or not; a copy of a table per new name gives hundreds.

#include <algorithm>
#include <string>
#include <vector>

#include "shipped_pages.h"
#include "work_growth.h"

namespace {

class GrowthTest : public ShippedDatabaseTest {
protected:
    // The processor time of a run of the page, with its counters.
    double timeOf(const std::vector<std::string>& lines, int* errors, int* tagNames)
    {
        const double start = processorSeconds();
        const int result = runPage("growth.html", lines);
        const double spent = processorSeconds() - start;
        EXPECT_GE(result, 0);
        if (result < 0) return 1e30;
        *errors = QorGetIntegerEZ(result, 6000);
        *tagNames = QorGetIntegerEZ(result, 6006);
        EXPECT_EQ(QorFreeHandle(result, 0), result);
        return spent;
    }

    // A page of `count` paragraphs, each holding an element of a name of its own, or all of one
    // name of the same length.
    static std::vector<std::string> unknownTags(int count, bool distinct)
    {
        std::vector<std::string> lines = {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">",
                                          "<html><head><title>names</title></head><body>"};
        for (int i = 0; i < count; ++i) {
            const std::string digits = std::to_string(distinct ? i : 0);
            const std::string name = "u" + std::string(7 - digits.size(), '0') + digits;
            lines.push_back("<p><" + name + ">x</" + name + "></p>");
        }
        lines.push_back("</body></html>");
        return lines;
    }
};

TEST_F(GrowthTest, DistinctUnknownTagsCostConstantTimeEach)
{
    // Every unknown tag is reported: the error limit must not end the run early.
    ASSERT_EQ(QorSetInteger(config, 4001, 10000000), 0);
    // Below some 100,000 names the work of a copy per name hides behind the rest.
    const int count = 400000;
    const std::vector<std::string> same = unknownTags(count, false), distinct = unknownTags(count, true);
    double sameBest = 1e30, distinctBest = 1e30;
    for (int round = 0; round < 3; ++round) {
        int errors = 0, names = 0;
        sameBest = std::min(sameBest, timeOf(same, &errors, &names));
        EXPECT_GE(errors, count);
        distinctBest = std::min(distinctBest, timeOf(distinct, &errors, &names));
        EXPECT_GE(errors, count);
        EXPECT_GE(names, count);
    }
    EXPECT_LT(distinctBest / sameBest, 25.0)
        << count << " names: " << distinctBest << " s, one name as often: " << sameBest << " s";
    RecordProperty("seconds_for_400k_names", std::to_string(distinctBest));
}

}  // namespace
