/*
 * Unit tests for the editor's frame animation maths: the attack/release Follower, computeAmounts
 * with its per-layer targets, morph scale and rotation, and the MeterHold peak hold. The helpers
 * build follower arrays whose values alone are set, so each test feeds chosen band levels, cut
 * depths and a pitch straight into computeAmounts. The expected numbers show the mappings by
 * worked examples: dB to 0..1 amounts, octaves above 80 Hz to spin drive, and seconds of time to
 * hold and fall.
 */
#include "editor/frame/FrameAmounts.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace FrameAmounts;

namespace
{
// Only value is set on each follower, so the attack and release times stay at their defaults;
// computeAmounts is expected to read just the values.
std::array<Follower, numBands> followersAt (const std::array<float, numBands>& values)
{
    std::array<Follower, numBands> followers;
    for (size_t m = 0; m < followers.size(); ++m)
        followers[m].value = values[m];
    return followers;
}

// Zero cut depth in every band, so each layer's cutAmount is 0.
const std::array<Follower, numBands> noCuts = followersAt ({ 0, 0, 0, 0, 0 });
// At -100 dB every band's levelAmount clamps to 0, as the silent case below checks.
const std::array<Follower, numBands> silentBands = followersAt ({ -100, -100, -100, -100, -100 });

Amounts amountsFor (float eqMix, float pitchHz = 0.0f,
                    const std::array<Follower, numBands>& cuts = noCuts,
                    const std::array<Follower, numBands>& levels = silentBands)
{
    // The pitch is passed as a follower whose value is the given frequency, so 0 Hz means no
    // pitch.
    return computeAmounts (eqMix, cuts, levels, Follower { pitchHz });
}
} // namespace

//==============================================================================
TEST (FrameFollower, RisesWithTheAttackFallsWithTheReleaseAndIgnoresNonFiniteTargets)
{
    // The fraction of the gap covered after one time constant, about 0.632. With a 100 ms attack,
    // a 0.1 s step from 0 towards 10 reaches about 6.32.
    const auto oneTimeConstant = 1.0f - std::exp (-1.0f);

    struct Case
    {
        float start, target;
        double dt;
        float expected;
    };

    // Attack 100 ms, release 400 ms.
    const Case cases[] {
        { 0.0f, 10.0f, 0.1, 10.0f * oneTimeConstant },
        { 10.0f, 0.0f, 0.4, 10.0f * (1.0f - oneTimeConstant) },
        { 10.0f, 0.0f, 0.1, 10.0f * std::exp (-0.25f) },
        { 5.0f, 5.0f, 0.1, 5.0f },
        { 0.0f, 10.0f, 0.0, 0.0f },
        { 3.0f, std::numeric_limits<float>::quiet_NaN(), 0.1, 3.0f },
        { 3.0f, std::numeric_limits<float>::infinity(), 0.1, 3.0f },
        { 3.0f, -std::numeric_limits<float>::infinity(), 0.1, 3.0f },
    };

    for (const auto& c : cases)
    {
        // Attack 100 ms and release 400 ms. A 0.1 s fall therefore covers a quarter of a time
        // constant, which leaves 10 * exp(-0.25).
        Follower follower { c.start, 100.0f, 400.0f };
        follower.follow (c.target, c.dt);
        EXPECT_NEAR (follower.value, c.expected, 1.0e-5f) << c.start << " -> " << c.target << " in " << c.dt;
    }

    // Zero attack and release times jump straight to the target, whatever dt is.
    Follower instant { 0.0f, 0.0f, 0.0f };
    instant.follow (7.0f, 0.016);
    EXPECT_EQ (instant.value, 7.0f);
}

TEST (FrameAmounts, MixAndOverdriveSplitTheMixRangeAtOneHundred)
{
    // Each row holds eqMix, mixAmount and overdriveAmount. 0..100 scales the mix, 100..125 scales
    // the overdrive, so 112.5 gives 0.5. Values past 125 clamp at 1.
    const std::array<std::array<float, 3>, 6> cases { { { 0.0f, 0.0f, 0.0f },
                                                        { 50.0f, 0.5f, 0.0f },
                                                        { 100.0f, 1.0f, 0.0f },
                                                        { 112.5f, 1.0f, 0.5f },
                                                        { 125.0f, 1.0f, 1.0f },
                                                        { 130.0f, 1.0f, 1.0f } } };

    for (const auto& [eqMix, mix, overdrive] : cases)
    {
        const auto amounts = amountsFor (eqMix);
        EXPECT_FLOAT_EQ (amounts.mixAmount, mix) << eqMix;
        EXPECT_FLOAT_EQ (amounts.overdriveAmount, overdrive) << eqMix;
    }
}

