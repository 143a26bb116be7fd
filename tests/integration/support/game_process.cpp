/*
 * Spawns the game as a process of its own, with an environment pointed at the given display and
 * counters file, and reads back what it leaves behind. The two waits poll the counters file, which
 * Counter rereads whole on every call, and give up through a ProgressWatch fed by the game's frame
 * count and processor time. Running only peeks at the process without reaping it, so WaitForEnd is
 * where its status is collected, or where it is killed and reaped.
 */
#include "integration/support/game_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

extern char** environ;

namespace gameprocess {

namespace {

// Waits until the counter `name` reaches `value`, while the game runs and
// moves.
bool WaitForCounter(pid_t game, const std::string& counters, const char* name, long long value) {
    ProgressWatch watch;
    while (Running(game)) {
        const long long now = Counter(counters, name);
        // Counter gives -1 until the key is written, so a target of 0 is met by any written value.
        if (now >= value) return true;
        // Counters and processor time only grow: their sum moves when either does.
        if (!watch.GoesOn(Counter(counters, "presented") + ProcessorTicks(game))) return false;
        usleep(2000);
    }
    return false;
}

}  // namespace

pid_t Start(const std::string& folder, const std::string& display, const std::string& counters,
            const std::string& errors) {
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v) {
        const std::string variable = *v;
        // rfind with position 0 is a prefix test: inherited KELVO_ variables and DISPLAY are
        // dropped, so the ones pushed next are the only ones the game sees.
        if (variable.rfind("KELVO_", 0) != 0 && variable.rfind("DISPLAY=", 0) != 0) variables.push_back(variable);
    }
    variables.push_back("DISPLAY=" + display);
    variables.push_back("KELVO_PLATFORM=sdl");
    variables.push_back("KELVO_COUNTERS=" + counters);
    std::vector<char*> envp;
    // envp points into the strings of `variables`, which must stay alive and unchanged until
    // posix_spawn returns.
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Standard error is truncated at each start, so Contents reads only this run's output.
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {const_cast<char*>(KELVO_GAME_PATH), nullptr};
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, KELVO_GAME_PATH, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

long long Counter(const std::string& counters, const std::string& name) {
    std::ifstream file(counters);
    std::string key;
    long long value = 0;
    while (file >> key >> value)
        if (key == name) return value;
    return -1;
}

bool WaitForFrames(pid_t game, const std::string& counters, long long since, long long frames) {
    return WaitForCounter(game, counters, "presented", since + frames);
}

bool WaitForTitle(pid_t game, const std::string& counters) {
    return WaitForCounter(game, counters, "first-input", 0);
}

bool Running(pid_t game) {
    siginfo_t info{};
    // WNOWAIT leaves the child unreaped; with WNOHANG, si_pid stays 0 while nothing has changed. A
    // failing waitid, for a pid that is not a child, counts as not running.
    return waitid(P_PID, static_cast<id_t>(game), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

End WaitForEnd(pid_t game, long long noProgressMs) {
    ProgressWatch watch{std::chrono::milliseconds(noProgressMs)};
    int status = 0;
    End end;
    // With noProgressMs 0 the loop never runs, so the game is killed at once and `ended` stays
    // false.
    while (noProgressMs > 0 && watch.GoesOn(ProcessorTicks(game))) {
        if (waitpid(game, &status, WNOHANG) == game) {
            end.ended = true;
            end.signalled = WIFSIGNALED(status);
            end.code = end.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
            return end;
        }
        usleep(5000);
    }
    kill(game, SIGKILL);
    // The blocking wait reaps the killed game, so no zombie is left behind.
    waitpid(game, &status, 0);
    return end;
}

}  // namespace gameprocess
