// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "PlotPicture.h"

#include "look/EmbeddedTypeface.h"
#include "look/LookAndFeelOstrevane.h"

#include <cmath>

namespace qb4t7::cli
{
namespace
{
    // All sizes here are logical units. draw multiplies them by its scale argument.
    constexpr float pictureWidth = 900.0f;
    constexpr float titleHeight = 62.0f;
    constexpr float legendWidth = 210.0f;
    // These margins place the plot area inside each panel, and a column of legendWidth is kept on
    // the right for the legend.
    constexpr float leftMargin = 74.0f, bottomMargin = 48.0f, topMargin = 28.0f, rightGap = 16.0f;

    /** The panel's own colours, taken from its look-and-feel: light grey text on dark slate. */
    struct Palette
    {
        juce::Colour background, text, plotArea, grid;
    };

    const Palette& palette()
    {
        // The palette is built once, on the first call. A look-and-feel object is made only to
        // read its colours, and the grid colour is the text colour at 13% opacity.
        static const Palette colours = []
        {
            const LookAndFeelOstrevane look;
            const auto text = look.findColour (juce::Label::textColourId);
            return Palette { look.findColour (juce::PopupMenu::backgroundColourId), text, look.findColour (juce::Label::backgroundColourId), text.withAlpha (0.13f) };
        }();
        return colours;
    }

    /** Where a value lies along an axis, 0 at its low end and 1 at its high end. */
    double fraction (const Plot::Axis& axis, double value)
    {
        // On a log axis from 20 to 20000, the value 200 gives log10(10)/log10(1000) = 1/3. On a
        // linear axis from -60 to 0, the value -15 gives 0.75. A value outside the axis gives a
        // fraction below 0 or above 1, and drawPanel's clip region hides those parts.
        if (axis.logarithmic)
            return std::log10 (value / axis.low) / std::log10 (axis.high / axis.low);
        return (value - axis.low) / (axis.high - axis.low);
    }

    std::vector<double> ticks (const Plot::Axis& axis)
    {
        std::vector<double> values;

        if (axis.logarithmic)
        {
            // The loop starts at the power of ten at or below low, and the 0.1% slack keeps the
            // end ticks despite rounding. For example, an axis from 20 to 20000 gets ticks at 20,
            // 50, 100, 200, 500, 1000, 2000, 5000, 10000 and 20000.
            for (auto decade = std::pow (10.0, std::floor (std::log10 (axis.low))); decade <= axis.high; decade *= 10.0)
                for (const auto m : { 1.0, 2.0, 5.0 })
                    if (const auto v = decade * m; v >= axis.low * 0.999 && v <= axis.high * 1.001)
                        values.push_back (v);
            return values;
        }

        // Starts at the first multiple of step at or above low. The 1e-9 slack keeps ends that are
        // exact multiples, and near-zero sums are snapped to 0, so the zero line is found. For
        // example, low -60, high 6 and step 12 give -60, -48, -36, -24, -12 and 0.
        for (auto v = std::ceil (axis.low / axis.step - 1.0e-9) * axis.step; v <= axis.high + 1.0e-9; v += axis.step)
            values.push_back (std::abs (v) < 1.0e-9 ? 0.0 : v);
        return values;
    }

    juce::String tickText (const Plot::Axis& axis, double value)
    {
        if (axis.logarithmic)
            return value >= 1000.0 ? juce::String (value / 1000.0, 0) + "k" : juce::String (value, 0);

        const auto decimals = axis.step < 1.0 ? 1 : 0;
        // One decimal place is shown only when the step is under 1. Positive values get a '+'
        // unless the axis label starts with "Time".
        return (value > 0.0 && ! axis.label.startsWith ("Time") ? "+" : "") + juce::String (value, decimals);
    }

