// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "LilvHost.h"
#include "SourcePaths.h"

#include <filesystem>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace qb4t7::lv2test
{
LilvHost::LilvHost (const std::string& bundleParentFolder)
{
    // Only the bundle under test and the specifications: an installed copy of the plug-in
    // must not stand in for the build.
    setenv ("LV2_PATH", (bundleParentFolder + ":/usr/lib/lv2").c_str(), 1);
    // The world is made only after LV2_PATH is set, because lilv_world_load_all reads that
    // variable to find bundles.
    lilvWorld = lilv_world_new();

    // LV2's core vocabulary (lv2core, the plug-in classes) is loaded by name first, which a host whose
    // scan of the folders fails still manages: a 32-bit lilv under qemu-user cannot list a folder
    // on ext4 (its readdir overflows on the machine's 64-bit offsets). The scan then passes over
    // it, and reads the vocabularies it names along with the others.
    const auto core = lilv_new_file_uri (lilvWorld, nullptr, "/usr/lib/lv2/core.lv2/");
    lilv_world_load_bundle (lilvWorld, core);
    lilv_node_free (core);
    lilv_world_load_all (lilvWorld);

    // The capture-less callbacks reach this host through the handle. Every feature points into
    // this object, so it has to stay at one address while instances use them.
    mapFeatureData.handle = this;
    mapFeatureData.map = [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID
    { return static_cast<LilvHost*> (handle)->urid (uri); };
    unmapFeatureData.handle = this;
    unmapFeatureData.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid) -> const char*
    {
        auto& self = *static_cast<LilvHost*> (handle);
        // URIDs start at 1 and index uris at urid - 1. Zero, or any ID never handed out, unmaps to
        // nullptr.
        return urid >= 1 && urid <= self.uris.size() ? self.uris[urid - 1].c_str() : nullptr;
    };

    mapFeature = { LV2_URID__map, &mapFeatureData };
    unmapFeature = { LV2_URID__unmap, &unmapFeatureData };
    // The bounded-block-length feature carries no data; offering it is the whole message.
    boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // The inline display's redraw request only counts calls in redrawRequests.
    queueDrawData = { this, [] (void* handle)
                      { ++static_cast<LilvHost*> (handle)->redrawRequests; } };
    queueDrawFeature = { "http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw", &queueDrawData };
}

LilvHost::~LilvHost()
{
    lilv_world_free (lilvWorld);
}

// Mapping the same URI twice gives the same ID. A new URI is appended and its ID is its 1-based
// position, so the first URI gets 1 and no ID is ever 0.
LV2_URID LilvHost::urid (const std::string& uri)
{
    if (const auto found = urids.find (uri); found != urids.end())
        return found->second;

    uris.push_back (uri);
    return urids[uri] = static_cast<LV2_URID> (uris.size());
}

// Yields nullptr when no plug-in on the world's path has this URI.
const LilvPlugin* LilvHost::plugin (const std::string& uri) const
{
    auto* node = lilv_new_uri (lilvWorld, uri.c_str());
    const auto* result = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (lilvWorld), node);
    lilv_node_free (node);
    return result;
}

// The options list and block length are rebuilt on every call, and optionsFeature points into
// them. A later call therefore rewrites what the lists returned by earlier calls point at.
std::vector<const LV2_Feature*> LilvHost::features (const Features& which, int maxBlockLength)
{
    optionBlockLength = maxBlockLength;
    options.clear();

    if (which.maxBlockLength)
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urid (LV2_ATOM__Int), &optionBlockLength });

    // The options array ends with an entry whose key is 0.
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
    optionsFeature = { LV2_OPTIONS__options, options.data() };

    std::vector<const LV2_Feature*> result;
    if (which.map)
        result.push_back (&mapFeature);
    // The `others` flag adds two features: unmap here and the bounded block length below.
    if (which.others)
        result.push_back (&unmapFeature);
    if (which.options)
        result.push_back (&optionsFeature);
    if (which.others)
        result.push_back (&boundedFeature);
    if (which.queueDraw)
        result.push_back (&queueDrawFeature);
    // The list ends with nullptr, as lilv_plugin_instantiate expects.
    result.push_back (nullptr);
    return result;
}

//==============================================================================
LilvHost& bundleHost()
{
    // Built on the first call and kept until the process ends, so the world is loaded once.
    static LilvHost instance (std::filesystem::path (qb4t7::paths::lv2Bundle).parent_path().string());
    return instance;
}

