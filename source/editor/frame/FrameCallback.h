#pragma once

#include "editor/frame/BandAnalysis.h"
#include "editor/frame/FrameAmounts.h"

#include <array>
#include <atomic>

class AudioProcessor;
class FullUiComponent;
class HostBypassOverlayComponent;

/** The editor's once-per-display-frame link from the running engine to the
    pictures: it shows the bypass overlay, feeds the meter and its peak hold,
    mirrors the parameters into the controls (how automation and restored
    state reach them), drains the waveform ring through the band analysis,
    follows the levels, cuts and pitch, and writes the wave layers' animated
    fields in one batch, so the wave repaints at most once per frame.

    It only reads the processor. Time comes from the caller, so the display
    refresh drives it with the real time and offline renderings and tests with
    their own; the time base must be positive (0 means "no frame yet"). */
class FrameCallback
{
public:
    FrameCallback (AudioProcessor&, FullUiComponent& mainView, HostBypassOverlayComponent& bypassOverlay);

    void run (double nowSeconds);

    /** Moves the knob (and with it the overdrive glow) and the gain slider to
        the parameters' values without notifying back, each unless the user
        is in a gesture on it; returns the mix. The editor calls it once
        before the first frame. */
    float mirrorParameters();

    const BandAnalysis& getBandAnalysis() const noexcept { return analysis; }
    float getMeterHoldDb() const noexcept { return meterHold.getHoldDb(); }

private:
    void showBypass();
    void feedMeter (double nowSeconds);
    void followAnalysis (double dt);
    void animateWave (float eqMix, double dt);

    AudioProcessor& processor;
    FullUiComponent& mainView;
    HostBypassOverlayComponent& bypassOverlay;
    const std::atomic<float>& eqMixValue;
    const std::atomic<float>& outputGainValue;

    bool bypassShown = false, wasHostPlaying = false;
    FrameAmounts::MeterHold meterHold;

    BandAnalysis analysis;
    std::array<FrameAmounts::Follower, FrameAmounts::numBands> cutFollowers, bandLevelFollowers;
    FrameAmounts::Follower pitchFollower;
    FrameAmounts::Follower signalPresence; // 1 while the input is above the level floor, else 0
    std::array<float, FrameAmounts::numLayers> layerRotation {};
    double lastFrameTime = 0.0;

    JUCE_DECLARE_NON_COPYABLE (FrameCallback)
};
