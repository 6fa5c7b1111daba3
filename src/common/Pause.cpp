/*
 * Waits in slices of at most 50 ms, comparing the run state with the one found on entry before
 * each slice.
 */
#include "common/Pause.h"

#include "host/GlobalParameters.h"

#include <thread>

bool pauseUnlessStopped(const GlobalParameters& parameters, std::chrono::milliseconds duration)
{
    using Clock = std::chrono::steady_clock;
    constexpr Clock::duration slice = std::chrono::milliseconds(50);
    const RunningState before = parameters.runningState;
    for (const auto end = Clock::now() + duration; Clock::now() < end;) {
        if (parameters.runningState != before || before == RunningState::Stopped)
            return true;
        // The last slice is shortened: 120 ms sleeps about 50, 50 and 20.
        std::this_thread::sleep_for(std::min(slice, end - Clock::now()));
    }
    return false;
}
