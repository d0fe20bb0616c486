// oravel-render: runs the plug-in's processor offline over a WAV file (or a
// built-in demo tone) and writes the processed result.

#include "RenderJob.h"
#include "common/ToolMain.h"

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
    return runTool (argc, argv, "oravel-render", usage, parseRenderArguments, runRender);
}
