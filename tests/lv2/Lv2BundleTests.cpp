// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// The built LV2 bundle loaded through lilv, as Linux hosts load it: its description, its
// control ports, its sound and its meters against the command-line tool's, and its saved state.
#include "AllocationCounter.h"
#include "FloatWav.h"
#include "LilvHost.h"
#include "SourcePaths.h"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/port-props/port-props.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <tuple>
#include <unistd.h>

namespace qb4t7::lv2test
{
namespace
{
    // Both plug-ins come from one URI defined for the build; the mono one is that URI with "/mono"
    // appended. Tests choose between them by channel count, mono for 1 and stereo for 2.
    const std::string stereoUri = QB4T7_LV2_URI;
    const std::string monoUri = stereoUri + "/mono";
    // Every instance, command-line render and generated signal uses this rate. At 48 kHz, 48000
    // frames make one second and 12000 frames a quarter second.
    constexpr double rate = 48000.0;
    // The largest block each instance is told to expect. Renders longer than this are passed to
    // the plug-in in one run, which then has to work through it in slices.
    constexpr int maxBlock = 512;

    // Every test shares this single host, so its state outlives a test. redrawRequests is one
    // example, which is why it is reset before it is counted.
    LilvHost& host() { return qb4t7::lv2test::bundleHost(); }
    using qb4t7::lv2test::attribute;

    /** The state block the command-line tool prints for the same settings. */
    std::vector<char> cliStateBlock (const std::string& arguments)
    {
        // The bytes are collected in the order the hex dump prints them. A tool that prints
        // nothing, or cannot be started, yields an empty vector, and callers catch this with
        // ASSERT_GT (size, 8).
        std::vector<char> bytes;
        auto* pipe = popen ((std::string (qb4t7::paths::cli) + " state " + arguments).c_str(), "r");
        char line[256];

        while (pipe != nullptr && fgets (line, sizeof (line), pipe) != nullptr)
        {
            // Hex dump lines: a four-digit offset, two spaces, then up to sixteen bytes.
            const std::string text (line);
            // Only dump lines pass: at least six characters, a hex digit first, and two spaces at
            // columns 4–5. Headings and blank lines are skipped, so "0010  4a 0b" is kept and
            // "state:" is not.
            if (text.size() < 6 || text.compare (4, 2, "  ") != 0 || ! std::isxdigit (static_cast<unsigned char> (text[0])))
                continue;

            // Each byte takes three characters ("xx "), so 48 characters cover sixteen bytes. Any
            // text printed after the hex columns falls outside this range and is never parsed.
            std::istringstream hex (text.substr (6, 16 * 3));
            std::string byte;
            // Reading stops at the first token that is not exactly two characters. A short last
            // line such as "0020  7f" therefore adds a single byte and stops there.
            while (hex >> byte && byte.size() == 2)
                bytes.push_back (static_cast<char> (std::stoi (byte, nullptr, 16)));
        }

        // pclose is called only for a pipe that opened. The tool's exit status is ignored here, so
        // the parsed bytes alone decide the result.
        if (pipe != nullptr)
            pclose (pipe);

        return bytes;
    }

    /** What a command prints on its standard output; empty when it fails. */
    std::string commandOutput (const std::string& command)
    {
        std::string text;
        // Standard error is thrown away, so error messages can never be mixed into the summary
        // that summaryFigure searches.
        auto* pipe = popen ((command + " 2>/dev/null").c_str(), "r");
        if (pipe == nullptr)
            return text;

        char buffer[256];
        while (fgets (buffer, sizeof (buffer), pipe) != nullptr)
            text += buffer;

        // pclose gives a non-zero status when the command fails or exits with an error. Any text
        // read before that is then dropped, and callers treat the empty result as a failed
        // command.
        return pclose (pipe) == 0 ? text : std::string();
    }

    /** The number after a label in the tool's summary, or NaN. */
    double summaryFigure (const std::string& summary, const std::string& label)
    {
        // Only the first occurrence of the label counts. For "deepest gain reduction: 3.25 dB",
        // strtod starts just after the label, skips the space, and stops at " dB", giving 3.25.
        const auto at = summary.find (label);
        // A missing label gives NaN rather than zero, so any EXPECT_NEAR against it fails instead
        // of passing by accident.
        return at == std::string::npos ? NAN : std::strtod (summary.c_str() + at + label.size(), nullptr);
    }

    FloatAudio testSignal (int numChannels)
    {
        // Tones and noise whose level jumps every quarter second, so the compressor attacks
        // and releases; the channels differ, so linked and dual-mono detection differ too.
        FloatAudio audio;
        audio.sampleRate = rate;
        // One second of audio: 48000 frames per channel.
        const auto numFrames = static_cast<size_t> (rate);
        audio.channels.assign (static_cast<size_t> (numChannels), std::vector<float> (numFrames));
        // The seed is fixed, so every call produces the same samples. The tool's input file and
        // the plug-in's buffers are therefore the same signal.
        std::uint32_t seed = 12345;

        for (size_t i = 0; i < numFrames; ++i)
        {
            const auto t = static_cast<double> (i) / rate;
            // Frames 0–11999 play at 0.9, 12000–23999 at 0.08, and so on, alternating four times
            // within the second.
            const auto level = (i / 12000) % 2 == 0 ? 0.9 : 0.08;

            for (size_t ch = 0; ch < audio.channels.size(); ++ch)
            {
                // One linear congruential step per sample per channel, so the channels get
                // different noise even though they share one generator.
                seed = seed * 1664525u + 1013904223u;
                // seed >> 8 keeps the top 24 bits. Dividing by 2^24 gives a value in [0, 1), and
                // after the shift and scale the noise lies in [-0.05, 0.05).
                const auto noise = (static_cast<double> (seed >> 8) / 16777216.0 - 0.5) * 0.1;
                // Channel 0 plays a 110 Hz tone and channel 1 a 150 Hz tone, each with a shared
                // 1700 Hz partial.
                const auto tone = std::sin (2.0 * M_PI * (110.0 + 40.0 * static_cast<double> (ch)) * t) * 0.7
                                  + std::sin (2.0 * M_PI * 1700.0 * t) * 0.2;
                // The second channel is at half level. Its largest sample is therefore about 0.9 ×
                // 0.5 × (0.7 + 0.2 + 0.05) ≈ 0.43, against about 0.86 on the first channel.
                audio.channels[ch][i] = static_cast<float> (level * (ch == 0 ? 1.0 : 0.5) * (tone + noise));
            }
        }

        return audio;
    }

