/*
 * Checks Levels' conversions and one-pole smoothing. decibelsToGain gives 0 at -100 dB and below
 * in both float and double, gainToDecibels maps zero, negative, tiny and NaN gains to -100 dB, and
 * onePoleSmoothing equals 1 - onePoleDecay and covers 1 - 1/e of a step after its time constant.
 */
#include "processor/dsp/Levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// 6.0206 dB is a gain of 2; -99.9 dB must stay above zero, so silence begins exactly at -100 dB.
TEST (Levels, DecibelsAndGainsMeetAtTheSilenceFloor)
{
    struct Case { float gainDb, gain; };
    for (const auto& c : { Case { -200.0f, 0.0f }, Case { -100.0f, 0.0f }, Case { -20.0f, 0.1f },
                           Case { 0.0f, 1.0f }, Case { 6.0206f, 2.0f } })
    {
        EXPECT_NEAR (Levels::decibelsToGain (c.gainDb), c.gain, 1e-5f) << c.gainDb;
        EXPECT_NEAR (Levels::decibelsToGain ((double) c.gainDb), (double) c.gain, 1e-5) << c.gainDb;
    }

    EXPECT_GT (Levels::decibelsToGain (-99.9f), 0.0f);

    for (const auto gain : { 0.0f, -1.0f, 1.0e-9f, std::numeric_limits<float>::quiet_NaN() })
        EXPECT_EQ (Levels::gainToDecibels (gain), -100.0f) << gain;

    EXPECT_NEAR (Levels::gainToDecibels (0.5f), -6.0206f, 1e-4f);
}

TEST (Levels, OnePoleSmootherCoversAllButOneOverEAfterItsTimeConstant)
{
    // 10 ms at 48 kHz per sample, and 300 ms at a block rate of 48000 / 512.
    struct Case { double stepsPerSecond, timeSeconds; };
    for (const auto& c : { Case { 48000.0, 0.01 }, Case { 48000.0 / 512.0, 0.3 } })
    {
        const auto smoothing = Levels::onePoleSmoothing (c.stepsPerSecond, c.timeSeconds);
        EXPECT_FLOAT_EQ (smoothing, (float) (1.0 - Levels::onePoleDecay (c.stepsPerSecond, c.timeSeconds)));

        // 48000 × 0.01 = 480 samples; (48000 / 512) × 0.3 = 28.125, rounded to 28 blocks.
        const auto steps = (int) std::lround (c.stepsPerSecond * c.timeSeconds);
        double value = 0.0;
        for (int i = 0; i < steps; ++i)
            value += (1.0 - value) * smoothing;

        // 1 - 1/e ≈ 0.632, with 0.01 of slack for the rounded step count.
        EXPECT_NEAR (value, 1.0 - std::exp (-1.0), 0.01) << c.stepsPerSecond;
    }
}
