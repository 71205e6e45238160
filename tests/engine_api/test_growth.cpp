// Pages with very many distinct names cost time in proportion to their length: the run's
// tables of names grow by constant work per new name. Measured as the ratio of the processor
// time of a page four times as long to that of the page itself (linear work gives about 4,
// work that grows with the names seen so far about 16), so that a loaded machine does not
// change the verdict. Other programs sharing the processor's caches and memory slow the long
// page more than the short one: under a full load the ratio of linear work reaches 6 to 8,
// hence the least of three runs and a bound of 10.

#include <string>
#include <vector>

#include "shipped_pages.h"
#include "work_growth.h"

namespace {

class GrowthTest : public ShippedDatabaseTest {
protected:
    // The least processor time of a few runs of the page, with the counters of the last.
    double timeOf(const std::vector<std::string>& lines, int* errors, int* tagNames)
    {
        double best = 1e30;
        for (int round = 0; round < 3; ++round) {
            const double start = processorSeconds();
            const int result = runPage("growth.html", lines);
            const double spent = processorSeconds() - start;
            EXPECT_GE(result, 0);
            if (result < 0) return best;
            *errors = QorGetIntegerEZ(result, 6000);
            *tagNames = QorGetIntegerEZ(result, 6006);
            EXPECT_EQ(QorFreeHandle(result, 0), result);
            if (spent < best) best = spent;
        }
        return best;
    }

    // A page of `count` paragraphs, each holding an element of a name of its own.
    static std::vector<std::string> distinctUnknownTags(int count)
    {
        std::vector<std::string> lines = {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">",
                                          "<html><head><title>names</title></head><body>"};
        for (int i = 0; i < count; ++i) {
            const std::string name = "u" + std::to_string(i);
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
    const int small = 100000;
    int errors = 0, names = 0;
    const double once = timeOf(distinctUnknownTags(small), &errors, &names);
    EXPECT_GE(errors, small);
    EXPECT_GE(names, small);
    const double four = timeOf(distinctUnknownTags(4 * small), &errors, &names);
    EXPECT_GE(errors, 4 * small);
    EXPECT_GE(names, 4 * small);
    EXPECT_LT(four / once, 10.0) << small << " names: " << once << " s, " << 4 * small << " names: " << four
                                 << " s";
    RecordProperty("seconds_for_400k_names", std::to_string(four));
}

}  // namespace
