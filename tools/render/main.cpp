// oravel-render: runs the plug-in's processor offline over a WAV file (or a
// built-in demo tone) and writes the processed result.

#include "RenderJob.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>

namespace
{
constexpr auto usage =
    "usage: oravel-render [INPUT.wav] [-o OUTPUT.wav] [--mix PERCENT] [--gain DB] [--bypass] [--block N]\n"
    "                     [--pitch-log FILE]\n"
    "  Without INPUT, renders a built-in demo tone to oravel-demo.wav.\n"
    "  --mix 0..125 (default 100), --gain -12..12 dB (default 0), --block samples per block (default 512).\n"
    "  --pitch-log writes one line per block: time_s detected_hz probability.\n";
}

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.contains ("-h") || args.contains ("--help"))
    {
        std::cout << usage;
        return 0;
    }

    juce::String error;
    const auto settings = parseRenderArguments (args, error);
    if (! settings)
    {
        std::cerr << "oravel-render: " << error << "\n" << usage;
        return 2;
    }

    // A reader that closes the pitch log's pipe early makes a write fail with
    // an error line instead of ending the process without a word.
    std::signal (SIGPIPE, SIG_IGN);

    // The processor's parameters expect a message manager, as in a host.
    juce::ScopedJuceInitialiser_GUI juce;

    bool ok = false;
    const auto summary = runRender (*settings, ok);
    (ok ? std::cout : std::cerr) << (ok ? "" : "oravel-render: ") << summary << std::endl;
    return ok ? 0 : 1;
}
