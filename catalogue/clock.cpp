/*
 * Supplies the default clock, in whole seconds from the C library.
 */
#include "catalogue/clock.h"

#include <ctime>

namespace packhound {

std::int64_t systemNow() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace packhound
