// The texts kept when a signal ends the editor: what the next start finds of them when all was
// written, when the text never was in full, and after the person kept the file.

#include "editor/app/recovery.h"

#include "scoped_env.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace {

TEST(RecoveredTexts, AreFoundInFullKeptOnNoAndDroppedWithoutTheirText)
{
    const std::string home = newTempFolder("recovery");
    ScopedEnv data("XDG_DATA_HOME", home);
    const std::string binary("a\0b\r\n\xFF", 6);
    WriteRecoveredText({"", "", "/pages/page.html", "page.html", 0}, binary);
    WriteRecoveredText({"", "", "", "[Untitled]", 0}, "untitled\n");
    WriteRecoveredText({"", "", "", "scratch2", 2}, "pad\n");

    // Written within the clock's step, they come in any order.
    std::vector<TRecoveredText> texts = RecoveredTexts();
    ASSERT_EQ(texts.size(), 3u);
    std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.Title > b.Title; });
    EXPECT_EQ(texts[0].Title, "scratch2");
    EXPECT_EQ(texts[0].ScratchPad, 2);
    EXPECT_EQ(texts[1].Document, "/pages/page.html");
    EXPECT_EQ(ReadRecoveredText(texts[1]), binary);
    EXPECT_EQ(texts[1].TextFile.substr(texts[1].TextFile.size() - 10), "-page.html") << "opens as what it is";
    EXPECT_EQ(texts[2].Title, "[Untitled]");
    EXPECT_EQ(ReadRecoveredText(texts[2]), "untitled\n");

    // Kept: the file stays for the person and is not offered again. Given back: both go. A text
    // that is gone drops its record.
    KeepRecoveredText(texts[1]);
    RemoveRecoveredText(texts[2]);
    ::unlink(texts[0].TextFile.c_str());
    EXPECT_TRUE(RecoveredTexts().empty());
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(home + "/qor/recovered"))
        left.push_back(e.path().string());
    EXPECT_EQ(left, std::vector<std::string>{texts[1].TextFile});
    std::filesystem::remove_all(home);
}

}  // namespace
