// Whole pages through the engine: every document of the corpus (tests/data/corpus) is
// validated through the exported functions as the editor drives them, with the tag database
// the build ships, and must give the verdict and the error and warning numbers of the index
// (expected.txt). The verdicts of the index are those of onsgmls with the W3C DTDs; a second
// test holds the index to onsgmls whenever it is installed.
//
// Index lines: <file> <html|xhtml> <valid|invalid> <numbers...|-> [differs]
//   numbers  the catalog numbers of the errors and warnings the engine gives, in ascending
//            order (comments and database messages are not listed); "-" for none
//   differs  a known difference: the engine's verdict (clean or not) is the opposite of
//            onsgmls's; the comment above the line says why

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/msgstore.h"
#include "engine_api/handletable.h"
#include "engine_api/resultclass.h"
#include "onsgmls_run.h"
#include "platform/folders.h"
#include "shipped_pages.h"

namespace {

using shipped::corpusDir;
using shipped::readLines;

struct CorpusEntry {
    std::string file;
    bool xhtml = false;
    bool valid = false;        // the verdict of onsgmls
    std::vector<int> numbers;  // errors and warnings the engine gives, ascending
    bool differs = false;      // the engine's verdict is known to be the other one
    int indexLine = 0;
};

std::string numbersText(const std::vector<int>& numbers)
{
    if (numbers.empty()) return "-";
    std::string text;
    for (int n : numbers) text += (text.empty() ? "" : " ") + std::to_string(n);
    return text;
}

// The index; a line that cannot be read becomes an entry without a file, which fails its test.
std::vector<CorpusEntry> readIndex()
{
    std::vector<CorpusEntry> entries;
    std::ifstream in(corpusDir() + "/expected.txt");
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string file, markup, verdict, word;
        if (!(words >> file) || file[0] == '#') continue;
        CorpusEntry entry;
        entry.indexLine = number;
        bool ok = static_cast<bool>(words >> markup >> verdict) && (markup == "html" || markup == "xhtml") &&
                  (verdict == "valid" || verdict == "invalid");
        entry.xhtml = markup == "xhtml";
        entry.valid = verdict == "valid";
        bool none = false;
        while (ok && words >> word) {
            if (word == "differs") {
                entry.differs = true;
            } else if (word == "-") {
                none = true;
            } else {
                char* end = nullptr;
                const long n = std::strtol(word.c_str(), &end, 10);
                ok = *end == '\0' && n > 0;
                entry.numbers.push_back(static_cast<int>(n));
            }
        }
        ok = ok && (none != !entry.numbers.empty()) &&
             std::is_sorted(entry.numbers.begin(), entry.numbers.end());
        entry.file = ok ? file : std::string();
        entries.push_back(entry);
    }
    return entries;
}

// Failure output names the document rather than dumping the entry's bytes.
void PrintTo(const CorpusEntry& entry, std::ostream* out) { *out << entry.file; }

// What the engine made of one document.
struct Outcome {
    int errors = -1, warnings = -1, messages = -1, comments = -1;
    std::vector<int> numbers;  // catalog numbers of the errors and warnings, ascending
    std::string listing;       // the errors and warnings, one per line, for failure output
};

class CorpusTest : public ShippedDatabaseTest, public ::testing::WithParamInterface<CorpusEntry> {
protected:
    // The editor's road, then the run's counters and messages.
    Outcome validate(const std::string& name, const std::vector<std::string>& lines)
    {
        Outcome outcome;
        const int result = runPage(name, lines);
        EXPECT_GE(result, 0) << "QorRunJob failed";
        if (result < 0) return outcome;

        outcome.errors = QorGetIntegerEZ(result, 6000);
        outcome.warnings = QorGetIntegerEZ(result, 6001);
        outcome.messages = QorGetIntegerEZ(result, 6007);
        outcome.comments = QorGetIntegerEZ(result, 6008);
        // The interface lists the messages the counters count, each with a text and, for
        // errors and warnings, a line of the document to go to.
        const int kept = QorGetIntegerEZ(result, 6003);
        int errorsListed = 0, warningsListed = 0;
        for (int i = 1; i <= kept; ++i) {
            const int kind = QorGetInteger2EZ(result, 15000, i);
            const char* text = QorGetString2(result, 12001, i);
            EXPECT_TRUE(text && *text) << "message " << i;
            if (kind != MessageKindError && kind != MessageKindWarning) continue;
            (kind == MessageKindError ? errorsListed : warningsListed)++;
            const int line = QorGetInteger2EZ(result, 15001, i);
            EXPECT_TRUE(line >= 1 && line <= static_cast<int>(lines.size()) + 1)
                << "message " << i << " is on line " << line << ": " << (text ? text : "");
            outcome.listing += "  " + std::string(kind == MessageKindError ? "error" : "warning") + " line " +
                               std::to_string(line) + ": " + (text ? text : "") + "\n";
        }
        EXPECT_EQ(errorsListed, outcome.errors);
        EXPECT_EQ(warningsListed, outcome.warnings);

        // The catalog number of a message stays inside the engine; the result object shows it.
        auto* object = static_cast<ResultClass*>(qorapi::GetObjectByHandle(result, ObjectTypeResult));
        EXPECT_TRUE(object && object->messages);
        if (object && object->messages) {
            for (int i = 0; i < object->messages->getKeptCount(); ++i) {
                const SingleMsgStore* message = object->messages->getKeptMessage(i);
                if (message->isError() || message->isWarning())
                    outcome.numbers.push_back(message->messageNumber);
            }
        }
        std::sort(outcome.numbers.begin(), outcome.numbers.end());
        EXPECT_EQ(QorFreeHandle(result, 0), result);
        return outcome;
    }
};

