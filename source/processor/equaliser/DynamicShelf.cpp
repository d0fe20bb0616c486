/*
 * Runs the low shelf's block cycle: startDetection fixes the corner and designs a low-pass
 * detector below it; after the detector has run, designShelf smooths towards the measured cut and
 * sets the shelf there.
 */
#include "processor/equaliser/DynamicShelf.h"

#include "processor/dsp/FilterDesign.h"

DynamicShelf::DynamicShelf()
{
    setRelativeMode (true);
    setDepth (-8.0f, -10.0f);
}

void DynamicShelf::setDepth (float maximumCutDb, float thresholdDb) noexcept
{
    // With the ratio of 3 the slope is 1 - 1/3, so each dB above the threshold asks for about 0.67
    // dB of cut.
    setGainComputer ({ .thresholdDb = thresholdDb,
                       .cutPerDbAbove = GainComputer::slopeOfRatio (ratio),
                       .maximumCutDb = maximumCutDb });
}

Detector& DynamicShelf::startDetection (float newCornerFrequency) noexcept
{
    cornerFrequency = newCornerFrequency;
    FilterDesign::setButterworthLowPass (getDetector().filter, getSampleRate(), cornerFrequency);
    return getDetector();
}

MultiBiquad& DynamicShelf::designShelf (float smoothing) noexcept
{
    moveTowards (detectedCutDb(), smoothing);

    FilterDesign::setLowShelf (getCutFilter(), getSampleRate(), cornerFrequency, q, getGainDb());
    return getCutFilter();
}
