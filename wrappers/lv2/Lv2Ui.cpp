// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Lv2Ui.h"

#include "FeatureLookup.h"
#include "processor/Processor.h"

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

// Last: Xlib's macros would rewrite the framework's names.
#include <X11/Xlib.h>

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

    /** The scale the panel shows at, and whether the host sizes its window by that scale
        itself (so the size the UI asks for is the panel's own).
    */
    struct Scale
    {
        float factor = 1.0f;
        bool hostScalesItsWindow = false;
    };

    /** A scale that makes sense for a panel: from 1 (the panel's own size) to 4. */
    float usableScale (double value) { return std::isfinite (value) ? static_cast<float> (juce::jlimit (1.0, 4.0, value)) : 1.0f; }

    Scale scaleFor (const LV2_Feature* const* features)
    {
        // The host's own word: its options' ui:scaleFactor (a float), in device pixels.
        const auto* map = findFeature<LV2_URID_Map> (features, LV2_URID__map);
        const auto* options = findFeature<LV2_Options_Option> (features, LV2_OPTIONS__options);

        if (map != nullptr && options != nullptr)
        {
            const auto key = map->map (map->handle, LV2_UI__scaleFactor);
            const auto floatType = map->map (map->handle, LV2_ATOM__Float);

            for (auto* o = options; o->key != 0; ++o)
                if (o->key == key && o->type == floatType && o->size == sizeof (float) && o->value != nullptr)
                    return { usableScale (*static_cast<const float*> (o->value)), false };
        }

        // Otherwise the desktop's: a GTK host scales the window it embeds the editor in by
        // GDK_SCALE (a whole number), and by the X settings' scale as the framework reads it.
        if (const auto* gdkScale = std::getenv ("GDK_SCALE"); gdkScale != nullptr && juce::String (gdkScale).getIntValue() > 1)
            return { usableScale (juce::String (gdkScale).getIntValue()), true };

        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        return { display != nullptr ? usableScale (display->scale) : 1.0f, true };
    }

    /** The framework's own scale for its windows, which it applies on top of a component's. */
    float frameworkScale()
    {
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        return display != nullptr && display->scale > 0.0 ? static_cast<float> (display->scale) : 1.0f;
    }

    /** The processor for a variant's channels, made as every format makes it. */
    std::unique_ptr<juce::AudioProcessor> makeStandIn (Variant variant)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        const auto set = variant == Variant::mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (set);
        buses.outputBuses.add (set);

        if (processor == nullptr || ! processor->setBusesLayout (buses) || dynamic_cast<Processor*> (processor.get()) == nullptr)
            return {};

        // The editor shows the stand-in's channels as the instance's.
        static_cast<Processor&> (*processor).isMono = variant == Variant::mono;
        return processor;
    }
} // namespace

std::unique_ptr<Lv2Ui> Lv2Ui::create (const char* pluginUri, LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    const auto* parent = findFeature (features, LV2_UI__parent);

    if (parent == nullptr || write == nullptr || widget == nullptr || pluginUri == nullptr)
        return {};

    Variant variant;

    if (std::strcmp (pluginUri, lv2::pluginUri (Variant::stereo)) == 0)
        variant = Variant::stereo;
    else if (std::strcmp (pluginUri, lv2::pluginUri (Variant::mono)) == 0)
        variant = Variant::mono;
    else
        return {};

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    takeMessageThread();

    auto standIn = makeStandIn (variant);

    if (standIn == nullptr)
        return {};

    std::unique_ptr<Lv2Ui> ui (new Lv2Ui (variant, std::move (standIn), write, controller, findFeature<LV2UI_Touch> (features, LV2_UI__touch)));

    if (ui->editor == nullptr)
        return {};

    // The window's size in device pixels is the panel's at the scale it shows at first; the
    // framework already multiplies a window by its own display scale, so the editor takes only
    // the rest. A host that scales its window itself is first shown the panel's own size (it
    // takes the window's first size for the panel's), and the panel follows once it grows.
    const auto scale = scaleFor (features);
    ui->scale = scale.factor;
    ui->hostScalesItsWindow = scale.hostScalesItsWindow;
    ui->hostWindow = static_cast<unsigned long> (reinterpret_cast<std::uintptr_t> (parent));
    const auto firstScale = scale.hostScalesItsWindow ? 1.0f : scale.factor;
    ui->window = std::make_unique<EditorWindow> (*ui->editor, firstScale / frameworkScale());

    auto& window = *ui->window;
    window.setVisible (true);
    window.addToDesktop (0, const_cast<void*> (parent));
    *widget = window.getWindowHandle();

    if (const auto* resize = findFeature<LV2UI_Resize> (features, LV2_UI__resize))
        resize->ui_resize (resize->handle, juce::roundToInt (static_cast<float> (ui->editor->getWidth()) * firstScale), juce::roundToInt (static_cast<float> (ui->editor->getHeight()) * firstScale));

    return ui;
}

