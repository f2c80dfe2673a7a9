// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Commands.h"
#include "PlotPicture.h"
#include "Progress.h"
#include "ResponseMeasurement.h"

#include <iostream>

namespace qb4t7::cli
{
namespace
{
    constexpr const char* plotUsage = "qb4t7 plot curves|step|deep OUT.png [--csv FILE] [options]";

    /** What each plot sets itself, so the flag would be ignored: refused instead. */
    juce::StringArray flagsSetBy (const juce::String& kind)
    {
        // Takes the flag text from the parameter table, so the refusal message names exactly the
        // flag the user typed.
        const auto flagOf = [] (Parameters::Index index)
        { return Parameters::definitions[index].flag; };

        // --block is refused for every kind of plot. Curves and step also refuse the input flag,
        // step also refuses the relaxed flag, and deep refuses the deep flag. For example, 'plot
        // step' refuses three flags.
        juce::StringArray flags { "--block" };
        if (kind == "curves" || kind == "step")
            flags.add (flagOf (Parameters::input));
        if (kind == "step")
            flags.add (flagOf (Parameters::relaxed));
        if (kind == "deep")
            flags.add (flagOf (Parameters::deep));
        return flags;
    }

    juce::String checkWritable (const juce::File& file, const juce::String& word)
    {
        // Only checks that the folder exists and that the target is not itself a folder. Other
        // failures only show up when the file is written.
        if (! file.getParentDirectory().isDirectory())
            return "cannot write " + word + ": no such folder";
        if (file.isDirectory())
            return "cannot write " + word + ": it is a folder";
        return {};
    }
} // namespace

int runPlot (const juce::StringArray& args)
{
    // --csv is registered as this command's own value flag, so parse keeps its word as the flag's
    // value instead of passing it on as a positional word.
    ParameterFlags flags ({ "--csv" });
    juce::StringArray words;

    if (const auto error = flags.parse (args, words); error.isNotEmpty())
        return usageError (error);
    if (words.size() != 2)
        return usageError (juce::String ("plot takes a kind and an output file: ") + plotUsage);

    const auto kind = words[0];
    if (kind != "curves" && kind != "step" && kind != "deep")
        return usageError ("plot draws curves, step or deep, not '" + kind + "'");

    // These checks run before any file is touched, so a refused flag never leaves any output
    // behind.
    for (const auto& flag : flagsSetBy (kind))
        if (flags.wasGiven (flag))
            return usageError ("plot " + kind + " sets " + flag + " itself; leave it out");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // A relative path is resolved against the working directory.
    const auto pngFile = cwd.getChildFile (words[1]);
    if (! pngFile.hasFileExtension ("png"))
        return usageError ("the plot's file must end in .png, not '" + words[1] + "'");
    if (const auto error = checkWritable (pngFile, words[1]); error.isNotEmpty())
        return usageError (error);

    const auto csvWord = flags.getCommandValue ("--csv");
    const auto csvFile = csvWord ? cwd.getChildFile (*csvWord) : juce::File();
    if (csvWord)
    {
        // The two files are compared after both are resolved against the working directory.
        if (csvFile == pngFile)
            return usageError ("--csv needs a file of its own, not the picture's");
        if (const auto error = checkWritable (csvFile, *csvWord); error.isNotEmpty())
            return usageError (error);
    }

    // Progress counts in thousandths: a measurement reporting 0.25 done shows as 250 of 1000.
    Progress progress (1000);
    ResponseMeasurement measurement (flags, [&progress] (double done)
                                     { progress.show (static_cast<juce::int64> (done * 1000.0)); });

    // Only the one measurement the chosen kind needs is run.
    const auto plot = kind == "curves" ? measurement.measureCurves()
                      : kind == "step" ? measurement.measureStep()
                                       : measurement.measureDeep();
    progress.finish();

    // At scale 2 the picture is 1800 pixels wide. The PNG is written before the CSV, so if the CSV
    // then fails to write, the picture stays on disk.
    if (! PlotPicture::writePng (PlotPicture::draw (plot, 2.0f), pngFile))
        return usageError ("cannot write " + words[1]);
    if (csvWord && ! csvFile.replaceWithText (plot.toCsv()))
        return usageError ("cannot write " + *csvWord);

    std::cout << "plotted " << kind << " -> " << words[1] << (csvWord ? ", numbers -> " + *csvWord : juce::String()) << "\n";
    return done;
}
} // namespace qb4t7::cli
