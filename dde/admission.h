#pragma once

#include <optional>

namespace packhound {

enum class Admission { Admitted, Refused, Busy };

/// Whether the server takes a call: only from its own user, and not while its thread waits in a
/// transaction of its own. When the bus could not say in time whose the caller is (under load),
/// the answer is busy: the caller tries again, where a refusal would tell a caller of our own user
/// that it is someone else.
constexpr Admission admission(std::optional<bool> sameUser, bool waiting) {
    if (!sameUser)
        return Admission::Busy;
    if (!*sameUser)
        return Admission::Refused;
    return waiting ? Admission::Busy : Admission::Admitted;
}

} // namespace packhound
