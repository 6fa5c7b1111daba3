#pragma once

#include <chrono>

class GlobalParameters;

/// Sleeps between two tries. Returns true, early, when the run is stopped or fails meanwhile.
bool pauseUnlessStopped(const GlobalParameters& parameters, std::chrono::milliseconds duration);
