#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

/** While it lives, the user's home and configuration folder are a fresh
    temporary folder, so that the plug-in's user settings file is made there
    and the real user's settings are neither read nor changed (the snapshot
    tool, the tests and the benchmarks open editors). The environment is
    restored and the folder deleted at the end. */
class PrivateSettingsFolder
{
public:
    PrivateSettingsFolder()
        : savedHome (read ("HOME")),
          savedConfigHome (read ("XDG_CONFIG_HOME")),
          folder (makeUniqueFolder())
    {
        if (folder == juce::File())
            return;

        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~PrivateSettingsFolder()
    {
        restore ("HOME", savedHome);
        restore ("XDG_CONFIG_HOME", savedConfigHome);
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    const juce::File& getFolder() const noexcept { return folder; }

    /** True when the plug-in's settings now live inside the private folder. */
    bool isInUse() const { return settingsFile().isAChildOf (folder); }

    /** Where the plug-in keeps its user settings now. */
    static juce::File settingsFile()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
            .getChildFile ("TavrinOravel")
            .getChildFile ("Settings.xml");
    }

private:
    /** A new folder only this user can enter, made in one step: a name
        picked first and created after could be taken in between by another
        process (tests run in parallel) or planted in the shared temporary
        folder. Empty when it cannot be made. */
    static juce::File makeUniqueFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("oravel-home-XXXXXX")
                           .getFullPathName()
                           .toStdString();

        if (::mkdtemp (pattern.data()) == nullptr)
            return {};

        return juce::File (juce::String::fromUTF8 (pattern.c_str()));
    }

    static std::optional<std::string> read (const char* name)
    {
        if (const char* value = std::getenv (name))
            return value;

        return std::nullopt;
    }

    static void restore (const char* name, const std::optional<std::string>& value)
    {
        if (value.has_value())
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    std::optional<std::string> savedHome, savedConfigHome;
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (PrivateSettingsFolder)
};
