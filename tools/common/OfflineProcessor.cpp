/*
 * Turns the --mix, --gain and --bypass options into ParameterSettings, then sets up a processor
 * for an offline run. prepareForOfflineRun works in a fixed order: bus layout, play head,
 * non-real-time mode and rate first, then the three parameters, and prepareToPlay last.
 */
#include "OfflineProcessor.h"

#include "processor/Parameters.h"

namespace
{
// Takes the value in the parameter's own units (percent, decibels, 0 or 1) and normalises it with
// convertTo0to1; the id must name a parameter the tree holds.
void setParameter (AudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

bool readParameterOption (ArgumentReader& reader, ParameterSettings& parameters)
{
    const auto& arg = reader.current();

    if (arg == "--mix")
    {
        // When reader.number yields no value, the setting keeps its previous value, but the option
        // still counts as recognised.
        if (const auto value = reader.number (Parameters::eqMix.minimum, Parameters::eqMix.maximum))
            parameters.mixPercent = (float) *value;
    }
    else if (arg == "--gain")
    {
        if (const auto value = reader.number (Parameters::outputGain.minimum, Parameters::outputGain.maximum))
            parameters.gainDb = (float) *value;
    }
    else if (arg == "--bypass")
    {
        parameters.bypass = true;
    }
    else
    {
        return false;
    }

    return true;
}

void prepareForOfflineRun (AudioProcessor& processor, TransportPlayHead& transport, int numChannels, double sampleRate,
                           int blockSize, const ParameterSettings& parameters)
{
    // Any count other than 1 gets stereo; the input and output layouts always match.
    const auto channelSet = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);
    processor.setBusesLayout (layout);

    processor.setPlayHead (&transport);
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    setParameter (processor, Parameters::eqMix.id, parameters.mixPercent);
    setParameter (processor, Parameters::outputGain.id, parameters.gainDb);
    setParameter (processor, Parameters::bypass.id, parameters.bypass ? 1.0f : 0.0f);
    processor.prepareToPlay (sampleRate, blockSize);
}
