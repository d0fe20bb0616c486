#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tvui
{
/** One soft shadow, in logical pixels. The blur radius follows the design-tool
    convention: the shadow fades out over about the radius (a Gaussian whose
    standard deviation is half of it). Spread grows the silhouette before the blur. */
struct ShadowParameters
{
    juce::Colour colour;
    int radius = 0;
    juce::Point<int> offset;
    int spread = 0;

    bool operator== (const ShadowParameters&) const = default;
};

/** Renders blurred silhouettes of a path and keeps them, so that repaints only
    composite. The cache holds one path shape at one physical pixel scale: moving
    the path keeps it, a new shape, new parameters or a new scale rebuild it. */
class ShadowRenderer
{
public:
    /** Draws the shadows for path into g, building them first when the cache does not fit. */
    void render (juce::Graphics& g, const juce::Path& path);

    /** How many times the blurred images were built. */
    int getBuildCount() const noexcept { return buildCount; }

protected:
    enum class Kind
    {
        drop,
        inner
    };

    explicit ShadowRenderer (Kind);
    ~ShadowRenderer() = default;

    void setShadows (std::vector<ShadowParameters>);
    const std::vector<ShadowParameters>& getShadows() const noexcept { return shadows; }

private:
    bool cacheFits (const juce::Path&, float scale) const;
    void rebuild (const juce::Path&, float scale);

    Kind kind;
    std::vector<ShadowParameters> shadows;

    juce::Path cachedPath;
    juce::Point<float> cachedPosition;
    float cachedScale = 0.0f;
    bool cacheValid = false;
    juce::Image picture; // every shadow, coloured, at physical resolution
    juce::AffineTransform pictureToPath;
    int buildCount = 0;

    JUCE_DECLARE_NON_COPYABLE (ShadowRenderer)
};

/** A shadow cast beneath a path: render it, then fill the path over it. */
class DropShadow final : public ShadowRenderer
{
public:
    DropShadow();
    explicit DropShadow (const ShadowParameters&);

    /** Equal parameters keep the cached shadow, so owners may set them on every layout. */
    void setParameters (const ShadowParameters&);
    const ShadowParameters& getParameters() const noexcept { return getShadows().front(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropShadow)
};

/** Shadows cast inside a path by its surroundings, as if the shape were a hole:
    render them after filling the path. Several parameter sets paint in order. */
class InnerShadow final : public ShadowRenderer
{
public:
    InnerShadow();
    explicit InnerShadow (std::vector<ShadowParameters>);

    /** Equal parameters keep the cached shadows, so owners may set them on every layout. */
    void setParameters (std::vector<ShadowParameters>);
    const std::vector<ShadowParameters>& getParameters() const noexcept { return getShadows(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InnerShadow)
};
} // namespace tvui
