// The audio-thread side of AudioProcessor: preparation, reset and the block
// processing of the wet/dry engine.

#include "processor/AudioProcessor.h"
#include "processor/dsp/Levels.h"

#include <algorithm>
#include <cmath>

namespace
{
float channelPeak (const juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    if (buffer.hasBeenCleared())
        return 0.0f;

    return buffer.getMagnitude (channel, 0, buffer.getNumSamples());
}
} // namespace

void AudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto maxBlock = juce::jmax (1, maximumExpectedSamplesPerBlock);
    maximumBlockSize = maxBlock;

    analysisDecimation = (int) std::ceil (sampleRate / 48000.0);
    if (analysisDecimation < 2)
        analysisDecimation = 1;

    decimatedBlock.resize ((size_t) ((maxBlock + analysisDecimation - 1) / analysisDecimation + 1));
    decimationCount = 0;
    decimationSum = 0.0f;

    if (pitchWorker == nullptr)
        pitchWorker = std::make_unique<PitchAnalysisWorker>();

    pitchWorker->restart (sampleRate / analysisDecimation, (int) decimatedBlock.size());
    offlineAnalysisUnresponsive = false;

    chain.prepare ({ sampleRate, (juce::uint32) maxBlock, (juce::uint32) getTotalNumOutputChannels() });

    const auto dryChannels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels());
    if (dryBuffer.getNumChannels() != dryChannels || dryBuffer.getNumSamples() < maxBlock)
        dryBuffer.setSize (dryChannels, maxBlock);

    waveform.waveformSampleRate.store ((float) sampleRate);

    // Meter ballistics are applied once per block: 5 ms attack, 800 ms release.
    const auto blockRate = sampleRate / maxBlock;
    meterAttack = (float) Levels::onePoleDecay (blockRate, 0.005);
    meterRelease = (float) Levels::onePoleDecay (blockRate, 0.8);

    reset();
}

void AudioProcessor::reset()
{
    resetEngine();
    outputBlend.reset();
}

void AudioProcessor::resetEngine() noexcept
{
    if (pitchWorker != nullptr)
        pitchWorker->requestReset();

    decimationCount = 0;
    decimationSum = 0.0f;
    chain.reset();
    clearHarmonicDisplay();
}

void AudioProcessor::releaseResources()
{
    chain.releaseResources();
}

bool AudioProcessor::readTransportPlaying() noexcept
{
    // The Standalone's play head never says it plays, though its input is live.
    if (wrapperType == wrapperType_Standalone)
        return true;

    // Some hosts report the transport only when it changes (an LV2 host may
    // send a position only then), others not at all: a block without a
    // position carries on the latest one, and until one has come the
    // transport counts as playing.
    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            hostReportedPlaying = position->getIsPlaying();

    return hostReportedPlaying;
}

void AudioProcessor::clearUnusedOutputs (juce::AudioBuffer<float>& buffer, int firstChannel) const noexcept
{
    const auto last = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    for (int ch = juce::jmax (0, firstChannel); ch < last; ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}

void AudioProcessor::clearHarmonicDisplay() noexcept
{
    display.shelfGainDb.store (0.0f, std::memory_order_relaxed);
    for (auto& gain : display.harmonicGainDb)
        gain.store (0.0f, std::memory_order_relaxed);
    display.fundamentalHz.store (0.0f, std::memory_order_relaxed);
}

void AudioProcessor::publishHarmonicDisplay() noexcept
{
    const auto values = chain.getHarmonicDisplayValues();

    display.shelfGainDb.store (values.shelfGainDb, std::memory_order_relaxed);
    display.shelfFrequency.store (values.shelfFrequency, std::memory_order_relaxed);
    display.shelfQ.store (values.shelfQ, std::memory_order_relaxed);
    display.fundamentalHz.store (values.fundamentalHz, std::memory_order_relaxed);

    for (size_t k = 0; k < values.harmonicGainDb.size(); ++k)
    {
        display.harmonicGainDb[k].store (values.harmonicGainDb[k], std::memory_order_relaxed);
        display.harmonicFrequency[k].store (values.harmonicFrequency[k], std::memory_order_relaxed);
        display.harmonicQ[k].store (values.harmonicQ[k], std::memory_order_relaxed);
    }
}

void AudioProcessor::updateMeter (const juce::AudioBuffer<float>& buffer, std::array<float, 2>& envelopes,
                                  std::array<std::atomic<float>, 2>& levelsDb) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto left = numChannels > 0 ? channelPeak (buffer, 0) : 0.0f;
    const auto right = numChannels >= 2 ? channelPeak (buffer, 1) : left;
    const std::array<float, 2> peaks { left, right };

    for (size_t side = 0; side < 2; ++side)
    {
        auto& envelope = envelopes[side];

        if (envelope <= peaks[side])
            envelope = (envelope - peaks[side]) * meterAttack + peaks[side];
        else
            envelope *= meterRelease;

        // One infinite or NaN sample from the host must not stop the meter for good.
        if (! std::isfinite (envelope))
            envelope = 0.0f;

        levelsDb[side].store (Levels::gainToDecibels (envelope), std::memory_order_relaxed);
    }
}

