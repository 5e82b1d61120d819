/*
 * Gives each request state its word, finds the state for a word, and sorts states into finished
 * and open; Waiting is neither.
 */
#include "session/request.h"

#include <array>

namespace packhound {

namespace {
// In the order of RequestState, whose value is the index: Queued is 2 and finds "queued".
constexpr std::array<std::string_view, 8> kStateNames = {"waiting",   "asked", "queued", "sending",
                                                         "receiving", "done",  "failed", "given-up"};
} // namespace

std::string_view requestStateName(RequestState state) {
    return kStateNames[static_cast<std::size_t>(state)];
}

// The match is exact: "done" gives state 5, "Done" gives nullopt.
std::optional<RequestState> requestStateFromName(std::string_view name) {
    for (std::size_t i = 0; i < kStateNames.size(); ++i) {
        if (kStateNames[i] == name)
            return static_cast<RequestState>(i);
    }
    return std::nullopt;
}

bool isFinished(RequestState state) {
    return state == RequestState::Done || state == RequestState::Failed || state == RequestState::GivenUp;
}

bool isOpen(RequestState state) {
    return state == RequestState::Asked || state == RequestState::Queued || state == RequestState::Sending ||
           state == RequestState::Receiving;
}

} // namespace packhound
