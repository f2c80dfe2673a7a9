// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// The own LV2 bundle in a real DAW: Ardour's headless Lua interpreter (ardour7-lua, with its
// Dummy audio backend) builds a session with a mono and a stereo track, each a 1 kHz sine at
// -18 dBFS into QB4T7, reads the plug-in's controls, its meter ports and the track meters,
// turns Input and Deep, and saves; a second process loads the saved session as a user's next
// day would.
// What Ardour shows is checked against the defaults and against the command-line tool's
// render of the same sine.
#include "FloatWav.h"
#include "SourcePaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qb4t7::ardourtest
{
namespace
{
    namespace fs = std::filesystem;

    /** One of the plug-in's meter ports as Ardour shows it. */
    struct Meter
    {
        int port = -1;
        bool isOutput = false;
        std::string name;
        double value = 0.0;
    };

    /** What one ardour7-lua run printed: controls[track][index], levels[track][label + channel],
        meters[track][label], in Ardour's order.
    */
    struct Readings
    {
        std::map<std::string, std::map<int, double>> controls;
        std::map<std::string, std::map<std::string, double>> levels;
        std::map<std::string, std::map<std::string, std::vector<Meter>>> meters;
        std::string errors;
        int exitCode = -1;
    };

    fs::path scratch()
    {
        static const fs::path folder = []
        {
            auto path = fs::temp_directory_path() / ("qb4t7-ardour-" + std::to_string (::getpid()));
            fs::remove_all (path);
            fs::create_directories (path / "config" / "ardour7");
            // The Dummy backend is hidden from a default configuration; a headless test needs it.
            std::ofstream (path / "config" / "ardour7" / "config")
                << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ardour><Config>"
                   "<Option name=\"hide-dummy-backend\" value=\"0\"/></Config></Ardour>\n";
            return path;
        }();
        return folder;
    }

    /** The session and the renders stay behind only when a test failed, to be looked at. */
    struct ScratchRemoval : testing::Environment
    {
        void TearDown() override
        {
            if (! testing::UnitTest::GetInstance()->Failed())
                fs::remove_all (scratch());
        }
    };

    [[maybe_unused]] const auto* const scratchRemoval = testing::AddGlobalTestEnvironment (new ScratchRemoval);

    Readings runPhase (const std::string& phase, const fs::path& session = scratch() / "session")
    {
        const auto folder = scratch();
        const auto bundles = fs::path (qb4t7::paths::lv2Bundle).parent_path();
        const std::string stereoUri = QB4T7_LV2_URI;

        // Only our bundle on the LV2 path, and Ardour's own settings kept out of the user's home.
        const auto command = "env HOME='" + folder.string() + "' XDG_CONFIG_HOME='" + (folder / "config").string()
                             + "' XDG_CACHE_HOME='" + (folder / "cache").string() + "' LV2_PATH='" + bundles.string()
                             + "' QB4T7_PHASE=" + phase + " QB4T7_SESSION_DIR='" + session.string()
                             + "' QB4T7_MONO_URI='" + stereoUri + "/mono' QB4T7_STEREO_URI='" + stereoUri
                             + "' timeout 180 '" QB4T7_ARDOUR_LUA "' '" + qb4t7::paths::sessionScript + "' 2>&1";

        Readings readings;
        auto* pipe = popen (command.c_str(), "r");
        if (pipe == nullptr)
            return readings;

        std::array<char, 512> line {};
        while (fgets (line.data(), static_cast<int> (line.size()), pipe) != nullptr)
        {
            std::istringstream words (line.data());
            std::string kind, track;
            words >> kind >> track;

            if (kind == "control")
            {
                int index = -1;
                double value = 0.0;
                if (words >> index >> value)
                    readings.controls[track][index] = value;
            }
            else if (kind == "level")
            {
                std::string label;
                double value = 0.0;
                if (words >> label >> value)
                    readings.levels[track][label] = value;
            }
            else if (kind == "meter")
            {
                std::string label, isOutput;
                Meter meter;
                if (words >> label >> meter.port >> isOutput >> meter.name >> meter.value)
                {
                    meter.isOutput = isOutput == "true";
                    readings.meters[track][label].push_back (meter);
                }
            }
            else if (kind == "error")
            {
                readings.errors += line.data();
            }
        }

        const auto status = pclose (pipe);
        readings.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        return readings;
    }

    /** Both phases, once per process: each is a whole Ardour session start-up. */
    const Readings& created()
    {
        static const Readings readings = runPhase ("create");
        return readings;
    }

    const Readings& reloaded()
    {
        static const Readings readings = []
        {
            created();
            return runPhase ("reload");
        }();
        return readings;
    }

    /** A session the build before this one saved (Input +10 dB and Deep on both tracks), a
        copy of it loaded as a user opens last year's project.
    */
    const Readings& reloadedFromBefore()
    {
        static const Readings readings = []
        {
            const auto copy = scratch() / "session-saved-before";
            fs::remove_all (copy);
            fs::copy (qb4t7::paths::sessionSavedBefore, copy, fs::copy_options::recursive);
            return runPhase ("reload", copy);
        }();
        return readings;
    }

    /** The peak level, in dBFS, the command-line tool gives the tail of a -18 dBFS 1 kHz sine. */
    double cliPeakDb (int numChannels, const std::string& flags)
    {
        constexpr double rate = 48000.0;
        const auto frames = static_cast<size_t> (3 * rate);
        const auto amplitude = std::pow (10.0, -18.0 / 20.0);
        constexpr double pi = 3.14159265358979323846;

        lv2test::FloatAudio input;
        input.sampleRate = rate;
        input.channels.assign (static_cast<size_t> (numChannels), std::vector<float> (frames));
        for (auto& channel : input.channels)
            for (size_t i = 0; i < frames; ++i)
                channel[i] = static_cast<float> (amplitude * std::sin (2.0 * pi * 1000.0 * static_cast<double> (i) / rate));

        const auto name = std::to_string (numChannels) + "ch" + (flags.empty() ? "" : "-set");
        const auto inPath = scratch() / (name + "-in.wav");
        const auto outPath = scratch() / (name + "-out.wav");
        if (! lv2test::writeFloatWav (inPath.string(), input))
            return NAN;

        const auto command = std::string (qb4t7::paths::cli) + " render '" + inPath.string() + "' '" + outPath.string() + "' "
                             + flags + " > /dev/null 2>&1";
        if (std::system (command.c_str()) != 0)
            return NAN;

        const auto output = lv2test::readFloatWav (outPath.string());
        if (output.channels.size() != input.channels.size())
            return NAN;

        // The last half second, long after the attack has settled.
        float peak = 0.0f;
        for (const auto& channel : output.channels)
            for (size_t i = frames - frames / 6; i < channel.size(); ++i)
                peak = std::max (peak, std::abs (channel[i]));

        return 20.0 * std::log10 (static_cast<double> (peak));
    }

    struct Track
    {
        const char* name;
        int numChannels;
    };

    constexpr std::array<Track, 2> tracks { { { "mono", 1 }, { "stereo", 2 } } };

    /** Control ports in the order the bundle declares them, with their defaults. */
    constexpr std::array<double, 9> defaults { -8.0, 8.0, 0.0, 0.0, 0.0, 0.0, 100.0, 1.0, 0.0 };
    constexpr int inputPort = 0;
    constexpr int deepPort = 2;
} // namespace

class ArdourSession : public testing::TestWithParam<Track>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (created().exitCode, 0) << created().errors;
        ASSERT_EQ (reloaded().exitCode, 0) << reloaded().errors;
    }
};

