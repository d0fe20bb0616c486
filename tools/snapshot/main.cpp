// oravel-snapshot: builds the plug-in's processor and editor offscreen, plays
// audio through them and writes the editor as a PNG, to see the interface
// without a host.

#include "SnapshotJob.h"
#include "common/PrivateSettingsFolder.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
constexpr auto usage =
    "usage: oravel-snapshot [INPUT.wav] -o OUT.png [--size WxH] [--scale S] [--seconds T] [--mix PERCENT] [--gain DB]\n"
    "                       [--bypass] [--update-available VERSION] [--menu]\n"
    "  Without INPUT, plays the renderer's demo tone. Defaults: --size 800x572 (set as a host would,\n"
    "  so other shapes show the letterbox), --scale 1 (the display's scale factor), --seconds 3,\n"
    "  --mix 100, --gain 0. --update-available shows the update notice; --menu opens the settings menu.\n";
} // namespace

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
    const auto settings = parseSnapshotArguments (args, error);
    if (! settings)
    {
        std::cerr << "oravel-snapshot: " << error << "\n" << usage;
        return 2;
    }

    // The picture must neither depend on nor change the user's own settings.
    const PrivateSettingsFolder settingsFolder;
    if (! settingsFolder.isInUse())
    {
        std::cerr << "oravel-snapshot: cannot set up a private settings folder" << std::endl;
        return 1;
    }

    // Components and the processor's parameters expect a message manager, as in a host.
    juce::ScopedJuceInitialiser_GUI juce;

    bool ok = false;
    const auto summary = runSnapshot (*settings, ok);
    (ok ? std::cout : std::cerr) << (ok ? "" : "oravel-snapshot: ") << summary << std::endl;
    return ok ? 0 : 1;
}
