// oravel-icons: draws the desktop icon of the standalone application, the
// editor's background figure, into a hicolor icon theme tree. Run by the
// build for the package; not installed.

#include "common/OutputFile.h"
#include "displays/WaveComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// In the editor the figure lies behind the knob, faint; alone, at the size of
// an icon, its layers need more body to read.
constexpr float iconFillOpacity = 0.4f;
constexpr float iconStrokeWidth = 6.0f;
constexpr float figureRadius = 0.45f; // of the icon's side: the outlines reach just past 1.0

// The figure's own offscreen rendering is coarser than the screen; drawn at
// four times the size and halved twice, each icon size is sharp.
juce::Image drawIcon (int size)
{
    WaveComponent figure;
    figure.setBounds (0, 0, 4 * size, 4 * size);
    figure.setCentreAndRadius ({ 2.0f * (float) size, 2.0f * (float) size }, figureRadius * 4.0f * (float) size);
    figure.layers = makeFigureLayers();

    for (auto& layer : figure.layers)
    {
        layer.fillOpacityOverride = iconFillOpacity;
        layer.strokeWidth = iconStrokeWidth;
    }

    auto image = figure.createComponentSnapshot (figure.getLocalBounds(), false);

    for (auto side = 2 * size; side >= size; side /= 2)
        image = image.rescaled (side, side, juce::Graphics::highResamplingQuality);

    return image;
}

juce::String writePng (const juce::Image& image, const juce::File& file)
{
    if (! file.getParentDirectory().createDirectory())
        return "cannot create '" + file.getParentDirectory().getFullPathName() + "'";

    OutputFile output (file, OutputFile::Access::sequential);
    if (! output.isOpen())
        return output.getError();

    {
        const auto stream = output.createStream();
        juce::PNGImageFormat png;
        if (! png.writeImageToStream (image, *stream))
            return "cannot write '" + file.getFullPathName() + "'";
    }

    return output.commit() ? juce::String() : output.getError();
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 4)
    {
        std::cerr << "usage: oravel-icons THEME_FOLDER ICON_NAME SIZE...\n"
                     "  writes THEME_FOLDER/<SIZE>x<SIZE>/apps/ICON_NAME.png for each size\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto theme = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto fileName = juce::String::fromUTF8 (argv[2]) + ".png";

    for (int i = 3; i < argc; ++i)
    {
        const auto size = juce::String (argv[i]).getIntValue();
        if (size < 1 || size > 1024)
        {
            std::cerr << "oravel-icons: '" << argv[i] << "' is not an icon size" << std::endl;
            return 2;
        }

        const auto folder = juce::String (size) + "x" + juce::String (size);
        const auto error = writePng (drawIcon (size), theme.getChildFile (folder).getChildFile ("apps").getChildFile (fileName));

        if (error.isNotEmpty())
        {
            std::cerr << "oravel-icons: " << error << std::endl;
            return 1;
        }
    }

    return 0;
}
