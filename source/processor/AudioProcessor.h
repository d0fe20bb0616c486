/*
 * Declares the plug-in processor and the relaxed atomics through which the audio thread hands
 * meters, filter shapes and transport state to the editor. Both processBlock entries lead to
 * processBlockWithBypass. It reads the transport, meters the input and feeds a decimated mono copy
 * to the pitch worker. It then runs the equaliser chain through processWet in pieces no longer
 * than maximumBlockSize, and meters the output. prepareToPlay must run first: it creates the
 * worker and sizes the decimation buffer and the dry copy.
 */
#pragma once

#include "processor/OutputBlend.h"
#include "processor/equaliser/EqualiserChain.h"
#include "processor/pitch/PitchAnalysisWorker.h"
#include "processor/WaveformFeed.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** Values the audio thread writes once per block for the editor to draw. Each
    is an independent relaxed atomic: readers may see fields one block apart. */
struct PublishedDisplayValues
{
    // Index 0 is left and 1 is right; a mono buffer shows its one channel on both. Each holds a
    // linear peak envelope in dB, starting at -100.
    std::array<std::atomic<float>, 2> inputLevelDb { -100.0f, -100.0f };
    std::array<std::atomic<float>, 2> outputLevelDb { -100.0f, -100.0f };
    std::atomic<float> shelfGainDb { 0.0f };
    // clearHarmonicDisplay zeroes these gains, shelfGainDb and fundamentalHz, but leaves the
    // frequencies and Qs as last published.
    std::array<std::atomic<float>, 4> harmonicGainDb {};
    std::atomic<float> shelfFrequency { 0.0f };
    std::atomic<float> shelfQ { 1.0f };
    std::array<std::atomic<float>, 4> harmonicFrequency {};
    std::array<std::atomic<float>, 4> harmonicQ {};
    std::atomic<float> fundamentalHz { 0.0f };
    std::atomic<bool> isBypassed { false };
    std::atomic<bool> isHostPlaying { false };
};

/** The plug-in's processor: parameters, saved state and the signal engine.
    Its audio-thread half (prepare, reset, processBlock) is in BlockProcessing.cpp. */
class AudioProcessor final : public juce::AudioProcessor
{
public:
    AudioProcessor();
    ~AudioProcessor() override;

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState apvts;

    PublishedDisplayValues display;
    // Fed the channel average of the wet signal between the tonal and resonance stages, only while
    // openEditorCount is above zero.
    WaveformFeed waveform;

    // Set to ceil(sampleRate / 48000), so 44100 gives 1, 96000 gives 2 and 192000 gives 4; the
    // pitch worker runs at sampleRate divided by this.
    int getAnalysisDecimation() const noexcept { return analysisDecimation; }
    // Null until the first prepareToPlay, which creates the worker.
    const PitchAnalysisWorker* getPitchWorker() const noexcept { return pitchWorker.get(); }
    const EqualiserChain& getEqualiserChain() const noexcept { return chain; }
    // Plain floats set on the audio thread by copyPitchResult; the confidence is clamped to 0..1.
    float getDetectedPitchHz() const noexcept { return detectedPitchHz; }
    float getDetectedPitchConfidence() const noexcept { return detectedPitchConfidence; }

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void processBlockWithBypass (juce::AudioBuffer<float>&, bool bypassed) noexcept;
    void resetEngine() noexcept;
    bool readTransportPlaying() noexcept;
    void clearUnusedOutputs (juce::AudioBuffer<float>&, int firstChannel) const noexcept;
    void clearHarmonicDisplay() noexcept;
    void publishHarmonicDisplay() noexcept;
    // True only offline, when the worker took in the earlier blocks within 2000 ms; after one
    // timeout it returns false until the next prepareToPlay.
    bool waitForAnalysisWhenOffline();
    void copyPitchResult() noexcept;
    void feedAnalysis (const juce::AudioBuffer<float>&) noexcept;
    void updateMeter (const juce::AudioBuffer<float>&, std::array<float, 2>& envelopes,
                      std::array<std::atomic<float>, 2>& levelsDb) noexcept;
    void processWet (juce::AudioBuffer<float>&, int offsetInBlock, float mixPercent, float mix) noexcept;

    // Read once per block with relaxed loads. Bypass counts as on at 0.5 or more, eqMix is a
    // percentage that is divided by 100 and capped at 1, and outputGain is in dB.
    std::atomic<float>& eqMix;
    std::atomic<float>& outputGain;
    std::atomic<float>& bypass;

    // Declared after apvts and before the engine: destroyed after the engine
    // and before the parameters, as the worker must stop before apvts goes.
    std::unique_ptr<PitchAnalysisWorker> pitchWorker;

    EqualiserChain chain;
    juce::AudioBuffer<float> dryBuffer;
    OutputBlend outputBlend;
    int maximumBlockSize = 1; // as promised by prepareToPlay

    int analysisDecimation = 1;
    int decimationCount = 0;
    float decimationSum = 0.0f;
    // Holds ceil(maxBlock / analysisDecimation) + 1 values, e.g. 257 for 512 samples at 96 kHz;
    // feedAnalysis drops decimated values beyond it.
    std::vector<float> decimatedBlock;
    // A change from false to true while playing calls resetEngine once, so analysis and filters
    // start fresh with the transport.
    bool transportWasRunning = false;
    bool hostReportedPlaying = true; // the latest play head position's, until one comes
    bool offlineAnalysisUnresponsive = false;

    float detectedPitchHz = 0.0f, detectedPitchConfidence = 0.0f;

    // Linear peak envelopes stepped once per block with the 5 ms attack and 800 ms release
    // coefficients from prepareToPlay; a non-finite value drops them to 0.
    std::array<float, 2> inputMeterEnvelope {}, outputMeterEnvelope {};
    float meterAttack = 0.0f, meterRelease = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessor)
};
