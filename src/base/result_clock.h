#pragma once

#include <chrono>
#include <functional>

namespace velora {

// The moment a result is saved; tests pass a fixed one.
using ResultClock = std::function<std::chrono::system_clock::time_point()>;

} // namespace velora
