// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Lv2Ui.h"

#include "FeatureLookup.h"
#include "Lv2Plugin.h"

#include <lv2/instance-access/instance-access.h>

#include <cmath>
#include <cstring>

namespace juce
{
// The framework's Linux message loop, one pass of it: what a host-driven loop calls.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace qb4t7::lv2
{
namespace
{
    /** The host's thread that calls the UI is the framework's message thread while it does. */
    void takeMessageThread()
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }
} // namespace

std::unique_ptr<Lv2Ui> Lv2Ui::create (LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    const auto* parent = findFeature (features, LV2_UI__parent);
    auto* instance = const_cast<Lv2Plugin*> (findFeature<Lv2Plugin> (features, LV2_INSTANCE_ACCESS_URI));

    if (parent == nullptr || instance == nullptr || write == nullptr || widget == nullptr)
        return {};

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    takeMessageThread();

    // One editor per instance: a second UI of the same instance is refused, not given a
    // share of the first one's editor.
    if (instance->getProcessor().getActiveEditor() != nullptr)
        return {};

    std::unique_ptr<Lv2Ui> ui (new Lv2Ui (*instance, write, controller, findFeature<LV2UI_Touch> (features, LV2_UI__touch)));

    if (ui->editor == nullptr)
        return {};

    auto& editor = *ui->editor;
    editor.setVisible (true);
    editor.addToDesktop (0, const_cast<void*> (parent));
    *widget = editor.getWindowHandle();

    if (const auto* resize = findFeature<LV2UI_Resize> (features, LV2_UI__resize))
        resize->ui_resize (resize->handle, editor.getWidth(), editor.getHeight());

    return ui;
}

Lv2Ui::Lv2Ui (Lv2Plugin& instance, LV2UI_Write_Function writeFunction, LV2UI_Controller hostController, const LV2UI_Touch* hostTouch)
    : plugin (instance),
      write (writeFunction),
      controller (hostController),
      touch (hostTouch),
      parameters (rangedParameters (instance.getProcessor())),
      restoresSeen (instance.restoreCount())
{
    hostValues.resize (parameters.size());
    held.resize (parameters.size());

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        hostValues[i] = plainValue (i);
        parameters[i]->addListener (this);
    }

    editor.reset (plugin.getProcessor().createEditorIfNeeded());
}

Lv2Ui::~Lv2Ui()
{
    takeMessageThread();

    for (auto* parameter : parameters)
        parameter->removeListener (this);

    // The processor is told before the editor goes, so it never holds a deleted editor.
    if (editor != nullptr)
        plugin.getProcessor().editorBeingDeleted (editor.get());

    editor.reset();
}

float Lv2Ui::plainValue (size_t index) const
{
    return parameters[index]->convertFrom0to1 (parameters[index]->getValue());
}

bool Lv2Ui::hostHasValue (size_t index) const
{
    // The parameter snaps what the host sets; a host value that snaps to the parameter's is its value.
    const auto* parameter = parameters[index];
    return parameter->convertFrom0to1 (parameter->convertTo0to1 (hostValues[index])) == plainValue (index);
}

void Lv2Ui::tellHost (size_t index)
{
    if (hostHasValue (index))
        return;

    hostValues[index] = plainValue (index);
    write (controller, static_cast<std::uint32_t> (index), sizeof (float), 0, &hostValues[index]);
}

void Lv2Ui::portEvent (std::uint32_t portIndex, std::uint32_t bufferSize, std::uint32_t format, const void* buffer)
{
    if (portIndex >= parameters.size() || format != 0 || bufferSize != sizeof (float) || buffer == nullptr)
        return;

    float value = 0.0f;
    std::memcpy (&value, buffer, sizeof (float));

    if (std::isnan (value))
        return;

    const auto index = static_cast<size_t> (portIndex);
    hostValues[index] = value;

    // The host moved the port: the parameter follows now, not only at the next block, so the
    // editor shows it even while the host runs no audio.
    if (! hostHasValue (index))
        parameters[index]->setValue (parameters[index]->convertTo0to1 (value));
}

int Lv2Ui::idle()
{
    takeMessageThread();

    // Values a restored state gave the parameters go to the host, so its ports show them.
    if (const auto restores = plugin.restoreCount(); restores != restoresSeen)
    {
        restoresSeen = restores;

        for (size_t i = 0; i < parameters.size(); ++i)
            tellHost (i);
    }

    // A bounded pass: a message that keeps posting itself cannot hold the host's thread.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }

    return 0;
}

void Lv2Ui::touchHost (size_t index, bool grabbed)
{
    if (touch != nullptr)
        touch->touch (touch->handle, static_cast<std::uint32_t> (index), grabbed);
}

void Lv2Ui::parameterValueChanged (int parameterIndex, float)
{
    // Only the editor's changes, made on this thread, are the UI's to send.
    if (parameterIndex < 0 || static_cast<size_t> (parameterIndex) >= parameters.size() || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    const auto index = static_cast<size_t> (parameterIndex);

    if (held[index] || hostHasValue (index) || plugin.isRestoring())
    {
        tellHost (index);
        return;
    }

    touchHost (index, true);
    tellHost (index);
    touchHost (index, false);
}

void Lv2Ui::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (parameterIndex < 0 || static_cast<size_t> (parameterIndex) >= parameters.size())
        return;

    const auto index = static_cast<size_t> (parameterIndex);
    held[index] = gestureIsStarting;
    touchHost (index, gestureIsStarting);
}
} // namespace qb4t7::lv2
