#pragma once

#include "displays/WaveComponent.h"

/** Moves the figure one frame on, as the editor's frame callback does, so
    that no frame repeats the last. */
inline void animateFigure (WaveComponent& wave, int& frame)
{
    for (auto& layer : wave.layers)
        layer.rotation += 0.01f;

    wave.morphScale = 1.0f + 0.1f * (float) (frame++ % 10) / 10.0f;
}
