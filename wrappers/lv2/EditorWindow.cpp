// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "EditorWindow.h"

namespace qb4t7::lv2
{
EditorWindow::EditorWindow (juce::Component& editorToShow, float scale)
    : editor (editorToShow), editorScale (scale)
{
    setOpaque (true);
    addAndMakeVisible (editor);

    // At scale 1 the editor is the window's content as it stands, with no transform at all.
    if (editorScale != 1.0f)
        editor.setTransform (juce::AffineTransform::scale (editorScale));

    setSize (juce::roundToInt (static_cast<float> (editor.getWidth()) * editorScale), juce::roundToInt (static_cast<float> (editor.getHeight()) * editorScale));
}

void EditorWindow::resized()
{
    editor.setTopLeftPosition (0, 0);
}
} // namespace qb4t7::lv2
