// Runs a program in a child process and collects what it printed.
#pragma once

#include <string>
#include <vector>

struct ChildResult {
    int exitStatus;  // 0-255 when it exited, -1 when killed by a signal
    int signal;      // the signal that ended it, else 0
    std::string out, err;
};

// Runs `argv` (argv[0] is the path) with the extra environment entries
// ("NAME=value"), stdin from /dev/null, killing it after `timeoutSec`. With
// `termOn` given, the child gets SIGTERM once its standard error holds it.
ChildResult runChild(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                     int timeoutSec = 30, const std::string& termOn = {});

// The environment entries that start a program's SDL without a display or
// sound.
inline const std::vector<std::string> kHeadlessSdl = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
// How often `what` stands in `s` (a program's output, say).
size_t countOf(const std::string& s, const std::string& what);
// A TCP port on the loopback interface that is free at the moment of the call.
int freeLoopbackPort();
