#pragma once

#include "ircclient/ircserver.h"

#include <QString>

#include <optional>
#include <variant>

class QCoreApplication;

namespace packhound::irc {

/// What packhound-irc's command line asks for.
struct CommandLine {
    IrcServer server;
    QString service;
    /// The traffic log's path, when asked for.
    std::optional<QString> logFile;
    QString downloadFolder;
};

/// Reads packhound-irc's command line, the password file included. --help and --version print
/// and end the program; a line that asks for what cannot be, or a file that cannot be read, gives
/// the message to end it with.
std::variant<CommandLine, QString> readCommandLine(const QCoreApplication& app);

} // namespace packhound::irc
