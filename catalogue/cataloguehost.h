#pragma once

#include "catalogue/progress.h"

#include <string_view>

namespace packhound {

/// What the window around the catalogue shows of it besides the tree: the activity log, and the
/// progress bar that counts answering bots.
class CatalogueHost {
public:
    virtual ~CatalogueHost() = default;

    /// Appends text to the activity log; callers end it with CR LF.
    virtual void appendLog(std::string_view text) = 0;
    /// The progress bar shows how many of the known bots have answered.
    virtual void showProgress(Progress progress) = 0;
};

} // namespace packhound
