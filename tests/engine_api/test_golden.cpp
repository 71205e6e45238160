// Golden files of the whole output: for every page of the corpus (tests/data/corpus), the
// messages as a user reads them (line:column: kind: text, in the order the report lists them)
// and the document structure (the second result text), compared with tests/data/golden/<page>.txt.
// A change of the engine's output shows as a readable diff of those files.
//
// After a deliberate change, write them anew and read the diff (scripts/update-golden does both):
//   QOR_UPDATE_GOLDEN=1 ctest --test-dir build -R Golden && git diff tests/data/golden
//
// The output depends on nothing but the page and the tag database: the job is given the bare
// file name, and the report's header (dates, times, the path) is not part of it.

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "shipped_pages.h"
#include "test_files.h"

namespace {

using shipped::corpusDir;
using shipped::readLines;

std::string goldenDir() { return shipped::dataDir() + "/golden"; }

bool updating()
{
    const char* update = std::getenv("QOR_UPDATE_GOLDEN");
    return update && *update && std::string(update) != "0";
}

// The names in a folder that end in the suffix, sorted.
std::vector<std::string> filesEndingIn(const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* item = readdir(dir)) {
            const std::string name = item->d_name;
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                files.push_back(name);
        }
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string goldenName(const std::string& page) { return page.substr(0, page.rfind('.')) + ".txt"; }

const char* kindName(int kind)
{
    switch (kind) {
        case MessageKindError: return "error";
        case MessageKindWarning: return "warning";
        case MessageKindComment: return "comment";
        case MessageKindMessage: return "message";
        default: return "other";
    }
}

class GoldenTest : public ShippedDatabaseTest, public ::testing::WithParamInterface<std::string> {
protected:
    // The page through the editor's road, written as the golden text.
    std::string outputOf(const std::string& page)
    {
        const int result = runPage(page, readLines(corpusDir() + "/" + page));
        if (result < 0) return "QorRunJob failed: " + std::to_string(result) + "\n";

        std::string out = "# " + page + ": the messages (line:column: kind: text), then the structure\n";
        const int kept = QorGetIntegerEZ(result, 6003);
        for (int i = 1; i <= kept; ++i) {
            const int kind = QorGetInteger2EZ(result, 15000, i);
            const int line = QorGetInteger2EZ(result, 15001, i);
            const int column = QorGetInteger2EZ(result, 15002, i);
            const char* text = QorGetString2(result, 12001, i);
            const char* group = QorGetString2(result, 12004, i);
            if (line >= 1) out += std::to_string(line) + ":" + std::to_string(column) + ": ";
            out += std::string(kindName(kind)) + ": " + (text ? text : "(none)");
            if (group && *group) out += " [" + std::string(group) + "]";
            out += "\n";
        }
        out += "-- structure\n";
        const int structureLines = QorGetIntegerEZ(result, 6004);
        for (int i = 0; i < structureLines; ++i) {
            const char* text = QorGetString2(result, 12002, i);
            std::string line = text ? text : "(none)";
            // Trailing blanks are invisible in a diff; the structure writer leaves one.
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out += line + "\n";
        }
        EXPECT_EQ(QorFreeHandle(result, 0), result);
        return out;
    }
};

TEST_P(GoldenTest, OutputIsTheGoldenFile)
{
    const std::string page = GetParam();
    const std::string output = outputOf(page);
    const std::string golden = goldenDir() + "/" + goldenName(page);
    EXPECT_TRUE(boxes().empty()) << page << ": " << boxes().front().text;
    if (updating()) {
        std::ofstream(golden, std::ios::binary) << output;
        ASSERT_EQ(readFile(golden), output) << "cannot write " << golden;
        return;
    }
    const std::string expected = readFile(golden);
    ASSERT_FALSE(expected.empty()) << golden << " is missing: make it with scripts/update-golden";
    EXPECT_EQ(output, expected) << page << " no longer gives its golden file; after a deliberate "
                                << "change run scripts/update-golden and commit the diff";
}

std::string testName(const ::testing::TestParamInfo<std::string>& info)
{
    return shipped::testNameOf(info.param);
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenTest, ::testing::ValuesIn(filesEndingIn(corpusDir(), ".html")),
                         testName);

// Every golden file belongs to a page: one left behind by a removed page is a mistake.
TEST(GoldenFiles, EachBelongsToAPageOfTheCorpus)
{
    const std::vector<std::string> pages = filesEndingIn(corpusDir(), ".html");
    ASSERT_FALSE(pages.empty()) << "no pages in " << corpusDir();
    for (const std::string& golden : filesEndingIn(goldenDir(), ".txt")) {
        const bool known = std::any_of(pages.begin(), pages.end(),
                                       [&](const std::string& page) { return goldenName(page) == golden; });
        EXPECT_TRUE(known) << golden << " has no page in " << corpusDir();
    }
}

}  // namespace
