#pragma once

/** Lets the editor's frames through at most at the display's refresh rate.
    Where a display reports no rate (a virtual X display, for one), JUCE
    drives the frame callback from a 100 Hz timer: more frames than the screen
    shows, each of them painted. A frame may come a little early, as refresh
    callbacks jitter; the rhythm is kept across frames, so that a faster timer
    delivers the display's rate on average. */
class FramePacer
{
public:
    /** The rate assumed when the display reports none. */
    static constexpr double fallbackRefreshHz = 60.0;

    /** True when a frame at nowSeconds is due on a display refreshing
        refreshHz times a second (0 when unknown). */
    bool isDue (double nowSeconds, double refreshHz) noexcept;

private:
    double nextDue = 0.0; // 0 = no frame yet
};
