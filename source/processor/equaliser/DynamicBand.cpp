/*
 * Runs one dynamic bell through its block cycle: configure feeds the settings to the detector's
 * times and the gain computer, startDetection designs the band-pass detector or opts out,
 * updateGain smooths towards the measured cut, and designCut sets the peak filter to the smoothed
 * gain.
 */
#include "processor/equaliser/DynamicBand.h"

#include "processor/dsp/FilterDesign.h"

void DynamicBand::configure (const Settings& newSettings) noexcept
{
    settings = newSettings;
    getDetector().setTimes (settings.attackMs, settings.releaseMs);
    setGainComputer ({ .thresholdDb = settings.thresholdDb,
                       .cutPerDbAbove = GainComputer::slopeOfRatio (settings.ratio),
                       .maximumCutDb = settings.maximumCutDb });
}

Detector* DynamicBand::startDetection() noexcept
{
    // Kept until the next startDetection so that updateGain, which must follow it in the same
    // block, knows whether the detector ran.
    detecting = isEnabled() && ! FilterDesign::isAboveCeiling (settings.frequency, getSampleRate());

    if (! detecting)
        return nullptr;

    FilterDesign::setBandPass (getDetector().filter, getSampleRate(), settings.frequency, settings.q);
    return &getDetector();
}

void DynamicBand::updateGain (float smoothing) noexcept
{
    moveTowards (detecting ? detectedCutDb() : 0.0f, smoothing);
}

MultiBiquad* DynamicBand::designCut() noexcept
{
    if (! isEnabled())
    {
        FilterDesign::setNeutral (getCutFilter(), getSampleRate());
        return nullptr;
    }

    FilterDesign::setPeak (getCutFilter(), getSampleRate(), settings.frequency, settings.q, getGainDb());
    return &getCutFilter();
}
