#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class AudioProcessor;

/** The plug-in's editor window. While it exists it is counted in the
    processor's openEditorCount, which lets the audio thread feed the
    waveform display. */
class AudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit AudioProcessorEditor (AudioProcessor&);
    ~AudioProcessorEditor() override;

    void resized() override;

private:
    AudioProcessor& processor;
    juce::GenericAudioProcessorEditor parameterView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorEditor)
};
