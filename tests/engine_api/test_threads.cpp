// The exports called from several threads at once, as a host with worker threads does: each
// thread makes its own configuration with the shipped tag database and validates a small
// faulty page again and again through jobs of its own. Every run must give the counts and
// message texts of the same page validated alone.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"
#include "platform/folders.h"

namespace {

const std::vector<std::string> Page = {
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">",
    "<html><head><title>Threads</title></head>",
    "<body>",
    "<p>An &unknown; entity, a <blink>tag</blink> nobody knows,",
    "<p align=\"middle\">a bad value <b><i>crossed</b></i>",
    "<table><tr><td>cell</tr></table>",
    "<img src=\"a.png\">",
    "</body></html>",
};

// What one run answers: its counts and every kept message with its line.
std::string runOnce(int config)
{
    const int job = QorGetNewHandle(2);
    if (job < 0) return "no job: " + std::to_string(job);
    QorSetInteger(job, 5001, JobTypeValidate);
    QorSetFlag(job, 2000, JobFlagStructureTrack, 1);
    QorSetInteger(job, 5003, 0);
    for (const std::string& line : Page) QorSetString(job, 8002, line.c_str());
    QorSetFlag(job, 2000, JobFlagBufferText, 1);
    QorSetString(job, 8000, "threads.html");
    const int result = QorRunJob(0, config, job, 0);
    QorFreeHandle(job, 0);
    if (result < 0) return "run failed: " + std::to_string(result);
    std::string outcome = "errors " + std::to_string(QorGetIntegerEZ(result, 6000)) + " warnings " +
                          std::to_string(QorGetIntegerEZ(result, 6001)) + "\n";
    const int kept = QorGetIntegerEZ(result, 6003);
    for (int i = 1; i <= kept; ++i) {
        const char* text = QorGetString2(result, 12001, i);
        outcome += std::to_string(QorGetInteger2EZ(result, 15000, i)) + " " +
                   std::to_string(QorGetInteger2EZ(result, 15001, i)) + " " + (text ? text : "(null)") + "\n";
    }
    QorFreeHandle(result, 0);
    return outcome;
}

int makeConfiguration()
{
    const int config = QorGetNewHandle(1);
    if (config < 0) return config;
    const std::string database = qor::platform::installDir() + "/varuvidiroz35.cfg";
    if (QorSetString(config, 7000, database.c_str()) != 0 || QorHTMLConfiguration(0, config, 1) < 0)
        return -100;
    return config;
}

class ThreadsTest : public EngineTest {};

TEST_F(ThreadsTest, EightThreadsGiveTheResultsOfOne)
{
    const int reference = makeConfiguration();
    ASSERT_GE(reference, 0);
    const std::string expected = runOnce(reference);
    ASSERT_NE(expected.find("errors "), std::string::npos) << expected;
    ASSERT_EQ(expected.rfind("errors 0 ", 0), std::string::npos) << "the page must have faults";

    const int threads = 8;
    const int runs = 100;  // per thread: 800 runs in all
    std::atomic<int> wrong{0};
    std::vector<std::string> firstWrong(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            int config = -1;
            for (int i = 0; i < runs; ++i) {
                // A configuration made now and then while the others run and grow the table.
                if (i % 25 == 0) {
                    if (config >= 0) QorFreeHandle(config, 0);
                    config = makeConfiguration();
                    if (config < 0) {
                        wrong++;
                        firstWrong[t] = "no configuration: " + std::to_string(config);
                        return;
                    }
                }
                // Other exports in between, as a host's other threads call them: handles
                // made and kept a while grow the table under the others' look-ups.
                QorGetNumberOfHandles(0);
                QorGetIntegerEZ(config, 4005);
                std::vector<int> held;
                for (int h = 0; h < 20; ++h) {
                    held.push_back(QorGetNewHandle(4));
                    QorSetString(config, 7000, QorGetString(config, 7000));
                }
                for (int h : held) QorFreeHandle(h, 0);
                const std::string got = runOnce(config);
                if (got != expected) {
                    wrong++;
                    if (firstWrong[t].empty()) firstWrong[t] = got;
                }
            }
            QorFreeHandle(config, 0);
        });
    }
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(wrong.load(), 0) << "expected:\n" << expected;
    for (int t = 0; t < threads; ++t)
        EXPECT_TRUE(firstWrong[t].empty()) << "thread " << t << " got:\n" << firstWrong[t];
    // Nothing was shown: no box about a failed check or a bad handle.
    EXPECT_TRUE(boxes().empty()) << boxes().front().text;
}

}  // namespace
