/*
 * Publishes the sink's service and answers each DDE transaction that arrives on the link. The
 * link's callback leads to serve, which asks the sink whether it is accepting and translates its
 * answers into DDE results. Without a sink nothing is published and every transaction gets an
 * empty result.
 */
#include "clientlink/eventserver.h"

#include "catalogue/clientevent.h"
#include "clientlink/clienteventsink.h"
#include "dde/ddeconstants.h"

#include <string>

namespace packhound {

namespace {

// The view points into the transaction's own bytes, so it must not be kept after the transaction
// ends.
std::string_view nameOf(const QByteArray& name) {
    return std::string_view(name.constData(), static_cast<std::size_t>(name.size())).substr(0, kMaxEventName);
}

} // namespace

// The library has no advise loops and delivers no registration or disconnect notices, so refusing
// conversations with ourselves is the one option left to ask for.
EventServer::EventServer(ClientEventSink* sink)
    : m_sink(sink), m_link([this](const DdeTransaction& transaction) { return serve(transaction); },
                           DdeInstance::Option::RefuseSelfConversations) {
    // m_sink is declared before m_link, so it is already set when the link gets a callback that
    // reads it.
    if (m_link.ddeInstance() != nullptr && m_sink != nullptr)
        m_published = m_link.ddeInstance()->publish(m_sink->serviceName());
}

DdeResult EventServer::serve(const DdeTransaction& transaction) {
    ClientEventSink* sink = m_sink;
    if (sink == nullptr)
        return {};
    switch (transaction.type) {
    case DdeTransactionType::Connect:
        // A conversation is accepted even while the sink is not accepting; just the notice is
        // withheld.
        if (sink->isAccepting())
            sink->onConnect();
        return {1, std::nullopt};
    case DdeTransactionType::Poke: {
        if (!sink->isAccepting())
            return {dde::kFlagBusy, std::nullopt};
        const QByteArray& data = transaction.data;
        const int handled =
            sink->onPoke(nameOf(transaction.topic), nameOf(transaction.item),
                         data.isEmpty() ? nullptr : data.constData(), static_cast<std::size_t>(data.size()));
        // Only exactly 1 acknowledges the poke; 0 or 2 alike give kNotProcessed.
        return {handled == 1 ? dde::kFlagAck : dde::kNotProcessed, std::nullopt};
    }
    case DdeTransactionType::Request:
        if (sink->isAccepting()) {
            // Tests for an answer, not for its length: an empty string is still sent as data.
            if (std::optional<std::string> answer =
                    sink->onRequest(nameOf(transaction.topic), nameOf(transaction.item)))
                return {0, QByteArray(answer->data(), static_cast<qsizetype>(answer->size()))};
        }
        return {};
    case DdeTransactionType::Execute:
        return {};
    }
    return {};
}

} // namespace packhound