void AudioProcessor::feedAnalysis (const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    const auto channelScale = numChannels > 0 ? 1.0f / (float) numChannels : 1.0f;
    const auto* const* channels = buffer.getArrayOfReadPointers();
    size_t appended = 0;

    if (analysisDecimation == 1)
    {
        // Up to 48 kHz every sample is a decimated sample of its own, and its
        // running sum starts at 0: the same operations as below, in passes
        // over the block that the compiler vectorises.
        jassert (decimationCount == 0);
        appended = juce::jmin ((size_t) numSamples, decimatedBlock.size());
        auto* decimated = decimatedBlock.data();
        std::fill_n (decimated, appended, 0.0f);

        for (int ch = 0; ch < numChannels; ++ch)
            for (size_t i = 0; i < appended; ++i)
                decimated[i] += channels[ch][i];

        for (size_t i = 0; i < appended; ++i)
            decimated[i] = 0.0f + decimated[i] * channelScale;
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            float sum = 0.0f;
            for (int ch = 0; ch < numChannels; ++ch)
                sum += channels[ch][i];

            decimationSum += sum * channelScale;

            if (++decimationCount >= analysisDecimation)
            {
                if (appended < decimatedBlock.size())
                    decimatedBlock[appended++] = decimationSum / (float) decimationCount;

                decimationSum = 0.0f;
                decimationCount = 0;
            }
        }
    }

    if (appended > 0 && pitchWorker != nullptr)
        pitchWorker->push (decimatedBlock.data(), (int) appended);
}

void AudioProcessor::copyPitchResult() noexcept
{
    if (pitchWorker != nullptr)
    {
        detectedPitchHz = pitchWorker->getLatestPitchHz();
        detectedPitchConfidence = juce::jlimit (0.0f, 1.0f, pitchWorker->getLatestProbability());
    }
}

bool AudioProcessor::waitForAnalysisWhenOffline()
{
    // Offline (a bounce) the host may run far faster than real time; waiting
    // for the worker to take in the earlier blocks makes the render equal to
    // a real-time run whose analysis keeps up, and repeatable. A worker that
    // does not answer in time is not waited for again until the next prepare.
    constexpr int offlineWaitTimeoutMs = 2000;

    if (! isNonRealtime() || pitchWorker == nullptr || offlineAnalysisUnresponsive)
        return false;

    if (! pitchWorker->waitUntilConsumed (offlineWaitTimeoutMs))
        offlineAnalysisUnresponsive = true;

    return ! offlineAnalysisUnresponsive;
}

void AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockWithBypass (buffer, bypass.load (std::memory_order_relaxed) >= 0.5f);
}

void AudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockWithBypass (buffer, true);
}

void AudioProcessor::processBlockWithBypass (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    const auto hostPlaying = readTransportPlaying();
    display.isHostPlaying.store (hostPlaying, std::memory_order_relaxed);
    display.isBypassed.store (bypassed, std::memory_order_relaxed);

    const auto mixPercent = eqMix.load (std::memory_order_relaxed);
    const auto mix = juce::jmin (1.0f, mixPercent / 100.0f);
    outputBlend.startBlock ({ .mix = mix,
                              .gain = Levels::decibelsToGain (outputGain.load (std::memory_order_relaxed)),
                              .bypassed = bypassed },
                            buffer.getNumSamples());

    if (outputBlend.passesInputUntouched())
    {
        clearHarmonicDisplay();
        clearUnusedOutputs (buffer, getMainBusNumInputChannels());
        return;
    }

    juce::ScopedNoDenormals noDenormals;

    clearUnusedOutputs (buffer, getTotalNumInputChannels());
    updateMeter (buffer, inputMeterEnvelope, display.inputLevelDb);

    if (! outputBlend.needsWet())
    {
        outputBlend.applyWithoutWet (buffer);
        clearHarmonicDisplay();
        updateMeter (buffer, outputMeterEnvelope, display.outputLevelDb);
        return;
    }

    if (hostPlaying)
    {
        const auto analysisCaughtUp = waitForAnalysisWhenOffline();

        if (! transportWasRunning)
        {
            resetEngine();
            transportWasRunning = true;
        }

        // Offline, the result is taken before this block is handed over, so it
        // never depends on how far the worker has got with it.
        if (analysisCaughtUp)
            copyPitchResult();

        feedAnalysis (buffer);

        if (! analysisCaughtUp)
            copyPitchResult();
    }
    else
    {
        transportWasRunning = false;
        copyPitchResult();
    }

    // The stages' scratch holds the promised block size: a longer block goes
    // through in pieces of that size, so nothing grows on the audio thread.
    const auto numSamples = buffer.getNumSamples();

    for (int start = 0; start < numSamples; start += maximumBlockSize)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        juce::jmin (maximumBlockSize, numSamples - start));
        processWet (piece, start, mixPercent, mix);
    }

    // A block that crossfades into the bypass shows what the bypass shows.
    if (bypassed)
        clearHarmonicDisplay();

    updateMeter (buffer, outputMeterEnvelope, display.outputLevelDb);
}

void AudioProcessor::processWet (juce::AudioBuffer<float>& buffer, int offsetInBlock, float mixPercent, float mix) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    dryBuffer.setSize (numChannels, numSamples, false, false, true);
    for (int ch = 0; ch < numChannels; ++ch)
        dryBuffer.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    chain.processTonalStages (buffer, mixPercent, detectedPitchHz, detectedPitchConfidence);
    publishHarmonicDisplay();

    if (waveform.openEditorCount.load (std::memory_order_relaxed) > 0)
        waveform.pushChannelAverage (buffer, numSamples);

    chain.processResonanceAndCompensation (buffer, mix);
    outputBlend.blend (buffer, dryBuffer, offsetInBlock);
}
