// The desktop's event sounds: the sound theme's sounds for input feedback ("menu-popup" when a
// menu opens, "menu-click" when a menu command is chosen), played only when the desktop asks for
// input feedback sounds. A desktop that never changed the setting asks for none, so a stock
// desktop stays silent.
#pragma once

#include <functional>
#include <string>

namespace qor::platform {

// The desktop's "input feedback sounds" setting; off when the desktop has none or it cannot be
// read.
bool InputFeedbackSoundsEnabled();

// Plays the sound theme's event (a freedesktop sound name such as "menu-click") without waiting
// for it, whatever the setting. Answers whether the sound could be started: false without the
// sound library, without a sound server or device, or without such a sound in the theme.
bool PlayThemeSound(const std::string& EventId);

// Plays the event's sound when the desktop wants input feedback sounds; answers whether it was
// asked for.
bool PlayInputFeedbackSound(const std::string& EventId);

// For tests: the setting as given (-1 gives the desktop's back), and a player that stands in for
// the sound theme (an empty one gives the real player back).
void SetInputFeedbackSoundsForTest(int Setting);
void SetThemeSoundPlayerForTest(std::function<bool(const std::string&)> Player);

}  // namespace qor::platform
