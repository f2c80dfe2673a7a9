// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "Program.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace qb4t7::host
{
Program::Program (const std::vector<std::string>& arguments, const std::vector<std::string>& replacedVariables, const juce::File& logFile)
    : log (logFile)
{
    // Each replacement comes first; an inherited entry is then kept only if no replacement starts
    // with its name.
    std::vector<std::string> environment (replacedVariables);

    for (auto** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string entry (*variable);
        // The name keeps its '=', so "DISPLAY=:0" gives "DISPLAY=", which matches "DISPLAY=:5" but
        // not "DISPLAYS=x".
        const auto name = entry.substr (0, entry.find ('=') + 1);
        const auto replaced = std::any_of (replacedVariables.begin(), replacedVariables.end(), [&name] (const std::string& r)
                                           { return r.compare (0, name.size(), name) == 0; });
        if (! replaced)
            environment.push_back (entry);
    }

    // The child's argv and envp point into arguments and environment, which both live until the
    // spawn returns; each list ends in nullptr, as exec requires.
    std::vector<char*> argv, envp;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    for (const auto& e : environment)
        envp.push_back (const_cast<char*> (e.c_str()));
    argv.push_back (nullptr);
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The log is opened on descriptor 1 first and then copied to descriptor 2, so the child's
    // standard output and error share the truncated log.
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    // On failure pid stays -1, and isRunning() then reports false.
    if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;

    posix_spawn_file_actions_destroy (&actions);
}

Program::~Program()
{
    if (isRunning())
    {
        ::kill (pid, SIGKILL);
        // Waiting after the kill reaps the child.
        waitForExit (10000);
    }
}

bool Program::isRunning()
{
    if (pid <= 0 || exited)
        return false;

    int status = 0;
    // With WNOHANG, waitpid returns pid only once the child has exited and been reaped; exited
    // then stops any further waitpid on it.
    exited = ::waitpid (pid, &status, WNOHANG) == pid;
    return ! exited;
}

void Program::signal (int number)
{
    if (isRunning())
        ::kill (pid, number);
}

bool Program::waitForExit (int timeoutMs)
{
    // Polls every 50 ms, so 10000 ms allows 200 polls.
    for (auto waited = 0; isRunning() && waited < timeoutMs; waited += 50)
        juce::Thread::sleep (50);

    return ! isRunning();
}
} // namespace qb4t7::host
