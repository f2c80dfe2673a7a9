// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Artwork.h"
#include "Layout.h"
#include "Paint.h"

namespace qb4t7::artwork
{
namespace
{
    // Gap round the sheet's edge and between its columns; within the knob frame grid only half of
    // it separates the two columns.
    constexpr int margin = 24;
    constexpr int captionHeight = 26;

    // Each caption fills a band captionHeight tall whose top is at y, with the text vertically
    // centred and left aligned; the callers draw it either at the sheet's top margin or in the
    // band just above the image it names.
    void caption (juce::Graphics& g, const juce::Typeface::Ptr& typeface, const juce::String& text, int x, int y, int width)
    {
        // The panel font has no underscore, so the captions name the images in words.
        g.setColour (juce::Colour (0xffcbc6ab));
        g.setFont (panelFont (typeface, 19.0f));
        g.drawText (text, x, y, width, captionHeight, juce::Justification::centredLeft, false);
    }

    // Frames sit one under another in the strip, so frame n starts n * knobFrameHeight down; frame
    // 43, for example, starts 43 frame heights from the top.
    juce::Image knobFrame (const juce::Image& filmstrip, int frame)
    {
        return filmstrip.getClippedImage ({ 0, frame * knobFrameHeight, knobFrameWidth, knobFrameHeight });
    }

    /** The panel as the editor stacks it: scale face, needle, glass and panel, then the controls. */
    juce::Image composePanel (const juce::Image& background, const juce::Image& filmstrip, const juce::Image& lamp, const juce::Image& meterFace, const juce::Image& needle)
    {
        // Cleared to transparent so that whatever no layer covers stays see-through; the layers
        // are drawn from the bottom up.
        juce::Image panel (juce::Image::ARGB, panelWidthPixels, panelHeightPixels, true);
        juce::Graphics g (panel);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageAt (meterFace, 0, 0);

        // The needle resting on 0 dB: reading 0.64.
        const auto meter = toRectangle (layout::needleArea).toFloat();
        // The needle is scaled so its height fills the needle area, and its width is scaled by the
        // same factor so it keeps its proportions.
        const auto scale = meter.getHeight() / static_cast<float> (needleHeight);
        // The offset 0.64 of the way across is cut to a whole number of points before it is added,
        // so a meter 100 points wide puts the needle's left edge 64 points in.
        const auto needleX = meter.getX() + static_cast<float> (static_cast<int> (0.64f * meter.getWidth()));
        // The rectangle is worked out in points, and multiplying it by pixelsPerPoint carries it
        // into the image's pixels.
        g.drawImage (needle, juce::Rectangle<float> (needleX, meter.getY(), static_cast<float> (needleWidth) * scale, meter.getHeight()) * pixelsPerPoint);
        // Drawn after the face and needle so the panel covers them everywhere except where its
        // translucent glass lets them show.
        g.drawImageAt (background, 0, 0);

        // Input at -8 dB (frame 43), output at +8 dB (frame 100), each a whole frame tall.
        const auto knobFrameArea = [] (const layout::Box& knob)
        { return juce::Rectangle<float> (static_cast<float> (knob.x), static_cast<float> (knob.y), static_cast<float> (knobFrameWidth) / pixelsPerPoint, static_cast<float> (knobFrameHeight) / pixelsPerPoint); };
        // The frame size is divided by pixelsPerPoint into points and multiplied back, so each
        // frame is drawn at its own pixel size at the knob's place.
        g.drawImage (knobFrame (filmstrip, 43), knobFrameArea (layout::inputKnob) * pixelsPerPoint);
        g.drawImage (knobFrame (filmstrip, 100), knobFrameArea (layout::outputKnob) * pixelsPerPoint);

        // DEEP and the GR meter lamp lit.
        g.drawImage (lamp, toRectangle (layout::switchButtons[0]).toFloat() * pixelsPerPoint);
        // The lamp image is stretched to fill the whole button box it is drawn into.
        g.drawImage (lamp, toRectangle (layout::selectorButtons[1]).toFloat() * pixelsPerPoint);
        return panel;
    }
} // namespace

juce::Image renderContactSheet (const juce::Typeface::Ptr& typeface,
                                const juce::Image& background,
                                const juce::Image& filmstrip,
                                const juce::Image& lamp,
                                const juce::Image& meterFace,
                                const juce::Image& needle)
{
    // The thumbnails in the second and third columns are drawn at half size.
    const auto halfW = panelWidthPixels / 2;
    const auto halfH = panelHeightPixels / 2;
    const auto frameW = knobFrameWidth / 2;
    const auto frameH = knobFrameHeight / 2;

    // The second column starts after the left margin, the full-size panel and one more margin.
    const auto column2 = margin * 2 + panelWidthPixels;
    const auto column3 = column2 + halfW + margin;
    const auto width = column3 + frameW * 2 + margin * 2;
    // The height makes room for the top caption and the full-size panel, with a margin above and
    // below.
    const auto height = margin * 2 + captionHeight + panelHeightPixels;

    // The sheet itself is opaque; the checkerboards drawn under each image show its transparent
    // parts.
    juce::Image sheet (juce::Image::RGB, width, height, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff202226));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto top = margin + captionHeight;
    caption (g, typeface, "The panel as the editor composes it (2x)", margin, margin, panelWidthPixels);
    g.drawImageAt (composePanel (background, filmstrip, lamp, meterFace, needle), margin, top);

