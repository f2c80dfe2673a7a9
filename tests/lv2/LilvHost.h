// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qb4t7::lv2test
{
/** A small LV2 host on lilv: one world that sees the bundle under test and the LV2
    specifications, and nothing else installed on the machine.
*/
class LilvHost
{
public:
    explicit LilvHost (const std::string& bundleParentFolder);
    ~LilvHost();

    const LilvPlugin* plugin (const std::string& uri) const;
    LilvWorld* world() const noexcept { return lilvWorld; }
    LV2_URID_Map* map() noexcept { return &mapFeatureData; }
    LV2_URID_Unmap* unmap() noexcept { return &unmapFeatureData; }
    LV2_URID urid (const std::string& uri);

    /** The features a host hands over at instantiation; which ones is up to the test. */
    struct Features
    {
        bool map = true;
        bool options = true;
        bool maxBlockLength = true;
        bool others = true; // the URID unmap and bounded block lengths
        bool queueDraw = false; // the inline display's redraw request, which the host counts
    };

    /** How many redraws the plug-ins asked for through the inline display's request. */
    int redrawRequests = 0;

    std::vector<const LV2_Feature*> features (const Features& which, int maxBlockLength);

private:
    LilvWorld* lilvWorld = nullptr;
    std::map<std::string, LV2_URID> urids;
    std::vector<std::string> uris;
    LV2_URID_Map mapFeatureData {};
    LV2_URID_Unmap unmapFeatureData {};
    LV2_Feature mapFeature {};
    LV2_Feature unmapFeature {};
    LV2_Feature optionsFeature {};
    LV2_Feature boundedFeature {};
    LV2_Feature queueDrawFeature {};
    struct QueueDraw
    {
        void* handle;
        void (*queueDraw) (void*);
    } queueDrawData {};
    std::vector<LV2_Options_Option> options;
    int32_t optionBlockLength = 0;
};

/** The host the tests of one program share, seeing the bundle under test: loading its world
    reads every bundle on the path, so it is made once per process.
*/
LilvHost& bundleHost();

/** A parameter's value as a state block stores it (normalised text), or empty. */
std::string attribute (const std::vector<char>& block, const std::string& name);

/** One running instance with its port buffers: control values by symbol, audio in blocks. */
class HostedInstance
{
public:
    HostedInstance (LilvHost& host, const std::string& uri, double sampleRate, int maxBlockLength, const LilvHost::Features& offered = {});
    ~HostedInstance();

    bool isValid() const noexcept { return instance != nullptr; }
    LilvInstance* get() const noexcept { return instance; }
    const LilvPlugin* plugin() const noexcept { return lilvPlugin; }
    int numChannels() const noexcept { return static_cast<int> (audioIns.size()); }

    float& control (const std::string& symbol);
    float& controlAt (std::uint32_t portIndex) { return controls.at (portIndex); }
    std::uint32_t portIndex (const std::string& symbol) const;

    /** Renders channels (non-interleaved) in blocks of blockLength, in place or through
        separate output buffers; afterEachRun is called after every run, while the meter
        ports hold that run's readings.
    */
    std::vector<std::vector<float>> render (const std::vector<std::vector<float>>& input, int blockLength, bool inPlace, const std::function<void()>& afterEachRun = {});

    /** Connects the audio ports to the caller's buffers (one per channel) for run(). */
    void connectAudio (std::vector<std::vector<float>>& inputs, std::vector<std::vector<float>>& outputs);
    void run (std::uint32_t numSamples) { lilv_instance_run (instance, numSamples); }

    /** The plug-in's state block, as its state interface hands it to a host, and what its
        save call answered.
    */
    std::vector<char> savedBlock (std::uint32_t* type = nullptr, int* status = nullptr);

    /** Hands the plug-in a value through its state interface: the state block under the
        plug-in's key, unless another key is given.
    */
    int restoreBlock (const std::vector<char>& block, std::uint32_t type, const std::string& key = QB4T7_LV2_URI "#state");

    /** The host's side of a session: a snapshot with the port values and the plug-in's state. */
    std::string sessionText();
    void loadSession (const std::string& text);

private:
    LilvHost& host;
    const LilvPlugin* lilvPlugin = nullptr;
    LilvInstance* instance = nullptr;
    std::vector<const LV2_Feature*> features;
    std::map<std::string, uint32_t> indexOfSymbol;
    std::vector<float> controls;
    std::vector<uint32_t> audioIns, audioOuts;
    bool active = false;
};
} // namespace qb4t7::lv2test
