// oravel-snapshot: builds the plug-in's processor and editor offscreen, plays
// audio through them and writes the editor as a PNG, to see the interface
// without a host.

#include "SnapshotJob.h"
#include "common/PrivateSettingsFolder.h"
#include "common/ToolMain.h"

namespace
{
constexpr auto usage =
    "usage: oravel-snapshot [INPUT] -o OUT.png [--size WxH] [--scale S] [--seconds T] [--mix PERCENT] [--gain DB]\n"
    "                       [--bypass] [--update-available VERSION] [--menu] [--focus-knob]\n"
    "  Without INPUT, plays the renderer's demo tone. Defaults: --size 800x572 (set as a host would,\n"
    "  so other shapes show the letterbox), --scale 1 (the display's scale factor), --seconds 3,\n"
    "  --mix 100, --gain 0. --update-available shows the update notice; --menu opens the settings menu;\n"
    "  --focus-knob gives the knob the keyboard focus, to show its focus mark.\n";
} // namespace

int main (int argc, char* argv[])
{
    return runTool (argc, argv, "oravel-snapshot", usage, parseSnapshotArguments, [] (const SnapshotSettings& settings, bool& ok)
    {
        // The picture must neither depend on nor change the user's own settings.
        const PrivateSettingsFolder settingsFolder;
        if (! settingsFolder.isInUse())
            return juce::String ("cannot set up a private settings folder");

        return runSnapshot (settings, ok);
    });
}