    // Draws a checkerboard of 12-pixel squares under an image so that its transparent areas can be
    // seen.
    const auto checker = [&g] (juce::Rectangle<int> area)
    { g.fillCheckerBoard (area.toFloat(), 12.0f, 12.0f, juce::Colour (0xff3a3a3a), juce::Colour (0xff2e2e2e)); };

    caption (g, typeface, "Panel background", column2, margin, halfW);
    checker ({ column2, top, halfW, halfH });
    g.drawImage (background, juce::Rectangle<int> (column2, top, halfW, halfH).toFloat());

    // The meter face thumbnail goes below the background thumbnail, leaving one caption band
    // between them.
    const auto faceTop = top + halfH + captionHeight;
    caption (g, typeface, "Meter scale face", column2, faceTop - captionHeight, halfW);
    checker ({ column2, faceTop, halfW, halfH });
    g.drawImage (meterFace, juce::Rectangle<int> (column2, faceTop, halfW, halfH).toFloat());

    caption (g, typeface, "Knob filmstrip: frames 0, 43, 72, 143", column3, margin, frameW * 2 + margin);
    constexpr std::array<int, 4> frames { 0, 43, 72, 143 };

    for (size_t i = 0; i < frames.size(); ++i)
    {
        // Frames fill a two-by-two grid: i % 2 picks the column and i / 2 the row, so i = 3 sits
        // at column3 + frameW + 12 and top + frameH + 4.
        const auto x = column3 + static_cast<int> (i % 2) * (frameW + margin / 2);
        const auto y = top + static_cast<int> (i / 2) * (frameH + 4);
        checker ({ x, y, frameW, frameH });
        g.drawImage (knobFrame (filmstrip, frames[i]), juce::Rectangle<int> (x, y, frameW, frameH).toFloat());
    }

    // Below the two rows of frames, leaving room for a caption band and 8 more pixels.
    const auto smallTop = top + 2 * (frameH + 4) + captionHeight + 8;
    caption (g, typeface, "Lit lamp (2x)", column3, smallTop - captionHeight, frameW);
    checker ({ column3, smallTop, lampImageSize * 2, lampImageSize * 2 });
    g.drawImage (lamp, juce::Rectangle<int> (column3, smallTop, lampImageSize * 2, lampImageSize * 2).toFloat());

    // The needle goes in the grid's second column, beside the lamp.
    const auto needleX = column3 + frameW + margin / 2;
    caption (g, typeface, "Needle (2x)", needleX, smallTop - captionHeight, frameW);
    checker ({ needleX, smallTop, needleWidth * 2, needleHeight * 2 });
    g.drawImage (needle, juce::Rectangle<int> (needleX, smallTop, needleWidth * 2, needleHeight * 2).toFloat());
    return sheet;
}
} // namespace qb4t7::artwork
