#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace packhound {

// Settings hold QStrings; the client, the bots and the catalogue speak bytes of the ANSI code page,
// which Latin-1 carries one to one.

inline std::string toAnsi(const QString& text) {
    return text.toLatin1().toStdString();
}

inline std::vector<std::string> toAnsi(const QStringList& words) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(words.size()));
    for (const QString& word : words)
        out.push_back(toAnsi(word));
    return out;
}

} // namespace packhound
