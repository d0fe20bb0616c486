#include "processor/equaliser/DynamicCut.h"

#include <gtest/gtest.h>

#include <limits>

TEST (DynamicCut, GainComputerCutsOnlyAboveTheThresholdDownToTheDeepestCut)
{
    // A 4:1 band (0.75 dB of cut per dB above -16 dB, at most -10 dB) and the
    // resonance bells' 6 dB per dB of excess over 8 dB, at most -6 dB.
    const auto band = GainComputer { .thresholdDb = -16.0f, .cutPerDbAbove = GainComputer::slopeOfRatio (4.0f), .maximumCutDb = -10.0f };
    const auto bell = GainComputer { .thresholdDb = 8.0f, .cutPerDbAbove = 6.0f, .maximumCutDb = -6.0f };
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case { const GainComputer& computer; float detectedDb, expectedCutDb; };
    const Case cases[] {
        { band, -40.0f, 0.0f },  { band, -16.0f, 0.0f },  { band, -12.0f, -3.0f },
        { band, 0.0f, -10.0f },  { band, nan, 0.0f },
        { bell, 8.0f, 0.0f },    { bell, 8.5f, -3.0f },   { bell, 9.0f, -6.0f },
        { bell, 30.0f, -6.0f },  { bell, nan, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.computer.cutFor (c.detectedDb), c.expectedCutDb) << c.computer.thresholdDb << " dB threshold, detected " << c.detectedDb;
}
