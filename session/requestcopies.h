#pragma once

#include "session/requestengine.h"

#include <vector>

namespace packhound {

class Catalogue;
class OfferIndex;

/// The other bots' copies of the file a request is for, as the index groups them, each with what
/// its bot last said of its slots and queue. None when the request's pack is no longer in the
/// catalogue: a file that cannot be found again is not guessed at.
std::vector<RequestCopy> requestCopies(const OfferIndex& index, const Catalogue& catalogue,
                                       const Request& request);

} // namespace packhound
