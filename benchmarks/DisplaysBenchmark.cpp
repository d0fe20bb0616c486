#include "displays/DropdownMenuComponent.h"
#include "displays/MeterComponent.h"
#include "displays/WaveComponent.h"
#include "FigureAnimation.h"

#include <benchmark/benchmark.h>

namespace
{
// Sizes the displays have in an 800 x 572 editor: the canvas is 1493 x 1068
// design units drawn 800 x 572 pixels.
constexpr float canvasScaleX = 800.0f / 1493.0f;
constexpr float canvasScaleY = 572.0f / 1068.0f;

/** The background figure at its size in the editor, with the design's layers. */
void placeFigure (WaveComponent& wave)
{
    wave.layers = makeFigureLayers();
    wave.setSize (800, 572);
    wave.setCentreAndRadius ({ 746.5f * canvasScaleX, 553.0f * canvasScaleY },
                             0.5f * std::min (682.0f * canvasScaleY, 711.0f * canvasScaleX));
}

/** One frame of the background figure: three fills and three strokes onto
    the screen, over whatever lies beneath. */
void waveFrame (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    WaveComponent wave;
    placeFigure (wave);
    juce::Image screen (juce::Image::ARGB, 800, 572, true);
    auto frame = 0;

    for (auto _ : state)
    {
        animateFigure (wave, frame);
        juce::Graphics g (screen);
        wave.paintEntireComponent (g, false);
    }
}
BENCHMARK (waveFrame)->Unit (benchmark::kMicrosecond);

/** The same frame as the editor draws it: over a backdrop, an opaque picture
    the figure is blended into, where the frame repaints. */
void waveFrameOverBackdrop (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    WaveComponent wave;
    placeFigure (wave);

    juce::Image backdrop (juce::Image::RGB, 800, 572, false, juce::SoftwareImageType());
    {
        juce::Graphics g (backdrop);
        g.setGradientFill ({ juce::Colour (0xff101830), 0.0f, 0.0f, juce::Colour (0xff202860), 800.0f, 572.0f, false });
        g.fillAll();
    }
    wave.setBackdrop ({ [&] (int) -> const juce::Image& { return backdrop; },
                        [&] (juce::Graphics& g) { g.drawImageAt (backdrop, 0, 0); } });

    juce::Image screen (juce::Image::ARGB, 800, 572, true);
    auto frame = 0;

    for (auto _ : state)
    {
        // Repainted where the figure was and is.
        const auto before = wave.getFigureArea();
        animateFigure (wave, frame);
        juce::Graphics g (screen);
        g.reduceClipRegion (before.getUnion (wave.getFigureArea()));
        wave.paintEntireComponent (g, false);
    }
}
BENCHMARK (waveFrameOverBackdrop)->Unit (benchmark::kMicrosecond);

/** A meter paint while the levels move: new segment states and readout. */
void meterPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const tvui::Palette palette;
    MeterComponent meter (palette, {}, { { 0.0f, "0", true }, { -6.0f, "-6", false }, { -12.0f, "-12", true },
                                         { -18.0f, "-18", false }, { -24.0f, "-24", true } });
    meter.setShowInputMeter (false);
    meter.setSize (juce::roundToInt (298.0f * canvasScaleX), juce::roundToInt (594.0f * canvasScaleY));

    juce::Image screen (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);
    auto peak = -24.0f;

    for (auto _ : state)
    {
        peak = peak >= 0.0f ? -24.0f : peak + 0.7f;
        meter.setLevels (1, peak, -100.0f, peak + 2.0f);
        meter.updateMaxPeak (1, peak);

        juce::Graphics g (screen);
        meter.paintEntireComponent (g, false);
    }
}
BENCHMARK (meterPaint)->Unit (benchmark::kMicrosecond);

/** The open menu's paint with a hovered item, at its size in the editor. */
void menuPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    DropdownMenuComponent menu (true);
    const auto unit = canvasScaleY * 48.0f / 29.0f;
    menu.setSize (juce::roundToInt (290.0f * unit), juce::roundToInt ((72.0f + menu.getDesignHeight()) * unit));

    juce::Image screen (juce::Image::ARGB, menu.getWidth(), menu.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (screen);
        menu.paintEntireComponent (g, false);
    }
}
BENCHMARK (menuPaint)->Unit (benchmark::kMicrosecond);
} // namespace
