#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace packhound {

enum class DdeTransactionType { Connect, Poke, Request, Execute };

/// One transaction as the server's callback sees it. Names are bytes of the ANSI code page.
struct DdeTransaction {
    DdeTransactionType type = DdeTransactionType::Connect;
    QByteArray topic;
    /// Empty for Connect and Execute.
    QByteArray item;
    /// The clipboard format the client announced; 0 for Connect and Execute.
    std::uint32_t format = 0;
    /// A poke's data or an execute's command.
    QByteArray data;
};

/// What the callback answers: for Connect, non-zero flags accept the conversation; for Poke and
/// Execute, the acknowledgement flags; for Request, the data, or none. A busy result answers any
/// transaction "busy", whatever the other fields hold: a server that cannot take it now.
struct DdeResult {
    std::uint32_t flags = 0;
    std::optional<QByteArray> data;
    bool busy = false;
};

} // namespace packhound
