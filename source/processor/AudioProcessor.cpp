/*
 * Defines the plug-in's processor: two float parameters and a bool bypass held in a value tree
 * state, whose raw values are bound to references at construction. Input and output must be mono
 * or stereo and must match. The state is saved as the value tree's XML. Restoring checks the root
 * tag and repairs non-numeric values before handing the tree to the state object, and an editor is
 * made on request.
 */
#include "processor/AudioProcessor.h"

#include "editor/AudioProcessorEditor.h"
#include "processor/Parameters.h"

#include <cmath>

namespace
{
constexpr auto stateTreeType = "Parameters";

// A restored "value" that is not a finite number would reach the audio
// thread as NaN or infinity; such an entry keeps the parameter's current value.
void replaceNonFiniteValues (juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& state)
{
    // Only PARAM children directly under the root are examined, and entries without a value
    // attribute are skipped.
    for (auto* param : xml.getChildWithTagNameIterator ("PARAM"))
    {
        if (! param->hasAttribute ("value"))
            continue;

        const auto text = param->getStringAttribute ("value").trim();
        const auto value = text.getDoubleValue();
        // The text itself is also searched, so a spelling such as "inf" or "-NaN" counts as
        // non-finite whatever the number parse returns.
        const auto parsesAsNonFinite = text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf");

        if (std::isfinite (value) && ! parsesAsNonFinite)
            continue;

        // A known id gets the parameter's current value written back, so restoring keeps it. An
        // unknown id loses its value attribute.
        if (auto* raw = state.getRawParameterValue (param->getStringAttribute ("id")))
            param->setAttribute ("value", (double) raw->load());
        else
            param->removeAttribute ("value");
    }
}
} // namespace

AudioProcessor::AudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, stateTreeType, createParameterLayout()),
      eqMix (*apvts.getRawParameterValue (Parameters::eqMix.id)),
      outputGain (*apvts.getRawParameterValue (Parameters::outputGain.id)),
      bypass (*apvts.getRawParameterValue (Parameters::bypass.id))
{
}

AudioProcessor::~AudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout AudioProcessor::createParameterLayout()
{
    const auto makeFloat = [] (const Parameters::Float& p)
    {
        // Range, step and default come from the Parameters entry, and the version hint goes into
        // the ParameterID.
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { p.id, p.versionHint }, p.name,
                                                            juce::NormalisableRange<float> (p.minimum, p.maximum, p.interval),
                                                            p.defaultValue);
    };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (makeFloat (Parameters::eqMix));
    layout.add (makeFloat (Parameters::outputGain));
    // This bool is the parameter that getBypassParameter hands to the host as its bypass.
    layout.add (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { Parameters::bypass.id, Parameters::bypass.versionHint }, Parameters::bypass.name,
        Parameters::bypass.defaultValue));
    return layout;
}

const juce::String AudioProcessor::getName() const { return "Tavrin Oravel"; }
double AudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool AudioProcessor::acceptsMidi() const { return false; }
bool AudioProcessor::producesMidi() const { return false; }
bool AudioProcessor::isMidiEffect() const { return false; }
bool AudioProcessor::hasEditor() const { return true; }
// There is a single unnamed program, and switching or renaming it does nothing.
int AudioProcessor::getNumPrograms() { return 1; }
int AudioProcessor::getCurrentProgram() { return 0; }
void AudioProcessor::setCurrentProgram (int) {}
const juce::String AudioProcessor::getProgramName (int) { return {}; }
void AudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorParameter* AudioProcessor::getBypassParameter() const
{
    return apvts.getParameter (Parameters::bypass.id);
}

juce::AudioProcessorEditor* AudioProcessor::createEditor()
{
    // The host owns and deletes the returned editor.
    return new AudioProcessorEditor (*this);
}

bool AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    // Stereo in with mono out is refused, as is any layout with other channel counts.
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // When createXml yields null, destData is left as it is.
    if (const auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    // Data that is not XML, or whose root tag is not the state's type, is ignored, and the current
    // state is kept.
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType()))
        return;

    replaceNonFiniteValues (*xml, apvts);
    apvts.replaceState (juce::ValueTree::fromXml (*xml));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The plug-in wrapper calls this entry point to create each instance.
    return new AudioProcessor();
}
