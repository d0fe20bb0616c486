#include "editor/frame/FrameCallback.h"

#include "editor/mainview/FullUiComponent.h"
#include "editor/shell/HostBypassOverlayComponent.h"
#include "editor/frame/WaveAnimation.h"
#include "processor/AudioProcessor.h"
#include "processor/Parameters.h"

using namespace FrameAmounts;

namespace
{
std::array<Follower, numBands> makeFollowers (float value, float attackMs, float releaseMs)
{
    std::array<Follower, numBands> followers;
    followers.fill ({ value, attackMs, releaseMs });
    return followers;
}
} // namespace

FrameCallback::FrameCallback (AudioProcessor& p, FullUiComponent& view, HostBypassOverlayComponent& overlay)
    : processor (p),
      mainView (view),
      bypassOverlay (overlay),
      eqMixValue (*p.apvts.getRawParameterValue (Parameters::eqMix.id)),
      outputGainValue (*p.apvts.getRawParameterValue (Parameters::outputGain.id)),
      cutFollowers (makeFollowers (0.0f, displayTuning.gainAttackMs, displayTuning.gainReleaseMs)),
      bandLevelFollowers (makeFollowers (-100.0f, displayTuning.bandAttackMs, displayTuning.bandReleaseMs)),
      pitchFollower { 0.0f, displayTuning.pitchAttackMs, displayTuning.pitchReleaseMs },
      signalPresence { 0.0f, displayTuning.pitchAttackMs, displayTuning.pitchReleaseMs }
{
}

void FrameCallback::run (double nowSeconds)
{
    showBypass();
    feedMeter (nowSeconds);
    const auto eqMix = mirrorParameters();

    const auto dt = lastFrameTime > 0.0 ? nowSeconds - lastFrameTime : 0.0;
    lastFrameTime = nowSeconds;

    // The first frame, and the first after a pause (a hidden window gets no
    // display refresh), only meter and mirror: the followers step only by
    // frame-sized times, and the next frame drains what has piled up.
    if (dt <= 0.0 || dt > 0.5)
        return;

    analysis.followSampleRate (processor.waveform.waveformSampleRate.load (std::memory_order_relaxed));
    analysis.drain (processor.waveform, processor.display);
    followAnalysis (dt);
    animateWave (eqMix, dt);
}

void FrameCallback::showBypass()
{
    const auto isBypassed = processor.display.isBypassed.load (std::memory_order_relaxed);

    if (isBypassed == bypassShown)
        return;

    bypassShown = isBypassed;
    bypassOverlay.setVisible (isBypassed);

    if (isBypassed)
        bypassOverlay.toFront (false);
}

void FrameCallback::feedMeter (double nowSeconds)
{
    auto& meter = mainView.getMeter();
    const auto isHostPlaying = processor.display.isHostPlaying.load (std::memory_order_relaxed);

    if (isHostPlaying && ! wasHostPlaying)
    {
        meter.reset();
        meterHold.reset();
    }

    wasHostPlaying = isHostPlaying;

    const auto& levels = processor.display.outputLevelDb;
    const auto peak = juce::jmax (levels[0].load (std::memory_order_relaxed), levels[1].load (std::memory_order_relaxed));
    const auto hold = meterHold.update (peak, nowSeconds);

    if (meter.isShowingInputMeter())
        meter.setShowInputMeter (false);

    meter.setLevels (1, peak, -100.0f, hold);
    meter.updateMaxPeak (1, peak);
}

float FrameCallback::mirrorParameters()
{
    // A control the user holds stays under the user's hand; it takes the
    // host's value again in the first frame after the gesture.
    const auto eqMix = eqMixValue.load (std::memory_order_relaxed);
    auto& knob = mainView.getKnob();

    if (! knob.getUserGesture().isOpen())
    {
        knob.setValue (eqMix, juce::dontSendNotification);
        mainView.updateOverdriveGlow();
    }

    auto& gainSlider = mainView.getGainSlider();

    if (! gainSlider.getUserGesture().isOpen())
        gainSlider.setValue (outputGainValue.load (std::memory_order_relaxed), juce::dontSendNotification);

    return eqMix;
}

void FrameCallback::followAnalysis (double dt)
{
    const auto& published = processor.display;
    cutFollowers[0].follow (-published.shelfGainDb.load (std::memory_order_relaxed), dt);

    for (size_t k = 0; k < published.harmonicGainDb.size(); ++k)
        cutFollowers[k + 1].follow (-published.harmonicGainDb[k].load (std::memory_order_relaxed), dt);

    for (size_t m = 0; m < bandLevelFollowers.size(); ++m)
        bandLevelFollowers[m].follow (analysis.getBandLevelsDb()[m], dt);

    pitchFollower.follow (published.fundamentalHz.load (std::memory_order_relaxed), dt);

    const auto& input = published.inputLevelDb;
    const auto inputPeak = juce::jmax (input[0].load (std::memory_order_relaxed), input[1].load (std::memory_order_relaxed));
    signalPresence.follow (inputPeak > displayTuning.levelFloorDb ? 1.0f : 0.0f, dt);
}

void FrameCallback::animateWave (float eqMix, double dt)
{
    auto amounts = computeAmounts (eqMix, cutFollowers, bandLevelFollowers, pitchFollower);

    // The published fundamental stays where the analysis left it when the
    // sound stops: the spin eases out with the signal, so that a silent
    // editor comes to rest and paints nothing.
    amounts.spinDrive *= signalPresence.value;

    // The rotations accumulate even for layers the wave does not have.
    for (size_t i = 0; i < layerRotation.size(); ++i)
        layerRotation[i] = advanceRotation (layerRotation[i], (int) i, amounts.spinDrive, dt);

    WaveAnimation::writeFrame (mainView.getWave(), amounts, layerRotation);
}
