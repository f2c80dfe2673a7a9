// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// The DSP binary's entry point: the two plug-in descriptors and the C callbacks behind them.
// The binary holds the engine and nothing of the framework; the editor is a binary of its own.
// Each callback's thread is stated beside it, in the format's threading classes: the
// discovery class, the instantiation class (never beside another call to the instance but
// save) and the audio class (the host's audio thread; never beside the instantiation class).
#include "Lv2Plugin.h"

#include <lv2/state/state.h>

#include <cstring>

namespace qb4t7::lv2
{
namespace
{
    Lv2Plugin& pluginOf (LV2_Handle handle) { return *static_cast<Lv2Plugin*> (handle); }

    // The instantiation class.
    template <Variant variant>
    LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
    {
        return Lv2Plugin::create (variant, sampleRate, features);
    }

    // The audio class: never beside run.
    void connectPort (LV2_Handle handle, uint32_t port, void* data) { pluginOf (handle).connectPort (port, data); }

    // The instantiation class.
    void activate (LV2_Handle handle) { pluginOf (handle).activate(); }

    // The audio class.
    void run (LV2_Handle handle, uint32_t numSamples) { pluginOf (handle).run (numSamples); }

    // The instantiation class.
    void deactivate (LV2_Handle handle) { pluginOf (handle).deactivate(); }

    // The instantiation class.
    void cleanup (LV2_Handle handle) { delete static_cast<Lv2Plugin*> (handle); }

    // A class of its own: any thread, possibly beside run, never beside the instantiation class.
    LV2_State_Status save (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
    {
        return pluginOf (handle).save (store, state);
    }

    // The instantiation class.
    LV2_State_Status restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
    {
        return pluginOf (handle).restore (retrieve, state);
    }

    // The host's GUI thread, possibly beside run.
    LV2_Inline_Display_Image_Surface* renderDisplay (LV2_Handle handle, uint32_t width, uint32_t maxHeight)
    {
        // The host only reads the image; the interface's type says otherwise.
        return const_cast<LV2_Inline_Display_Image_Surface*> (&pluginOf (handle).renderDisplay (width, maxHeight));
    }

    // The discovery class.
    const void* extensionData (const char* uri)
    {
        static const LV2_State_Interface stateInterface { save, restore };
        static const LV2_Inline_Display_Interface displayInterface { renderDisplay };

        if (std::strcmp (uri, LV2_STATE__interface) == 0)
            return &stateInterface;

        if (std::strcmp (uri, QB4T7_INLINE_DISPLAY__interface) == 0)
            return &displayInterface;

        return nullptr;
    }

    template <Variant variant>
    const LV2_Descriptor* descriptor()
    {
        static const LV2_Descriptor d { pluginUri (variant), instantiate<variant>, connectPort, activate, run, deactivate, cleanup, extensionData };
        return &d;
    }
} // namespace
} // namespace qb4t7::lv2

// The discovery class. LV2_SYMBOL_EXPORT makes it extern "C" and visible: the one symbol the
// binary exports.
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
