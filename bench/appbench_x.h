// What the start-up benchmark reads from the X server: top-level windows by title, and what
// changed on the screen under one since the last look. Kept apart from the editor's headers,
// whose names the X headers would clash with.
#pragma once

#include <string>

class ScreenWatch {
public:
    // Connects to the display of DISPLAY; Ok() is false when there is none.
    ScreenWatch();
    ~ScreenWatch();
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;
    bool Ok() const { return display_ != nullptr; }

    // The mapped top-level window whose title holds Needle (0 when there is none yet).
    unsigned long Find(const std::string& Needle);

    // What changed on the screen under the window since the last look at it. A change of no
    // more pixels than a caret has (a blinking caret, a caret put in place) does not count: more
    // than a thousandth of the window, at least 64 pixels, must change. The corner is
    // the top left two thirds of the window in each direction: where every editor shows the
    // document's first lines, and no decoration drawn in the background (an overview strip at
    // the right edge, a status bar) lies.
    struct Change {
        bool readable = false;  // false when the window cannot be read (no longer mapped)
        bool anywhere = false;
        bool inCorner = false;
    };
    Change Look(unsigned long Window);
    // The pixels of the last look, 32 bits each (0x00RRGGBB), rows of Stride() bytes.
    const std::string& Pixels() const { return lastPixels_; }
    int Width() const { return lastWidth_; }
    int Height() const { return lastHeight_; }
    int Stride() const { return lastStride_; }

private:
    std::string title(unsigned long Window);
    void* display_;
    unsigned long root_ = 0, netWmName_ = 0, utf8_ = 0;
    int screenWidth_ = 0, screenHeight_ = 0;
    // The last look: its window, place and pixels.
    unsigned long lastWindow_ = 0;
    int lastX_ = 0, lastY_ = 0, lastWidth_ = 0, lastHeight_ = 0, lastStride_ = 0;
    std::string lastPixels_;
};
