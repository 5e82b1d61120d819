// Every line from an IRC server is outside input, and a DCC offer's words come from any user on
// the network. Reading them, and making a line to send back from what they said, must never
// fault, and the line sent must stay one line within the limit.

#include "ircclient/dccreceive.h"
#include "ircclient/ircmessage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace packhound::irc;
    const QByteArray line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<IrcMessage> message = parseIrcLine(line);
    if (message) {
        const QByteArray answer = formatIrcLine(message->command, QStringList{message->nick} + message->params);
        if (answer.size() > kMaxOutgoingLine || answer.contains('\r') || answer.contains('\n') || answer.contains('\0'))
            std::abort();
        if (const std::optional<Ctcp> ctcp = parseCtcp(message->params.value(1))) {
            QString error;
            (void)parseDccAccept(ctcp->argument, &error);
            if (const std::optional<DccOffer> offer = parseDccSend(ctcp->argument, &error)) {
                const QString name = safeFileName(offer->fileName);
                if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
                    std::abort();
            }
        }
    }
    return 0;
}
