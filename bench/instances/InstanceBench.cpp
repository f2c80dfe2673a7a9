// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// What an instance costs a host: for our LV2 and peer LV2 compressors from Debian, each in
// fresh processes of its own (so that the first instance pays for loading the binary, as in a
// host that has not loaded it yet), N instances are made one after another, each instantiated,
// connected, activated and run once for one block. Prints a markdown table of the first
// instance's time with the loading, the median time of each further instance and the resident
// memory each further instance adds.
//
// A plain lilv host with the features a real host hands over, so that nothing of a framework's
// hosting code is counted. The program runs itself again for every measurement: the parent
// only starts the children and prints the table, and loads no plug-in itself.
#include "SourcePaths.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/urid/urid.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr std::uint32_t blockLength = 512;
constexpr std::size_t atomCapacity = 8192; // bytes of an atom port's buffer, at the least
constexpr int resultFd = 3; // where a child writes its result line; its stdout goes to stderr
constexpr const char* systemLv2Folder = "/usr/lib/lv2";

struct Subject
{
    const char* label;
    const char* uri;
    bool ours; // found in the folder given by --lv2-folder, not on the system's path
};

const std::vector<Subject>& subjects()
{
    static const std::vector<Subject> list {
        { "QB4T7 Stereo", QB4T7_INSTANCE_BENCH_LV2_URI, true },
        { "x42 darc stereo (`x42-plugins`)", "http://gareus.org/oss/lv2/darc#stereo", false },
        { "ACE Compressor stereo (`ardour-lv2-plugins`)", "urn:ardour:a-comp#stereo", false },
        { "ZamCompX2 (`zam-plugins`)", "urn:zamaudio:ZamCompX2", false },
        { "Calf Compressor (`calf-plugins`)", "http://calf.sourceforge.net/plugins/Compressor", false },
        { "LSP Compressor Stereo (`lsp-plugins-lv2`)", "http://lsp-plug.in/plugins/lv2/compressor_stereo", false },
    };
    return list;
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

double millisecondsBetween (const std::chrono::steady_clock::time_point start, const std::chrono::steady_clock::time_point end)
{
    return std::chrono::duration<double, std::milli> (end - start).count();
}

/** The process's resident anonymous memory in bytes: /proc/self/statm's resident pages less
    its shared ones (the pages of files, among them the code, which every instance of a
    plug-in shares, and which the kernel maps in blocks of several pages as code first runs).
    Read into a buffer on the stack: the reading itself allocates nothing.
*/
std::size_t residentAnonymousBytes()
{
    char text[128] {};
    const auto file = open ("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 0;

    const auto got = read (file, text, sizeof (text) - 1);
    close (file);
    if (got <= 0)
        return 0;

    unsigned long sizePages = 0;
    unsigned long residentPages = 0;
    unsigned long sharedPages = 0;
    if (std::sscanf (text, "%lu %lu %lu", &sizePages, &residentPages, &sharedPages) != 3 || sharedPages > residentPages)
        return 0;

    return static_cast<std::size_t> (residentPages - sharedPages) * static_cast<std::size_t> (sysconf (_SC_PAGESIZE));
}

//==============================================================================
/** urid:map and urid:unmap over one table. */
class UridTable
{
public:
    UridTable()
    {
        mapData.handle = this;
        mapData.map = [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID
        { return static_cast<UridTable*> (handle)->map (uri); };
        unmapData.handle = this;
        unmapData.unmap = [] (LV2_URID_Unmap_Handle handle, const LV2_URID urid) -> const char*
        { return static_cast<const UridTable*> (handle)->unmap (urid); };
    }

    UridTable (const UridTable&) = delete;
    UridTable& operator= (const UridTable&) = delete;

    LV2_URID map (const char* uri)
    {
        if (const auto found = urids.find (uri); found != urids.end())
            return found->second;

        uris.emplace_back (uri);
        const auto urid = static_cast<LV2_URID> (uris.size());
        urids.emplace (uri, urid);
        return urid;
    }

    const char* unmap (const LV2_URID urid) const
    {
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }

    LV2_URID_Map mapData {};
    LV2_URID_Unmap unmapData {};

private:
    std::map<std::string, LV2_URID> urids;
    std::vector<std::string> uris;
};

/** log:log, to stderr (a child's stdout goes there too). */
int logVprintf (LV2_Log_Handle, LV2_URID, const char* format, va_list args)
{
    return std::vfprintf (stderr, format, args);
}

int logPrintf (LV2_Log_Handle handle, const LV2_URID type, const char* format, ...)
{
    va_list args;
    va_start (args, format);
    const auto written = logVprintf (handle, type, format, args);
    va_end (args);
    return written;
}

/** The features a real host hands every instance: urid:map and unmap, options (the block
    lengths, the sample rate and the atom buffers' size), bufsz:boundedBlockLength and log.
*/
class HostFeatures
{
public:
    explicit HostFeatures (UridTable& uridTable)
        : urids (uridTable)
    {
        const auto intType = urids.map (LV2_ATOM__Int);
        const auto option = [&] (const char* key, const std::uint32_t size, const LV2_URID type, const void* value)
        { return LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, urids.map (key), size, type, value }; };

        options = {
            option (LV2_BUF_SIZE__minBlockLength, sizeof (std::int32_t), intType, &blockLengthValue),
            option (LV2_BUF_SIZE__maxBlockLength, sizeof (std::int32_t), intType, &blockLengthValue),
            option (LV2_BUF_SIZE__nominalBlockLength, sizeof (std::int32_t), intType, &blockLengthValue),
            option (LV2_BUF_SIZE__sequenceSize, sizeof (std::int32_t), intType, &sequenceSizeValue),
            option (LV2_PARAMETERS__sampleRate, sizeof (float), urids.map (LV2_ATOM__Float), &sampleRateValue),
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };

        logData = { nullptr, logPrintf, logVprintf };
        features = {
            { LV2_URID__map, &urids.mapData },
            { LV2_URID__unmap, &urids.unmapData },
            { LV2_OPTIONS__options, options.data() },
            { LV2_BUF_SIZE__boundedBlockLength, nullptr },
            { LV2_LOG__log, &logData },
        };

        for (const auto& feature : features)
            list.push_back (&feature);

        list.push_back (nullptr);
    }

    HostFeatures (const HostFeatures&) = delete;
    HostFeatures& operator= (const HostFeatures&) = delete;

    const LV2_Feature* const* get() const noexcept { return list.data(); }

    /** True for a feature this host hands over, or one that asks nothing more of it: it runs
        every instance with separate input and output buffers, at no deadline.
    */
    bool supports (const std::string& uri) const
    {
        if (uri == LV2_CORE__isLive || uri == LV2_CORE__inPlaceBroken || uri == LV2_CORE__hardRTCapable)
            return true;

        return std::any_of (features.begin(), features.end(), [&] (const LV2_Feature& feature)
                            { return uri == feature.URI; });
    }

private:
    UridTable& urids;
    const std::int32_t blockLengthValue = static_cast<std::int32_t> (blockLength);
    const std::int32_t sequenceSizeValue = static_cast<std::int32_t> (atomCapacity);
    const float sampleRateValue = static_cast<float> (sampleRate);
    std::vector<LV2_Options_Option> options;
    LV2_Log_Log logData {};
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> list;
};

//==============================================================================
/** How each port is connected: what kind of buffer, and where in an instance's buffers. */
struct PortPlan
{
    enum class Kind
    {
        control,
        audio, // audio and CV ports: a block of samples
        atomInput,
        atomOutput,
        other // an unknown kind: zeroed bytes
    };

    Kind kind = Kind::other;
    float controlValue = 0.0f; // an input's default
    std::size_t offset = 0; // bytes into an instance's buffers
    std::size_t size = 0;
};

struct Plan
{
    std::vector<PortPlan> ports;
    std::size_t bytesPerInstance = 0;
};

/** Every port's buffer, from the plug-in's description: read before any timing, so that lilv
    has parsed the plug-in's data before the clock starts.
*/
Plan planPorts (LilvWorld* world, const LilvPlugin* plugin)
{
    LilvNode* const controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* const audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    LilvNode* const cvClass = lilv_new_uri (world, LV2_CORE__CVPort);
    LilvNode* const atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* const inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
    LilvNode* const minimumSize = lilv_new_uri (world, LV2_RESIZE_PORT__minimumSize);

    Plan plan;
    const auto numPorts = lilv_plugin_get_num_ports (plugin);

    for (std::uint32_t index = 0; index < numPorts; ++index)
    {
        const LilvPort* const port = lilv_plugin_get_port_by_index (plugin, index);
        const auto isInput = lilv_port_is_a (plugin, port, inputClass);
        PortPlan portPlan;

        if (lilv_port_is_a (plugin, port, controlClass))
        {
            portPlan.kind = PortPlan::Kind::control;
            portPlan.size = sizeof (float);

            LilvNode* defaultValue = nullptr;
            LilvNode* minimum = nullptr;
            lilv_port_get_range (plugin, port, &defaultValue, &minimum, nullptr);
            if (isInput)
                portPlan.controlValue = defaultValue != nullptr ? lilv_node_as_float (defaultValue)
                                                                : (minimum != nullptr ? lilv_node_as_float (minimum) : 0.0f);
            lilv_node_free (defaultValue);
            lilv_node_free (minimum);
        }
        else if (lilv_port_is_a (plugin, port, audioClass) || lilv_port_is_a (plugin, port, cvClass))
        {
            portPlan.kind = PortPlan::Kind::audio;
            portPlan.size = blockLength * sizeof (float);
        }
        else
        {
            portPlan.kind = lilv_port_is_a (plugin, port, atomClass) ? (isInput ? PortPlan::Kind::atomInput : PortPlan::Kind::atomOutput)
                                                                     : PortPlan::Kind::other;
            portPlan.size = atomCapacity;

            if (LilvNodes* const sizes = lilv_port_get_value (plugin, port, minimumSize))
            {
                LILV_FOREACH (nodes, iterator, sizes)
                {
                    const auto* const node = lilv_nodes_get (sizes, iterator);
                    if (lilv_node_is_int (node) && lilv_node_as_int (node) > 0)
                        portPlan.size = std::max (portPlan.size, static_cast<std::size_t> (lilv_node_as_int (node)));
                }
                lilv_nodes_free (sizes);
            }
        }

        // Every buffer 16-byte aligned, as hosts allocate them.
        portPlan.offset = plan.bytesPerInstance;
        plan.bytesPerInstance += (portPlan.size + 15) / 16 * 16;
        plan.ports.push_back (portPlan);
    }

    for (LilvNode* const node : { controlClass, audioClass, cvClass, atomClass, inputClass, minimumSize })
        lilv_node_free (node);

    return plan;
}

/** Fills one instance's buffers as a host does before a run: control inputs at their
    defaults, noise on the audio inputs, empty atom sequences in, whole buffers out.
*/
void prepareBuffers (const Plan& plan, std::uint8_t* const buffers, UridTable& urids)
{
    std::memset (buffers, 0, plan.bytesPerInstance);
    std::uint32_t noise = 0x51623437;

    for (const auto& port : plan.ports)
    {
        auto* const at = buffers + port.offset;

        switch (port.kind)
        {
            case PortPlan::Kind::control:
                std::memcpy (at, &port.controlValue, sizeof (float));
                break;
            case PortPlan::Kind::audio:
                for (std::size_t sample = 0; sample < blockLength; ++sample)
                {
                    noise = noise * 1664525u + 1013904223u;
                    const auto value = static_cast<float> (noise >> 8) / 16777216.0f - 0.5f;
                    std::memcpy (at + sample * sizeof (float), &value, sizeof (float));
                }
                break;
            case PortPlan::Kind::atomInput:
            {
                LV2_Atom_Sequence sequence {};
                sequence.atom.size = sizeof (LV2_Atom_Sequence_Body);
                sequence.atom.type = urids.map (LV2_ATOM__Sequence);
                std::memcpy (at, &sequence, sizeof (sequence));
                break;
            }
            case PortPlan::Kind::atomOutput:
            {
                LV2_Atom atom {};
                atom.size = static_cast<std::uint32_t> (port.size - sizeof (LV2_Atom));
                atom.type = urids.map (LV2_ATOM__Chunk);
                std::memcpy (at, &atom, sizeof (atom));
                break;
            }
            case PortPlan::Kind::other:
                break;
        }
    }
}

/** Instantiates, connects, activates and runs one instance for one block. */
LilvInstance* makeInstance (const LilvPlugin* plugin, const Plan& plan, std::uint8_t* const buffers, const HostFeatures& features)
{
    LilvInstance* const instance = lilv_plugin_instantiate (plugin, sampleRate, features.get());
    if (instance == nullptr)
        return nullptr;

    for (std::size_t index = 0; index < plan.ports.size(); ++index)
        lilv_instance_connect_port (instance, static_cast<std::uint32_t> (index), buffers + plan.ports[index].offset);

    lilv_instance_activate (instance);
    lilv_instance_run (instance, blockLength);
    return instance;
}

/** A child's measurement of one plug-in, as the line it writes for the parent. */
std::string measure (const std::string& uri, const std::string& lv2Folder, const bool ours, const int numInstances)
{
    // The folder first, then the system's: only what this bench names, nothing from a user's
    // own LV2 folders.
    const auto path = lv2Folder == systemLv2Folder ? lv2Folder : lv2Folder + ":" + systemLv2Folder;
    setenv ("LV2_PATH", path.c_str(), 1);

    LilvWorld* const world = lilv_world_new();
    lilv_world_load_all (world);

    LilvNode* const uriNode = lilv_new_uri (world, uri.c_str());
    const LilvPlugin* const plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
    lilv_node_free (uriNode);

    if (plugin == nullptr)
        return "not-found";

    // Ours must come from the folder given, not from a copy installed on the system.
    if (ours)
    {
        char* const bundle = lilv_node_get_path (lilv_plugin_get_bundle_uri (plugin), nullptr);
        std::error_code error;
        const auto inFolder = bundle != nullptr && std::filesystem::canonical (bundle, error).parent_path() == std::filesystem::path (lv2Folder);
        lilv_free (bundle);
        if (! inFolder)
            return "not-found";
    }

    UridTable urids;
    const HostFeatures features (urids);

    if (LilvNodes* const required = lilv_plugin_get_required_features (plugin))
    {
        std::string unsupported;
        LILV_FOREACH (nodes, iterator, required)
        {
            const std::string feature = lilv_node_as_uri (lilv_nodes_get (required, iterator));
            if (! features.supports (feature))
                unsupported += " " + feature;
        }
        lilv_nodes_free (required);

        if (! unsupported.empty())
            return "refused" + unsupported;
    }

    const auto plan = planPorts (world, plugin);
    const auto count = static_cast<std::size_t> (numInstances);

    // Every buffer and every list allocated and written before the first instance, so that the
    // resident memory grows only by what the instances take.
    std::vector<std::uint8_t> buffers (plan.bytesPerInstance * count + 16);
    auto* const aligned = buffers.data() + (16 - reinterpret_cast<std::uintptr_t> (buffers.data()) % 16) % 16;
    for (std::size_t index = 0; index < count; ++index)
        prepareBuffers (plan, aligned + index * plan.bytesPerInstance, urids);

    std::vector<LilvInstance*> instances (count, nullptr);
    std::vector<double> furtherMs (count - 1, 0.0);

    const auto firstStart = std::chrono::steady_clock::now();
    instances[0] = makeInstance (plugin, plan, aligned, features);
    const auto firstEnd = std::chrono::steady_clock::now();

    if (instances[0] == nullptr)
        return "failed";

    const auto residentBefore = residentAnonymousBytes();

    for (std::size_t index = 1; index < count; ++index)
    {
        const auto start = std::chrono::steady_clock::now();
        instances[index] = makeInstance (plugin, plan, aligned + index * plan.bytesPerInstance, features);
        const auto end = std::chrono::steady_clock::now();

        if (instances[index] == nullptr)
            return "failed";

        furtherMs[index - 1] = millisecondsBetween (start, end);
    }

    const auto residentAfter = residentAnonymousBytes();
    const auto growth = residentAfter > residentBefore ? static_cast<double> (residentAfter - residentBefore) : 0.0;

    for (LilvInstance* const instance : instances)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    lilv_world_free (world);

    std::ostringstream line;
    line.precision (9);
    line << "ok " << millisecondsBetween (firstStart, firstEnd) << " " << median (furtherMs) << " "
         << growth / 1024.0 / static_cast<double> (count - 1);
    return line.str();
}

//==============================================================================
struct Result
{
    std::string status; // "ok", "not found", "failed", "refused" and the features, "crashed"
    double firstMs = 0.0;
    double furtherMs = 0.0;
    double furtherKiB = 0.0;
};

Result parseResult (const std::string& line)
{
    std::istringstream words (line);
    Result result;
    words >> result.status;

    if (result.status == "ok")
    {
        words >> result.firstMs >> result.furtherMs >> result.furtherKiB;
        if (! words)
            result.status = "failed";
    }
    else if (result.status == "refused")
        result.status = line;
    else if (result.status == "not-found")
        result.status = "not found";
    else
        result.status = "failed";

    return result;
}

/** Runs this program again to measure one plug-in in a process of its own. */
Result measureInChild (const std::string& self, const Subject& subject, const std::string& lv2Folder, const int numInstances)
{
    int pipeEnds[2];
    if (pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return { "failed" };

    const auto instancesText = std::to_string (numInstances);
    const auto child = fork();

    if (child == 0)
    {
        // The result on its own descriptor; whatever a plug-in prints goes to stderr, away
        // from the table.
        if (pipeEnds[1] == resultFd)
            fcntl (resultFd, F_SETFD, 0);
        else
            dup2 (pipeEnds[1], resultFd);
        dup2 (STDERR_FILENO, STDOUT_FILENO);

        const char* const childArgs[] = { self.c_str(), "--measure", subject.uri, "--lv2-folder", lv2Folder.c_str(), "--instances", instancesText.c_str(), subject.ours ? "--ours" : nullptr, nullptr };
        execv (self.c_str(), const_cast<char* const*> (childArgs));
        _exit (127);
    }

    close (pipeEnds[1]);

    if (child < 0)
    {
        close (pipeEnds[0]);
        return { "failed" };
    }

    std::string line;
    char chunk[256];
    for (ssize_t got; (got = read (pipeEnds[0], chunk, sizeof (chunk))) != 0;)
        if (got > 0)
            line.append (chunk, static_cast<std::size_t> (got));
        else if (errno != EINTR)
            break;

    close (pipeEnds[0]);

    while (! line.empty() && (line.back() == '\n' || line.back() == ' '))
        line.pop_back();

    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }

    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return { WIFSIGNALED (status) ? "crashed" : "failed" };

    return parseResult (line);
}

std::optional<int> parseCount (const std::string& text, const int lowest, const int highest)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of ("0123456789") != std::string::npos)
        return std::nullopt;

    const auto value = std::stoi (text);
    return value >= lowest && value <= highest ? std::optional<int> (value) : std::nullopt;
}

