// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Artwork.h"
#include "PackedImageWriter.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <iostream>

namespace
{
// Exit status 2 goes with this text; 1 means a command was understood but failed.
const char* const usage =
    "usage: qb4t7_artwork render <panel_font.ttf> <output dir>\n"
    "       qb4t7_artwork sheet <panel_font.ttf> <assets dir> <contact sheet.png>\n"
    "       qb4t7_artwork pack <image.png> <out.pixels> [rows per band]   (the image as the plug-in embeds it)\n"
    "       qb4t7_artwork crop <image.png> <x> <y> <w> <h> <scale> <out.png>   (for looking closely)\n";

// Returns a null pointer when the file cannot be read or is empty, which main reports as an
// unloadable font.
juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || data.isEmpty())
        return {};

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // A JUCE FileOutputStream writes on from the end of a file that already exists, so the old
    // file is deleted first so that the PNG replaces it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // False if the stream could not be opened or the PNG encoder failed.
    return out.openedOk() && png.writeImageToStream (image, out);
}

bool render (const juce::Typeface::Ptr& typeface, const juce::File& outputDir)
{
    using namespace qb4t7::artwork;

    // Nothing is drawn if the output directory cannot be made.
    if (! outputDir.createDirectory())
        return false;

    // Each renderer is held in a lambda so that an image is only drawn just before it is written,
    // and nothing after a failed write is drawn at all.
    const std::pair<const char*, std::function<juce::Image()>> images[] {
        { "panel_background.png", [&]
          { return renderPanelBackground (typeface); } },
        { "knob_filmstrip.png", []
          { return renderKnobFilmstrip(); } },
        { "lamp_lit.png", []
          { return renderLitLamp(); } },
        { "meter_face.png", [&]
          { return renderMeterFace (typeface); } },
        { "needle.png", []
          { return renderNeedle(); } },
    };

    for (const auto& [name, draw] : images)
    {
        std::cout << "drawing " << name << std::endl;

        // Stops at the first failed write; any files written before it are left in place.
        if (! writePng (draw(), outputDir.getChildFile (name)))
            return false;
    }

    return true;
}

bool contactSheet (const juce::Typeface::Ptr& typeface, const juce::File& assetsDir, const juce::File& output)
{
    // Reads one image from the assets directory; the file names match the ones render writes.
    const auto load = [&assetsDir] (const char* name)
    { return juce::ImageFileFormat::loadFrom (assetsDir.getChildFile (name)); };
    const auto sheet = qb4t7::artwork::renderContactSheet (typeface,
                                                           load ("panel_background.png"),
                                                           load ("knob_filmstrip.png"),
                                                           load ("lamp_lit.png"),
                                                           load ("meter_face.png"),
                                                           load ("needle.png"));
    return writePng (sheet, output);
}
} // namespace

int main (int argc, char* argv[])
{
    // The program name is left out, so args[0] is the command; on an empty list it reads as an
    // empty string, which matches no command.
    const juce::StringArray args (argv + 1, argc - 1);
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    // crop and pack need no font, so they are handled before the font is loaded.
    if (args[0] == "crop" && args.size() == 8)
    {
        const auto source = juce::ImageFileFormat::loadFrom (cwd.getChildFile (args[1]));
        const auto area = juce::Rectangle<int> (args[2].getIntValue(), args[3].getIntValue(), args[4].getIntValue(), args[5].getIntValue());
        const auto scale = args[6].getFloatValue();
        // The output is the crop's size times the scale, rounded; a 40 x 30 area at scale 4 gives
        // 160 x 120.
        juce::Image out (juce::Image::ARGB, juce::roundToInt (static_cast<float> (area.getWidth()) * scale), juce::roundToInt (static_cast<float> (area.getHeight()) * scale), true);
        juce::Graphics g (out);
        g.fillCheckerBoard (out.getBounds().toFloat(), 16.0f, 16.0f, juce::Colour (0xffb0b0b0), juce::Colour (0xff808080));
        // Low-quality resampling keeps each source pixel a sharp block when the crop is enlarged.
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImage (source.getClippedImage (area), out.getBounds().toFloat());
        return writePng (out, cwd.getChildFile (args[7])) ? 0 : 1;
    }

    if (args[0] == "pack" && (args.size() == 3 || args.size() == 4))
    {
        // Packed from the pixels the framework's PNG decoder makes of the file, so the plug-in
        // shows exactly what it showed when it embedded the PNG. One band unless told.
        const auto image = juce::ImageFileFormat::loadFrom (cwd.getChildFile (args[1]));
        // Without a fourth argument the band holds every row of the image.
        const auto rowsPerBand = args.size() == 4 ? args[3].getIntValue() : image.getHeight();
        const auto packed = qb4t7::artwork::packImage (image, rowsPerBand);

        if (packed.isEmpty())
        {
            std::cerr << "cannot pack " << args[1] << ": not an ARGB image, or no rows per band\n";
            return 1;
        }

        return cwd.getChildFile (args[2]).replaceWithData (packed.getData(), packed.getSize()) ? 0 : 1;
    }

    // Every remaining command needs at least a command, a font and one path.
    if (args.size() < 3)
    {
        std::cerr << usage;
        return 2;
    }

    // A relative path is taken from the current working directory, as with every path argument.
    const auto typeface = loadTypeface (cwd.getChildFile (args[1]));

    if (typeface == nullptr)
    {
        std::cerr << "cannot load the font " << args[1] << "\n";
        return 1;
    }

    if (args[0] == "render" && args.size() == 3)
        return render (typeface, cwd.getChildFile (args[2])) ? 0 : 1;

    if (args[0] == "sheet" && args.size() == 4)
        return contactSheet (typeface, cwd.getChildFile (args[2]), cwd.getChildFile (args[3])) ? 0 : 1;

    std::cerr << usage;
    return 2;
}
