#pragma once

#include "RenderJob.h"

/** Renders every input the settings name, on --jobs threads with a processor
    each, with progress bars while a terminal watches. One input written to a
    file returns its one-line summary (or its error, with ok false). A batch
    (several inputs, or an output folder) prints each failure on its own line
    to standard error as it happens and the summary table to standard output,
    returns nothing, and sets ok when every file was rendered. --quiet keeps
    the summary and the table back. */
juce::String runRender (const RenderSettings&, bool& ok);
