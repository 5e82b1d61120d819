#pragma once

#include <vector>

namespace packhound {

class Bot;

/// What one publication of the catalogue's model brought to its views.
struct CatalogueBatch {
    /// Bots added, or whose lines were added, changed or re-sorted, or whose look or status
    /// changed, since the last publication; each once, in the order shown.
    std::vector<const Bot*> bots;
    /// The model was empty and took the catalogue in as one reset.
    bool firstFill = false;
};

} // namespace packhound