std::string attribute (const std::vector<char>& block, const std::string& name)
{
    const std::string text (block.begin(), block.end());
    const auto at = text.find (" " + name + "=\"");
    if (at == std::string::npos)
        return {};
    // The offset skips name plus the space, '=' and '"'. For ` gain="0.5"`, start is at + 4 + 3
    // and the result is "0.5". Without a closing quote, find gives npos and the rest of the text
    // is returned.
    const auto start = at + name.size() + 3;
    return text.substr (start, text.find ('"', start) - start);
}

HostedInstance::HostedInstance (LilvHost& hostToUse, const std::string& uri, double sampleRate, int maxBlockLength, const LilvHost::Features& offered)
    : host (hostToUse)
{
    lilvPlugin = host.plugin (uri);
    // An unknown URI or a failed instantiation leaves instance null, so isValid() is false and the
    // destructor frees nothing.
    if (lilvPlugin == nullptr)
        return;

    // The feature list is kept in a member, so the pointers handed to the instance stay valid for
    // its lifetime.
    features = host.features (offered, maxBlockLength);
    instance = lilv_plugin_instantiate (lilvPlugin, sampleRate, features.data());
    if (instance == nullptr)
        return;

    auto* world = host.world();
    auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
    auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);

    const auto numPorts = lilv_plugin_get_num_ports (lilvPlugin);
    // controls is sized once before any port is connected to &controls[i]. Resizing it later would
    // leave the plug-in writing to freed memory.
    controls.assign (numPorts, 0.0f);

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (lilvPlugin, i);
        indexOfSymbol[lilv_node_as_string (lilv_port_get_symbol (lilvPlugin, port))] = i;

        if (lilv_port_is_a (lilvPlugin, port, controlClass))
        {
            LilvNode* defaultValue = nullptr;
            lilv_port_get_range (lilvPlugin, port, &defaultValue, nullptr, nullptr);
            // A control port without a default starts at 0.
            controls[i] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
            lilv_node_free (defaultValue);
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
        else if (lilv_port_is_a (lilvPlugin, port, audioClass))
        {
            (lilv_port_is_a (lilvPlugin, port, inputClass) ? audioIns : audioOuts).push_back (i);
        }
    }

    lilv_node_free (audioClass);
    lilv_node_free (inputClass);
    lilv_node_free (controlClass);

    // Activation comes after every control port is connected. active records it, so the destructor
    // deactivates only what was activated.
    lilv_instance_activate (instance);
    active = true;
}

HostedInstance::~HostedInstance()
{
    if (instance != nullptr)
    {
        if (active)
            lilv_instance_deactivate (instance);

        lilv_instance_free (instance);
    }
}

// A symbol the plug-in lacks throws rather than indexing out of range.
std::uint32_t HostedInstance::portIndex (const std::string& symbol) const
{
    const auto found = indexOfSymbol.find (symbol);
    if (found == indexOfSymbol.end())
        throw std::runtime_error ("no port " + symbol);

    return found->second;
}

float& HostedInstance::control (const std::string& symbol)
{
    return controls[portIndex (symbol)];
}

// Ports are connected once to block-sized buffers. The last block may be shorter: 1000 frames in
// blocks of 512 run as 512 and then 488. In place, each output shares its input's buffer.
std::vector<std::vector<float>> HostedInstance::render (const std::vector<std::vector<float>>& input, int blockLength, bool inPlace, const std::function<void()>& afterEachRun)
{
    const auto numFrames = input.empty() ? size_t { 0 } : input[0].size();
    std::vector<std::vector<float>> output (audioOuts.size(), std::vector<float> (numFrames));
    std::vector<std::vector<float>> inBlock (audioIns.size(), std::vector<float> (static_cast<size_t> (blockLength)));
    std::vector<std::vector<float>> outBlock (audioOuts.size(), std::vector<float> (static_cast<size_t> (blockLength)));

    for (size_t ch = 0; ch < audioIns.size(); ++ch)
    {
        lilv_instance_connect_port (instance, audioIns[ch], inBlock[ch].data());
        lilv_instance_connect_port (instance, audioOuts[ch], inPlace ? inBlock[ch].data() : outBlock[ch].data());
    }

    for (size_t start = 0; start < numFrames; start += static_cast<size_t> (blockLength))
    {
        const auto length = std::min (static_cast<size_t> (blockLength), numFrames - start);

        for (size_t ch = 0; ch < audioIns.size(); ++ch)
            std::copy_n (input[ch].begin() + static_cast<std::ptrdiff_t> (start), length, inBlock[ch].begin());

        lilv_instance_run (instance, static_cast<uint32_t> (length));

        // The callback runs before the block is copied out, while output and meter ports still
        // hold this run's values.
        if (afterEachRun)
            afterEachRun();

        for (size_t ch = 0; ch < audioOuts.size(); ++ch)
            std::copy_n ((inPlace ? inBlock : outBlock)[ch].begin(), length, output[ch].begin() + static_cast<std::ptrdiff_t> (start));
    }

    return output;
}