    std::filesystem::path scratchFolder()
    {
        // The folder sits under GoogleTest's temporary directory. create_directories does nothing
        // when it already exists, so every parameterised case can call this.
        const auto folder = std::filesystem::path (testing::TempDir()) / "qb4t7-lv2-tests";
        std::filesystem::create_directories (folder);
        return folder;
    }
} // namespace

//==============================================================================
struct PortExpectation
{
    // Port symbol exactly as the bundle's description must declare it. The entries in the expected
    // table are listed in port-index order.
    const char* symbol;
    float minimum, maximum, defaultValue;
    // Plain ports must carry neither lv2:toggled nor lv2:enumeration. Each of the other two kinds
    // must carry its own property and not the other.
    enum Kind
    {
        plain,
        toggled,
        enumeration
    } kind;
    // The lv2 units URI the port must declare, or nullptr when the port must declare no unit at
    // all.
    const char* unit;
};

struct MeterExpectation
{
    const char* symbol;
    const char* name;
    // resting is the value the port's default must hold: the reading a host shows before any run.
    float minimum, maximum, resting;
};

/** The meters a host can show, after every other port: the deepest gain reduction of a run
    (0 dB without any) and the output's peak (silence reads as the floor).
*/
const MeterExpectation meters[] = {
    { "gain_reduction", "Gain Reduction", 0.0f, 60.0f, 0.0f },
    { "output_level", "Output Level", -90.0f, 40.0f, -90.0f },
};

// The port layout is fixed by index. For stereo: 9 controls (0–8), audio inputs 9–10, audio
// outputs 11–12, meters 13–14 and needles 15–16. Mono shifts the meters and needles down by two.
TEST (Lv2Description, BothPluginsAreCompressorsWithTheNineParametersAsControlPortsAndTwoMeters)
{
    const PortExpectation expected[] = {
        { "Input", -20.0f, 20.0f, -8.0f, PortExpectation::plain, LV2_UNITS__db },
        { "Output", -20.0f, 20.0f, 8.0f, PortExpectation::plain, LV2_UNITS__db },
        { "Deep", 0.0f, 1.0f, 0.0f, PortExpectation::toggled, nullptr },
        { "Relaxed", 0.0f, 1.0f, 0.0f, PortExpectation::toggled, nullptr },
        { "DualMono", 0.0f, 1.0f, 0.0f, PortExpectation::toggled, nullptr },
        { "Negative", 0.0f, 1.0f, 0.0f, PortExpectation::toggled, nullptr },
        { "Mix", 0.0f, 100.0f, 100.0f, PortExpectation::plain, LV2_UNITS__pc },
        { "MeterType", 0.0f, 1.0f, 1.0f, PortExpectation::enumeration, nullptr },
        { "Bypass", 0.0f, 1.0f, 0.0f, PortExpectation::toggled, nullptr },
    };

    auto* world = host().world();
    // Nodes made here are wrapped so lilv_node_free runs when the test body ends, even after a
    // failed ASSERT returns early.
    const auto uri = [world] (const char* text)
    { return std::unique_ptr<LilvNode, decltype (&lilv_node_free)> (lilv_new_uri (world, text), lilv_node_free); };
    const auto controlClass = uri (LV2_CORE__ControlPort);
    const auto inputClass = uri (LV2_CORE__InputPort);
    const auto outputClass = uri (LV2_CORE__OutputPort);
    const auto audioClass = uri (LV2_CORE__AudioPort);
    const auto toggled = uri (LV2_CORE__toggled);
    const auto enumeration = uri (LV2_CORE__enumeration);
    const auto unitProperty = uri (LV2_UNITS__unit);
    const auto licence = uri ("http://usefulinc.com/ns/doap#license");
    const auto notAutomatic = uri (LV2_PORT_PROPS__notAutomatic);
    const auto strictBounds = uri (LV2_PORT_PROPS__hasStrictBounds);
    const auto notOnGui = uri (LV2_PORT_PROPS__notOnGUI);
    // Two more control outputs follow the meters. They are checked by symbol and properties only,
    // with no range or unit.
    const char* const needles[] = { "needle_gain_reduction", "needle_output" };

    // Counts are unsigned so they compare directly with the unsigned counts lilv returns. Mono is
    // checked first.
    for (const auto& [pluginUri, numChannels] : { std::pair { monoUri, 1u }, std::pair { stereoUri, 2u } })
    {
        SCOPED_TRACE (pluginUri);
        const auto* plugin = host().plugin (pluginUri);
        ASSERT_NE (plugin, nullptr);

        // Hosts that sort plug-ins by class file both variants as compressors.
        EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (lilv_plugin_get_class (plugin))), LV2_CORE__CompressorPlugin);
        auto* licences = lilv_plugin_get_value (plugin, licence.get());
        ASSERT_EQ (lilv_nodes_size (licences), 1u);
        EXPECT_STREQ (lilv_node_as_uri (lilv_nodes_get_first (licences)), "http://spdx.org/licenses/GPL-3.0-or-later");
        lilv_nodes_free (licences);
        auto* email = lilv_plugin_get_author_email (plugin);
        ASSERT_NE (email, nullptr);
        EXPECT_STREQ (lilv_node_as_uri (email), "mailto:dev@ostrevane.org");
        lilv_node_free (email);

        EXPECT_EQ (lilv_plugin_get_num_ports_of_class (plugin, audioClass.get(), inputClass.get(), nullptr), numChannels);
        EXPECT_EQ (lilv_plugin_get_num_ports_of_class (plugin, audioClass.get(), outputClass.get(), nullptr), numChannels);
        EXPECT_EQ (lilv_plugin_get_num_ports_of_class (plugin, controlClass.get(), inputClass.get(), nullptr), std::size (expected));
        EXPECT_EQ (lilv_plugin_get_num_ports_of_class (plugin, controlClass.get(), outputClass.get(), nullptr), std::size (meters) + std::size (needles));
        // Total port count: 9 + 2 × channels + 2 + 2, which is 17 for stereo and 15 for mono, so
        // no undeclared extra port can slip in.
        EXPECT_EQ (lilv_plugin_get_num_ports (plugin), std::size (expected) + 2 * numChannels + std::size (meters) + std::size (needles));

