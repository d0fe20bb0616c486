#pragma once

#include "editor/frame/FrameAmounts.h"

#include <array>

class WaveComponent;

namespace WaveAnimation
{
/** Writes one frame's animated fields into the wave's layers (those it has)
    and its morphScale, as one update batch: a field is written only when it
    moves past its tolerance (a turn only once it moves the outline by a
    pixel), and the wave repaints the figure once at the end of the batch when
    anything was written, never when nothing moved. */
void writeFrame (WaveComponent&, const FrameAmounts::Amounts&,
                 const std::array<float, FrameAmounts::numLayers>& rotations);
} // namespace WaveAnimation
