#pragma once

namespace packhound {

/// What the progress bar shows: how many of the known bots have answered. A bot counts from its
/// first offer line until it is destroyed, however many lines it sends.
class Progress {
public:
    Progress() = default;
    Progress(int answered, int known) : m_position(answered), m_maximum(known) {}

    int position() const { return m_position; }
    int maximum() const { return m_maximum; }

private:
    int m_position = 0;
    int m_maximum = 0;
};

} // namespace packhound
