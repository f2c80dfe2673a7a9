// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
// The built Standalone app on a JACK server of the test's own (jackd's dummy backend, which runs
// the graph in time without a sound card), as a user runs it: its ports in the graph, a tone
// through them and back, and the JACK device kept in its settings file from one start to the
// next. The test plays and records through a JACK client of its own.
#include "Program.h"
#include "ScreenProbe.h"
#include "SourcePaths.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <csignal>
#include <string>
#include <unistd.h>
#include <vector>

namespace qb4t7::host
{
namespace
{
    constexpr const char* appName = "QB4T7"; // its JACK client and its settings file take the plug-in's name
    constexpr const char* toneClientName = "qb4t7-tone";
    constexpr int sampleRate = 48000;
    constexpr int periodFrames = 256;

    // Generous bounds for a loaded 2-core machine; nothing waits longer than it must.
    constexpr int serverStartMs = 30000;
    constexpr int portsAppearMs = 60000;
    constexpr int connectMs = 10000;
    constexpr int playMs = 120000;
    constexpr int quitMs = 60000;

    /** jackd on its dummy backend under a name of its own, so that nothing else on the machine
        meets it and it meets no other server; asked to stop with the object.
    */
    class JackServer
    {
    public:
        explicit JackServer (const juce::File& folder)
            : name ("qb4t7-test-" + std::to_string (::getpid()) + "-" + juce::String::toHexString (juce::Random().nextInt()).toStdString()),
              jackd ({ "jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", std::to_string (sampleRate), "-p", std::to_string (periodFrames) },
                     {},
                     folder.getChildFile ("jackd.log"))
        {
        }

        ~JackServer()
        {
            jackd.signal (SIGTERM);
            jackd.waitForExit (10000);
        }

        const std::string name;
        Program jackd;
    };

    /** The test's own client: one output that plays a tone, first quiet and then loud, into the
        app's inputs, and two inputs that record the app's outputs meanwhile.
    */
    class ToneClient
    {
    public:
        static constexpr int segmentSeconds = 2;
        static constexpr std::array<float, 2> amplitudes { 0.01f, 0.9f }; // -40 and -0.9 dBFS
        static constexpr double frequency = 1000.0;

