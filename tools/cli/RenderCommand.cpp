// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Commands.h"
#include "Progress.h"
#include "RenderSession.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <filesystem>
#include <iostream>

namespace qb4t7::cli
{
namespace
{
    std::unique_ptr<Processor> makeProcessor()
    {
        std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
        // Ownership moves from the AudioProcessor pointer to the returned Processor pointer.
        return std::unique_ptr<Processor> (dynamic_cast<Processor*> (plugin.release()));
    }

    /** The writer's format follows the output file's extension. */
    std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& file)
    {
        // The extension includes the leading dot and is lower-cased, so OUT.WAV and out.wav both
        // choose WAV.
        const auto ext = file.getFileExtension().toLowerCase();

        if (ext == ".wav")
            return std::make_unique<juce::WavAudioFormat>();
        if (ext == ".aif" || ext == ".aiff")
            return std::make_unique<juce::AiffAudioFormat>();
        if (ext == ".flac")
            return std::make_unique<juce::FlacAudioFormat>();

        // Any other extension yields null, which runRender reports as a usage error and writeFile
        // as a failed write.
        return {};
    }

    bool sameFile (const juce::File& a, const juce::File& b)
    {
        std::error_code error;
        // equivalent compares the files on disk, so a link or another spelling of the same path
        // counts as the same file; with the error_code it does not throw, and when it returns
        // false the two paths are compared as well.
        if (std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error))
            return true;
        return a == b;
    }

    /** Writes a buffer to a file through a temporary, so a failed write leaves no half file. */
    bool writeFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits)
    {
        auto format = formatFor (file);
        if (format == nullptr)
            return false;

        // The temporary sits beside the target; on any early return it is deleted when temp goes
        // out of scope, and the target is left as it was.
        juce::TemporaryFile temp (file);
        {
            // The inner scope destroys the writer before the temporary replaces the target, so the
            // file is finished and its stream closed first.
            std::unique_ptr<juce::OutputStream> stream (temp.getFile().createOutputStream());
            if (stream == nullptr)
                return false;

            std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), bits, {}, 0));
            if (writer == nullptr)
                return false;

            // Once createWriterFor succeeds, the writer owns the stream and deletes it, so it is
            // released here; if the writer failed, stream still deletes it.
            stream.release();
            if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
                return false;
        }
        return temp.overwriteTargetFileWithTemporary();
    }

    /** A short generated piece with drums, bass and a chord: transients and sustained parts. */
    juce::AudioBuffer<float> makeDemoSignal (double sampleRate)
    {
        // Six seconds of audio, so at 48 kHz each of the two channels holds 288000 samples.
        const auto length = static_cast<int> (sampleRate * 6.0);
        juce::AudioBuffer<float> audio (2, length);
        // A fixed seed makes the hat noise, and so every demo file, the same on each run.
        juce::Random noise (7);
        constexpr double twoPi = 6.283185307179586;
        // A beat every half second, 120 per minute; at 48 kHz that is 24000 samples.
        const auto beat = sampleRate * 0.5;

        for (int i = 0; i < length; ++i)
        {
            const auto t = i / sampleRate;
            // Seconds since the last beat and since the last offbeat, half a beat later: at 48
            // kHz, sample 12000 is 0.25 s past the beat and 0 s past the offbeat.
            const auto sinceBeat = std::fmod (static_cast<double> (i), beat) / sampleRate;
            const auto sinceOffbeat = std::fmod (static_cast<double> (i) + beat * 0.5, beat) / sampleRate;

            // The frequency term starts at 135 Hz and falls toward 45 Hz as the kick decays,
            // giving a falling thump.
            const auto kick = 0.8 * std::exp (-sinceBeat * 18.0) * std::sin (twoPi * (45.0 + 90.0 * std::exp (-sinceBeat * 30.0)) * sinceBeat);
            const auto hat = 0.15 * std::exp (-sinceOffbeat * 60.0) * (noise.nextDouble() * 2.0 - 1.0);
            const auto bass = 0.25 * std::sin (twoPi * 55.0 * t) * (0.6 + 0.4 * std::sin (twoPi * 0.5 * t));
            // The swell rises from 0 to 1 at 3 s and falls back to 0 at 6 s, so the chord fades in
            // and out across the piece.
            const auto swell = 0.5 * (1.0 - std::cos (twoPi * t / 6.0));
            const auto chordLeft = 0.12 * swell * (std::sin (twoPi * 220.0 * t) + std::sin (twoPi * 277.18 * t));
            const auto chordRight = 0.12 * swell * (std::sin (twoPi * 329.63 * t) + std::sin (twoPi * 220.5 * t));

            audio.setSample (0, i, static_cast<float> (kick + hat + bass + chordLeft));
            // The right channel shares the kick and bass, with a quieter hat and a different chord
            // pair, so the two channels differ.
            audio.setSample (1, i, static_cast<float> (kick + 0.7 * hat + bass + chordRight));
        }

        return audio;
    }
} // namespace

