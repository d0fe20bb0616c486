#pragma once

#include "common/ArgumentReader.h"
#include "common/TransportPlayHead.h"
#include "processor/AudioProcessor.h"

/** The parameters a tool sets before the audio starts. */
struct ParameterSettings
{
    float mixPercent = 100.0f;
    float gainDb = 0.0f;
    bool bypass = false;
};

/** Reads the current argument when it is --mix, --gain or --bypass; returns
    false for any other. */
bool readParameterOption (ArgumentReader&, ParameterSettings&);

/** Sets the processor up as a DAW's offline bounce sets it up: numChannels in
    and out, transport playing from the first sample, non-real-time (so the
    pitch analysis keeps pace and runs repeat exactly), the parameters set,
    and prepared. The transport must outlive the processor's use of it. */
void prepareForOfflineRun (AudioProcessor&, TransportPlayHead&, int numChannels, double sampleRate, int blockSize,
                           const ParameterSettings&);
