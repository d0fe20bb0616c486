#pragma once

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>

/** The frame of a tool's main. Answers -h and --help with the usage; arguments
    that parse(args, error) refuses end in one error line and the usage (exit
    code 2). Otherwise run(settings, ok) runs with a message manager, as in a
    host, and its one-line summary goes to the output, or, when it failed, to
    the error stream after the tool's name (exit code 1); an empty one is not
    printed. */
template <typename Parse, typename Run>
int runTool (int argc, char* argv[], const char* name, const char* usage, Parse&& parse, Run&& run)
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
    const auto settings = parse (args, error);
    if (! settings)
    {
        std::cerr << name << ": " << error << "\n" << usage;
        return 2;
    }

    // A reader that closes an output pipe early makes a write fail with an
    // error line instead of ending the process without a word.
    std::signal (SIGPIPE, SIG_IGN);

    juce::ScopedJuceInitialiser_GUI juce;

    bool ok = false;
    const juce::String summary = run (*settings, ok);
    // A run that has printed its own report returns nothing more to print.
    if (summary.isNotEmpty() && ok)
        std::cout << summary << std::endl;
    else if (summary.isNotEmpty())
        std::cerr << name << ": " << summary << std::endl;

    return ok ? 0 : 1;
}