int runRender (const juce::StringArray& args)
{
    ParameterFlags flags;
    juce::StringArray files;

    if (const auto error = flags.parse (args, files); error.isNotEmpty())
        return usageError (error);

    if (files.size() != 2)
        return usageError ("render takes an input and an output file: qb4t7 render IN OUT [options]");

    // Relative names resolve against the working directory, and absolute names are taken as they
    // stand.
    const auto inFile = juce::File::getCurrentWorkingDirectory().getChildFile (files[0]);
    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile (files[1]);

    if (! inFile.existsAsFile())
        return usageError ("cannot read " + files[0] + ": no such file");
    // Checked before anything is written, since replacing the target at the end would overwrite
    // the input.
    if (sameFile (inFile, outFile))
        return usageError ("the output file is the input file; choose another output");

    // The output name is checked before the input is opened, so a wrong extension fails before any
    // reading.
    auto outFormat = formatFor (outFile);
    if (outFormat == nullptr)
        return usageError ("cannot write " + files[1] + ": use a .wav, .aif, .aiff or .flac name");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inFile));

    if (reader == nullptr)
        return usageError ("cannot read " + files[0] + ": not a WAV, AIFF or FLAC file");

    const auto numChannels = static_cast<int> (reader->numChannels);
    // RenderSession sets up only a mono or a stereo bus layout.
    if (numChannels != 1 && numChannels != 2)
        return usageError (files[0] + " has " + juce::String (numChannels) + " channels; only mono and stereo files can be rendered");

    const auto sampleRate = reader->sampleRate;
    // Written as a negation so that a NaN rate is rejected too.
    if (! (sampleRate > 0.0))
        return usageError (files[0] + " has no usable sample rate");

    // The input's bit depth is kept when the output format offers it, otherwise 24 bits are
    // written; for example, a 32-bit input written to a format without 32 bits becomes 24-bit.
    const auto bits = outFormat->getPossibleBitDepths().contains (static_cast<int> (reader->bitsPerSample))
                          ? static_cast<int> (reader->bitsPerSample)
                          : 24;

    juce::TemporaryFile temp (outFile);
    std::unique_ptr<juce::OutputStream> stream (temp.getFile().createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (stream != nullptr)
        writer.reset (outFormat->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), bits, {}, 0));

    // Also reached when the temporary file could not be opened, since the writer is then never
    // made.
    if (writer == nullptr)
        return usageError ("cannot write " + files[1]);

    // The writer now owns the stream and deletes it.
    stream.release();

    auto processor = makeProcessor();
    flags.applyTo (*processor);
    // Whole-number handling is on unless the writer stores floating-point samples; only a
    // floating-point file can hold values past full scale and NaN.
    RenderSession session (*processor, numChannels, sampleRate, flags, ! writer->isFloatingPoint());

    Progress progress (reader->lengthInSamples);
    // A whole number of session blocks near 8192 samples: blocks of 512 give 8192, blocks of 3000
    // give 6000, and blocks of 10000 give one block of 10000.
    const auto chunk = session.getBlockSize() * juce::jmax (1, 8192 / session.getBlockSize());
    juce::AudioBuffer<float> audio (numChannels, chunk);

    for (juce::int64 position = 0; position < reader->lengthInSamples; position += chunk)
    {
        // The last chunk is shorter: 100000 frames read in chunks of 8192 leave 1696 for the last
        // one.
        const auto length = static_cast<int> (juce::jmin (static_cast<juce::int64> (chunk), reader->lengthInSamples - position));
        // The last argument avoids reallocating, so shrinking for the last chunk keeps the
        // buffer's memory.
        audio.setSize (numChannels, length, false, false, true);
        // The left channel is always read, and the right one only for a stereo file.
        reader->read (&audio, 0, length, position, true, numChannels > 1);
        session.process (audio);

        if (! writer->writeFromAudioSampleBuffer (audio, 0, length))
        {
            // The bar is cleared first, so the error message starts on a clean line.
            progress.finish();
            std::cerr << "qb4t7: writing " << files[1] << " failed\n";
            return failed;
        }

        progress.show (position + length);
    }

    progress.finish();
    // Destroying the writer finishes the file and closes its stream before the temporary is moved
    // over the target.
    writer.reset();

    // On failure the temporary is deleted with temp and the target is left as it was.
    if (! temp.overwriteTargetFileWithTemporary())
    {
        std::cerr << "qb4t7: cannot write " << files[1] << "\n";
        return badArguments;
    }

    std::cout << "rendered " << files[0] << " -> " << files[1] << " ("
              << reader->lengthInSamples << " frames, " << numChannels << " ch, "
              << sampleRate << " Hz, " << (flags.useDoublePrecision() ? "double" : "float") << ")\n"
              << session.summary();
    return done;
}

