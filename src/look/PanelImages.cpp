// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "PanelImages.h"

#include "PackedImage.h"

#include <QB4T7Assets.h>

namespace qb4t7
{
namespace
{
    juce::Image decode (const char* resourceName)
    {
        int size = 0;

        // Decoded straight from the embedded file: each image is kept by its own static, so
        // the framework's image cache (and the timer it runs) would only hold a second copy.
        if (const auto* const data = QB4T7Assets::getNamedResource (resourceName, size))
            return PackedImage::decode (data, static_cast<size_t> (size));

        return {};
    }
} // namespace

const juce::Image& PanelImages::background()
{
    static const juce::Image image = decode ("panel_background_pixels");
    return image;
}

const juce::Image& PanelImages::knobFilmstrip()
{
    static const juce::Image image = decode ("knob_filmstrip_pixels");
    return image;
}

const juce::Image& PanelImages::lampLit()
{
    static const juce::Image image = decode ("lamp_lit_pixels");
    return image;
}

const juce::Image& PanelImages::meterFace()
{
    static const juce::Image image = decode ("meter_face_pixels");
    return image;
}

const juce::Image& PanelImages::needle()
{
    static const juce::Image image = decode ("needle_pixels");
    return image;
}
} // namespace qb4t7
