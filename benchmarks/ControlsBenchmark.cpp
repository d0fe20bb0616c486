/*
 * Times the paint of a knob and a slider into offscreen ARGB images. paintInto calls only each
 * component's own paint, so no children or effects are drawn. The two steady benchmarks paint once
 * before timing, so the loop measures repeat frames with unchanged size and value. The resize
 * benchmark changes the knob's size on every iteration before painting.
 */
#include "controls/KnobComponent.h"
#include "controls/SliderComponent.h"

#include <benchmark/benchmark.h>

namespace
{
// The sizes the controls have in the default 800 x 572 editor (1068 design units tall).
const int knobSize = juce::roundToInt (596.0f * 572.0f / 1068.0f);
const juce::Point<int> sliderSize { 209, 306 };

// ClobberMemory keeps the pixel writes to the canvas from being treated as unused and dropped.
void paintInto (juce::Image& canvas, juce::Component& component)
{
    juce::Graphics g (canvas);
    component.paint (g);
    benchmark::ClobberMemory();
}

/** A frame with nothing new: every cache is warm. */
void knobSteadyPaint (benchmark::State& state)
{
    KnobComponent knob { tvui::Palette {} };
    knob.setSize (knobSize, knobSize);
    knob.setValue (72.0, juce::dontSendNotification);
    juce::Image canvas (juce::Image::ARGB, knobSize, knobSize, true);
    // This untimed first paint does any first-frame work, so the loop measures repeat frames only.
    paintInto (canvas, knob);

    for (auto _ : state)
        paintInto (canvas, knob);
}

/** A frame after the editor was resized by one pixel: paths and shadows are rebuilt. */
void knobPaintAfterResize (benchmark::State& state)
{
    KnobComponent knob { tvui::Palette {} };
    knob.setValue (72.0, juce::dontSendNotification);
    // The canvas takes the larger of the two sizes, so both sizes fit without reallocating it.
    juce::Image canvas (juce::Image::ARGB, knobSize + 1, knobSize + 1, true);
    auto grown = false;

    for (auto _ : state)
    {
        // Toggling makes every iteration a real size change: knobSize rounds 319.2 to 319, so the
        // knob goes 320, 319, 320, and so on, starting from its default size.
        grown = ! grown;
        knob.setSize (knobSize + (grown ? 1 : 0), knobSize + (grown ? 1 : 0));
        paintInto (canvas, knob);
    }
}

void sliderSteadyPaint (benchmark::State& state)
{
    SliderComponent slider { tvui::Palette {}, { -12.0f, 12.0f, 0.0f, 0.1f, "Output",
                                                 { { 12.0f, "+12", true }, { 6.0f, "+6", false }, { 0.0f, "0", true },
                                                   { -6.0f, "-6", false }, { -12.0f, "-12", true } } } };
    slider.setSize (sliderSize.x, sliderSize.y);
    slider.setValue (3.0, juce::dontSendNotification);
    juce::Image canvas (juce::Image::ARGB, sliderSize.x, sliderSize.y, true);
    paintInto (canvas, slider);

    for (auto _ : state)
        paintInto (canvas, slider);
}
} // namespace

BENCHMARK (knobSteadyPaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (knobPaintAfterResize)->Unit (benchmark::kMicrosecond);
BENCHMARK (sliderSteadyPaint)->Unit (benchmark::kMicrosecond);
