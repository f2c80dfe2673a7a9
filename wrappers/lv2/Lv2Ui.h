// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include "EditorWindow.h"
#include "PortLayout.h"

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

struct _XDisplay;

namespace qb4t7
{
class Processor;
}

namespace qb4t7::lv2
{
/** The editor as an X11 UI in a binary of its own: the plug-in's own editor, embedded in the
    host's window, reaching the plug-in through its ports alone, so a host may run it in
    another process.

    The editor edits a stand-in: a processor of the UI's own that never processes, whose
    parameters follow the control ports and whose needle readings follow the needle ports.
    The host is the authority on the control ports, so every value the editor gives a
    parameter goes to the host as a port write, between the host's touch calls: a drag's
    values inside the drag's touch, a single change (a click on a switch, a reset) inside a
    touch of its own, so a host recording automation by touch records it too. The host's own
    changes of a port (its automation, a restored state's port values) reach the parameter at
    once, without a write back.
    The host drives the framework's messages (painting, timers, input) through idle().

    The panel shows at the host's scale: the ui:scaleFactor the host gives in its options, or
    else the desktop's (a GTK host's GDK_SCALE, or the framework's display scale from the X
    settings), and fills the window it is given.
*/
class Lv2Ui final : private juce::AudioProcessorParameter::Listener
{
public:
    /** The UI, or nullptr when the host gives no parent window or the URI names no plug-in of
        the bundle.
    */
    static std::unique_ptr<Lv2Ui> create (const char* pluginUri, LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features);

    ~Lv2Ui() override;

    void portEvent (std::uint32_t portIndex, std::uint32_t bufferSize, std::uint32_t format, const void* buffer);

    /** Runs the framework's pending messages; 0 while the editor is open. */
    int idle();

private:
    Lv2Ui (Variant variant, std::unique_ptr<juce::AudioProcessor> standIn, LV2UI_Write_Function write, LV2UI_Controller controller, const LV2UI_Touch* touch);

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    /** Writes the port of a parameter whose value the host does not have yet. */
    void tellHost (size_t index);
    void touchHost (size_t index, bool grabbed);
    float plainValue (size_t index) const;
    bool hostHasValue (size_t index) const;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const PortLayout layout;
    const std::unique_ptr<juce::AudioProcessor> standIn;
    Processor& processor;
    const LV2UI_Write_Function write;
    const LV2UI_Controller controller;
    const LV2UI_Touch* const touch;
    std::vector<juce::RangedAudioParameter*> parameters;
    /** The value of each control port as the host last told or was told it. */
    std::vector<float> hostValues;
    /** Which controls the user holds (a change gesture is open). */
    std::vector<bool> held;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<EditorWindow> window;

    /** The scale the panel is to show at, and the host's window (an X window) it fills. */
    float scale = 1.0f;
    bool hostScalesItsWindow = false;
    unsigned long hostWindow = 0;
    /** The UI's own connection to the X server, to read the host's window, while it waits. */
    ::_XDisplay* hostDisplay = nullptr;

    /** A host that scales its own window (a GTK host by the desktop's scale) first shows the
        panel at its own size, then grows its window by the scale: the panel then takes the
        scale and fills the window.
    */
    void fillTheHostsWindow();

    JUCE_DECLARE_NON_COPYABLE (Lv2Ui)
};
} // namespace qb4t7::lv2
