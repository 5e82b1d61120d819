/*
 * Runs a whole exchange on an instance, connecting and then making one poke or request, and packs
 * the result into a single value. Both steps block the calling thread and each gets the full
 * time-out, so 1000 ms can become about 2000.
 */
#include "dde/ddeexchange.h"

#include "dde/ddeinstance.h"

namespace packhound {

namespace {
// Reads state that the next client step on the instance overwrites, so call it straight after the
// step it reports.
DdeExchange outcome(const DdeInstance& instance, bool reached) {
    DdeExchange exchange;
    exchange.error = instance.lastError();
    exchange.timedOut = instance.lastTimedOut();
    exchange.reached = reached;
    return exchange;
}
} // namespace

DdeExchange pokeOnce(DdeInstance& instance, std::string_view service, std::string_view topic, std::string_view item,
                     QByteArrayView data, int timeoutMs) {
    const std::optional<DdeConversation> conversation = instance.connect(service, topic, timeoutMs);
    if (!conversation)
        return outcome(instance, false);
    // The returned bool can be dropped: lastError holds the same verdict.
    instance.poke(*conversation, item, data, timeoutMs);
    return outcome(instance, true);
}

DdeExchange requestOnce(DdeInstance& instance, std::string_view service, std::string_view topic,
                        std::string_view item, int timeoutMs) {
    const std::optional<DdeConversation> conversation = instance.connect(service, topic, timeoutMs);
    if (!conversation)
        return outcome(instance, false);
    std::optional<QByteArray> answer = instance.request(*conversation, item, timeoutMs);
    DdeExchange exchange = outcome(instance, true);
    exchange.answer = std::move(answer);
    return exchange;
}

} // namespace packhound
