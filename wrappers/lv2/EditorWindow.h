// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qb4t7::lv2
{
/** The window the editor shows in inside the host's: the editor at a scale, filling it. The
    panel's artwork is drawn at twice the panel's size, so up to that scale it stays sharp;
    hit areas and tooltips scale with the panel.
*/
class EditorWindow final : public juce::Component
{
public:
    /** Holds the editor (which its owner keeps) at editorScale, a window of that size. */
    EditorWindow (juce::AudioProcessorEditor& editor, float editorScale);

    /** Shows the editor at another scale, the window sized to it. */
    void setEditorScale (float newScale);
    float getEditorScale() const noexcept { return editorScale; }

    /** The window keeps the editor's size at its scale: a size imposed from outside (an
        embedding toolkit's) is undone at once.
    */
    void resized() override;

    /** Under the editor, which covers the window: nothing of the host's shows through. */
    void paint (juce::Graphics& g) override;

private:
    juce::Rectangle<int> scaledBounds() const;

    juce::AudioProcessorEditor& editor;
    float editorScale = 1.0f;
};
} // namespace qb4t7::lv2
