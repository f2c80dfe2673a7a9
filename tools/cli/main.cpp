// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Commands.h"
#include "ParameterFlags.h"
#include "SnapshotCommand.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// Prints the command list, then the shared options as ParameterFlags::describe gives them, so the
// option text follows the flags the commands parse.
void printUsage()
{
    std::cout << "qb4t7 — the QB4T7 compressor on the command line\n\n"
                 "  qb4t7 render IN OUT [options]   process a mono or stereo WAV, AIFF or FLAC file\n"
                 "  qb4t7 demo [DIR] [options]      render a generated demo (default folder qb4t7-demo)\n"
                 "  qb4t7 state [options]           print the saved-state block for these settings\n"
                 "  qb4t7 params                    list the parameters\n"
                 "  qb4t7 snapshot OUT.png [--scale 1 to 2] [options]\n"
                 "                                  render the editor off-screen to a PNG\n"
                 "  qb4t7 plot curves|step|deep OUT.png [--csv FILE] [options]\n"
                 "                                  measure how it responds and draw it\n\n"
                 "options:\n"
              << qb4t7::cli::ParameterFlags::describe();
}
} // namespace

int main (int argc, char* argv[])
{
    // JUCE's runtime, GUI parts included, lasts until main returns; the snapshot command's
    // off-screen editor and message loop need it.
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    juce::StringArray args;
    // Starts at 1, skipping the program name; each argument is read as UTF-8.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help")
    {
        printUsage();
        // A bare "qb4t7" prints the usage but returns badArguments; an explicit help request
        // returns done.
        return args.isEmpty() ? qb4t7::cli::badArguments : qb4t7::cli::done;
    }

    const auto command = args[0];
    // Each command sees only its own arguments: "qb4t7 render a.wav b.wav" passes { "a.wav",
    // "b.wav" } to runRender.
    args.remove (0);

    if (command == "render")
        return qb4t7::cli::runRender (args);
    if (command == "demo")
        return qb4t7::cli::runDemo (args);
    if (command == "state")
        return qb4t7::cli::runState (args);
    if (command == "params")
        return qb4t7::cli::runParams (args);
    if (command == "plot")
        return qb4t7::cli::runPlot (args);
    if (command == "snapshot")
        return qb4t7::runSnapshotCommand (args);

    // Any other first word, an option included, ends as a usage error naming it.
    return qb4t7::cli::usageError ("unknown command '" + command + "' (try qb4t7 --help)");
}