TEST_P(CorpusTest, EngineGivesTheVerdictAndMessagesOfTheIndex)
{
    const CorpusEntry& entry = GetParam();
    ASSERT_FALSE(entry.file.empty()) << "line " << entry.indexLine << " of expected.txt is malformed";
    const std::vector<std::string> lines = readLines(corpusDir() + "/" + entry.file);
    ASSERT_FALSE(lines.empty()) << entry.file << " is missing or empty";

    const Outcome outcome = validate(entry.file, lines);
    // Every run ends with its summary, a comment.
    EXPECT_GE(outcome.comments, 1) << entry.file;
    EXPECT_GE(outcome.messages, 0) << entry.file;
    const bool clean = outcome.errors == 0 && outcome.warnings == 0;
    EXPECT_EQ(clean, entry.differs ? !entry.valid : entry.valid)
        << entry.file << ": onsgmls finds it " << (entry.valid ? "valid" : "invalid")
        << (entry.differs ? " and the engine is known to disagree" : "") << "; the engine gives "
        << outcome.errors << " errors and " << outcome.warnings << " warnings\n"
        << outcome.listing;
    EXPECT_EQ(numbersText(outcome.numbers), numbersText(entry.numbers)) << entry.file << "\n"
                                                                        << outcome.listing;
    // No boxes: a page, however broken, is answered with messages only.
    EXPECT_TRUE(boxes().empty()) << entry.file << ": " << boxes().front().text;
}

std::string testName(const ::testing::TestParamInfo<CorpusEntry>& info)
{
    return shipped::testNameOf(info.param.file.empty() ? "line" + std::to_string(info.param.indexLine)
                                                       : info.param.file);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTest, ::testing::ValuesIn(readIndex()), testName);

// The index itself: every document of the folder is listed, and the verdicts are onsgmls's.
TEST(CorpusIndex, ListsEveryDocumentWithTheVerdictOfOnsgmls)
{
    const std::vector<CorpusEntry> entries = readIndex();
    ASSERT_FALSE(entries.empty()) << "no index in " << corpusDir();
    std::vector<std::string> files;
    if (DIR* folder = opendir(corpusDir().c_str())) {
        while (const dirent* item = readdir(folder)) {
            const std::string file = item->d_name;
            if (file.size() > 5 && file.compare(file.size() - 5, 5, ".html") == 0) files.push_back(file);
        }
        closedir(folder);
    }
    EXPECT_FALSE(files.empty());
    for (const std::string& file : files) {
        const bool listed =
            std::any_of(entries.begin(), entries.end(), [&](const CorpusEntry& e) { return e.file == file; });
        EXPECT_TRUE(listed) << file << " is not in expected.txt";
    }

    const std::string missing = onsgmls::missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    std::string out;
    for (const CorpusEntry& entry : entries) {
        if (entry.file.empty()) continue;
        const int status = onsgmls::check(corpusDir() + "/" + entry.file, entry.xhtml, &out);
        ASSERT_GE(status, 0) << "onsgmls could not be run";
        EXPECT_EQ(status == 0 && out.empty(), entry.valid)
            << entry.file << " is " << (entry.valid ? "valid" : "invalid") << " in the index, onsgmls says:\n"
            << out;
    }
}

}  // namespace
