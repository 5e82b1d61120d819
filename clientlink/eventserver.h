#pragma once

#include "dde/ddetransaction.h"

namespace packhound {

class ClientEventSink;

/// Publishes the sink's service on the process's DDE link and hands it the pokes that arrive.
/// Constructing it opens the link's instance; destroying it withdraws the service and closes the
/// instance, after which every client transaction of the link fails.
class EventServer {
public:
    explicit EventServer(ClientEventSink* sink);
    virtual ~EventServer();
    EventServer(const EventServer&) = delete;
    EventServer& operator=(const EventServer&) = delete;

    ClientEventSink* sink() const { return m_sink; }

private:
    static DdeResult callback(const DdeTransaction& transaction);

    ClientEventSink* m_sink;
};

} // namespace packhound