        // Saved sessions name ports by index: the parameters keep theirs, the audio follows,
        // and the meters come last.
        for (std::uint32_t i = 0; i < std::size (expected); ++i)
            EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (plugin, lilv_plugin_get_port_by_index (plugin, i))), expected[i].symbol);

        // The audio block follows the nine controls, inputs first. For stereo, i = 0 and 1 must be
        // inputs and i = 2 and 3 outputs.
        for (std::uint32_t i = 0; i < 2 * numChannels; ++i)
        {
            const auto* p = lilv_plugin_get_port_by_index (plugin, static_cast<std::uint32_t> (std::size (expected)) + i);
            EXPECT_TRUE (lilv_port_is_a (plugin, p, audioClass.get()));
            EXPECT_EQ (lilv_port_is_a (plugin, p, inputClass.get()), i < numChannels);
        }

        for (size_t m = 0; m < std::size (meters); ++m)
        {
            const auto& meter = meters[m];
            SCOPED_TRACE (meter.symbol);
            // Meters sit after the controls and all the audio ports. For mono the index is 9 + 2 +
            // m, giving 11 and 12.
            const auto index = static_cast<std::uint32_t> (std::size (expected) + 2 * numChannels + m);
            const auto* p = lilv_plugin_get_port_by_index (plugin, index);
            ASSERT_NE (p, nullptr);
            EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (plugin, p)), meter.symbol);
            auto* name = lilv_port_get_name (plugin, p);
            EXPECT_STREQ (lilv_node_as_string (name), meter.name);
            lilv_node_free (name);
            EXPECT_TRUE (lilv_port_is_a (plugin, p, controlClass.get()));
            EXPECT_TRUE (lilv_port_is_a (plugin, p, outputClass.get()));

            // lilv leaves a pointer null when the description gives no such value. A missing
            // default becomes NaN below, so it fails the comparison instead of being read.
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range (plugin, p, &def, &min, &max);
            ASSERT_NE (min, nullptr);
            ASSERT_NE (max, nullptr);
            EXPECT_FLOAT_EQ (lilv_node_as_float (min), meter.minimum);
            EXPECT_FLOAT_EQ (lilv_node_as_float (max), meter.maximum);
            EXPECT_FLOAT_EQ (def != nullptr ? lilv_node_as_float (def) : NAN, meter.resting);
            lilv_node_free (def);
            lilv_node_free (min);
            lilv_node_free (max);

            auto* units = lilv_port_get_value (plugin, p, unitProperty.get());
            ASSERT_EQ (lilv_nodes_size (units), 1u);
            EXPECT_STREQ (lilv_node_as_uri (lilv_nodes_get_first (units)), LV2_UNITS__db);
            lilv_nodes_free (units);

            EXPECT_TRUE (lilv_port_has_property (plugin, p, notAutomatic.get())) << "a meter is nothing to automate";
            EXPECT_TRUE (lilv_port_has_property (plugin, p, strictBounds.get())) << "its readings stay within the range";
        }

        // After the meters, the editor's needle positions, which hosts leave off their views.
        for (size_t n = 0; n < std::size (needles); ++n)
        {
            SCOPED_TRACE (needles[n]);
            // Needle index: controls, audio and both meters come first, so stereo needles sit at
            // 15 and 16.
            const auto* p = lilv_plugin_get_port_by_index (plugin, static_cast<std::uint32_t> (std::size (expected) + 2 * numChannels + std::size (meters) + n));
            ASSERT_NE (p, nullptr);
            EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (plugin, p)), needles[n]);
            EXPECT_TRUE (lilv_port_is_a (plugin, p, controlClass.get()));
            EXPECT_TRUE (lilv_port_is_a (plugin, p, outputClass.get()));
            EXPECT_TRUE (lilv_port_has_property (plugin, p, notOnGui.get()));
            EXPECT_TRUE (lilv_port_has_property (plugin, p, notAutomatic.get()));
        }

        // A host that offers nothing can run it: no feature is required.
        auto* required = lilv_plugin_get_required_features (plugin);
        // An empty list means lilv will instantiate the plug-in whatever features the host passes.
        EXPECT_EQ (lilv_nodes_size (required), 0u);
        lilv_nodes_free (required);

        // Controls are found here by symbol, not index. Their ranges and properties are therefore
        // checked even when the index order above has failed.
        for (const auto& port : expected)
        {
            SCOPED_TRACE (port.symbol);
            // The symbol node is only needed for the lookup, so it is freed before the result is
            // asserted.
            auto* symbol = lilv_new_string (world, port.symbol);
            const auto* p = lilv_plugin_get_port_by_symbol (plugin, symbol);
            lilv_node_free (symbol);
            ASSERT_NE (p, nullptr);
            // Unlike the meters and needles, every parameter must stay automatable.
            EXPECT_FALSE (lilv_port_has_property (plugin, p, notAutomatic.get()));

            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range (plugin, p, &def, &min, &max);
            EXPECT_FLOAT_EQ (lilv_node_as_float (def), port.defaultValue);
            EXPECT_FLOAT_EQ (lilv_node_as_float (min), port.minimum);
            EXPECT_FLOAT_EQ (lilv_node_as_float (max), port.maximum);
            lilv_node_free (def);
            lilv_node_free (min);
            lilv_node_free (max);

            // Both checks use EXPECT_EQ with a computed flag, so a port carrying an extra property
            // fails as surely as one missing its own.
            EXPECT_EQ (lilv_port_has_property (plugin, p, toggled.get()), port.kind == PortExpectation::toggled);
            EXPECT_EQ (lilv_port_has_property (plugin, p, enumeration.get()), port.kind == PortExpectation::enumeration);

            auto* units = lilv_port_get_value (plugin, p, unitProperty.get());
            if (port.unit != nullptr)
            {
                ASSERT_EQ (lilv_nodes_size (units), 1u);
                EXPECT_STREQ (lilv_node_as_uri (lilv_nodes_get_first (units)), port.unit);
            }
            else
            {
                EXPECT_EQ (lilv_nodes_size (units), 0u);
            }
            lilv_nodes_free (units);

            if (port.kind == PortExpectation::enumeration)
            {
                auto* points = lilv_port_get_scale_points (plugin, p);
                // Scale points are keyed by value, so the order in which the description lists
                // them does not matter. A duplicate value would keep only one label.
                std::map<float, std::string> labels;
                LILV_FOREACH (scale_points, i, points)
                {
                    const auto* point = lilv_scale_points_get (points, i);
                    labels[lilv_node_as_float (lilv_scale_point_get_value (point))] = lilv_node_as_string (lilv_scale_point_get_label (point));
                }
                lilv_scale_points_free (points);
                EXPECT_EQ (labels, (std::map<float, std::string> { { 0.0f, "OUT" }, { 1.0f, "GR" } }));
            }
        }
    }
}

