#include "editor/frame/WaveAnimation.h"

#include "displays/WaveComponent.h"

#include <cmath>

namespace WaveAnimation
{
namespace
{
// How far an animated field must move before it is written and repainted:
// smaller steps do not visibly change the picture.
constexpr float shapeTolerance = 0.0005f;
constexpr float opacityTolerance = 0.001f;
constexpr float hueTolerance = 0.1f;

/** A turn waits until it moves the layer's outline by a pixel: the figure
    spins slowly, and smaller steps would repaint it every frame without a
    visible change. The outline reaches about this far, in layer sizes. */
constexpr float outlineReach = 1.2f;

float rotationTolerance (const WaveComponent& wave, const WaveLayer& layer) noexcept
{
    const auto reachInPixels = outlineReach * layer.radiusScale * layer.scale * wave.getRadius();
    return juce::jmax (shapeTolerance, 1.0f / juce::jmax (reachInPixels, 1.0f));
}

/** Batches writes into one repaint. Batches may nest; the outermost one
    repaints. */
class UpdateBatch
{
public:
    explicit UpdateBatch (WaveComponent& w) : wave (w) { ++wave.updateDepth; }

    ~UpdateBatch()
    {
        if (wave.updateDepth < 1)
            return;

        if (--wave.updateDepth == 0 && wave.updatePending)
        {
            wave.updatePending = false;
            wave.repaintFigure();
        }
    }

    void write (float& field, float value, float tolerance)
    {
        if (! (std::abs (value - field) > tolerance))
            return;

        field = value;
        wave.updatePending = true;
    }

private:
    WaveComponent& wave;

    JUCE_DECLARE_NON_COPYABLE (UpdateBatch)
};
} // namespace

void writeFrame (WaveComponent& wave, const FrameAmounts::Amounts& amounts,
                 const std::array<float, FrameAmounts::numLayers>& rotations)
{
    UpdateBatch batch (wave);
    const auto numLayers = juce::jmin (wave.layers.size(), rotations.size());

    for (size_t i = 0; i < numLayers; ++i)
    {
        auto& layer = wave.layers[i];
        const auto targets = FrameAmounts::computeLayerTargets ((int) i, amounts);
        batch.write (layer.radiusScale, targets.radiusScale, shapeTolerance);
        batch.write (layer.scale, targets.scale, shapeTolerance);
        batch.write (layer.morph, targets.morph, shapeTolerance);
        batch.write (layer.fillOpacityOverride, targets.fillOpacityOverride, opacityTolerance);
        batch.write (layer.hueShift, targets.hueShift, hueTolerance);
        batch.write (layer.rotation, rotations[i], rotationTolerance (wave, layer));
    }

    batch.write (wave.morphScale, FrameAmounts::computeMorphScale (amounts), shapeTolerance);
}
} // namespace WaveAnimation
