#include "common/RepaintRecorder.h"
#include "displays/WaveComponent.h"
#include "editor/frame/WaveAnimation.h"

#include <gtest/gtest.h>

using namespace FrameAmounts;

namespace
{
struct WaveFixture
{
    WaveFixture()
    {
        wave.layers = makeFigureLayers();
        wave.setSize (400, 300);
        wave.setVisible (true);
        wave.setCachedComponentImage (counter);
    }

    /** Writes a frame and returns how many repaints it caused. */
    int frame (const Amounts& amounts, const std::array<float, numLayers>& rotations = {})
    {
        const auto before = counter->count;
        WaveAnimation::writeFrame (wave, amounts, rotations);
        return counter->count - before;
    }

    WaveComponent wave;
    RepaintRecorder* counter = new RepaintRecorder (wave); // owned by the wave
};

Amounts amounts (float mix, std::array<float, numLayers> cut = {}, float overdrive = 0.0f)
{
    Amounts a;
    a.mixAmount = mix;
    a.overdriveAmount = overdrive;
    a.cutAmount = cut;
    return a;
}
} // namespace

TEST (WaveAnimation, AFrameRepaintsOnceWhateverMovedAndNotAtAllWhenNothingDid)
{
    WaveFixture f;

    // The first frame moves every layer from its designed values.
    EXPECT_EQ (f.frame (amounts (0.5f)), 1);
    EXPECT_EQ (f.wave.updateDepth, 0);
    EXPECT_FALSE (f.wave.updatePending);

    EXPECT_EQ (f.frame (amounts (0.5f)), 0);

    // Below every tolerance: nothing is written.
    const auto radius = f.wave.layers[0].radiusScale;
    EXPECT_EQ (f.frame (amounts (0.5f + 0.0004f / 0.46f)), 0);
    EXPECT_EQ (f.wave.layers[0].radiusScale, radius);

    // Several layers and the shared morph scale move: still one repaint.
    EXPECT_EQ (f.frame (amounts (0.5f, { 0.5f, 0.5f, 0.5f })), 1);
    EXPECT_NEAR (f.wave.morphScale, 1.105f, 1.0e-6f);

    // One field of one layer past its tolerance is enough.
    EXPECT_EQ (f.frame (amounts (0.5f, { 0.5f, 0.5f, 0.5f }), { 0.0f, 0.0f, 0.01f }), 1);
    EXPECT_EQ (f.wave.layers[2].rotation, 0.01f);
}

TEST (WaveAnimation, ATurnWaitsUntilItMovesTheOutlineByAPixel)
{
    WaveFixture f;
    f.frame (amounts (1.0f));

    // Layer 2 at full mix reaches about 1.2 x 1.18 x 150 = 212 pixels: a
    // pixel there is a turn of 0.0047.
    EXPECT_EQ (f.frame (amounts (1.0f), { 0.0f, 0.0f, 0.004f }), 0);
    EXPECT_EQ (f.wave.layers[2].rotation, 0.0f);
    EXPECT_EQ (f.frame (amounts (1.0f), { 0.0f, 0.0f, 0.008f }), 1) << "small steps add up";
    EXPECT_EQ (f.wave.layers[2].rotation, 0.008f);

    // On a small figure a pixel is a larger turn.
    f.wave.setCentreAndRadius ({ 200.0f, 150.0f }, 20.0f);
    EXPECT_EQ (f.frame (amounts (1.0f), { 0.0f, 0.0f, 0.03f }), 0);
    EXPECT_EQ (f.frame (amounts (1.0f), { 0.0f, 0.0f, 0.05f }), 1);
}

TEST (WaveAnimation, EachFieldMovesOnlyPastItsOwnTolerance)
{
    struct Case
    {
        const char* field;
        Amounts from, to;
        float WaveLayer::*member;
        int layer;
        bool written;
    };

    // The hue of layer 2 moves by 32 × smoothstep (overdrive); opacity of
    // layer 1 by 0.78 × √cut; radius of layer 0 by 0.46 × mix.
    const Case cases[] {
        { "hue below", amounts (1.0f), amounts (1.0f, {}, 0.03f), &WaveLayer::hueShift, 2, false },
        { "hue above", amounts (1.0f), amounts (1.0f, {}, 0.04f), &WaveLayer::hueShift, 2, true },
        { "opacity below", amounts (1.0f), amounts (1.0f, { 0.0f, 1.5e-6f, 0.0f }), &WaveLayer::fillOpacityOverride, 1, false },
        { "opacity above", amounts (1.0f), amounts (1.0f, { 0.0f, 2.0e-6f, 0.0f }), &WaveLayer::fillOpacityOverride, 1, true },
        { "radius below", amounts (0.5f), amounts (0.501f), &WaveLayer::radiusScale, 0, false },
        { "radius above", amounts (0.5f), amounts (0.5012f), &WaveLayer::radiusScale, 0, true },
    };

    for (const auto& c : cases)
    {
        WaveFixture f;
        f.frame (c.from);
        const auto before = f.wave.layers[(size_t) c.layer].*c.member;

        EXPECT_EQ (f.frame (c.to), c.written ? 1 : 0) << c.field;
        EXPECT_EQ (! juce::exactlyEqual (f.wave.layers[(size_t) c.layer].*c.member, before), c.written) << c.field;
    }
}

TEST (WaveAnimation, AWaveWithFewerLayersGetsOnlyThoseAndItsMorphScale)
{
    WaveFixture f;
    f.wave.layers.resize (1);

    EXPECT_EQ (f.frame (amounts (1.0f, { 1.0f, 1.0f, 1.0f }), { 0.1f, 0.2f, 0.3f }), 1);
    EXPECT_FLOAT_EQ (f.wave.layers[0].radiusScale, 1.14f);
    EXPECT_FLOAT_EQ (f.wave.layers[0].rotation, 0.1f);
    EXPECT_FLOAT_EQ (f.wave.morphScale, 1.21f);

    f.wave.layers.clear();
    EXPECT_EQ (f.frame (amounts (0.0f)), 1);
    EXPECT_FLOAT_EQ (f.wave.morphScale, 1.0f);
}
