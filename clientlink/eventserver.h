#pragma once

#include "clientlink/ddelink.h"
#include "dde/ddetransaction.h"

namespace packhound {

class ClientEventSink;

/// Publishes the sink's service on a DDE link of its own and hands it the pokes that arrive.
/// Constructing it opens the link; destroying it withdraws the service and closes the link.
class EventServer {
public:
    explicit EventServer(ClientEventSink* sink);
    virtual ~EventServer() = default;
    EventServer(const EventServer&) = delete;
    EventServer& operator=(const EventServer&) = delete;

    ClientEventSink* sink() const { return m_sink; }
    /// Whether the link is on the bus but the sink's service belongs to another program: the name
    /// was not ours to take.
    bool isServiceTaken() const { return m_link.isOpen() && !m_published; }
    /// The link the service is published on; its client transactions go from the same instance.
    DdeLink& link() { return m_link; }

private:
    DdeResult serve(const DdeTransaction& transaction);

    ClientEventSink* m_sink;
    DdeLink m_link;
    bool m_published = false;
};

} // namespace packhound
