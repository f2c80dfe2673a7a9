// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "EditorWindow.h"

namespace qb4t7::lv2
{
EditorWindow::EditorWindow (juce::Component& editorToShow, float scale)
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

    // At scale 1 the editor is the window's content as it stands, with no transform at all.
    editor.setTransform (editorScale == 1.0f ? juce::AffineTransform() : juce::AffineTransform::scale (editorScale));
    setSize (scaledBounds().getWidth(), scaledBounds().getHeight());

    // All of it again, at the new scale (the panel keeps its picture cached).
    editor.repaint();
    repaint();
}

void EditorWindow::resized()
{
    editor.setTopLeftPosition (0, 0);

    if (getLocalBounds() != scaledBounds())
        setSize (scaledBounds().getWidth(), scaledBounds().getHeight());
}
} // namespace qb4t7::lv2