TEST (Lv2Instantiation, AHostThatOffersNothingGetsAPluginThatProcesses)
{
    // What a host offers changes nothing of the sound (a run longer than the scratch runs in
    // slices); only the state needs the URID map, and without one save says it failed.
    const struct
    {
        const char* name;
        // Flags in the member order of LilvHost::Features. The only member read here is map, which
        // decides whether saving can succeed.
        LilvHost::Features features;
    } cases[] = {
        { "no URID map", { false, true, true, true } },
        { "no options", { true, false, true, true } },
        { "options without the maximum block length", { true, true, false, true } },
        { "nothing at all", { false, false, false, false } },
    };

    // 3000 frames is more than the 512-frame maximum announced, so the single render call hands
    // the plug-in a run it must slice.
    constexpr int runLength = 3000;
    std::vector<float> tone (runLength);
    for (int i = 0; i < runLength; ++i)
        tone[static_cast<size_t> (i)] = 0.8f * static_cast<float> (std::sin (0.07 * i));

    for (const auto& uri : { monoUri, stereoUri })
    {
        // The reference gets the default features. Each reduced-feature case below is compared
        // with it sample by sample.
        HostedInstance reference (host(), uri, rate, maxBlock);
        ASSERT_TRUE (reference.isValid());
        // Every channel gets the same 0.8-peak sine.
        const std::vector<std::vector<float>> input (static_cast<size_t> (reference.numChannels()), tone);
        const auto expected = reference.render (input, runLength, false);
        // Above 1 dB proves the compressor is working, so matching the reference means something.
        EXPECT_GT (reference.control ("gain_reduction"), 1.0f) << "the tone is compressed";

        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + " " + uri);
            HostedInstance plugin (host(), uri, rate, maxBlock, c.features);
            ASSERT_TRUE (plugin.isValid());

            const auto output = plugin.render (input, runLength, false);
            for (size_t ch = 0; ch < output.size(); ++ch)
                for (size_t i = 0; i < output[ch].size(); ++i)
                    ASSERT_NEAR (output[ch][i], expected[ch][i], 1.0e-3f * std::abs (expected[ch][i]) + 1.0e-6f) << "sample " << i;

            EXPECT_NEAR (plugin.control ("gain_reduction"), reference.control ("gain_reduction"), 0.01f);

            // The status starts at -1, a value no LV2 state status takes, so a save that never
            // reports a status fails both checks below.
            int status = -1;
            const auto block = plugin.savedBlock (nullptr, &status);
            // With a URID map the save must succeed and return a block. Without one it must report
            // a failure and return nothing.
            EXPECT_EQ (status == LV2_STATE_SUCCESS, c.features.map);
            EXPECT_EQ (block.empty(), ! c.features.map);
        }
    }
}

#if defined(QB4T7_LV2APPLY)
TEST (Lv2Instantiation, LilvsOwnProcessorRendersAFileCompressed)
{
    // lv2apply offers a plug-in no feature at all and sets its controls by symbol, as the
    // smallest hosts do: a quiet second, then a loud one.
    constexpr int frames = 96000;
    // The process id in the folder name keeps concurrent test runs from sharing files.
    const auto scratch = std::filesystem::temp_directory_path() / ("qb4t7-lv2apply-" + std::to_string (::getpid()));
    std::filesystem::create_directories (scratch);

    for (const auto& [uri, numChannels] : { std::pair { monoUri, 1 }, std::pair { stereoUri, 2 } })
    {
        SCOPED_TRACE (uri);
        FloatAudio input;
        input.sampleRate = rate;
        input.channels.assign (static_cast<size_t> (numChannels), std::vector<float> (frames));
        for (auto& channel : input.channels)
            for (int i = 0; i < frames; ++i)
                channel[static_cast<size_t> (i)] = (i < frames / 2 ? 0.01f : 0.5f) * static_cast<float> (std::sin (0.13 * i));

        const auto in = (scratch / "in.wav").string();
        const auto out = (scratch / "out.wav").string();
        ASSERT_TRUE (writeFloatWav (in, input));
        // Removing a stale output first means a run that writes nothing fails at readFloatWav
        // instead of reading an old file.
        std::filesystem::remove (out);

        // LV2_PATH points lv2apply at the folder holding the built bundle, so that is the bundle
        // it finds.
        const auto bundles = std::filesystem::path (qb4t7::paths::lv2Bundle).parent_path().string();
        // "-c Input 10" sets the control by its symbol. Standard error is merged into standard
        // output, so the tool's messages do not clutter the test output.
        const auto command = "LV2_PATH='" + bundles + "' '" QB4T7_LV2APPLY "' -i '" + in + "' -o '" + out + "' -c Input 10 '" + uri + "' 2>&1";
        // std::system returns 0 only when the command ran and exited successfully. The command is
        // printed on failure so it can be run by hand.
        ASSERT_EQ (std::system (command.c_str()), 0) << command;

        const auto rendered = readFloatWav (out);
        ASSERT_EQ (rendered.channels.size(), input.channels.size());
        ASSERT_EQ (rendered.channels[0].size(), input.channels[0].size());

        // The same sound as a host with every feature renders, within the jitter.
        HostedInstance reference (host(), uri, rate, maxBlock);
        reference.control ("Input") = 10.0f;
        // The reference renders in 512-frame blocks, the largest it was promised.
        const auto expected = reference.render (input.channels, maxBlock, false);
        for (size_t ch = 0; ch < expected.size(); ++ch)
            for (size_t i = 0; i < expected[ch].size(); ++i)
                ASSERT_NEAR (rendered.channels[ch][i], expected[ch][i], 1.0e-3f * std::abs (expected[ch][i]) + 1.0e-6f) << "sample " << i;

        // Compressed: the loud second comes out far less than 34 dB above the quiet one.
        const auto peakDb = [&rendered] (int from, int to)
        {
            auto peak = 0.0f;
            for (const auto& channel : rendered.channels)
                for (int i = from; i < to; ++i)
                    peak = std::max (peak, std::abs (channel[static_cast<size_t> (i)]));
            // A peak of 0.5 gives about -6.02 dB. An all-zero window would give minus infinity,
            // and the comparison below would then fail.
            return 20.0 * std::log10 (peak);
        };
        // Uncompressed, 0.5 against 0.01 is 20·log10(50) ≈ 33.98 dB. Each window is the later half
        // of its second, after the jump at frames / 2. Requiring less than 28 dB demands at least
        // 6 dB of compression.
        EXPECT_LT (peakDb (frames * 3 / 4, frames) - peakDb (frames / 4, frames / 2), 34.0 - 6.0);
    }

    std::filesystem::remove_all (scratch);
}
#endif

//==============================================================================
TEST (Lv2ControlPorts, EachPortReachesItsParameterInItsOwnUnits)
{
    HostedInstance plugin (host(), stereoUri, rate, maxBlock);
    ASSERT_TRUE (plugin.isValid());

    // Rendering 64 silent frames lets the plug-in take over the port values before the state is
    // read. Without it, the block would still hold the previous values.
    const auto block = [&plugin]
    {
        plugin.render ({ std::vector<float> (64), std::vector<float> (64) }, 64, false);
        return plugin.savedBlock();
    };

    // The saved values are normalised, as the state block keeps them.
    const struct
    {
        const char* symbol;
        float portValue;
        const char* saved;
    } cases[] = {
        { "Input", 10.0f, "0.75" },
        { "Output", -20.0f, "0.0" },
        { "Output", 99.0f, "1.0" }, // out of range: clamped by the parameter's range
        { "Mix", 50.0f, "0.5" },
        { "MeterType", 0.0f, "0.0" },
        { "Deep", 1.0f, "1.0" },
        { "Negative", 0.7f, "1.0" }, // a switch is on from 0.5
        { "Bypass", 1.0f, "1.0" },
        { "Bypass", 0.0f, "0.0" },
        { "Input", std::nanf (""), "0.75" }, // a NaN is no value: the last one holds
    };

    // The cases run in order on one instance, so each one sees the values the earlier cases left.
    // The NaN case relies on Input still being 10 from the first.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.symbol) + " = " + std::to_string (c.portValue));
        plugin.control (c.symbol) = c.portValue;
        // attribute returns the saved value as text, so "0.5" must match exactly, not just
        // numerically.
        EXPECT_EQ (attribute (block(), c.symbol), c.saved);
    }
}

