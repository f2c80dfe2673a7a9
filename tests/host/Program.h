// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace qb4t7::host
{
/** A program started with some variables of the environment replaced, its output (standard
    output and error together) in a log file; killed with the object if it is still running.
*/
class Program
{
public:
    Program (const std::vector<std::string>& arguments, const std::vector<std::string>& replacedVariables, const juce::File& logFile);
    ~Program();

    Program (const Program&) = delete;
    Program& operator= (const Program&) = delete;

    bool isRunning();
    void signal (int number);
    bool waitForExit (int timeoutMs);

    juce::String output() const { return log.loadFileAsString(); }

private:
    juce::File log;
    pid_t pid = -1;
    bool exited = false;
};
} // namespace qb4t7::host
