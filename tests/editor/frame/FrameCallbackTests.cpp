#include "support/TestHelpers.h"
#include "common/RepaintRecorder.h"
#include "editor/shell/AudioProcessorEditor.h"
#include "editor/frame/FrameCallback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace testing_support;

namespace
{
constexpr double frameSeconds = 0.016;

/** An editor on a prepared processor, offline and with private settings,
    with frames driven at 16 ms steps from a positive time base. */
class FrameCallbackTest : public TestWithPrivateSettings
{
protected:
    void SetUp() override
    {
        TestWithPrivateSettings::SetUp();
        editor.emplace (audio.processor, MainViewEnvironment { juce::URL(), nullptr });
    }

    void TearDown() override
    {
        editor.reset();
        TestWithPrivateSettings::TearDown();
    }

    FullUiComponent& view() { return *editor->getMainView(); }
    WaveComponent& wave() { return view().getWave(); }
    PublishedDisplayValues& published() { return audio.processor.display; }
    WaveformFeed& ring() { return audio.processor.waveform; }

    void frame (double step = frameSeconds)
    {
        now += step;
        editor->runFrame (now);
    }

    void frames (double seconds)
    {
        for (auto end = now + seconds; now + frameSeconds <= end + 1.0e-9;)
            frame();
    }

    /** Audio through the processor, with a frame after each 16 ms of it. */
    void play (double seconds, const std::function<float (int, long long)>& generator)
    {
        const auto blocksPerFrame = juce::roundToInt (frameSeconds * audio.sampleRate / audio.blockSize);
        for (int f = 0; f < juce::roundToInt (seconds / frameSeconds); ++f)
        {
            audio.run (blocksPerFrame, generator);
            frame();
        }
    }

    PreparedProcessor audio { 48000.0, 256 };
    std::optional<AudioProcessorEditor> editor;
    double now = 1000.0;
};

float tone (double frequency, long long i, float amplitude = 0.5f)
{
    return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / 48000.0);
}
} // namespace

TEST_F (FrameCallbackTest, SilenceReadsMinusOneHundredInEveryBandAndTheLayersStopPulsing)
{
    setParameter (audio.processor, "eqMix", 100.0f);
    play (1.0, [] (int, long long i) { return tone (196.0, i); });
    ASSERT_GT (wave().layers[0].scale, 1.01f);

    play (3.0, [] (int, long long) { return 0.0f; });

    // The frame is the ring's only reader, and it leaves it empty.
    EXPECT_EQ (ring().getNumReady(), 0);
    for (auto level : editor->getFrameCallback()->getBandAnalysis().getBandLevelsDb())
        EXPECT_EQ (level, -100.0f);
    for (const auto& layer : wave().layers)
        EXPECT_NEAR (layer.scale, 1.0f, 0.001f);
}

TEST_F (FrameCallbackTest, LayersSettleAtTheirRestingShapesWithNoMixAndShiftTheirHuesInOverdrive)
{
    frames (3.0);

    for (size_t i = 0; i < wave().layers.size(); ++i)
    {
        const auto& layer = wave().layers[i];
        const auto& tuning = FrameAmounts::layerTunings[i];
        EXPECT_NEAR (layer.radiusScale, tuning.radiusAtZeroMix, 0.0005f) << i;
        EXPECT_NEAR (layer.scale, 1.0f, 0.0005f) << i;
        EXPECT_NEAR (layer.morph, juce::jmin (tuning.morphBase, tuning.morphMax), 0.0005f) << i;
        EXPECT_NEAR (layer.fillOpacityOverride, tuning.opacityBase, 0.001f) << i;
        EXPECT_EQ (layer.hueShift, 0.0f) << i;
        EXPECT_EQ (layer.rotation, 0.0f) << i;
    }
    EXPECT_NEAR (wave().morphScale, 1.0f, 0.0005f);

    setParameter (audio.processor, "eqMix", 125.0f);
    frames (0.1);

    const float hues[] { 10.0f, 22.0f, 32.0f };
    for (size_t i = 0; i < wave().layers.size(); ++i)
    {
        EXPECT_NEAR (wave().layers[i].hueShift, hues[i], 0.1f) << i;
        EXPECT_NEAR (wave().layers[i].radiusScale, FrameAmounts::layerTunings[i].radiusAtFullMix, 0.0005f) << i;
    }
}

