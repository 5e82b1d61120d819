#pragma once

// Text helpers of the IRC client's tests: Qt strings and lists of lines as gtest shows them.

#include <QString>

#include <string>
#include <vector>

namespace packhound::irc::test {

inline std::string str(const QString& text) {
    return text.toStdString();
}

/// The lines, one after the other, each ended by a line end.
inline std::string join(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines)
        all += line + '\n';
    return all;
}

} // namespace packhound::irc::test
