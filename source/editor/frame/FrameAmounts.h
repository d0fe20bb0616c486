#pragma once

#include <array>

/** The editor's animation arithmetic: how the published cuts, the measured
    band levels and the fundamental become the sizes, shapes, colours and spin
    of the three wave layers, and the meter's peak hold. Everything here is a
    function of its inputs and the frame time, so it is tested without
    components. */
namespace FrameAmounts
{
constexpr int numBands = 5;
constexpr int numLayers = 3;

/** Shared constants of the animation. */
struct DisplayTuning
{
    float gainAttackMs = 300.0f, gainReleaseMs = 334.0f;
    float pitchAttackMs = 90.0f, pitchReleaseMs = 511.0f;
    float spinReferenceHz = 80.0f;
    float spinDepth = 0.58f;
    float morphScaleDepth = 0.21f;
    float levelFloorDb = -60.0f, levelCeilingDb = 0.0f;
    float bandAttackMs = 150.0f, bandReleaseMs = 300.0f;
};

/** Constants of one wave layer. bandMask selects the analysis bands (bit m
    for band m) whose level and cut drive the layer. */
struct LayerTuning
{
    unsigned bandMask;
    float radiusAtZeroMix, radiusAtFullMix;
    float morphBase, morphGain, morphMax;
    float opacityBase, opacityGain, opacityMax;
    float hueShiftDegrees;
    float spinRate;
    float pulseDepth;
};

inline constexpr DisplayTuning displayTuning {};

// Layer 1's morphMax lies below its morphBase: that layer's morph is always 0.65.
inline constexpr std::array<LayerTuning, numLayers> layerTunings { {
    { 1u, 0.68f, 1.14f, 1.06f, 0.40f, 1.67f, 0.33f, 0.31f, 0.51f, 10.0f, -0.55f, 0.08f },
    { 6u, 0.72f, 1.16f, 1.5f, 1.0f, 0.65f, 0.16f, 0.78f, 0.76f, 22.0f, -0.76f, 0.08f },
    { 24u, 0.74f, 1.18f, 0.46f, 0.49f, 1.96f, 0.09f, 0.22f, 0.75f, 32.0f, 0.98f, 0.08f },
} };

/** A value that moves towards its target, with one time constant while rising
    and another while falling. */
struct Follower
{
    float value = 0.0f;
    float attackMs = 0.0f, releaseMs = 0.0f;

    /** One step of dt seconds. A target that is not a finite number is
        ignored: one bad published value must not stick in the figure. */
    void follow (float target, double dt) noexcept;
};

/** What one frame derives from the followed values. */
struct Amounts
{
    float mixAmount = 0.0f;        // eqMix up to 100 %, 0 … 1
    float overdriveAmount = 0.0f;  // eqMix from 100 to 125 %, 0 … 1
    std::array<float, numLayers> levelAmount {}, cutAmount {};
    float spinDrive = 0.0f;        // -spinDepth … spinDepth
};

/** cutsDb are positive for deeper cuts; bandLevelsDb are relative to the
    whole signal. */
Amounts computeAmounts (float eqMix,
                        const std::array<Follower, numBands>& cutsDb,
                        const std::array<Follower, numBands>& bandLevelsDb,
                        const Follower& pitchHz) noexcept;

/** The animated fields of one layer, before they are compared with what the
    layer holds. */
struct LayerTargets
{
    float radiusScale, scale, morph, fillOpacityOverride, hueShift;
};

LayerTargets computeLayerTargets (int layer, const Amounts&) noexcept;

/** The wave's shared morph factor: deeper cuts exaggerate every outline. */
float computeMorphScale (const Amounts&) noexcept;

/** A layer's rotation after dt seconds of spin, kept within ±2π. */
float advanceRotation (float angle, int layer, float spinDrive, double dt) noexcept;

/** The peak hold fed to the level meter: raised at once by a louder peak,
    held for two seconds, then falling at 15 dB per second, never below the
    current peak. */
class MeterHold
{
public:
    /** Feeds the peak of the frame at nowSeconds (a positive time) and
        returns the hold. */
    float update (float peakDb, double nowSeconds) noexcept;
    void reset() noexcept;

    float getHoldDb() const noexcept { return holdDb; }

private:
    float holdDb = -100.0f;
    double holdTime = 0.0, lastTime = 0.0;
};
} // namespace FrameAmounts
