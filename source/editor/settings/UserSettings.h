#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** The per-user settings file "TavrinOravel/Settings.xml" in the user's
    application-data folder, shared by every instance of the plug-in in every
    host. Each use opens it afresh and closes it at once, so the last writer
    wins for every key. A missing or malformed file reads as empty, and a
    failed save is not reported: callers read with their own defaults. */
std::unique_ptr<juce::PropertiesFile> openUserSettings();

/** Opens the settings file, stores the flag (as 1 or 0) and saves it only
    when its value changed. */
void writeBoolSetting (juce::StringRef key, bool value);
