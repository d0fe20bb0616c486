#pragma once

/** The S-curve x² (3 - 2x): 0 at 0, 1 at 1 and flat at both ends, so that the
    animated amounts ease in and out of their ranges. */
constexpr float smoothstep (float x) noexcept
{
    return x * x * (3.0f - 2.0f * x);
}