TEST_P (ArdourSession, ShowsEveryControlWithItsDefault)
{
    const auto& controls = created().controls.at (GetParam().name);
    ASSERT_EQ (controls.size(), defaults.size());
    for (size_t i = 0; i < defaults.size(); ++i)
        EXPECT_NEAR (controls.at (static_cast<int> (i)), defaults[i], 1e-5) << "control " << i;
}

TEST_P (ArdourSession, SoundsAsTheCommandLineToolDoesAtTheDefaultsAndAfterAChange)
{
    // Ardour's peak meter against the tool's sample peak: the two sines start at different
    // phases, which moves a sampled 1 kHz peak at 48 kHz by at most 0.02 dB.
    const auto& track = GetParam();
    const auto& levels = created().levels.at (track.name);
    const auto atDefaults = cliPeakDb (track.numChannels, "");
    const auto afterChange = cliPeakDb (track.numChannels, "--input 10 --deep");

    for (int channel = 0; channel < track.numChannels; ++channel)
    {
        const auto c = std::to_string (channel);
        EXPECT_NEAR (levels.at ("defaults" + c), atDefaults, 0.05) << "channel " << c;
        EXPECT_NEAR (levels.at ("set" + c), afterChange, 0.05) << "channel " << c;
    }

    // The change is one a user hears, not one lost in the tolerance.
    EXPECT_GT (afterChange - atDefaults, 3.0);
}

