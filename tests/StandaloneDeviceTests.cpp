#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

#if JucePlugin_Build_Standalone && JUCE_LINUX
TEST (StandaloneDevices, JackIsOfferedBesideAlsa)
{
    // The device types the Standalone's audio settings list, from the same
    // build of JUCE's device code.
    juce::AudioDeviceManager deviceManager;
    juce::OwnedArray<juce::AudioIODeviceType> types;
    deviceManager.createAudioDeviceTypes (types);

    juce::StringArray names;
    for (auto* type : types)
        names.add (type->getTypeName());

    EXPECT_TRUE (names.contains ("ALSA")) << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains ("JACK")) << names.joinIntoString (", ");
}
#endif
