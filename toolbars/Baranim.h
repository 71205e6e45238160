// The opening animation of a popup window: a slide out of the edge it opens from, or a fade in.
// A timer paces the steps and posts TBM_ANIMATIONSTEP to the window for each; the window's
// handler (TBStepAnimation) draws them. One animation runs at a time in the process.
#pragma once

#include "platform/classes/messages.h"

#include <cstdint>

// The directions a popup slides to (a set of bits).
enum : uint8_t { tbadLeft = 1, tbadRight = 2, tbadDown = 4, tbadUp = 8 };
using TBarAnimationDirection = uint8_t;

// Posted to the animated window for each step (LParam the animation's serial number), and once
// more when the animation has run out; posted once the animation has ended.
enum : uint32_t { TBM_ANIMATIONSTEP = 0x0955, TBM_ANIMATIONENDED = 0x0956 };

// Starts the animation of a window about to appear (Time in milliseconds); any running one ends
// first. The window is shown without activation.
void TBStartAnimation(HWND Wnd, int Time, bool Blend, TBarAnimationDirection Direction);
// The window's handler for TBM_ANIMATIONSTEP: a message of an earlier animation does nothing.
void TBStepAnimation(const TMessage& Message);
// Ends the running animation when Wnd is 0 or the animated window: the window shows whole.
void TBEndAnimation(HWND Wnd);

// The state, for tests and for windows that paint differently while animated.
bool TBAnimationRunning();
HWND TBAnimatedWindow();
int TBAnimationStep();
uint32_t TBAnimationSerial();
