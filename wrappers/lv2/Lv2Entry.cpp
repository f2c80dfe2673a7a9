// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// The bundle's entry points: the two plug-in descriptors, the editor's UI descriptor and
// the C callbacks behind them.
#include "Lv2Plugin.h"
#include "Lv2Ui.h"

#include <lv2/state/state.h>

#include <cstring>

namespace qb4t7::lv2
{
namespace
{
    Lv2Plugin& pluginOf (LV2_Handle handle) { return *static_cast<Lv2Plugin*> (handle); }

    template <Variant variant>
    LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
    {
        juce::String refusal;
        return Lv2Plugin::create (variant, sampleRate, features, refusal).release();
    }

    void connectPort (LV2_Handle handle, uint32_t port, void* data) { pluginOf (handle).connectPort (port, data); }
    void activate (LV2_Handle handle) { pluginOf (handle).activate(); }
    void run (LV2_Handle handle, uint32_t numSamples) { pluginOf (handle).run (numSamples); }
    void deactivate (LV2_Handle handle) { pluginOf (handle).deactivate(); }
    void cleanup (LV2_Handle handle) { delete static_cast<Lv2Plugin*> (handle); }

    LV2_State_Status save (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
    {
        return pluginOf (handle).save (store, state);
    }

    LV2_State_Status restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
    {
        return pluginOf (handle).restore (retrieve, state);
    }

    const void* extensionData (const char* uri)
    {
        static const LV2_State_Interface stateInterface { save, restore };

        if (std::strcmp (uri, LV2_STATE__interface) == 0)
            return &stateInterface;

        return nullptr;
    }

    template <Variant variant>
    const LV2_Descriptor* descriptor()
    {
        static const auto uri = pluginUri (variant);
        static const LV2_Descriptor d { uri.toRawUTF8(), instantiate<variant>, connectPort, activate, run, deactivate, cleanup, extensionData };
        return &d;
    }

    Lv2Ui& uiOf (LV2UI_Handle handle) { return *static_cast<Lv2Ui*> (handle); }

    LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
    {
        return Lv2Ui::create (write, controller, widget, features).release();
    }

    void cleanupUi (LV2UI_Handle handle) { delete static_cast<Lv2Ui*> (handle); }

    void portEvent (LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
    {
        uiOf (handle).portEvent (port, bufferSize, format, buffer);
    }

    int idle (LV2UI_Handle handle) { return uiOf (handle).idle(); }

    const void* uiExtensionData (const char* uri)
    {
        static const LV2UI_Idle_Interface idleInterface { idle };

        if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
            return &idleInterface;

        return nullptr;
    }

    const LV2UI_Descriptor* uiDescriptor()
    {
        static const auto uri = uiUri();
        static const LV2UI_Descriptor d { uri.toRawUTF8(), instantiateUi, cleanupUi, portEvent, uiExtensionData };
        return &d;
    }
} // namespace
} // namespace qb4t7::lv2

// LV2_SYMBOL_EXPORT makes each entry point extern "C" and visible.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    using qb4t7::lv2::Variant;

    switch (index)
    {
        case 0:
            return qb4t7::lv2::descriptor<Variant::mono>();
        case 1:
            return qb4t7::lv2::descriptor<Variant::stereo>();
        default:
            return nullptr;
    }
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? qb4t7::lv2::uiDescriptor() : nullptr;
}
