#pragma once

#include "common/OfflineProcessor.h"

#include <juce_core/juce_core.h>

#include <optional>

/** What the command line asks for. */
struct RenderSettings
{
    juce::File input;           // none: the built-in demo
    juce::File output;
    juce::File pitchLog;        // none: no log
    ParameterSettings parameters;
    int blockSize = 512;
};

/** Parses the arguments after the program name; on failure returns nothing
    and sets error to a one-line message. */
std::optional<RenderSettings> parseRenderArguments (const juce::StringArray& args, juce::String& error);

/** Runs the processor over the input offline and writes the output. Returns
    the one-line summary, or an error message with ok set to false. */
juce::String runRender (const RenderSettings&, bool& ok);
