#pragma once

#include <cstdint>
#include <functional>

namespace packhound {

/// Calendar time in whole seconds. Tests give one of their own to step time tick by tick.
using Clock = std::function<std::int64_t()>;

/// The system's calendar time.
std::int64_t systemNow();

} // namespace packhound
