#include "editor/frame/FramePacer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** Frames let through per second over 10 s of refresh callbacks at tickHz,
    each up to jitter seconds late. */
double framesPerSecond (double tickHz, double displayHz, double jitter = 0.0)
{
    FramePacer pacer;
    int frames = 0;

    for (int tick = 0; tick < (int) (10.0 * tickHz); ++tick)
    {
        const auto late = jitter * 0.5 * (1.0 + std::sin (1.7 * tick)); // 0 ... jitter, irregular
        frames += pacer.isDue (1000.0 + tick / tickHz + late, displayHz) ? 1 : 0;
    }

    return frames / 10.0;
}
} // namespace

TEST (FramePacer, LetsFramesThroughAtTheDisplaysRateAtMost)
{
    struct Case
    {
        double tickHz, displayHz, jitter, expectedFps;
    };

    const Case cases[] {
        { 100.0, 0.0, 0.0, 60.0 },     // JUCE's timer where the display reports no rate
        { 100.0, 0.0, 0.002, 60.0 },
        { 60.0, 60.0, 0.003, 60.0 },   // the display's own refresh, jittering: none dropped
        { 144.0, 144.0, 0.001, 144.0 },
        { 120.0, 60.0, 0.0, 60.0 },
        { 30.0, 60.0, 0.0, 30.0 },     // slower callbacks all pass
    };

    for (const auto& c : cases)
        EXPECT_NEAR (framesPerSecond (c.tickHz, c.displayHz, c.jitter), c.expectedFps, 0.02 * c.expectedFps)
            << c.tickHz << " Hz callbacks, display at " << c.displayHz << " Hz, jitter " << c.jitter;
}

TEST (FramePacer, StartsAgainAfterAPause)
{
    FramePacer pacer;
    EXPECT_TRUE (pacer.isDue (10.0, 60.0));
    EXPECT_FALSE (pacer.isDue (10.005, 60.0));
    EXPECT_TRUE (pacer.isDue (12.0, 60.0)) << "the first frame after a pause";
    EXPECT_FALSE (pacer.isDue (12.01, 60.0)) << "no catching up on the frames the pause missed";
    EXPECT_TRUE (pacer.isDue (12.0167, 60.0));
}
