#pragma once

namespace packhound {

/// The progress bar's position rules, as the platform's bar keeps them: a shrinking range holds the
/// position at its new end, and a step beyond the end starts again from the beginning.
class ProgressModel {
public:
    void setRange(int maximum) {
        m_maximum = maximum < 0 ? 0 : maximum;
        if (m_position > m_maximum)
            m_position = m_maximum;
    }
    void step() {
        ++m_position;
        if (m_position > m_maximum)
            m_position = 0;
    }
    int position() const { return m_position; }
    int maximum() const { return m_maximum; }

private:
    int m_maximum = 0;
    int m_position = 0;
};

} // namespace packhound