TEST (Lv2ControlPorts, RunAllocatesNothingWhileEveryPortMoves)
{
    // Counting works only where the test's own allocator is linked in. Otherwise the test reports
    // a skip rather than a pass.
    if (! test::canCountAllocations())
        GTEST_SKIP() << "this build keeps the sanitizer's allocator";

    for (const auto& uri : { monoUri, stereoUri })
    {
        SCOPED_TRACE (uri);
        // A host that draws the inline display: run asks it for redraws, without allocating.
        LilvHost::Features features;
        // Requesting the redraw feature makes run take the inline-display path too, so its redraw
        // requests are covered by the zero-allocation check.
        features.queueDraw = true;
        HostedInstance plugin (host(), uri, rate, maxBlock, features);
        ASSERT_TRUE (plugin.isValid());
        // The shared host may hold requests from earlier tests, so the count starts again for this
        // instance.
        host().redrawRequests = 0;

        const auto channels = static_cast<size_t> (plugin.numChannels());
        auto inputs = testSignal (plugin.numChannels()).channels;
        std::vector<std::vector<float>> outputs (channels, std::vector<float> (inputs[0].size()));
        // Audio is connected once, before counting starts. Every run then reuses the first 512
        // frames of the one-second buffers.
        plugin.connectAudio (inputs, outputs);

        const char* symbols[] = { "Input", "Output", "Deep", "Relaxed", "DualMono", "Negative", "Mix", "MeterType", "Bypass" };
        // Creating the instance and the buffers allocates, so the count is reset only once setup
        // is done.
        test::resetAllocationCount();

        for (int block = 0; block < 40; ++block)
        {
            // Every block moves one port (Bypass only briefly), so each parameter is
            // taken over on the audio thread at least once.
            const auto* symbol = symbols[block % 9];
            // Other ports take 0, 0.5 or 1. Bypass is set at blocks 8, 17, 26 and 35 to 0, 1, 0,
            // 1, so it is on only for blocks 17–25 and 35–39.
            plugin.control (symbol) = std::string (symbol) == "Bypass" ? static_cast<float> (block % 2) : static_cast<float> (block % 3) * 0.5f;

            // Only the run call is marked as audio-thread work, so the control writes around it do
            // not enter the count.
            test::markAsAudioThread (true);
            plugin.run (static_cast<std::uint32_t> (maxBlock));
            test::markAsAudioThread (false);
        }

        EXPECT_EQ (test::countedAllocations(), 0);
        // At least one redraw request proves the queueDraw path ran during the counted blocks.
        EXPECT_GT (host().redrawRequests, 0);
    }
}

//==============================================================================
struct RenderCase
{
    const char* name;
    int numChannels;
    // Tool options that must mean the same as the port values in controls. For example, "--mix 70"
    // pairs with Mix 70.
    const char* cliArguments;
    std::vector<std::pair<const char*, float>> controls;
    // The wet share as a fraction (Mix / 100), used only to widen the sample tolerance by the dry
    // share.
    float mix;
    // Whether the render feeds the plug-in the same buffers for input and output.
    bool inPlace;
};

// GoogleTest calls this to print a parameter, so failure messages show the case name instead of
// raw bytes.
static void PrintTo (const RenderCase& c, std::ostream* os)
{
    *os << c.name;
}

class Lv2Render : public testing::TestWithParam<RenderCase>
{
};

TEST_P (Lv2Render, SoundsAndMetersAsTheCommandLineToolWithinTheJitter)
{
    const auto& c = GetParam();
    const auto folder = scratchFolder();
    const auto inPath = folder / (std::string (c.name) + "-in.wav");
    const auto outPath = folder / (std::string (c.name) + "-cli.wav");

    const auto input = testSignal (c.numChannels);
    ASSERT_TRUE (writeFloatWav (inPath.string(), input));

    // The tool renders in the same 512-frame blocks as the plug-in, so block-by-block behaviour
    // matches.
    const auto command = std::string (qb4t7::paths::cli) + " render '" + inPath.string() + "' '" + outPath.string()
                         + "' --block " + std::to_string (maxBlock) + " " + c.cliArguments;
    // An empty result means the tool failed. The assertion stops the case before a missing output
    // file is read.
    const auto summary = commandOutput (command);
    ASSERT_FALSE (summary.empty()) << command;
    const auto reference = readFloatWav (outPath.string());
    ASSERT_EQ (reference.channels.size(), input.channels.size());

    HostedInstance plugin (host(), c.numChannels == 1 ? monoUri : stereoUri, rate, maxBlock);
    ASSERT_TRUE (plugin.isValid());
    ASSERT_EQ (plugin.numChannels(), c.numChannels);

    for (const auto& [symbol, value] : c.controls)
        plugin.control (symbol) = value;

    // Each run's meter readings; over the whole render they give what the tool's summary
    // says of the whole file.
    auto deepestReduction = 0.0f;
    auto loudestPeak = -1000.0f;
    // The callback runs after each block, because the meters describe only the latest run. Their
    // maximum over all runs is the whole file's figure.
    const auto output = plugin.render (input.channels, maxBlock, c.inPlace, [&]
                                       {
                                           deepestReduction = std::max (deepestReduction, plugin.control ("gain_reduction"));
                                           loudestPeak = std::max (loudestPeak, plugin.control ("output_level")); });

    // The tool rounds the reduction to a hundredth of a dB and the peak to a tenth; the
    // peak also carries each render's own jitter (below 0.002 dB).
    EXPECT_GT (deepestReduction, 0.5f) << "the signal is compressed";
    // The tool prints hundredths, so rounding alone can be 0.005 dB off. 0.006 allows that plus a
    // little.
    EXPECT_NEAR (deepestReduction, summaryFigure (summary, "deepest gain reduction: "), 0.006);
    // 0.05 dB for rounding to a tenth, plus 0.002 dB of jitter, gives 0.052.
    EXPECT_NEAR (loudestPeak, summaryFigure (summary, "output:  peak "), 0.052);

    for (size_t ch = 0; ch < output.size(); ++ch)
    {
        ASSERT_EQ (output[ch].size(), reference.channels[ch].size());
        auto worst = 0.0;
        size_t worstAt = 0;

        for (size_t i = 0; i < output[ch].size(); ++i)
        {
            const double a = output[ch][i];
            const double b = reference.channels[ch][i];
            const double dry = input.channels[ch][i];

            // Each render multiplies the wet signal by its own jitter (below 1.78e-4); the
            // wet signal is what the output holds beside the dry share.
            const auto allowed = 1.8e-4 * (std::max (std::abs (a), std::abs (b)) + (1.0 - c.mix) * std::abs (dry)) + 1.0e-7;
            // A ratio above 1 at any sample fails. Only the worst sample is reported, with its
            // position and both values.
            const auto excess = std::abs (a - b) / allowed;

            if (excess > worst)
            {
                worst = excess;
                worstAt = i;
            }
        }

        EXPECT_LE (worst, 1.0) << "channel " << ch << " sample " << worstAt << ": " << output[ch][worstAt]
                               << " against " << reference.channels[ch][worstAt];
    }

    // Only this case's two files are removed, so the cases never delete each other's inputs.
    std::filesystem::remove (inPath);
    std::filesystem::remove (outPath);
}