int usage()
{
    std::fprintf (stderr, "usage: qb4t7_instance_bench [--lv2-folder DIR] [--instances N (2 to 4096)] [--processes N (1 to 99)]\n");
    return 2;
}

int run (const std::vector<std::string>& args)
{
    auto lv2Folder = std::filesystem::path (qb4t7::paths::lv2Bundle).parent_path().string();
    std::optional<std::string> measured;
    auto ours = false;
    auto numInstances = 32;
    auto processes = 5;

    for (std::size_t index = 0; index < args.size(); ++index)
    {
        const auto& arg = args[index];
        const auto hasNext = index + 1 < args.size();
        const auto next = hasNext ? args[index + 1] : std::string();

        if (arg == "--lv2-folder" && hasNext && ! next.empty())
            lv2Folder = next, ++index;
        else if (arg == "--instances" && parseCount (next, 2, 4096))
            numInstances = *parseCount (next, 2, 4096), ++index;
        else if (arg == "--processes" && parseCount (next, 1, 99))
            processes = *parseCount (next, 1, 99), ++index;
        else if (arg == "--measure" && hasNext) // a child's: one plug-in, by URI
            measured = next, ++index;
        else if (arg == "--ours") // a child's: the plug-in must come from the folder
            ours = true;
        else
            return usage();
    }

    std::error_code error;
    const auto folder = std::filesystem::canonical (lv2Folder, error);
    if (error || ! std::filesystem::is_directory (folder))
    {
        std::fprintf (stderr, "qb4t7_instance_bench: no folder %s\n", lv2Folder.c_str());
        return 2;
    }

    lv2Folder = folder.string();

    if (measured)
    {
        const auto line = measure (*measured, lv2Folder, ours, numInstances) + "\n";
        return write (resultFd, line.data(), line.size()) == static_cast<ssize_t> (line.size()) ? 0 : 1;
    }

    const auto self = std::filesystem::read_symlink ("/proc/self/exe").string();
    const auto& list = subjects();
    std::vector<std::vector<Result>> results (list.size());

    // Round robin over the plug-ins, so that a slow phase of the machine costs each alike. A
    // first round, not counted, reads every binary and library into the page cache: the
    // figures are those of a host loading a plug-in the machine has loaded before, not the
    // disk's.
    for (int process = -1; process < processes; ++process)
        for (std::size_t subject = 0; subject < list.size(); ++subject)
        {
            const auto result = measureInChild (self, list[subject], lv2Folder, numInstances);
            if (process >= 0)
                results[subject].push_back (result);
        }

    std::printf ("%d instances of each plug-in, each instantiated, connected, activated and run for one block of %u frames at 48 kHz, "
                 "in a fresh process per measurement: medians of %d measurements after one to fill the page cache. "
                 "QB4T7 from %s, the others from %s\n\n",
                 numInstances,
                 blockLength,
                 processes,
                 lv2Folder.c_str(),
                 systemLv2Folder);
    std::printf ("| plug-in | first instance, with loading the binary (ms) | each further instance (ms) | memory per further instance (KiB) |\n");
    std::printf ("|---|---:|---:|---:|\n");

    auto exitCode = 0;

    for (std::size_t subject = 0; subject < list.size(); ++subject)
    {
        std::vector<double> first, further, memory;
        std::string failure;

        for (const auto& result : results[subject])
            if (result.status == "ok")
            {
                first.push_back (result.firstMs);
                further.push_back (result.furtherMs);
                memory.push_back (result.furtherKiB);
            }
            else
                failure = result.status;

        if (! failure.empty())
        {
            // A refusal names the features the plug-in requires and this host lacks.
            const auto shown = failure.rfind ("refused", 0) == 0 ? std::string ("refused") : failure;
            std::printf ("| %s | %s | | |\n", list[subject].label, shown.c_str());
            std::fprintf (stderr, "%s: %s\n", list[subject].label, failure.c_str());
            exitCode = 1;
            continue;
        }

        std::printf ("| %s | %.2f | %.3f | %.1f |\n", list[subject].label, median (first), median (further), median (memory));
    }

    return exitCode;
}
} // namespace

int main (int argc, char** argv)
{
    return run (std::vector<std::string> (argv + 1, argv + argc));
}