TEST_F (FrameCallbackTest, AFrameAfterAPauseOnlyMetersAndMirrorsAndTheNextOneDrainsTheRing)
{
    frame();
    setParameter (audio.processor, "eqMix", 100.0f);
    audio.run (100, [] (int, long long i) { return tone (440.0, i); });
    const auto waiting = ring().getNumReady();
    ASSERT_GT (waiting, 0);
    const auto radius = wave().layers[0].radiusScale;

    frame (0.6);
    EXPECT_EQ (view().getKnob().getValue(), 100.0);
    EXPECT_GT (view().getMeter().getReadoutText (1).getFloatValue(), -20.0f);
    EXPECT_EQ (ring().getNumReady(), waiting);
    EXPECT_EQ (wave().layers[0].radiusScale, radius);

    frame();
    EXPECT_EQ (ring().getNumReady(), 0);
    EXPECT_NE (wave().layers[0].radiusScale, radius);

    // While frames are skipped the ring fills up; the audio thread then drops
    // what does not fit, and the next good frame takes what is there.
    frame (0.6);
    audio.run (400, [] (int, long long i) { return tone (440.0, i); });
    EXPECT_EQ (ring().getNumReady(), WaveformFeed::capacity - 1);
    frame (0.6);
    frame();
    EXPECT_EQ (ring().getNumReady(), 0);
}

TEST_F (FrameCallbackTest, ASampleRateChangePreparesTheBandFiltersAgain)
{
    const auto& analysis = editor->getFrameCallback()->getBandAnalysis();
    setParameter (audio.processor, "eqMix", 100.0f);
    play (0.5, [] (int, long long i) { return tone (196.0, i); });
    EXPECT_EQ (analysis.getPreparedSampleRate(), 48000.0f);

    audio.processor.prepareToPlay (44100.0, 256);
    frame();
    EXPECT_EQ (analysis.getPreparedSampleRate(), 44100.0f);
    for (auto level : analysis.getBandLevelsDb())
        EXPECT_EQ (level, -100.0f);
}

TEST_F (FrameCallbackTest, MeterHoldsItsPeakAndTheTransportStartResetsReadoutAndHold)
{
    auto& meter = view().getMeter();
    published().isHostPlaying = false;
    published().outputLevelDb[0] = -6.0f;
    published().outputLevelDb[1] = -9.0f;
    frame();
    EXPECT_FALSE (meter.isShowingInputMeter());
    EXPECT_EQ (meter.getReadoutText (1), "-6.0");
    EXPECT_EQ (editor->getFrameCallback()->getMeterHoldDb(), -6.0f);

    published().outputLevelDb[0] = -30.0f;
    published().outputLevelDb[1] = -30.0f;
    frames (1.9);
    EXPECT_EQ (editor->getFrameCallback()->getMeterHoldDb(), -6.0f);
    frames (0.5);
    EXPECT_LT (editor->getFrameCallback()->getMeterHoldDb(), -6.0f);
    EXPECT_EQ (meter.getReadoutText (1), "-6.0");

    published().isHostPlaying = true;
    frame();
    EXPECT_EQ (meter.getReadoutText (1), "-30.0");
    EXPECT_EQ (editor->getFrameCallback()->getMeterHoldDb(), -30.0f);

    // Only the start of the transport resets.
    published().outputLevelDb[0] = -12.0f;
    frame();
    published().outputLevelDb[0] = -40.0f;
    frame();
    EXPECT_EQ (meter.getReadoutText (1), "-12.0");
}

