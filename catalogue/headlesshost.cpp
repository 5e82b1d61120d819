/*
 * Falls back to the system time in whole seconds when the given clock is empty.
 */
#include "catalogue/headlesshost.h"

#include <ctime>
#include <utility>

namespace packhound {

HeadlessHost::HeadlessHost(Clock clock) : m_clock(std::move(clock)) {
    if (!m_clock)
        m_clock = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
}

} // namespace packhound
