#include "processor/pitch/PitchDetector.h"

PitchDetector::PitchDetector (const PitchAnalysisSettings& s)
    : settings (s),
      geometry (PitchFrameGeometry::from (s)),
      yin (s, geometry),
      tracker (geometry.binCount, geometry.transitionWidth, s.voicedStayProbability, s.unvoicedStayProbability),
      inputRing ((size_t) (std::max (0, s.reserveSamples) + geometry.windowLength + geometry.hop)),
      frame ((size_t) geometry.windowLength)
{
}

void PitchDetector::reset() noexcept
{
    std::fill (inputRing.begin(), inputRing.end(), 0.0f);
    ringWritePosition = 0;
    ringFill = 0;
    samplesSinceFrame = 0;
    framesAnalysed = 0;
    tracker.reset();
    result = {};
}

void PitchDetector::process (const float* samples, int count) noexcept
{
    if (count <= 0)
        return;

    // Only the newest capacity samples can ever be part of a frame.
    const auto capacity = (int) inputRing.size();
    const auto skipped = std::max (0, count - capacity);

    for (int i = skipped; i < count; ++i)
    {
        inputRing[(size_t) ringWritePosition] = samples[i];
        ringWritePosition = ringWritePosition + 1 == capacity ? 0 : ringWritePosition + 1;
    }

    ringFill = std::min (capacity, ringFill + count);
    samplesSinceFrame += count;

    const auto frames = samplesSinceFrame / geometry.hop;
    if (frames == 0)
        return;

    // Oldest frame first. One call may carry several blocks (the worker hands
    // over more at once when it has fallen behind); the oldest of their
    // frames may no longer be in the ring, so a frame that cannot be formed
    // is skipped and the newer ones are still analysed.
    for (int f = 0; f < frames; ++f)
    {
        const auto samplesBeforeNewest = (frames - 1 - f) * geometry.hop;
        if (samplesBeforeNewest + geometry.windowLength <= ringFill)
            analyseFrameEndingBeforeNewest (samplesBeforeNewest);
    }

    // Samples past the last whole hop do not carry over: the next frame ends
    // at least one hop after the next call's first sample.
    samplesSinceFrame = 0;
}

void PitchDetector::analyseFrameEndingBeforeNewest (int samplesBeforeNewest) noexcept
{
    const auto capacity = (int) inputRing.size();
    const auto length = geometry.windowLength;
    auto start = (ringWritePosition - samplesBeforeNewest - length) % capacity;
    if (start < 0)
        start += capacity;

    const auto firstPart = std::min (length, capacity - start);
    std::copy_n (inputRing.begin() + start, firstPart, frame.begin());
    std::copy_n (inputRing.begin(), length - firstPart, frame.begin() + firstPart);

    const auto voicedProbability = yin.analyse (frame.data());
    const auto decision = tracker.step (yin.getObservations().data(), voicedProbability);

    const auto energy = ProbabilisticYin::sumOfSquares (frame.data(), length);
    result.probability = decision.probability;
    result.rms = (float) std::sqrt (energy / length);
    result.pitchHz = decision.voiced && decision.probability >= settings.minimumVoicedProbability
                             && result.rms >= settings.minimumRms
                         ? settings.minimumFrequency * std::exp2 ((float) decision.bin / PitchFrameGeometry::binsPerOctave)
                         : 0.0f;
    ++framesAnalysed;
}
