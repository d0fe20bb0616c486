// Loads the built plug-in bundles the way a host does and talks to them only
// through the host interface.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// One hosting format under test: the name labels gtest output and test names, makeFormat builds a
// new format object for each test so none is shared between tests, and bundle is the path handed
// to findAllTypesForFile.
struct FormatCase
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> makeFormat;
    juce::String bundle;
};

/** The bundle named by the environment variable, else the built one: the
    package test points these at the bundles unpacked from the package. */
juce::String bundleFromEnvironment (const char* variable, const juce::String& built)
{
    const auto* path = std::getenv (variable);
    // An empty value falls back to the built path just as an unset one does, so setting the
    // variable to nothing never points the test at an empty path.
    return path != nullptr && *path != 0 ? juce::String::fromUTF8 (path) : built;
}

/** The formats this build made, each with its bundle. */
std::vector<FormatCase> builtFormats()
{
    // A format is added only when its hosting support is compiled in; with neither, the list is
    // empty and the suite has no instances.
    std::vector<FormatCase> formats;
   #if JUCE_PLUGINHOST_VST3
    // The VST3 library sits in <bundle>/Contents/<platform folder>.
    const auto vst3Bundle = juce::File (ORAVEL_VST3_LIBRARY).getParentDirectory().getParentDirectory().getParentDirectory();
    formats.push_back ({ "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); },
                         bundleFromEnvironment ("ORAVEL_VST3_BUNDLE", vst3Bundle.getFullPathName()) });
   #endif
   #if JUCE_PLUGINHOST_LV2
    formats.push_back ({ "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); },
                         bundleFromEnvironment ("ORAVEL_LV2_BUNDLE", ORAVEL_LV2_BUNDLE) });
   #endif
    return formats;
}

// gtest finds this overload by argument-dependent lookup in the same namespace as FormatCase, so
// failure messages print the format name instead of raw bytes.
void PrintTo (const FormatCase& c, std::ostream* os) { *os << c.name; }

class HostedPlugin : public testing::TestWithParam<FormatCase>
{
protected:
    // Scanning must find exactly one description; a bundle holding zero or several plug-ins fails
    // here, and a fatal failure in SetUp stops gtest from running the test body. The instance is
    // then created at 48 kHz for 256-sample blocks.
    void SetUp() override
    {
        format = GetParam().makeFormat();
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, GetParam().bundle);
        ASSERT_EQ (found.size(), 1) << "no plug-in in " << GetParam().bundle;
        // The description is copied out because found owns its elements and frees them when SetUp
        // returns.
        description = *found[0];

        juce::String error;
        instance = format->createInstanceFromDescription (description, 48000.0, 256, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    // Members are destroyed in reverse order, so the instance goes before the format that created
    // it.
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// Linear search on the display name cut to 100 characters; the first match wins, and null means no
// match, which every caller asserts against.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}
} // namespace

TEST_P (HostedPlugin, DescribesItselfAndItsParameters)
{
    EXPECT_EQ (description.name, "Tavrin Oravel");
    EXPECT_EQ (instance->getName(), "Tavrin Oravel");
    EXPECT_FALSE (description.isInstrument);

    struct Expected { const char* name; const char* lowText; const char* highText; };
    for (const auto& e : { Expected { "Mix", "0", "125" }, Expected { "Output Gain", "-12", "12" } })
    {
        auto* p = findParameter (*instance, e.name);
        ASSERT_NE (p, nullptr) << e.name;
        EXPECT_TRUE (p->getText (0.0f, 32).startsWith (e.lowText)) << p->getText (0.0f, 32);
        EXPECT_TRUE (p->getText (1.0f, 32).startsWith (e.highText)) << p->getText (1.0f, 32);
        // The expected default follows from each range: Mix defaults to its low end, 0, and Output
        // Gain to 0 dB, which is (0 + 12) / 24 = 0.5 of -12 to 12 dB.
        EXPECT_FLOAT_EQ (p->getValue(), e.lowText == juce::String ("0") ? 0.0f : 0.5f);
    }

    EXPECT_NE (findParameter (*instance, "Bypass"), nullptr);
}

TEST_P (HostedPlugin, StateRoundTripsThroughTheHostInterface)
{
    auto* mix = findParameter (*instance, "Mix");
    auto* gain = findParameter (*instance, "Output Gain");
    ASSERT_TRUE (mix != nullptr && gain != nullptr);

    // Buses are enabled before prepareToPlay so the plug-in is prepared for the stereo buffer that
    // is passed in.
    instance->enableAllBuses();
    instance->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    // The output level of a constant input at mix 0 shows the output gain
    // the plug-in itself is using.
    const auto outputLevel = [&]
    {
        // Three blocks per reading let any smoothing that spans one block finish before the last
        // sample is read, and each dispatch-loop run lets messages the plug-in posted be handled.
        for (int i = 0; i < 3; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, 64);
            instance->processBlock (buffer, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        return buffer.getSample (0, 63);
    };

    mix->setValueNotifyingHost (0.0f);
    gain->setValueNotifyingHost (0.75f);   // +6 dB
    EXPECT_NEAR (outputLevel(), 0.25f * 1.9953f, 1e-3f);

    juce::MemoryBlock state;
    // The state is captured while the gain is at +6 dB, so restoring it has to bring that level
    // back.
    instance->getStateInformation (state);

    gain->setValueNotifyingHost (0.25f);   // -6 dB
    EXPECT_NEAR (outputLevel(), 0.25f * 0.5012f, 1e-3f);

    instance->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (outputLevel(), 0.25f * 1.9953f, 1e-3f);
    // The restored gain has to be reported to the host as well as heard; the tolerance allows for
    // the parameter's step size.
    EXPECT_NEAR (gain->getValue(), 0.75f, 0.005f);
}

TEST_P (HostedPlugin, ProcessesBlocks)
{
    instance->enableAllBuses();
    instance->prepareToPlay (48000.0, 256);

    auto* mix = findParameter (*instance, "Mix");
    ASSERT_NE (mix, nullptr);
    mix->setValueNotifyingHost (0.8f);

    // processBlock works in place on a single buffer, so it needs as many channels as the larger
    // of the input and output counts.
    juce::AudioBuffer<float> buffer (juce::jmax (instance->getTotalNumInputChannels(),
                                                 instance->getTotalNumOutputChannels()), 256);
    juce::MidiBuffer midi;
    ASSERT_GE (buffer.getNumChannels(), 2);

    for (int block = 0; block < 20; ++block)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (block * 256 + i)));

        instance->processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }

    // Only channel 0 of the final block is checked, to show the plug-in still passes signal rather
    // than silence.
    EXPECT_GT (buffer.getMagnitude (0, 0, 256), 0.01f);
    instance->releaseResources();
}

// Each test name gets the format as a suffix, for example
// Formats/HostedPlugin.ProcessesBlocks/VST3.
INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, testing::ValuesIn (builtFormats()),
    [] (const testing::TestParamInfo<FormatCase>& info) { return std::string (info.param.name); });

int main (int argc, char** argv)
{
    // The JUCE initialiser is created before any test and lives until main returns, so the message
    // manager that runDispatchLoopUntil drives exists throughout.
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