TEST (Lv2Render, BypassPassesTheInputThroughUntouched)
{
    for (const auto numChannels : { 1, 2 })
        for (const auto inPlace : { false, true })
        {
            SCOPED_TRACE (std::to_string (numChannels) + (inPlace ? " in place" : " out of place"));
            HostedInstance plugin (host(), numChannels == 1 ? monoUri : stereoUri, rate, maxBlock);
            ASSERT_TRUE (plugin.isValid());
            plugin.control ("Bypass") = 1.0f;

            const auto input = testSignal (numChannels);
            // Bypass must copy bit for bit: EXPECT_EQ compares every float exactly, both in place
            // and out of place.
            EXPECT_EQ (plugin.render (input.channels, 300, inPlace), input.channels);
        }
}

TEST (Lv2Meters, EachRunReadsItsDeepestReductionAndItsOutputPeakWithinTheirRanges)
{
    // 3 × 512 + 100 = 1636 frames: three full slices and a partial one.
    constexpr int runLength = 3 * maxBlock + 100; // longer than the host announced: run in slices

    /** One run's input: every channel the same. */
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> controls;
        std::function<float (int)> signal;
        float reduction; // NAN: as a second instance reads it over the same signal in blocks;
            // INFINITY: any reading within the range (the engine recovers from
            // non-finite input once per run, so shorter runs read otherwise)
        float level; // NAN: as the host's own peak of the output says
    };

    // Expected floor reading: no reduction, and -90 dB output.
    const auto silence = [] (int)
    { return 0.0f; };
    // Bypassed, the output peak is the single -0.5 sample, and 20·log10(0.5) ≈ -6.0206 dB.
    const auto quarterScaleWithAHalfScalePeak = [] (int i)
    { return i == 7 ? -0.5f : 0.25f; };
    // Fully dry, the output keeps the 1e6 sample: 120 dB, held at the meter's 40 dB top.
    const auto oneHugeSample = [] (int i)
    { return i == 9 ? 1.0e6f : 0.0f; };
    const auto burstThenQuiet = [] (int i)
    { return (i < 300 ? 0.9f : 0.01f) * static_cast<float> (std::sin (0.05 * i)); };
    // Every fifth sample is infinite, and every seventh that is not is NaN. Sample 0 is therefore
    // infinite, 7 is NaN, and 35 is infinite.
    const auto nonFinite = [] (int i)
    { return i % 5 == 0 ? std::numeric_limits<float>::infinity() : (i % 7 == 0 ? NAN : 0.3f); };

    const Case cases[] = {
        { "silence", {}, silence, 0.0f, -90.0f },
        { "bypassed", { { "Bypass", 1.0f } }, quarterScaleWithAHalfScalePeak, 0.0f, -6.0206f },
        { "dry beyond the range", { { "Mix", 0.0f } }, oneHugeSample, NAN, 40.0f },
        { "a burst in the first slice", { { "Input", 10.0f } }, burstThenQuiet, NAN, NAN },
        { "non-finite input", {}, nonFinite, INFINITY, NAN },
    };

    for (const auto& uri : { monoUri, stereoUri })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (uri + ": " + c.name);
            HostedInstance plugin (host(), uri, rate, maxBlock);
            ASSERT_TRUE (plugin.isValid());

            const auto channels = static_cast<size_t> (plugin.numChannels());
            // Every channel gets the same samples.
            std::vector<std::vector<float>> input (channels, std::vector<float> (runLength));
            for (auto& channel : input)
                for (int i = 0; i < runLength; ++i)
                    channel[static_cast<size_t> (i)] = c.signal (i);

            for (const auto& [symbol, value] : c.controls)
                plugin.control (symbol) = value;

            // The whole 1636 frames go in as one run, so the meters must cover all of its slices.
            const auto output = plugin.render (input, runLength, false);
            const auto reduction = plugin.control ("gain_reduction");
            const auto level = plugin.control ("output_level");

            // The readings a host may rely on: finite and within the ports' ranges.
            EXPECT_TRUE (reduction >= 0.0f && reduction <= 60.0f) << reduction;
            EXPECT_TRUE (level >= -90.0f && level <= 40.0f) << level;

            // Three kinds of expected reduction: any reading within range, one measured from a
            // blockwise reference, or a fixed value.
            if (std::isinf (c.reduction))
            {
                // Within the range, checked above.
            }
            else if (std::isnan (c.reduction))
            {
                // The deepest of the run's slices: as deep as the deepest of the same
                // signal's blocks, each run on its own.
                HostedInstance blockwise (host(), uri, rate, maxBlock);
                for (const auto& [symbol, value] : c.controls)
                    blockwise.control (symbol) = value;

                auto deepest = 0.0f;
                blockwise.render (input, maxBlock, false, [&]
                                  { deepest = std::max (deepest, blockwise.control ("gain_reduction")); });
                EXPECT_NEAR (reduction, deepest, 1e-4f);
            }
            else
            {
                EXPECT_NEAR (reduction, c.reduction, 1e-4f);
            }

            if (std::isnan (c.level))
            {
                // NaN samples are skipped, but infinity counts. Inf then gives log10(inf) = inf,
                // held at 40, and an all-zero output gives -inf, held at -90.
                auto peak = 0.0f;
                for (const auto& channel : output)
                    for (const auto sample : channel)
                        if (! std::isnan (sample)) // an infinite sample is the loudest there is
                            peak = std::max (peak, std::abs (sample));

                // The host-side peak goes through the same 20·log10 and the meter's -90 to 40
                // range before comparison.
                EXPECT_NEAR (level, std::clamp (20.0f * std::log10 (peak), -90.0f, 40.0f), 1e-3f);
            }
            else
            {
                EXPECT_NEAR (level, c.level, 1e-3f);
            }
        }
}

