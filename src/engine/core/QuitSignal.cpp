/*
 * The signal handler only sets a flag, which Raised() polls and Clear() resets from ordinary code.
 */
#include "engine/core/QuitSignal.h"

#include <csignal>

namespace Engine {
namespace {
// A handler may write this type, and volatile makes Raised() read it afresh.
volatile std::sig_atomic_t s_Raised = 0;

extern "C" void OnQuitSignal(int) {
    s_Raised = 1;
}
} // namespace

void QuitSignal::Install() {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    action.sa_flags = SA_RESETHAND; // the next one is not caught
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool QuitSignal::Raised() {
    return s_Raised != 0;
}

void QuitSignal::Clear() {
    s_Raised = 0;
}

} // namespace Engine