TEST_P (ArdourSession, ASavedSessionReloadsItsSettingsAndItsSound)
{
    const auto& track = GetParam();
    const auto& controls = reloaded().controls.at (track.name);
    ASSERT_EQ (controls.size(), defaults.size());
    for (size_t i = 0; i < defaults.size(); ++i)
    {
        const auto expected = i == inputPort ? 10.0 : (i == deepPort ? 1.0 : defaults[i]);
        EXPECT_NEAR (controls.at (static_cast<int> (i)), expected, 1e-5) << "control " << i;
    }

    const auto& before = created().levels.at (track.name);
    const auto& after = reloaded().levels.at (track.name);
    for (int channel = 0; channel < track.numChannels; ++channel)
    {
        const auto label = "set" + std::to_string (channel);
        EXPECT_NEAR (after.at (label), before.at (label), 0.01) << label;
    }
}

TEST_P (ArdourSession, ASessionTheBuildBeforeSavedLoadsWithItsSettingsAndItsSound)
{
    const auto& track = GetParam();
    const auto& readings = reloadedFromBefore();
    ASSERT_EQ (readings.exitCode, 0) << readings.errors;

    const auto& controls = readings.controls.at (track.name);
    ASSERT_EQ (controls.size(), defaults.size());
    for (size_t i = 0; i < defaults.size(); ++i)
    {
        const auto expected = i == inputPort ? 10.0 : (i == deepPort ? 1.0 : defaults[i]);
        EXPECT_NEAR (controls.at (static_cast<int> (i)), expected, 1e-5) << "control " << i;
    }

    const auto expectedPeak = cliPeakDb (track.numChannels, "--input 10 --deep");
    for (int channel = 0; channel < track.numChannels; ++channel)
        EXPECT_NEAR (readings.levels.at (track.name).at ("set" + std::to_string (channel)), expectedPeak, 0.05) << "channel " << channel;
}

TEST_P (ArdourSession, ShowsTheMetersAsReadOnlyControlsWithTheirReadings)
{
    // After every other port: the nine controls, then each channel's input and output.
    const auto& track = GetParam();
    const auto firstMeterPort = static_cast<int> (defaults.size()) + 2 * track.numChannels;

    struct Reading
    {
        const char* phase;
        const Readings& readings;
        const char* label;
    };

    const Reading readings[] = {
        { "at the defaults", created(), "defaults" },
        { "after the change", created(), "set" },
        { "after the reload", reloaded(), "set" },
    };

    std::map<std::string, double> reductions;

    for (const auto& r : readings)
    {
        SCOPED_TRACE (r.phase);
        const auto& meters = r.readings.meters.at (track.name).at (r.label);
        ASSERT_EQ (meters.size(), 2u);

        const char* names[] = { "Gain_Reduction", "Output_Level" };
        for (size_t m = 0; m < meters.size(); ++m)
        {
            EXPECT_EQ (meters[m].port, firstMeterPort + static_cast<int> (m));
            EXPECT_TRUE (meters[m].isOutput) << "a meter is read, not set";
            EXPECT_EQ (meters[m].name, names[m]);
        }

        // The sine is compressed, and the output level is the level Ardour meters after the
        // plug-in (the louder channel's).
        const auto reduction = meters[0].value;
        EXPECT_GT (reduction, 0.1);
        EXPECT_LT (reduction, 30.0);

        auto loudest = -1000.0;
        for (int channel = 0; channel < track.numChannels; ++channel)
            loudest = std::max (loudest, r.readings.levels.at (track.name).at (r.label + std::to_string (channel)));
        EXPECT_NEAR (meters[1].value, loudest, 0.05);

        reductions[r.phase] = reduction;
    }

    // Input +10 dB drives the compressor harder; the reloaded session reads as it did.
    EXPECT_GT (reductions["after the change"], reductions["at the defaults"] + 1.0);
    EXPECT_NEAR (reductions["after the reload"], reductions["after the change"], 0.05);
}

INSTANTIATE_TEST_SUITE_P (Tracks, ArdourSession, testing::ValuesIn (tracks), [] (const testing::TestParamInfo<Track>& track)
                          { return std::string (track.param.name); });
} // namespace qb4t7::ardourtest
