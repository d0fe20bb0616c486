/*
 * Counts itself into the processor's waveform openEditorCount for as long as it exists, and fills
 * its whole window with a generic parameter editor. The destructor lowers the count but never
 * below zero.
 */
#include "AudioProcessorEditor.h"

#include "processor/AudioProcessor.h"

AudioProcessorEditor::AudioProcessorEditor (AudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), parameterView (p)
{
    processor.waveform.openEditorCount.fetch_add (1);
    addAndMakeVisible (parameterView);
    setSize (800, 572);
}

AudioProcessorEditor::~AudioProcessorEditor()
{
    // Never below 0, even if a host were to unbalance construction and destruction.
    auto count = processor.waveform.openEditorCount.load();
    // On failure, compare_exchange_weak reloads count, so a concurrent change is retried with the
    // fresh value.
    while (count > 0 && ! processor.waveform.openEditorCount.compare_exchange_weak (count, count - 1))
    {
    }
}

void AudioProcessorEditor::resized()
{
    parameterView.setBounds (getLocalBounds());
}