        /** Opens the client on the server, trying until the server answers. */
        explicit ToneClient (const std::string& serverName)
        {
            // Each try before the server is up would print why it failed.
            jack_set_error_function ([] (const char*) {});
            jack_set_info_function ([] (const char*) {});

            for (auto waited = 0; client == nullptr && waited < serverStartMs; waited += 100)
            {
                jack_status_t status {};
                client = jack_client_open (toneClientName, static_cast<jack_options_t> (JackNoStartServer | JackServerName), &status, serverName.c_str());
                if (client == nullptr)
                    juce::Thread::sleep (100);
            }

            if (client == nullptr)
                return;

            rate = static_cast<int> (jack_get_sample_rate (client));
            totalFrames = static_cast<size_t> (rate * segmentSeconds) * amplitudes.size();
            sent.resize (totalFrames);
            for (auto& channel : received)
                channel.resize (totalFrames);

            tonePort = jack_port_register (client, "tone", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            recordPorts[0] = jack_port_register (client, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
            recordPorts[1] = jack_port_register (client, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
            jack_set_process_callback (client, process, this);
            active = jack_activate (client) == 0;
        }

        ~ToneClient()
        {
            if (client != nullptr)
                jack_client_close (client);
        }

        ToneClient (const ToneClient&) = delete;
        ToneClient& operator= (const ToneClient&) = delete;

        bool isOpen() const { return client != nullptr && active && tonePort != nullptr && recordPorts[0] != nullptr && recordPorts[1] != nullptr; }

        int sampleRateOfServer() const { return rate; }

        /** Whether every named port is in the graph (or, with present false, none is), asking
            again until the timeout.
        */
        bool waitForPorts (const std::vector<std::string>& names, int timeoutMs, bool present = true) const
        {
            const auto done = [&]
            { return std::all_of (names.begin(), names.end(), [this, present] (const std::string& n)
                                  { return (jack_port_by_name (client, n.c_str()) != nullptr) == present; }); };

            for (auto waited = 0; ! done() && waited < timeoutMs; waited += 100)
                juce::Thread::sleep (100);

            return done();
        }

        int flagsOf (const std::string& port) const
        {
            auto* const p = jack_port_by_name (client, port.c_str());
            return p != nullptr ? jack_port_flags (p) : 0;
        }

        /** Connects two ports by name; true once the graph holds the connection, which a
            busy server can show a few periods after it was asked.
        */
        bool connect (const std::string& source, const std::string& destination) const
        {
            const auto isConnected = [&]
            {
                auto* const from = jack_port_by_name (client, source.c_str());
                return from != nullptr && jack_port_connected_to (from, destination.c_str()) != 0;
            };

            for (auto waited = 0; ! isConnected() && waited < connectMs; waited += 100)
            {
                jack_connect (client, source.c_str(), destination.c_str());
                juce::Thread::sleep (100);
            }

            return isConnected();
        }

        std::string portName (const char* shortName) const { return std::string (toneClientName) + ":" + shortName; }

        /** Plays the quiet tone until it comes back. The app unmutes its input only once its
            message loop runs, which on a busy machine can be seconds after its ports appear.
        */
        bool playUntilHeard (int timeoutMs)
        {
            stage.store (leadIn, std::memory_order_release);

            for (auto waited = 0; ! heard.load (std::memory_order_acquire) && waited < timeoutMs; waited += 100)
                juce::Thread::sleep (100);

            return heard.load (std::memory_order_acquire);
        }

        /** Plays the whole sequence from its first frame and records the while. */
        bool playAndRecord (int timeoutMs)
        {
            stage.store (measuring, std::memory_order_release);

            for (auto waited = 0; ! isFinished() && waited < timeoutMs; waited += 100)
                juce::Thread::sleep (100);

            return isFinished();
        }

        /** The median of the block-by-block gain, received over sent, in dB, in the second half
            of a segment, where the compressor has settled. The median: a period that a loaded
            machine's graph missed does not move it.
        */
        double settledGainDb (size_t segment, size_t channel) const
        {
            const auto segmentFrames = totalFrames / amplitudes.size();
            const auto first = segment * segmentFrames + segmentFrames / 2;
            const auto end = (segment + 1) * segmentFrames;

            std::vector<double> gains;
            for (auto block = first; block + periodFrames <= end; block += periodFrames)
            {
                double sentSquares = 0.0, receivedSquares = 0.0;
                for (auto i = block; i < block + periodFrames; ++i)
                {
                    sentSquares += static_cast<double> (sent[i]) * static_cast<double> (sent[i]);
                    receivedSquares += static_cast<double> (received[channel][i]) * static_cast<double> (received[channel][i]);
                }
                gains.push_back (std::isfinite (receivedSquares) ? 10.0 * std::log10 (std::max (receivedSquares, 1.0e-30) / sentSquares) : 1000.0);
            }

            const auto middle = gains.begin() + static_cast<std::ptrdiff_t> (gains.size() / 2);
            std::nth_element (gains.begin(), middle, gains.end());
            return *middle;
        }

        jack_port_t* tonePort = nullptr;

    private:
        bool isFinished() const { return framesDone.load (std::memory_order_acquire) >= totalFrames; }

        static int process (jack_nframes_t frames, void* arg)
        {
            auto& self = *static_cast<ToneClient*> (arg);
            auto* const out = static_cast<float*> (jack_port_get_buffer (self.tonePort, frames));
            const std::array<const float*, 2> in { static_cast<const float*> (jack_port_get_buffer (self.recordPorts[0], frames)),
                                                   static_cast<const float*> (jack_port_get_buffer (self.recordPorts[1], frames)) };
            const auto start = self.framesDone.load (std::memory_order_relaxed);
            const auto current = self.stage.load (std::memory_order_acquire);
            const auto isPlaying = current == measuring;
            const auto segmentFrames = self.totalFrames / amplitudes.size();
            const auto twoPi = 2.0 * juce::MathConstants<double>::pi;

            if (current == leadIn)
            {
                double sentSquares = 0.0, receivedSquares = 0.0;
                for (size_t i = 0; i < frames; ++i)
                {
                    const auto phase = twoPi * frequency * static_cast<double> (self.leadInFrames + i) / static_cast<double> (self.rate);
                    out[i] = amplitudes[0] * static_cast<float> (std::sin (phase));
                    sentSquares += static_cast<double> (out[i]) * static_cast<double> (out[i]);
                    receivedSquares += static_cast<double> (in[0][i]) * static_cast<double> (in[0][i]);
                }
                self.leadInFrames += frames;

                // Within 10 dB of what went out: the app passes its input on.
                if (receivedSquares > 0.1 * sentSquares)
                    self.heard.store (true, std::memory_order_release);

                return 0;
            }

            for (size_t i = 0; i < frames; ++i)
            {
                const auto index = start + i;
                if (! isPlaying || index >= self.totalFrames)
                {
                    out[i] = 0.0f;
                    continue;
                }

                const auto phase = twoPi * frequency * static_cast<double> (index) / static_cast<double> (self.rate);
                out[i] = amplitudes[index / segmentFrames] * static_cast<float> (std::sin (phase));
                self.sent[index] = out[i];
                for (size_t c = 0; c < in.size(); ++c)
                    self.received[c][index] = in[c][i];
            }

            if (isPlaying)
                self.framesDone.store (std::min (start + frames, self.totalFrames), std::memory_order_release);

            return 0;
        }

        jack_client_t* client = nullptr;
        std::array<jack_port_t*, 2> recordPorts {};
        bool active = false;
        int rate = 0;
        size_t totalFrames = 0;
        std::vector<float> sent;
        std::array<std::vector<float>, 2> received;
        enum Stage
        {
            silent,
            leadIn,
            measuring
        };

        std::atomic<Stage> stage { silent };
        std::atomic<bool> heard { false };
        size_t leadInFrames = 0; // the audio thread's alone
        std::atomic<size_t> framesDone { 0 };
    };

    /** A folder of the test's own (the app's home, the logs), removed with the object. */
    struct TemporaryFolder
    {
        TemporaryFolder() { folder.createDirectory(); }
        ~TemporaryFolder() { folder.deleteRecursively(); }

        TemporaryFolder (const TemporaryFolder&) = delete;
        TemporaryFolder& operator= (const TemporaryFolder&) = delete;

        const juce::File folder { juce::File::createTempFile ("qb4t7-standalone-jack") };
    };

    /** The settings file the app keeps in its home, as the framework's standalone wrapper
        names it.
    */
    juce::File settingsFileIn (const juce::File& home)
    {
        return home.getChildFile (".config").getChildFile (juce::String (appName) + ".settings");
    }

    /** What choosing JACK in the app's audio settings stores (the first JACK device, the
        server's own ports), with the input unmuted, which the app otherwise mutes against
        feedback until the user says otherwise.
    */
    void writeJackChoice (const juce::File& settings)
    {
        settings.getParentDirectory().createDirectory();
        settings.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
)");
    }

    /** An attribute of the stored device setup, or of the named value. */
    juce::String storedSetting (const juce::File& settings, const juce::String& valueName, const juce::String& attribute)
    {
        const auto xml = juce::XmlDocument::parse (settings);
        if (xml == nullptr)
            return {};

        for (const auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == valueName)
                return value->getFirstChildElement() != nullptr ? value->getFirstChildElement()->getStringAttribute (attribute)
                                                                : value->getStringAttribute (attribute);

        return {};
    }
} // namespace

TEST (StandaloneOnJack, JoinsTheGraphCompressesAToneAndKeepsTheDeviceOverARestart)
{
    test::ScreenProbe screen;
    if (! screen.isOpen())
        GTEST_SKIP() << "no display: run under xvfb-run";

    const TemporaryFolder temporary;
    const auto& folder = temporary.folder;
    const auto home = folder.getChildFile ("home");
    const auto settings = settingsFileIn (home);
    writeJackChoice (settings);

    const JackServer server (folder);

    const auto appPort = [] (const char* shortName)
    { return std::string (appName) + ":" + shortName; };
    const std::vector<std::string> appInputs { appPort ("in_1"), appPort ("in_2") };
    const std::vector<std::string> appOutputs { appPort ("out_1"), appPort ("out_2") };

    struct Sitting
    {
        const char* name;
        const char* log;
    };

    for (const auto& sitting : { Sitting { "first start", "standalone-1.log" }, Sitting { "started again", "standalone-2.log" } })
    {
        SCOPED_TRACE (sitting.name);

        ToneClient tone (server.name);
        ASSERT_TRUE (tone.isOpen()) << "no JACK server: " << server.jackd.output();
        ASSERT_EQ (tone.sampleRateOfServer(), sampleRate);

        // The app that ran before has left the graph, so its client's name is free again.
        std::vector<std::string> appPorts (appInputs);
        appPorts.insert (appPorts.end(), appOutputs.begin(), appOutputs.end());
        ASSERT_TRUE (tone.waitForPorts (appPorts, portsAppearMs, false)) << "the app's ports stayed after it quit";

        Program app ({ qb4t7::paths::standalone },
                     { "HOME=" + home.getFullPathName().toStdString(), "JACK_DEFAULT_SERVER=" + server.name },
                     folder.getChildFile (sitting.log));

        // Its ports appear in the graph, two inputs and two outputs.
        ASSERT_TRUE (tone.waitForPorts (appPorts, portsAppearMs)) << "the app's JACK ports did not appear; it wrote:\n"
                                                                  << app.output();
        for (const auto& port : appInputs)
            EXPECT_NE (tone.flagsOf (port) & JackPortIsInput, 0) << port;
        for (const auto& port : appOutputs)
            EXPECT_NE (tone.flagsOf (port) & JackPortIsOutput, 0) << port;

        // They connect: the tone into both inputs, each output into a recording input.
        for (const auto& port : appInputs)
            ASSERT_TRUE (tone.connect (tone.portName ("tone"), port)) << port;
        ASSERT_TRUE (tone.connect (appOutputs[0], tone.portName ("left")));
        ASSERT_TRUE (tone.connect (appOutputs[1], tone.portName ("right")));

        // A quiet tone comes back at about its own level (the defaults' Input and Output cancel
        // below the threshold); a loud one comes back with less gain: compressed. The defaults
        // compress gently, by about 1.4 dB at this level.
        ASSERT_TRUE (tone.playUntilHeard (playMs)) << "nothing came back through the app";
        ASSERT_TRUE (tone.playAndRecord (playMs)) << "the graph did not run";
        for (size_t channel = 0; channel < 2; ++channel)
        {
            SCOPED_TRACE ("channel " + std::to_string (channel + 1));
            const auto quietGain = tone.settledGainDb (0, channel);
            const auto loudGain = tone.settledGainDb (1, channel);
            EXPECT_NEAR (quietGain, 0.0, 1.0) << "the tone did not come back through the app";
            EXPECT_LT (loudGain, quietGain - 0.75) << "the loud tone was not compressed";
        }

        // Quit as a user does from a terminal (Ctrl-C): the app ends its run and stores its
        // settings as it ends.
        app.signal (SIGINT);
        ASSERT_TRUE (app.waitForExit (quitMs)) << "the app did not quit on an interrupt";

        // The file is the app's own now (it adds where its window stood), and it still names
        // JACK, which the next start opens again.
        EXPECT_NE (storedSetting (settings, "windowX", "val"), "") << settings.loadFileAsString();
        EXPECT_EQ (storedSetting (settings, "audioSetup", "deviceType"), "JACK") << settings.loadFileAsString();
    }
}
} // namespace qb4t7::host