// The caller's buffers stay connected after this returns, so they must outlive every later run().
void HostedInstance::connectAudio (std::vector<std::vector<float>>& inputs, std::vector<std::vector<float>>& outputs)
{
    for (size_t ch = 0; ch < audioIns.size(); ++ch)
    {
        lilv_instance_connect_port (instance, audioIns[ch], inputs[ch].data());
        lilv_instance_connect_port (instance, audioOuts[ch], outputs[ch].data());
    }
}

std::vector<char> HostedInstance::savedBlock (std::uint32_t* type, int* status)
{
    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));

    struct Stored
    {
        std::vector<char> bytes;
        std::uint32_t type = 0;
    } stored;

    // Each store call overwrites bytes and type, so when the plug-in stores several keys only the
    // last one is returned.
    const auto store = [] (LV2_State_Handle handle, uint32_t, const void* value, size_t size, uint32_t valueType, uint32_t) -> LV2_State_Status
    {
        auto& into = *static_cast<Stored*> (handle);
        into.bytes.assign (static_cast<const char*> (value), static_cast<const char*> (value) + size);
        into.type = valueType;
        return LV2_STATE_SUCCESS;
    };

    // The save call's status is handed back through status, and the value type through type, each
    // only when the pointer is non-null.
    const auto answer = state->save (lilv_instance_get_handle (instance), store, &stored, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());

    if (status != nullptr)
        *status = answer;

    if (type != nullptr)
        *type = stored.type;

    return stored.bytes;
}

int HostedInstance::restoreBlock (const std::vector<char>& block, std::uint32_t type, const std::string& keyUri)
{
    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));

    struct Source
    {
        const std::vector<char>& bytes;
        std::uint32_t type;
        LV2_URID key;
    } source { block, type, host.urid (keyUri) };

    // Only the chosen key is answered; any other key gets nullptr, so the plug-in sees it as
    // absent. The bytes stay the caller's for the whole restore call.
    const auto retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* valueType, uint32_t* flags) -> const void*
    {
        const auto& from = *static_cast<Source*> (handle);

        if (key != from.key)
            return nullptr;

        *size = from.bytes.size();
        *valueType = from.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return from.bytes.data();
    };

    return state->restore (lilv_instance_get_handle (instance), retrieve, &source, 0, features.data());
}

std::string HostedInstance::sessionText()
{
    // lilv asks for each port value by symbol. Each is answered as a 4-byte atom Float read from
    // controls, and an unknown symbol throws through control().
    const auto getValue = [] (const char* symbol, void* self, uint32_t* size, uint32_t* type) -> const void*
    {
        auto& me = *static_cast<HostedInstance*> (self);
        *size = sizeof (float);
        *type = me.host.urid (LV2_ATOM__Float);
        return &me.control (symbol);
    };

    auto* state = lilv_state_new_from_instance (lilvPlugin, instance, host.map(), nullptr, nullptr, nullptr, nullptr, getValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    // The snapshot is serialised as Turtle with "urn:qb4t7:session" as its URI.
    auto* text = lilv_state_to_string (host.world(), host.map(), host.unmap(), state, "urn:qb4t7:session", nullptr);
    std::string result (text);
    lilv_free (text);
    lilv_state_free (state);
    return result;
}

void HostedInstance::loadSession (const std::string& text)
{
    auto* state = lilv_state_new_from_string (host.world(), host.map(), text.c_str());
    if (state == nullptr)
        throw std::runtime_error ("unreadable session");

    // Only 4-byte Float values reach the control ports; values of any other type or size are
    // ignored.
    const auto setValue = [] (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
    {
        auto& me = *static_cast<HostedInstance*> (self);
        if (type == me.host.urid (LV2_ATOM__Float) && size == sizeof (float))
            me.control (symbol) = *static_cast<const float*> (value);
    };

    lilv_state_restore (state, instance, setValue, this, 0, features.data());
    lilv_state_free (state);
}
} // namespace qb4t7::lv2test
