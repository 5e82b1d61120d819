#pragma once

#include "catalogue/progress.h"

#include <cstdint>
#include <string_view>

namespace packhound {

/// What the catalogue needs of the window around it besides the tree: the activity log, the
/// progress bar that counts answering bots, the time of the last change and "Auto Expand".
class CatalogueHost {
public:
    virtual ~CatalogueHost() = default;

    /// Appends text to the activity log; callers end it with CR LF.
    virtual void appendLog(std::string_view text) = 0;
    /// The progress bar shows how many of the known bots have answered.
    virtual void showProgress(Progress progress) = 0;
    /// Calendar time in whole seconds.
    virtual std::int64_t now() const = 0;
    virtual void setLastActivity(std::int64_t when) = 0;
    /// When offer text last changed.
    virtual std::int64_t lastActivity() const = 0;
    virtual bool autoExpand() const = 0;
};

} // namespace packhound
