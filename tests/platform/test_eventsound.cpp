// The desktop's event sounds: played only when the desktop asks for input feedback sounds, and a
// real sound asked for without a sound server comes back without harm.
#include "platform/eventsound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qor::platform;

namespace {

struct EventSound : ::testing::Test {
    std::vector<std::string> played;
    void SetUp() override
    {
        SetThemeSoundPlayerForTest([this](const std::string& Id) {
            played.push_back(Id);
            return true;
        });
    }
    void TearDown() override
    {
        SetThemeSoundPlayerForTest(nullptr);
        SetInputFeedbackSoundsForTest(-1);
    }
};

TEST_F(EventSound, PlaysOnlyWhileTheDesktopAsksForInputFeedback)
{
    // The test's desktop never turned the setting on: silent.
    EXPECT_FALSE(InputFeedbackSoundsEnabled());
    EXPECT_FALSE(PlayInputFeedbackSound("menu-popup"));
    SetInputFeedbackSoundsForTest(1);
    EXPECT_TRUE(PlayInputFeedbackSound("menu-popup"));
    EXPECT_TRUE(PlayInputFeedbackSound("menu-click"));
    SetInputFeedbackSoundsForTest(0);
    EXPECT_FALSE(PlayInputFeedbackSound("menu-click"));
    EXPECT_EQ(played, (std::vector<std::string>{"menu-popup", "menu-click"}));
}

// The sound library itself, with no sound server or device in the test's world: the call
// answers (started or not) and a second call behaves the same.
TEST(EventSoundLibrary, ARealSoundWithoutASoundServerComesBack)
{
    const bool first = PlayThemeSound("menu-click");
    EXPECT_EQ(PlayThemeSound("menu-click"), first);
    EXPECT_FALSE(PlayThemeSound("no-such-sound-of-any-theme"));
}

}  // namespace
