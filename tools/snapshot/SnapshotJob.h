#pragma once

#include "common/OfflineProcessor.h"

#include <juce_core/juce_core.h>

#include <optional>

/** What the command line asks for. */
struct SnapshotSettings
{
    juce::File input;       // none: the renderer's demo signal
    juce::File output;
    int width = 800;        // the editor's bounds, as a host sets them
    int height = 572;
    float scale = 1.0f;     // the display's scale factor
    double seconds = 3.0;   // of audio played before the picture is taken
    ParameterSettings parameters;
    juce::String updateVersion; // none: no update notice
    bool openMenu = false;
    bool focusKnob = false;
};

/** Parses the arguments after the program name; on failure returns nothing
    and sets error to a one-line message. */
std::optional<SnapshotSettings> parseSnapshotArguments (const juce::StringArray& args, juce::String& error);

/** Plays the input through the processor with its editor open, stepping the
    editor's frames in the audio's time, and writes the editor as a PNG.
    Returns a one-line summary, or an error message with ok set to false.
    Needs a message manager; touches neither the network nor the user's
    settings (the caller points the settings folder elsewhere). */
juce::String runSnapshot (const SnapshotSettings&, bool& ok);