    void strokeLine (juce::Graphics& g, const juce::Path& path, float thickness, bool dashed)
    {
        const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        if (! dashed)
        {
            g.strokePath (path, stroke);
            return;
        }

        juce::Path dashes;
        // The dash pattern is 7 units drawn, then 4 units of gap.
        const float pattern[] = { 7.0f, 4.0f };
        stroke.createDashedStroke (dashes, path, pattern, 2);
        g.fillPath (dashes);
    }
} // namespace

juce::Colour PlotPicture::traceColour (int index)
{
    // From cool to warm as the drive rises; the panel's amber lamp marks the default.
    static const juce::Colour colours[] = {
        juce::Colour (0xff8fb0cc),
        juce::Colour (0xff8cc7a1),
        juce::Colour (0xfff59a2b),
        juce::Colour (0xffe6cf7a),
        juce::Colour (0xffec7650),
        juce::Colour (0xffe4474e),
    };
    // An index outside the six colours is clamped: a negative index gives the first colour, and 6
    // or more gives the last.
    return colours[static_cast<size_t> (juce::jlimit (0, 5, index))];
}

juce::Image PlotPicture::draw (const Plot& plot, float scale)
{
    // A lone panel is 460 units high, and stacked panels are 330 each. For example, two panels
    // make 62 + 660 + 8 = 730 units, which is 1460 pixels at scale 2.
    const auto panelHeight = plot.panels.size() > 1 ? 330.0f : 460.0f;
    const auto height = titleHeight + panelHeight * static_cast<float> (plot.panels.size()) + 8.0f;

    // The image starts out transparent, and everything after this line is drawn in logical units
    // through the scale transform.
    juce::Image picture (juce::Image::ARGB, juce::roundToInt (pictureWidth * scale), juce::roundToInt (height * scale), true);
    juce::Graphics g (picture);
    g.addTransform (juce::AffineTransform::scale (scale));

    const auto& colours = palette();
    g.fillAll (colours.background);

    g.setColour (colours.text);
    g.setFont (embeddedFont (21.0f));
    // The title is kept to one line and may be squeezed to 85% width to fit.
    g.drawFittedText (plot.title, juce::Rectangle<int> (16, 10, static_cast<int> (pictureWidth) - 32, 26), juce::Justification::centredLeft, 1, 0.85f);
    g.setColour (colours.text.withAlpha (0.75f));
    g.setFont (embeddedFont (15.0f));
    g.drawFittedText (plot.subtitle, juce::Rectangle<int> (16, 36, static_cast<int> (pictureWidth) - 32, 20), juce::Justification::centredLeft, 1, 0.85f);

    for (size_t p = 0; p < plot.panels.size(); ++p)
    {
        const juce::Rectangle<float> area (0.0f, titleHeight + panelHeight * static_cast<float> (p), pictureWidth, panelHeight);
        // Only the first panel draws a legend, and that legend lists only the first panel's
        // traces.
        drawPanel (g, plot.panels[p], area, p == 0);
    }

    return picture;
}

void PlotPicture::drawPanel (juce::Graphics& g, const Plot::Panel& panel, juce::Rectangle<float> area, bool withLegend)
{
    const auto& colours = palette();
    // With the margins above, the plot area is 900 - 74 - 226 = 600 units wide and the panel
    // height minus 76 high, which is 384 for a lone panel.
    const auto plotArea = area.withTrimmedLeft (leftMargin).withTrimmedTop (topMargin).withTrimmedBottom (bottomMargin).withTrimmedRight (legendWidth + rightGap);

    const auto toScreen = [&] (double x, double y)
    {
        // Screen y grows downward, so the y fraction is measured up from the bottom edge.
        return juce::Point<float> (plotArea.getX() + static_cast<float> (fraction (panel.x, x)) * plotArea.getWidth(),
                                   plotArea.getBottom() - static_cast<float> (fraction (panel.y, y)) * plotArea.getHeight());
    };

    g.setColour (colours.plotArea);
    g.fillRoundedRectangle (plotArea.expanded (2.0f), 3.0f);

    if (panel.heading.isNotEmpty())
    {
        g.setColour (colours.text);
        g.setFont (embeddedFont (17.0f));
        g.drawText (panel.heading, plotArea.withY (area.getY()).withHeight (topMargin).toNearestInt(), juce::Justification::centredLeft);
    }

    // Grid and tick labels.
    g.setFont (embeddedFont (14.0f));
    for (const auto x : ticks (panel.x))
    {
        // Only the x position is used, so the y value passed here makes no difference.
        const auto px = toScreen (x, panel.y.low).x;
        g.setColour (colours.grid);
        g.drawVerticalLine (juce::roundToInt (px), plotArea.getY(), plotArea.getBottom());
        g.setColour (colours.text);
        g.drawText (tickText (panel.x, x), juce::Rectangle<float> (px - 30.0f, plotArea.getBottom() + 4.0f, 60.0f, 16.0f), juce::Justification::centredTop);
    }

    for (const auto y : ticks (panel.y))
    {
        const auto py = toScreen (panel.x.low, y).y;
        // The zero line is drawn at 2.5 times the grid's alpha, about 0.33, so it stands out from
        // the other grid lines.
        g.setColour (y == 0.0 ? colours.grid.withMultipliedAlpha (2.5f) : colours.grid);
        g.drawHorizontalLine (juce::roundToInt (py), plotArea.getX(), plotArea.getRight());
        g.setColour (colours.text);
        g.drawText (tickText (panel.y, y), juce::Rectangle<float> (plotArea.getX() - 50.0f, py - 8.0f, 44.0f, 16.0f), juce::Justification::centredRight);
    }

    // Axis titles: x below the tick labels, y turned along the left edge.
    g.setFont (embeddedFont (15.0f));
    g.drawText (panel.x.label, juce::Rectangle<float> (plotArea.getX(), plotArea.getBottom() + 22.0f, plotArea.getWidth(), 20.0f), juce::Justification::centred);
    {
        const juce::Graphics::ScopedSaveState saved (g);
        // The label is turned a quarter turn anticlockwise about a point 14 units in from the
        // panel's left edge. Its box is as wide as the plot area is high, so the label centres
        // along that height.
        const auto centre = juce::Point<float> (area.getX() + 14.0f, plotArea.getCentreY());
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
        g.drawText (panel.y.label, juce::Rectangle<float> (plotArea.getHeight(), 20.0f).withCentre (centre), juce::Justification::centred);
    }

    {
        const juce::Graphics::ScopedSaveState saved (g);
        // Clipping cuts traces and the unity line off at the plot's edges wherever they leave the
        // axis ranges.
        g.reduceClipRegion (plotArea.toNearestInt());

        if (panel.unityLine)
        {
            juce::Path unity;
            // The unity line uses the x range for both of its ends, so it follows y = x, and the
            // clip trims whatever part falls outside the y axis.
            unity.startNewSubPath (toScreen (panel.x.low, panel.x.low));
            unity.lineTo (toScreen (panel.x.high, panel.x.high));
            g.setColour (colours.text.withAlpha (0.55f));
            strokeLine (g, unity, 1.2f, true);
        }

        for (const auto& trace : panel.traces)
        {
            juce::Path path;
            for (size_t i = 0; i < trace.points.size(); ++i)
            {
                const auto point = toScreen (trace.points[i].x, trace.points[i].y);
                // The first point starts a subpath. A trace with no points gives an empty path,
                // which draws nothing.
                if (i == 0)
                    path.startNewSubPath (point);
                else
                    path.lineTo (point);
            }

            g.setColour (traceColour (trace.colour));
            // Thickness and dashing follow the same rule as in drawLegend, so each legend sample
            // matches its trace.
            strokeLine (g, path, trace.emphasised ? 3.0f : 2.0f, trace.dashed);
        }
    }

    if (withLegend)
        drawLegend (g, panel, juce::Rectangle<float> (plotArea.getRight() + rightGap, plotArea.getY(), legendWidth - 4.0f, plotArea.getHeight()));
}

void PlotPicture::drawLegend (juce::Graphics& g, const Plot::Panel& panel, juce::Rectangle<float> area)
{
    const auto& colours = palette();
    constexpr float rowHeight = 22.0f;
    // Rows are 22 units apart, starting 4 units below the top of the legend area.
    auto y = area.getY() + 4.0f;
    g.setFont (embeddedFont (14.0f));

    const auto row = [&] (const juce::String& text, juce::Colour colour, float thickness, bool dashed)
    {
        juce::Path sample;
        sample.startNewSubPath (area.getX(), y + rowHeight * 0.5f);
        sample.lineTo (area.getX() + 30.0f, y + rowHeight * 0.5f);
        g.setColour (colour);
        strokeLine (g, sample, thickness, dashed);
        g.setColour (colours.text);
        g.drawFittedText (text, juce::Rectangle<float> (area.getX() + 38.0f, y, area.getWidth() - 38.0f, rowHeight).toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);
        y += rowHeight;
    };

    for (const auto& trace : panel.traces)
        row (trace.name, traceColour (trace.colour), trace.emphasised ? 3.0f : 2.0f, trace.dashed);

    if (panel.unityLine)
        row ("Unity (out = in)", colours.text.withAlpha (0.55f), 1.2f, true);
}

bool PlotPicture::writePng (const juce::Image& picture, const juce::File& file)
{
    // The PNG goes to a temporary file beside the target, and the target is replaced only after
    // the whole image has been written, so a failed write leaves any earlier picture in place.
    juce::TemporaryFile temp (file);
    {
        // The inner scope closes the stream before the overwrite, so the data is complete when the
        // temporary file is moved into place.
        std::unique_ptr<juce::OutputStream> stream (temp.getFile().createOutputStream());
        juce::PNGImageFormat png;
        if (stream == nullptr || ! png.writeImageToStream (picture, *stream))
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}
} // namespace qb4t7::cli
