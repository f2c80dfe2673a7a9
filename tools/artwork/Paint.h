// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/** Small drawing helpers shared by the images. Everything random is seeded, so every run of
    the generator writes the same pixels.
*/
namespace qb4t7::artwork
{
/** A hash of integer lattice coordinates to [0, 1). */
float latticeNoise (int x, int y, uint32_t seed) noexcept;

/** Smoothly interpolated value noise in [0, 1). */
float valueNoise (float x, float y, uint32_t seed) noexcept;

/** Fractal sum of value noise, in about [0, 1). */
float fractalNoise (float x, float y, uint32_t seed, int octaves) noexcept;

/** Dark brushed aluminium with horizontal grain, over a pixel area of an ARGB image. */
void paintBrushedMetal (juce::Image& image, juce::Rectangle<int> area, uint32_t seed);

/** Dark walnut with vertical grain, over a pixel area of an ARGB image. */
void paintWood (juce::Image& image, juce::Rectangle<int> area, uint32_t seed);

/** Fine paper grain over the opaque pixels of an area. */
void addPaperGrain (juce::Image& image, juce::Rectangle<int> area, float strength, uint32_t seed);

/** Text cut into the metal and filled with paint: a dark lip above, a faint bright lip below. */
void drawEngravedText (juce::Graphics& g,
                       const juce::String& text,
                       juce::Rectangle<float> area,
                       const juce::Font& font,
                       juce::Justification justification,
                       juce::Colour paint);

/** A straight engraved groove from a to b. */
void drawGroove (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b);

/** A dark lamp in a chrome bezel; the lens matches the lit lamp image drawn at buttonSize. */
void drawUnlitLamp (juce::Graphics& g, juce::Point<float> centre, float buttonSize);

/** A countersunk slotted screw head. */
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle);

/** A soft shadow of a path, without the path itself. */
void drawSoftShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset);

/** The panel font at a given height. */
juce::Font panelFont (const juce::Typeface::Ptr& typeface, float height);
} // namespace qb4t7::artwork
