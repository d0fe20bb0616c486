/*
 * Opens the per-user settings file at a fixed path and writes single flags through it. Each write
 * opens, saves and closes the file on its own.
 */
#include "editor/settings/UserSettings.h"

std::unique_ptr<juce::PropertiesFile> openUserSettings()
{
    const auto file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("TavrinOravel")
                          .getChildFile ("Settings.xml");

    return std::make_unique<juce::PropertiesFile> (file, juce::PropertiesFile::Options());
}

void writeBoolSetting (juce::StringRef key, bool value)
{
    auto settings = openUserSettings();
    settings->setValue (key, value);
    settings->saveIfNeeded();
}
