#include "common/PrivateSettingsFolder.h"
#include "common/RepaintRecorder.h"
#include "editor/shell/AudioProcessorEditor.h"
#include "processor/AudioProcessor.h"
#include "FigureAnimation.h"

#include <benchmark/benchmark.h>

namespace
{
/** An editor at the default size, offscreen, with no update check, in a
    private settings folder. */
struct OffscreenEditor
{
    OffscreenEditor() { editor.setSize (800, 572); }

    void paint()
    {
        juce::Graphics g (canvas);
        editor.paintEntireComponent (g, true);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    PrivateSettingsFolder settings;
    AudioProcessor processor;
    AudioProcessorEditor editor { processor, MainViewEnvironment { juce::URL(), nullptr } };
    juce::Image canvas { juce::Image::ARGB, 800, 572, true };
};

/** One full paint of the editor with warm caches, as a repaint of the whole
    window costs once nothing has changed size. */
void editorPaintSteady (benchmark::State& state)
{
    OffscreenEditor fixture;
    fixture.paint();

    for (auto _ : state)
    {
        fixture.paint();
        benchmark::DoNotOptimize (fixture.canvas.getPixelAt (400, 300));
    }
}
BENCHMARK (editorPaintSteady)->Unit (benchmark::kMicrosecond);

/** A frame in which the mix knob turns, as a drag or automation turns it
    below 100 %: the repaint the knob asks for, painted as a window would at
    the display scale "scale" (1 or 2). */
void knobTurnFrame (benchmark::State& state)
{
    OffscreenEditor fixture;
    const auto scale = (float) state.range (0);
    juce::Image screen (juce::Image::ARGB, juce::roundToInt (800.0f * scale), juce::roundToInt (572.0f * scale), true);
    auto& knob = fixture.editor.getMainView()->getKnob();
    fixture.editor.setVisible (true);
    auto* requested = new RepaintRecorder (fixture.editor); // owned by the editor
    fixture.editor.setCachedComponentImage (requested);
    auto higher = false;

    for (auto _ : state)
    {
        higher = ! higher;
        requested->area.clear();
        knob.setValue (higher ? 41.0 : 40.0, juce::dontSendNotification);

        auto pixels = requested->area;
        pixels.transformAll (juce::AffineTransform::scale (scale));
        juce::Graphics g (screen);
        g.reduceClipRegion (pixels);
        g.addTransform (juce::AffineTransform::scale (scale));
        fixture.editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (screen.getPixelAt (400, 300));
    }
}
BENCHMARK (knobTurnFrame)->Arg (1)->Arg (2)->ArgName ("scale")->Unit (benchmark::kMicrosecond);

/** The canvas's paint (the figure and what lies beneath it) while the mix
    knob moves through the overdrive range, as automation moves it: every
    frame blends a new glow and paints the canvas picture again. */
void canvasPaintMovingGlow (benchmark::State& state)
{
    OffscreenEditor fixture;
    fixture.paint();
    auto& mainView = *fixture.editor.getMainView();
    auto& wave = mainView.getWave();
    bool higher = false;

    for (auto _ : state)
    {
        higher = ! higher;
        mainView.getKnob().setValue (higher ? 111.0 : 110.0, juce::dontSendNotification);
        mainView.updateOverdriveGlow();
        juce::Graphics g (fixture.canvas);
        g.setOrigin (wave.getPosition());
        wave.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (fixture.canvas.getPixelAt (400, 300));
    }
}
BENCHMARK (canvasPaintMovingGlow)->Unit (benchmark::kMicrosecond);

/** One frame of the figure as the editor shows it, with the canvas beneath
    it and the knob's face over it, where the frame repaints (where the
    figure was and is): around the knob, whose body hides the figure's
    middle. */
void editorWaveFrame (benchmark::State& state)
{
    OffscreenEditor fixture;
    fixture.paint();
    auto& wave = fixture.editor.getMainView()->getWave();
    auto* requested = new RepaintRecorder (wave); // owned by the wave
    wave.setCachedComponentImage (requested);
    auto frame = 0;

    for (auto _ : state)
    {
        requested->area.clear();
        animateFigure (wave, frame);
        wave.repaintFigure();
        juce::Graphics g (fixture.canvas);
        g.setOrigin (wave.getPosition());
        g.reduceClipRegion (requested->area);
        wave.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (fixture.canvas.getPixelAt (400, 300));
    }
}
BENCHMARK (editorWaveFrame)->Unit (benchmark::kMicrosecond);

/** A resize by one step and the paint after it, which rebuilds every cache
    (background pictures, texts, the controls' shadows). */
void editorResizeAndPaint (benchmark::State& state)
{
    OffscreenEditor fixture;
    bool larger = false;

    for (auto _ : state)
    {
        larger = ! larger;
        fixture.editor.setSize (larger ? 801 : 800, 572);
        fixture.paint();
        benchmark::DoNotOptimize (fixture.canvas.getPixelAt (400, 300));
    }
}
BENCHMARK (editorResizeAndPaint)->Unit (benchmark::kMillisecond);
} // namespace