TEST (FrameAmounts, SpinDriveFollowsOctavesAboveEightyHertzUpToItsDepth)
{
    // Drive is log2(pitch / 80) / 3 * 0.58, capped at 0.58. At 160 Hz that is one octave, so 0.58
    // / 3. Below 80 Hz it goes negative, and 20 Hz or less counts as no pitch and gives 0.
    const std::pair<float, float> cases[] {
        { 640.0f, 0.58f },              // three octaves up: the full drive
        { 5120.0f, 0.58f },             // beyond: held at the full drive
        { 80.0f, 0.0f },
        { 160.0f, 0.58f / 3.0f },
        { 40.0f, -0.58f / 3.0f },
        { 20.5f, std::log2 (20.5f / 80.0f) / 3.0f * 0.58f },
        { 20.0f, 0.0f },                // no pitch
        { 10.0f, 0.0f },
        { 0.0f, 0.0f },
    };

    for (const auto& [pitch, drive] : cases)
        EXPECT_NEAR (amountsFor (100.0f, pitch).spinDrive, drive, 1.0e-6f) << pitch;
}

TEST (FrameAmounts, EachLayerTakesTheLoudestAndDeepestOfItsOwnBands)
{
    // Layer 0 sees band 0, layer 1 bands 1 and 2, layer 2 bands 3 and 4.
    const auto levels = followersAt ({ -30.0f, -45.0f, -15.0f, 30.0f, -200.0f });
    // Positive values are cut depths. Layer 0's 8 dB gives 1 - exp(-8/8), and layer 1's deepest, 4
    // dB, gives 1 - exp(-0.5). The levels map (dB + 60) / 60 into 0..1: -30 gives 0.5, -15 gives
    // 0.75, and +30 clamps to 1.
    const auto cuts = followersAt ({ 8.0f, 0.0f, 4.0f, -3.0f, -1.0f });
    const auto amounts = amountsFor (100.0f, 0.0f, cuts, levels);

    EXPECT_FLOAT_EQ (amounts.levelAmount[0], 0.5f);
    EXPECT_FLOAT_EQ (amounts.levelAmount[1], 0.75f);
    EXPECT_FLOAT_EQ (amounts.levelAmount[2], 1.0f);

    EXPECT_FLOAT_EQ (amounts.cutAmount[0], 1.0f - std::exp (-1.0f));
    EXPECT_FLOAT_EQ (amounts.cutAmount[1], 1.0f - std::exp (-0.5f));
    EXPECT_FLOAT_EQ (amounts.cutAmount[2], 0.0f); // boosts never count as cuts

    const auto silent = amountsFor (100.0f);
    for (auto level : silent.levelAmount)
        EXPECT_EQ (level, 0.0f);
}

TEST (FrameAmounts, LayersRestAtTheirBaseShapesWithNoMixAndReachTheirLimitsWhenDriven)
{
    struct Expected
    {
        // The five targets each layer is checked against, in the order the expected rows list
        // them.
        float radiusScale, scale, morph, fillOpacityOverride, hueShift;
    };

    const auto expectLayers = [] (const char* name, const Amounts& amounts, const std::array<Expected, numLayers>& expected)
    {
        for (int i = 0; i < numLayers; ++i)
        {
            const auto targets = computeLayerTargets (i, amounts);
            const auto& e = expected[(size_t) i];
            EXPECT_FLOAT_EQ (targets.radiusScale, e.radiusScale) << name << " layer " << i;
            EXPECT_FLOAT_EQ (targets.scale, e.scale) << name << " layer " << i;
            EXPECT_FLOAT_EQ (targets.morph, e.morph) << name << " layer " << i;
            EXPECT_FLOAT_EQ (targets.fillOpacityOverride, e.fillOpacityOverride) << name << " layer " << i;
            EXPECT_FLOAT_EQ (targets.hueShift, e.hueShift) << name << " layer " << i;
        }
    };

    // Layer 1's morph never leaves 0.65, its maximum.
    const auto resting = amountsFor (0.0f);
    expectLayers ("resting", resting, { { { 0.68f, 1.0f, 1.06f, 0.33f, 0.0f },
                                          { 0.72f, 1.0f, 0.65f, 0.16f, 0.0f },
                                          { 0.74f, 1.0f, 0.46f, 0.09f, 0.0f } } });
    // The morph scale is 1 at rest and rises to 1.21 when fully driven.
    EXPECT_FLOAT_EQ (computeMorphScale (resting), 1.0f);

    // Full overdrive, deep cuts and loud bands everywhere.
    const auto driven = amountsFor (125.0f, 0.0f, followersAt ({ 200, 200, 200, 200, 200 }), followersAt ({ 0, 0, 0, 0, 0 }));
    expectLayers ("driven", driven, { { { 1.14f, 1.08f, 1.46f, 0.51f, 10.0f },
                                        { 1.16f, 1.08f, 0.65f, 0.76f, 22.0f },
                                        { 1.18f, 1.08f, 0.95f, 0.31f, 32.0f } } });
    EXPECT_NEAR (computeMorphScale (driven), 1.21f, 1.0e-6f);

    // Half way into the overdrive range the hue shift is half way, by smoothstep.
    EXPECT_FLOAT_EQ (computeLayerTargets (2, amountsFor (112.5f)).hueShift, 16.0f);
}