int runDemo (const juce::StringArray& args)
{
    ParameterFlags flags;
    juce::StringArray words;

    if (const auto error = flags.parse (args, words); error.isNotEmpty())
        return usageError (error);
    if (words.size() > 1)
        return usageError ("demo takes at most one folder: qb4t7 demo [DIR] [options]");

    // Without a folder word, the files go to qb4t7-demo in the working directory.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (words.isEmpty() ? "qb4t7-demo" : words[0]);
    // createDirectory also succeeds for a folder that already exists, so the demo files in it are
    // replaced.
    if (! folder.createDirectory())
        return usageError ("cannot create folder " + folder.getFullPathName());

    constexpr double sampleRate = 48000.0;
    auto audio = makeDemoSignal (sampleRate);
    const auto dryFile = folder.getChildFile ("demo-dry.wav");
    const auto wetFile = folder.getChildFile ("demo-qb4t7.wav");

    // The dry file is written before processing, because process overwrites audio in place.
    if (! writeFile (dryFile, audio, sampleRate, 24))
        return usageError ("cannot write " + dryFile.getFullPathName());

    auto processor = makeProcessor();
    flags.applyTo (*processor);
    // The demo's files hold 24-bit whole numbers.
    RenderSession session (*processor, audio.getNumChannels(), sampleRate, flags, true);
    // The whole buffer is processed in place, so audio now holds the processed signal.
    session.process (audio);

    if (! writeFile (wetFile, audio, sampleRate, 24))
        return usageError ("cannot write " + wetFile.getFullPathName());

    std::cout << "QB4T7 demo: 6 s of generated drums, bass and chords at 48 kHz through the plug-in\n"
              << "  dry:       " << dryFile.getFullPathName() << "\n"
              << "  processed: " << wetFile.getFullPathName() << "\n"
              << session.summary();
    return done;
}
} // namespace qb4t7::cli
