// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// The UI binary's entry point: the editor's descriptor and the C callbacks behind it, each
// with its thread beside it.
#include "Lv2Ui.h"

#include <cstring>

namespace qb4t7::lv2
{
namespace
{
    Lv2Ui& uiOf (LV2UI_Handle handle) { return *static_cast<Lv2Ui*> (handle); }

    // The host's UI thread.
    LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
    {
        return Lv2Ui::create (pluginUri, write, controller, widget, features).release();
    }

    // The host's UI thread.
    void cleanup (LV2UI_Handle handle) { delete static_cast<Lv2Ui*> (handle); }

    // The host's UI thread.
    void portEvent (LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
    {
        uiOf (handle).portEvent (port, bufferSize, format, buffer);
    }

    // The host's UI thread.
    int idle (LV2UI_Handle handle) { return uiOf (handle).idle(); }

    // The discovery class: any thread.
    const void* extensionData (const char* uri)
    {
        static const LV2UI_Idle_Interface idleInterface { idle };

        if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
            return &idleInterface;

        return nullptr;
    }
} // namespace
} // namespace qb4t7::lv2

// The discovery class: any thread. LV2_SYMBOL_EXPORT makes it extern "C" and visible.
LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    static const LV2UI_Descriptor descriptor { qb4t7::lv2::uiUri, qb4t7::lv2::instantiate, qb4t7::lv2::cleanup, qb4t7::lv2::portEvent, qb4t7::lv2::extensionData };
    return index == 0 ? &descriptor : nullptr;
}
