// oravel-render: runs the plug-in's processor offline over sound files (or a
// built-in demo tone) and writes the processed results.

#include "BatchRender.h"
#include "common/ToolMain.h"

namespace
{
// The help text handed to runTool together with the tool's name. It lists the accepted formats,
// the naming of outputs when -o is missing or names a folder, and the range and default of each
// option.
constexpr auto usage =
    "usage: oravel-render [INPUT] [-o OUTPUT] [options]\n"
    "       oravel-render INPUT... -o FOLDER/ [options]\n"
    "  Reads WAV (also RF64 and WAVE_FORMAT_EXTENSIBLE), AIFF, FLAC, Ogg Vorbis, Opus, MP3, CAF, W64 and whatever\n"
    "  else libsndfile reads, mono or stereo. Writes WAV, AIFF, FLAC, Ogg Vorbis, Opus or MP3, by the output's\n"
    "  extension (.wav .aif .aiff .flac .ogg .oga .opus .mp3).\n"
    "  Without INPUT, renders a built-in demo tone to oravel-demo.wav. Without -o, each result goes beside its\n"
    "  input as NAME.oravel.EXT. With several inputs, or -o ending in '/', -o names a folder that gets each\n"
    "  result under its input's name.\n"
    "  --mix 0..125        mix in percent (default 100)\n"
    "  --gain -12..12      output gain in dB (default 0)\n"
    "  --bypass            bypasses the processor\n"
    "  --block N           samples per block (default 512)\n"
    "  --format F          wav, aiff, flac, ogg, opus or mp3: the format of the outputs the tool names\n"
    "                      (default: the input's, or WAV for one it does not write)\n"
    "  --bits 16|24        integer PCM for WAV, AIFF and FLAC (default: 32-bit float; FLAC 24); 16 bits are dithered\n"
    "  --jobs N            files rendered at once (default: one per core)\n"
    "  --quiet             no summary, no progress; errors only\n"
    "  --pitch-log FILE    one line per block: time_s detected_hz probability\n"
    "  --report FILE.png   a picture of the render over time: levels, pitch, every cut\n";
}

// main only forwards argc and argv to runTool, along with the argument parser and the render
// function declared in BatchRender.h.
int main (int argc, char* argv[])
{
    return runTool (argc, argv, "oravel-render", usage, parseRenderArguments, runRender);
}