TEST_F (FrameCallbackTest, BypassSeenByAFrameShowsTheOverlayInFrontWithoutTakingFocusOrClicks)
{
    auto& overlay = editor->getHostBypassOverlay();
    frame();
    ASSERT_FALSE (overlay.isVisible());

    // On and off again between two frames: nothing to show.
    published().isBypassed = true;
    published().isBypassed = false;
    frame();
    EXPECT_FALSE (overlay.isVisible());

    view().toFront (false);
    published().isBypassed = true;
    frame();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_GT (editor->getIndexOfChildComponent (&overlay), editor->getIndexOfChildComponent (&view()));
    EXPECT_FALSE (overlay.hasKeyboardFocus (true));
    bool clicksSelf = true, clicksChildren = true;
    overlay.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);

    published().isBypassed = false;
    frame();
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (FrameCallbackTest, ASteadyPictureCausesNoRepaintOfTheWave)
{
    auto* counter = new RepaintRecorder (wave());
    wave().setCachedComponentImage (counter);
    frames (4.0);

    const auto before = counter->count;
    frames (0.5);
    EXPECT_EQ (counter->count, before);

    // A mix change moves all three layers: one repaint of the figure, as the
    // rectangles around the knob's body that hides its middle.
    setParameter (audio.processor, "eqMix", 50.0f);
    frame();
    EXPECT_GE (counter->count, before + 1);
    EXPECT_LE (counter->count, before + 4);
}

TEST_F (FrameCallbackTest, HostAutomationReachesTheControlsAndNothingGoesBackToTheHost)
{
    struct ParameterSpy final : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
        int changes = 0, gestures = 0;
    } spy;

    audio.processor.addListener (&spy);
    setParameter (audio.processor, "eqMix", 87.0f);
    setParameter (audio.processor, "outputGain", -4.5f);
    const auto changesFromHost = spy.changes;

    frame();
    EXPECT_EQ (view().getKnob().getValue(), 87.0);
    EXPECT_NEAR (view().getGainSlider().getValue(), -4.5, 1.0e-6);
    frames (0.1);
    EXPECT_EQ (spy.changes, changesFromHost);
    EXPECT_EQ (spy.gestures, 0);

    audio.processor.removeListener (&spy);
}

TEST_F (FrameCallbackTest, NonFiniteValuesFromTheEngineDoNotFreezeTheFigure)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    frames (0.5);
    const auto restingMorph = wave().layers[0].morph;

    // A block of NaN in the ring and NaN published for one frame.
    juce::AudioBuffer<float> poison (1, 512);
    for (int i = 0; i < 512; ++i)
        poison.setSample (0, i, nan);
    ring().pushChannelAverage (poison, 512);
    published().shelfGainDb = nan;
    published().fundamentalHz = nan;
    frame();

    // The next finite values move the figure again (the spin needs a signal).
    published().shelfGainDb = -6.0f;
    published().fundamentalHz = 640.0f;
    published().inputLevelDb[0] = -12.0f;
    frames (1.0);
    for (const auto& layer : wave().layers)
        EXPECT_TRUE (std::isfinite (layer.morph) && std::isfinite (layer.rotation) && std::isfinite (layer.scale));
    EXPECT_GT (wave().layers[0].morph, restingMorph + 0.1f);
    EXPECT_LT (wave().layers[0].rotation, -0.1f);
}

TEST_F (FrameCallbackTest, AnIdleEditorRequestsNoRepaintAtAll)
{
    // The audio runs far faster than real time: as a bounce, each block waits
    // for the pitch analysis of the ones before, so that on a busy machine no
    // late result of the note lands in the silence.
    audio.processor.setNonRealtime (true);

    // At a mix of 100, a note, then silence with the transport stopped.
    setParameter (audio.processor, "eqMix", 100.0f);
    play (2.0, [] (int, long long i) { return tone (196.0, i) + 0.2f * tone (1960.0, i); });
    audio.playHead.playing = false;
    play (8.0, [] (int, long long) { return 0.0f; });

    editor->setVisible (true);
    auto* requested = new RepaintRecorder (*editor); // sees every repaint of the editor and its children
    editor->setCachedComponentImage (requested);
    requested->count = 0;

    play (2.0, [] (int, long long) { return 0.0f; });
    EXPECT_EQ (requested->count, 0) << "first at " << requested->area.getBounds().toString();

    // The next sound shows at once.
    play (0.1, [] (int, long long i) { return tone (196.0, i); });
    EXPECT_GT (requested->count, 0);
}