Lv2Ui::Lv2Ui (Variant variant, std::unique_ptr<juce::AudioProcessor> processorToEdit, LV2UI_Write_Function writeFunction, LV2UI_Controller hostController, const LV2UI_Touch* hostTouch)
    : layout (variant),
      standIn (std::move (processorToEdit)),
      processor (static_cast<Processor&> (*standIn)),
      write (writeFunction),
      controller (hostController),
      touch (hostTouch)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.push_back (ranged);

    jassert (parameters.size() == PortLayout::numControlPorts);
    hostValues.resize (parameters.size());
    held.resize (parameters.size());

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        hostValues[i] = plainValue (i);
        parameters[i]->addListener (this);
    }

    editor.reset (processor.createEditorIfNeeded());
}

Lv2Ui::~Lv2Ui()
{
    takeMessageThread();

    for (auto* parameter : parameters)
        parameter->removeListener (this);

    // The window goes first (it shows the editor), and the processor is told before the
    // editor goes, so it never holds a deleted editor.
    window.reset();

    if (hostDisplay != nullptr)
        XCloseDisplay (hostDisplay);

    if (editor != nullptr)
        processor.editorBeingDeleted (editor.get());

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
    if (format != 0 || bufferSize != sizeof (float) || buffer == nullptr)
        return;

    float value = 0.0f;
    std::memcpy (&value, buffer, sizeof (float));

    if (! std::isfinite (value))
        return;

    const auto place = layout.placeOf (portIndex);

    // The needles: the instance's readings, which the panel's timer shows.
    if (place.kind == PortLayout::Place::Kind::needle)
    {
        processor.meterValues[place.slot].store (static_cast<double> (value));
        return;
    }

    if (place.kind != PortLayout::Place::Kind::control)
        return;

    const auto index = static_cast<size_t> (place.slot);
    hostValues[index] = value;

    // The host moved the port: the parameter follows now, so the editor shows it (the host
    // has the value, so nothing is written back).
    if (! hostHasValue (index))
        parameters[index]->setValue (parameters[index]->convertTo0to1 (value));
}

void Lv2Ui::fillTheHostsWindow()
{
    const auto target = scale / frameworkScale();

    if (! hostScalesItsWindow || scale <= 1.0f || window == nullptr || window->getEditorScale() == target)
        return;

    if (hostDisplay == nullptr)
        hostDisplay = XOpenDisplay (nullptr);

    if (hostDisplay == nullptr)
        return;

    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    const auto known = XGetGeometry (hostDisplay, static_cast<::Window> (hostWindow), &root, &x, &y, &width, &height, &border, &depth) != 0;

    const auto panelWidth = static_cast<float> (editor->getWidth());
    const auto panelHeight = static_cast<float> (editor->getHeight());

    if (known && static_cast<float> (width) >= std::floor (panelWidth * scale) && static_cast<float> (height) >= std::floor (panelHeight * scale))
    {
        window->setEditorScale (target);
        window->setTopLeftPosition (0, 0);
    }
}

int Lv2Ui::idle()
{
    takeMessageThread();
    fillTheHostsWindow();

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

    if (held[index] || hostHasValue (index))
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
