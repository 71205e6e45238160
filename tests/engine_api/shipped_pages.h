#pragma once

// Whole pages through the engine as the editor runs them: a configuration with the options a
// new user has and the tag database the build ships, and a page handed over on the editor's
// road. Shared by the corpus, golden and growth tests.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/folders.h"

namespace shipped {

inline std::string dataDir()
{
    const char* data = std::getenv("QOR_TEST_DATA");
    return data ? data : "tests/data";
}
inline std::string corpusDir() { return dataDir() + "/corpus"; }

// The lines of a file, a CR before each line end taken off.
inline std::vector<std::string> readLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A page's file name as a test name: its extension off, every other character than a letter
// or a digit made '_'.
inline std::string testNameOf(std::string name)
{
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace shipped

class ShippedDatabaseTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Options as a new user has them: a store of the test's own, read as the editor does,
        // and the default configuration file of an installed editor, the database in the
        // install folder.
        useFreshRegistry();
        config = QorGetNewHandle(9);
        ASSERT_GE(config, 0);
        const std::string database = qor::platform::installDir() + "/varuvidiroz35.cfg";
        ASSERT_EQ(QorSetString(config, 7000, database.c_str()), 0);
        ASSERT_GE(QorHTMLConfiguration(0, config, 1), 0)
            << "the shipped tag database " << database << " does not load";
        ASSERT_GT(QorGetIntegerEZ(config, 4005), 0);
    }

    // The editor's road: a job of type 6 with the structure asked for, the buffer's lines one
    // by one, the file name, then the run. The result's handle (the caller frees it), or the
    // run's negative answer.
    int runPage(const std::string& name, const std::vector<std::string>& lines)
    {
        const int job = QorGetNewHandle(2);
        EXPECT_GE(job, 0);
        EXPECT_EQ(QorSetInteger(job, 5001, 6), 0);
        EXPECT_EQ(QorSetFlag(job, 2000, 0x4000, 1), 0);
        EXPECT_EQ(QorSetFlag(job, 2000, 0x8000, 1), 0);
        EXPECT_EQ(QorSetInteger(job, 5003, 0), 0);
        for (const std::string& line : lines) EXPECT_EQ(QorSetString(job, 8002, line.c_str()), 0);
        EXPECT_EQ(QorSetFlag(job, 2000, 0x2000, 1), 0);
        EXPECT_EQ(QorSetString(job, 8000, name.c_str()), 0);
        const int result = QorRunJob(0, config, job, 0);
        EXPECT_EQ(QorFreeHandle(job, 0), job);
        return result;
    }

    int config = -1;
};
