// Small helpers of the tests that run real windows: the window layer's
// messages run for a while or until something holds, and the exit status
// of a program the test started.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "platform/ui/components/Forms.h"

namespace vpltest {

// Runs the layer's messages until Done holds or Seconds pass; whether Done
// held.
template <class F>
bool RunMessagesUntil(double Seconds, F Done) {
    const auto Until = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    while (!Done()) {
        if (std::chrono::steady_clock::now() >= Until) return false;
        velmo::vcl::Application()->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
inline void RunMessagesFor(double Seconds) {
    RunMessagesUntil(Seconds, [] { return false; });
}

// The exit status of a child, waiting up to Seconds; -1 when it did not end.
inline int WaitExit(pid_t Pid, double Seconds) {
    const auto Until = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    for (;;) {
        int Status = 0;
        if (waitpid(Pid, &Status, WNOHANG) == Pid)
            return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
        if (std::chrono::steady_clock::now() >= Until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace vpltest