TEST (FrameAmounts, RotationSpinsByRateTimesDriveAndStaysWithinOneTurn)
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;

    // The angle moves by a per-layer rate times drive times dt. Layer 0's rate is -0.55, layer 1's
    // is -0.76 and layer 2's is 0.98, and zero drive leaves the angle unchanged.
    EXPECT_FLOAT_EQ (advanceRotation (0.0f, 0, 0.58f, 0.5), -0.55f * 0.58f * 0.5f);
    EXPECT_FLOAT_EQ (advanceRotation (1.0f, 2, 0.0f, 0.5), 1.0f);
    // Passing +2π wraps the angle back by one turn, and the next line checks the same below -2π.
    EXPECT_NEAR (advanceRotation (twoPi - 0.001f, 2, 0.58f, 0.016), 0.98f * 0.58f * 0.016f - 0.001f, 1.0e-5f);
    EXPECT_NEAR (advanceRotation (-twoPi + 0.001f, 1, 0.58f, 0.016), -0.76f * 0.58f * 0.016f + 0.001f, 1.0e-5f);

    // A minute of frames never leaves ±2π.
    auto angle = 0.0f;
    for (int frame = 0; frame < 3600; ++frame)
    {
        angle = advanceRotation (angle, 2, 0.58f, 1.0 / 60.0);
        ASSERT_LE (std::abs (angle), twoPi);
    }
}

//==============================================================================
TEST (MeterHold, HoldsTwoSecondsThenFallsFifteenDecibelsPerSecondDownToThePeak)
{
    constexpr double start = 100.0, frame = 0.016;
    MeterHold hold;

    // The first update sets the hold to the peak at once.
    EXPECT_EQ (hold.update (-6.0f, start), -6.0f);

    auto t = start;
    // For two seconds after the -6 dB peak, quieter peaks leave the hold in place.
    while (t + frame <= start + 2.0)
    {
        t += frame;
        ASSERT_EQ (hold.update (-40.0f, t), -6.0f) << t - start;
    }

    // One second into the fall (give or take the frame that crosses 2 s).
    while (t + frame <= start + 3.0)
    {
        t += frame;
        hold.update (-40.0f, t);
    }
    // After one second of fall at 15 dB per second the hold is near -21. The tolerance is one
    // frame of fall, 0.24 dB, for the frame that straddles the end of the hold.
    EXPECT_NEAR (hold.getHoldDb(), -21.0f, 15.0f * (float) frame);

    // It stops at the current peak, and a louder peak raises it at once.
    for (int i = 0; i < 200; ++i)
        hold.update (-30.0f, t += frame);
    EXPECT_EQ (hold.getHoldDb(), -30.0f);
    EXPECT_EQ (hold.update (-3.0f, t += frame), -3.0f);

    hold.reset();
    // Reset returns the hold to -100 dB, so the next peak takes it over at once.
    EXPECT_EQ (hold.getHoldDb(), -100.0f);
    EXPECT_EQ (hold.update (-50.0f, t += frame), -50.0f);
}

TEST (MeterHold, FallsByTheTimeBetweenFramesNotByTheNumberOfFrames)
{
    // The same second of fall at 30 and at 120 frames per second.
    for (const auto rate : { 30.0, 120.0 })
    {
        MeterHold hold;
        hold.update (0.0f, 10.0);
        auto t = 10.0;
        const auto frame = 1.0 / rate;
        // The 1e-9 margin lets the accumulated 1/30 steps still land on 12.0 despite rounding, so
        // both rates start their fall at the same time.
        while (t + frame <= 12.0 + 1.0e-9)
            hold.update (-60.0f, t += frame);

        const auto atFallStart = hold.getHoldDb();
        for (int i = 0; i < (int) rate; ++i)
            hold.update (-60.0f, t += frame);

        // One second of frames at either rate gives a fall of 15 dB.
        EXPECT_NEAR (atFallStart - hold.getHoldDb(), 15.0f, 1.0e-3f) << rate;
    }
}