TEST (Lv2Meters, TheOutputLevelIsThePeakOfEverySampleOfTheRunPassingOverNaN)
{
    // Bypassed, the output is the input: a run's level is its input's peak wherever in the
    // run, in whichever channel, and however long the run.
    struct Case
    {
        const char* name;
        std::uint32_t length;
        // Every other sample of both channels stays zero, so the level comes only from these
        // entries.
        std::vector<std::tuple<size_t, std::uint32_t, float>> samples; // channel, position, value
        float level;
    };

    const auto inf = std::numeric_limits<float>::infinity();
    // For example, -0.25 reads as 20·log10(0.25) ≈ -12.0412 dB, and 1e-6 would be -120 dB, held at
    // the -90 floor.
    const Case cases[] = {
        { "one sample", 1, { { 0, 0, -0.5f } }, -6.0206f },
        { "the first of many", 100, { { 0, 0, 0.5f } }, -6.0206f },
        { "the last of many", 100, { { 0, 99, 0.5f } }, -6.0206f },
        { "the last of sixteen", 16, { { 0, 15, -0.25f } }, -12.0412f },
        { "the seventeenth", 17, { { 0, 16, 0.25f } }, -12.0412f },
        { "in the right channel", 512, { { 1, 333, 1.0f } }, 0.0f },
        { "in the last slice of a long run", 1636, { { 0, 1600, 2.0f } }, 6.0206f },
        { "below the floor", 64, { { 0, 5, 1.0e-6f } }, -90.0f },
        { "beside a NaN", 48, { { 0, 3, NAN }, { 0, 20, 0.5f }, { 0, 40, NAN } }, -6.0206f },
        { "NaN only", 48, { { 0, 3, NAN } }, -90.0f },
        { "an infinite sample", 48, { { 0, 30, -inf } }, 40.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HostedInstance plugin (host(), stereoUri, rate, maxBlock);
        ASSERT_TRUE (plugin.isValid());
        // Bypassed, the output equals the input, so the listed samples alone decide the peak.
        plugin.control ("Bypass") = 1.0f;

        std::vector<std::vector<float>> input (2, std::vector<float> (c.length));
        for (const auto& [channel, position, value] : c.samples)
            input[channel][position] = value;

        // The block length equals the whole case, so each case is a single run. The 1636-frame
        // case puts its sample at 1600, beyond 3 × 512 = 1536.
        plugin.render (input, static_cast<int> (c.length), false);
        EXPECT_NEAR (plugin.control ("output_level"), c.level, 1e-3f);
        // Bypass must also report no reduction.
        EXPECT_FLOAT_EQ (plugin.control ("gain_reduction"), 0.0f);
    }
}

// Each case pairs the tool's options with the same port values. For instance, "--meter out" pairs
// with MeterType 0, the value labelled OUT. The case names become test names, so they must stay
// letters and digits only.
INSTANTIATE_TEST_SUITE_P (Settings,
                          Lv2Render,
                          testing::Values (
                              RenderCase { "MonoDefaults", 1, "", {}, 1.0f, false },
                              RenderCase { "MonoDeepRelaxedNegative", 1, "--input 6 --output -3 --deep --relaxed --negative", { { "Input", 6.0f }, { "Output", -3.0f }, { "Deep", 1.0f }, { "Relaxed", 1.0f }, { "Negative", 1.0f } }, 1.0f, true },
                              RenderCase { "StereoDefaultsInPlace", 2, "", {}, 1.0f, true },
                              RenderCase { "StereoDualMonoMix", 2, "--input 10 --dual-mono --mix 70 --meter out", { { "Input", 10.0f }, { "DualMono", 1.0f }, { "Mix", 70.0f }, { "MeterType", 0.0f } }, 0.7f, false }),
                          [] (const testing::TestParamInfo<RenderCase>& param)
                          { return std::string (param.param.name); });

//==============================================================================
TEST (Lv2State, ASavedSessionReloadsWithTheSameBlockAndPortValues)
{
    // The tool's block for these settings is the reference. More than 8 bytes rules out an empty
    // or failed run.
    const auto expected = cliStateBlock ("--input 10 --deep");
    ASSERT_GT (expected.size(), 8u);

    std::string session;
    {
        HostedInstance original (host(), stereoUri, rate, maxBlock);
        ASSERT_TRUE (original.isValid());
        original.control ("Input") = 10.0f;
        original.control ("Deep") = 1.0f;
        // Silent frames make the plug-in take over Input and Deep before the save.
        original.render ({ std::vector<float> (64), std::vector<float> (64) }, 64, false);

        std::uint32_t type = 0;
        // The saved type must be an atom Chunk, as every later restoreBlock with Chunk assumes.
        EXPECT_EQ (original.savedBlock (&type), expected); // the state block, byte for byte
        EXPECT_EQ (type, host().urid (LV2_ATOM__Chunk));
        // The session text is kept after the original instance is destroyed. It is the only link
        // between the two instances.
        session = original.sessionText();
    }

    HostedInstance reloaded (host(), stereoUri, rate, maxBlock);
    ASSERT_TRUE (reloaded.isValid());
    reloaded.loadSession (session);

    EXPECT_FLOAT_EQ (reloaded.control ("Input"), 10.0f);
    EXPECT_FLOAT_EQ (reloaded.control ("Deep"), 1.0f);
    // Output was never set, so it must come back as its default of 8.
    EXPECT_FLOAT_EQ (reloaded.control ("Output"), 8.0f);
    reloaded.render ({ std::vector<float> (64), std::vector<float> (64) }, 64, false);
    EXPECT_EQ (reloaded.savedBlock(), expected);
}

namespace
{
    /** A state block as the framework's own LV2 wrapper, which the earliest builds used, stored
    it: its base64 text ("SIZE." then six bits a character, least significant first, in its
    own alphabet) with the terminating zero.
*/
    std::vector<char> earlierWrappersText (const std::vector<char>& block)
    {
        // Sixty-four characters, indexed by each six-bit group's value.
        static constexpr char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
        // The byte count comes first in decimal, then a dot. A 3-byte block starts "3.".
        auto text = std::to_string (block.size()) + ".";
        const auto numBits = 8 * block.size();

        // Each step takes six bits. Three bytes give 24 bits and four characters; four bytes give
        // 32 bits and six characters, the last holding only two bits with its high bits left zero.
        for (size_t bit = 0; bit < numBits; bit += 6)
        {
            int sextet = 0;
            for (size_t b = 0; b < 6 && bit + b < numBits; ++b)
                sextet |= ((static_cast<unsigned char> (block[(bit + b) / 8]) >> ((bit + b) % 8)) & 1) << b;
            text += alphabet[sextet];
        }

        // One character past the end is copied too: the string's terminating zero, so the returned
        // block ends with a zero byte.
        return { text.begin(), text.end() + 1 };
    }

    std::string fixture (const std::string& name)
    {
        // The file is read whole as text. A missing fixture gives an empty string, which then
        // restores nothing.
        std::ifstream file (std::filesystem::path (qb4t7::paths::fixtures) / name);
        return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
    }
} // namespace

TEST (Lv2State, StatesSavedByEarlierBuildsRestoreTheirValuesAndTheirSound)
{
    // Each state alone, without port values (as a host that keeps only the plug-in's state
    // hands it over): the values come from the state, and the sound with them.
    const struct
    {
        const char* name;
        std::string uri;
        std::function<void (HostedInstance&)> restore;
        std::string settings; // the same values as the tool's options
    } cases[] = {
        { "the last build's stereo plug-in", stereoUri, [] (HostedInstance& p)
          { p.loadSession (fixture ("stereo-state-saved-before.ttl")); },
          "--input 10 --output -3.5 --deep --dual-mono --mix 40 --meter out" },
        { "the last build's mono plug-in", monoUri, [] (HostedInstance& p)
          { p.loadSession (fixture ("mono-state-saved-before.ttl")); },
          "--input -12.3 --relaxed --negative --mix 75.5" },
        { "the framework's wrapper, as text under its own key", stereoUri, [] (HostedInstance& p)
          { EXPECT_EQ (p.restoreBlock (earlierWrappersText (cliStateBlock ("--input 4.2 --relaxed --mix 12.5")), host().urid (LV2_ATOM__String), QB4T7_LV2_URI ":StateString"), LV2_STATE_SUCCESS); },
          "--input 4.2 --relaxed --mix 12.5" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case's expected block comes from the tool given the same values, so the restored
        // state is checked byte for byte.
        const auto expected = cliStateBlock (c.settings);
        ASSERT_GT (expected.size(), 8u);

        HostedInstance plugin (host(), c.uri, rate, maxBlock);
        ASSERT_TRUE (plugin.isValid());
        // Only the state is restored. The ports still hold their defaults, and the settings must
        // still come from the state.
        c.restore (plugin);

        // 4096 frames, eight 512-frame blocks of a 0.5 sine.
        std::vector<std::vector<float>> tone (static_cast<size_t> (plugin.numChannels()), std::vector<float> (4096));
        for (auto& channel : tone)
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] = 0.5f * static_cast<float> (std::sin (0.05 * static_cast<double> (i)));

        const auto output = plugin.render (tone, maxBlock, false);
        EXPECT_EQ (plugin.savedBlock(), expected);

        // The same sound as an instance whose ports a host set to those values.
        HostedInstance reference (host(), c.uri, rate, maxBlock);
        // The reference gets the tool's block directly as a Chunk, so both instances should hold
        // the same settings.
        reference.restoreBlock (expected, host().urid (LV2_ATOM__Chunk));
        const auto expectedOutput = reference.render (tone, maxBlock, false);
        for (size_t ch = 0; ch < output.size(); ++ch)
            for (size_t i = 0; i < output[ch].size(); ++i)
                ASSERT_NEAR (output[ch][i], expectedOutput[ch][i], 1.0e-3f * std::abs (expectedOutput[ch][i]) + 1.0e-6f) << "sample " << i;
    }
}

TEST (Lv2State, AHugeOrCorruptEarlierTextChangesNothing)
{
    HostedInstance plugin (host(), stereoUri, rate, maxBlock);
    ASSERT_TRUE (plugin.isValid());
    // The default instance's block, which every bad text must leave as it is.
    const auto before = plugin.savedBlock();
    // The text is copied with its terminating zero, as earlierWrappersText produces it.
    const auto text = [] (const std::string& t)
    { return std::vector<char> (t.begin(), t.end() + 1); };

    // Bad texts: a negative size, a size above 32 bits, the largest int, no dot, nothing at all,
    // and a size with no characters after it.
    for (const auto& bad : { text ("-1.AAAA"), text ("4000000000.AAAA"), text ("2147483647.AAAA"), text ("no dot"), text (""), text ("12.") })
    {
        SCOPED_TRACE (std::string (bad.data()));
        // Each is still reported as success, so only the unchanged block shows that nothing was
        // applied.
        EXPECT_EQ (plugin.restoreBlock (bad, host().urid (LV2_ATOM__String), QB4T7_LV2_URI ":StateString"), LV2_STATE_SUCCESS);
        // A render gives the plug-in the chance to apply anything it accepted before the block is
        // compared.
        plugin.render ({ std::vector<float> (64), std::vector<float> (64) }, 64, false);
        EXPECT_EQ (plugin.savedBlock(), before);
    }
}

TEST (Lv2State, ARestoredBlockHoldsUntilTheHostMovesAPort)
{
    // "--meter out" makes MeterType 0, so the restored block differs from the default, where
    // MeterType is 1.
    const auto saved = cliStateBlock ("--input 10 --deep --meter out");
    const auto chunk = host().urid (LV2_ATOM__Chunk);

    // A host that restores the plug-in's state without its port values: the ports still
    // read their defaults, which must not overwrite what was restored.
    HostedInstance plugin (host(), monoUri, rate, maxBlock);
    ASSERT_TRUE (plugin.isValid());
    EXPECT_EQ (plugin.restoreBlock (saved, chunk), LV2_STATE_SUCCESS);
    plugin.render ({ std::vector<float> (64) }, 64, false);
    // The ports still read their defaults after this render, and the block must not have taken
    // them over.
    EXPECT_EQ (plugin.savedBlock(), saved);

    // Only Mix moves. Input, Deep and MeterType must keep their restored values: 10 dB (0.75), on
    // (1.0) and OUT (0.0).
    plugin.control ("Mix") = 50.0f;
    plugin.render ({ std::vector<float> (64) }, 64, false);
    const auto after = plugin.savedBlock();
    EXPECT_EQ (attribute (after, "Mix"), "0.5");
    EXPECT_EQ (attribute (after, "Input"), "0.75");
    EXPECT_EQ (attribute (after, "Deep"), "1.0");
    EXPECT_EQ (attribute (after, "MeterType"), "0.0");

    // What cannot be a state block changes nothing.
    const struct
    {
        const char* name;
        std::vector<char> block;
        std::uint32_t type;
        int status;
    } bad[] = {
        { "another type", saved, host().urid (LV2_ATOM__String), LV2_STATE_ERR_BAD_TYPE },
        { "cut off", std::vector<char> (saved.begin(), saved.begin() + 40), chunk, LV2_STATE_SUCCESS },
        { "empty", {}, chunk, LV2_STATE_ERR_NO_PROPERTY },
    };

    for (const auto& b : bad)
    {
        SCOPED_TRACE (b.name);
        EXPECT_EQ (plugin.restoreBlock (b.block, b.type), b.status);
        // No render happens here. The block is read straight after each restore and must equal the
        // state left by the Mix change.
        EXPECT_EQ (plugin.savedBlock(), after);
    }
}
} // namespace qb4t7::lv2test
