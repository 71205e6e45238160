// Pictures of windows for people to look at: a test writes every form and popup it builds as
// a PNG to the screenshot folder ($QOR_SCREENSHOT_DIR, which the test harness sets to
// build/screenshots; nothing is written without it).
#pragma once

#include <string>

class QWidget;
class TWinControl;

// Writes the control's window as <dir>/<Name>.png; answers the file name ("" when not written).
std::string SaveScreenshot(TWinControl* Control, const std::string& Name);
std::string SaveScreenshot(QWidget* Widget, const std::string& Name);
