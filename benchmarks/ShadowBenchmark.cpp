/*
 * Times the knob's four shadows at display scale 1 and 2. KnobShadows builds its ellipse paths and
 * shadow parameters in the constructor. paint renders the body and cap shadows, then translates to
 * draw the dot and its shadows. knobShadowsFirstPaint constructs a fresh KnobShadows on every
 * iteration, so any state the shadow objects keep between renders starts empty.
 * knobShadowsCachedPaint constructs it once and paints once before timing.
 */
#include "theme/Palette.h"
#include "theme/Shadows.h"

#include <benchmark/benchmark.h>

namespace
{
/** The knob's four shadows at the size the knob has in an 800 x 572 editor
    (596 of 1068 design units tall), drawn as the knob draws them. */
struct KnobShadows
{
    // With knobSize 319, centre is (159.5, 159.5) and radius is 0.47 × 319 ≈ 149.9.
    explicit KnobShadows (float knobSize)
        : centre (knobSize / 2.0f, knobSize / 2.0f),
          radius (0.47f * knobSize)
    {
        bodyPath.addEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre));
        const auto capRadius = 0.67195f * radius;
        capPath.addEllipse (juce::Rectangle<float> (2.0f * capRadius, 2.0f * capRadius).withCentre (centre));
        const auto dotRadius = 0.06434f * radius;
        // The dot is centred on the origin, so the translation in paint alone places it.
        dotPath.addEllipse (-dotRadius, -dotRadius, 2.0f * dotRadius, 2.0f * dotRadius);

        // The cast truncates: with radius 149.9, 0.0646 gives 9, while 0.01615 and 0.0143 both
        // give 2.
        const auto size = [this] (float factor) { return (int) (factor * radius); };
        bodyShadow.setParameters ({ palette.blue4, size (0.0646f), { 0, size (0.0646f) }, 0 });
        capShadow.setParameters ({ palette.blue3, size (0.0646f), { 0, size (0.0646f) }, 0 });
        dotShadow.setParameters ({ palette.blue3, size (0.01615f), { 0, size (0.01615f) }, 0 });
        dotInnerShadow.setParameters ({ { palette.blue8, size (0.0143f), { 0, size (0.0143f) }, 0 } });
    }

    void paint (juce::Graphics& g)
    {
        bodyShadow.render (g, bodyPath);
        capShadow.render (g, capPath);

        // Restoring the state when paint returns keeps the dot's translation from carrying into
        // the next paint on the same Graphics.
        const juce::Graphics::ScopedSaveState state (g);
        // The dot sits 0.53002 × radius, about 79.5 units, to the right of the centre.
        g.addTransform (juce::AffineTransform::translation (centre.x + 0.53002f * radius, centre.y));
        dotShadow.render (g, dotPath);
        g.setColour (palette.blue7);
        g.fillPath (dotPath);
        dotInnerShadow.render (g, dotPath);
    }

    tvui::Palette palette;
    juce::Point<float> centre;
    float radius;
    juce::Path bodyPath, capPath, dotPath;
    tvui::DropShadow bodyShadow, capShadow, dotShadow;
    tvui::InnerShadow dotInnerShadow;
};

const auto knobSize = std::round (596.0f * 572.0f / 1068.0f);

/** Argument: the display's pixel scale (1, or 2 for a high-density screen). */
juce::Image makeCanvas (const benchmark::State& state)
{
    const auto scale = (int) state.range (0);
    // Each side is 319 + 40 = 359, times the scale (359 or 718). This leaves a 20-unit border on
    // every side to match paintScaled's offset.
    return { juce::Image::ARGB, scale * ((int) knobSize + 40), scale * ((int) knobSize + 40), true };
}

void paintScaled (juce::Image& canvas, KnobShadows& knob, int scale)
{
    juce::Graphics g (canvas);
    // Scaling is applied after the translation, so the offset becomes 20 × scale pixels and the
    // knob is drawn scale times larger.
    g.addTransform (juce::AffineTransform::translation (20.0f, 20.0f).scaled ((float) scale));
    knob.paint (g);
}

void knobShadowsFirstPaint (benchmark::State& state)
{
    auto canvas = makeCanvas (state);

    for (auto _ : state)
    {
        // Construction is inside the timed loop, so path building and shadow setup are counted in
        // every iteration.
        KnobShadows knob (knobSize);
        paintScaled (canvas, knob, (int) state.range (0));
        benchmark::ClobberMemory();
    }
}

void knobShadowsCachedPaint (benchmark::State& state)
{
    auto canvas = makeCanvas (state);
    KnobShadows knob (knobSize);
    paintScaled (canvas, knob, (int) state.range (0));

    for (auto _ : state)
    {
        paintScaled (canvas, knob, (int) state.range (0));
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (knobShadowsFirstPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (knobShadowsCachedPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
