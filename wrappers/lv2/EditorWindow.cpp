// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "EditorWindow.h"

namespace qb4t7::lv2
{
EditorWindow::EditorWindow (juce::AudioProcessorEditor& editorToShow, float scale)
    : editor (editorToShow)
{
    setOpaque (true);
    addAndMakeVisible (editor);
    setEditorScale (scale);
}

juce::Rectangle<int> EditorWindow::scaledBounds() const
{
    return { juce::roundToInt (static_cast<float> (editor.getWidth()) * editorScale), juce::roundToInt (static_cast<float> (editor.getHeight()) * editorScale) };
}

void EditorWindow::setEditorScale (float newScale)
{
    editorScale = newScale;

    // The editor's own scale, as a host's content scale sets it (at 1, no transform at all).
    editor.setScaleFactor (editorScale);
    setSize (scaledBounds().getWidth(), scaledBounds().getHeight());

    // All of it again, at the new scale (the panel keeps its picture cached).
    editor.repaint();
    repaint();
}

void EditorWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void EditorWindow::resized()
{
    editor.setTopLeftPosition (0, 0);

    if (getLocalBounds() != scaledBounds())
        setSize (scaledBounds().getWidth(), scaledBounds().getHeight());
}
} // namespace qb4t7::lv2
