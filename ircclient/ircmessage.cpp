/*
 * Translates between the bytes of IRC lines and the structures the client works with, keeping no
 * state between calls. Incoming lines are taken apart from left to right as views on the raw
 * bytes, and each piece is decoded on its own, so one word in Latin-1 does not spoil the others.
 * Outgoing words are cleaned, joined and cut to length, and CTCP requests are unpacked from text
 * that is already decoded.
 */
#include "ircclient/ircmessage.h"

#include <QStringDecoder>

namespace packhound::irc {

namespace {

// Either ASCII letters of any number or exactly three digits: "PRIVMSG" and "001" pass, "01" and
// "PR1" do not.
bool isCommand(QByteArrayView word) {
    if (word.isEmpty())
        return false;
    bool letters = true, digits = word.size() == 3;
    for (const char c : word) {
        letters = letters && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
        digits = digits && c >= '0' && c <= '9';
    }
    return letters || digits;
}

QString clean(QString word) {
    word.remove(QLatin1Char('\r'));
    word.remove(QLatin1Char('\n'));
    word.remove(QChar(0));
    return word;
}

} // namespace

std::optional<IrcMessage> parseIrcLine(const QByteArray& raw) {
    QByteArrayView line(raw);
    while (line.endsWith('\r') || line.endsWith('\n'))
        line.chop(1);
    if (line.contains('\0') || line.contains('\r') || line.contains('\n'))
        return std::nullopt;
    // Skips spaces, returns the next word and leaves the line at the space after it. At the end it
    // returns an empty view. The views point into raw and live no longer than it does.
    const auto nextWord = [&line]() {
        while (line.startsWith(' '))
            line = line.sliced(1);
        const qsizetype space = line.indexOf(' ');
        const QByteArrayView word = space < 0 ? line : line.first(space);
        line = space < 0 ? QByteArrayView() : line.sliced(space);
        return word;
    };

    if (line.startsWith('@'))
        nextWord(); // message tags: nothing of this client's needs them
    IrcMessage message;
    while (line.startsWith(' '))
        line = line.sliced(1);
    if (line.startsWith(':')) {
        const QByteArrayView prefix = nextWord().sliced(1);
        if (prefix.isEmpty())
            return std::nullopt;
        const qsizetype bang = prefix.indexOf('!');
        // In "nick!user@host" the marks stand at 4 and 9, so the user is the 4 bytes from 5 and
        // the host starts at 10. The search for the at sign begins at the exclamation mark, so an
        // earlier one stays part of the nick. With neither mark the whole prefix is the name.
        const qsizetype at = prefix.indexOf('@', bang < 0 ? 0 : bang);
        const qsizetype nickEnd = bang >= 0 ? bang : at >= 0 ? at : prefix.size();
        message.nick = decodeIrcText(prefix.first(nickEnd).toByteArray());
        if (bang >= 0)
            message.user = decodeIrcText(prefix.sliced(bang + 1, (at < 0 ? prefix.size() : at) - bang - 1).toByteArray());
        if (at >= 0)
            message.host = decodeIrcText(prefix.sliced(at + 1).toByteArray());
        if (message.nick.isEmpty())
            return std::nullopt;
    }
    const QByteArrayView command = nextWord();
    if (!isCommand(command))
        return std::nullopt;
    message.command = QString::fromLatin1(command).toUpper();
    for (;;) {
        while (line.startsWith(' '))
            line = line.sliced(1);
        if (line.isEmpty())
            break;
        // A colon makes the rest one parameter, spaces included: "#c :a b" gives "#c" and "a b".
        // An empty rest still counts as a parameter.
        if (line.startsWith(':')) {
            message.params.append(decodeIrcText(line.sliced(1).toByteArray()));
            break;
        }
        message.params.append(decodeIrcText(nextWord().toByteArray()));
    }
    return message;
}

QString decodeIrcText(const QByteArray& bytes) {
    // Stateless makes a sequence broken off at the end an error instead of something kept for a
    // next call. The decoding runs when the result becomes a QString, so hasError() must be asked
    // after that.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

QByteArray formatIrcLine(const QString& command, const QStringList& params) {
    QByteArray line = clean(command).toUtf8();
    for (qsizetype i = 0; i < params.size(); ++i) {
        QString param = clean(params[i]);
        const bool last = i + 1 == params.size();
        if (!last) {
            // Only the last word may hold spaces or start with a colon.
            param.remove(QLatin1Char(' '));
            while (param.startsWith(QLatin1Char(':')))
                param.remove(0, 1);
            // An empty word in the middle would leave just two spaces, which a reader takes for
            // one, so it is left out.
            if (param.isEmpty())
                continue;
        }
        line += ' ';
        if (last && (param.isEmpty() || param.contains(QLatin1Char(' ')) || param.startsWith(QLatin1Char(':'))))
            line += ':';
        line += param.toUtf8();
    }
    if (line.size() > kMaxOutgoingLine) {
        // line[end] is the first byte to go. If it continues a character, the cut moves back to
        // where that character starts: one at bytes 509 to 511 is dropped whole, leaving 509
        // bytes.
        qsizetype end = kMaxOutgoingLine;
        while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
            --end;
        line.truncate(end);
    }
    return line;
}

std::optional<Ctcp> parseCtcp(const QString& text) {
    if (!text.startsWith(QChar(1)))
        return std::nullopt;
    QString body = text.mid(1);
    // The closing mark may be missing, as when a long line was cut.
    if (body.endsWith(QChar(1)))
        body.chop(1);
    const qsizetype space = body.indexOf(QLatin1Char(' '));
    Ctcp ctcp;
    // "PING 123" between the marks gives the command "PING" and the argument "123". Two marks with
    // nothing between them give none.
    ctcp.command = body.left(space < 0 ? body.size() : space).toUpper();
    ctcp.argument = space < 0 ? QString() : body.mid(space + 1);
    if (ctcp.command.isEmpty())
        return std::nullopt;
    return ctcp;
}

} // namespace packhound::irc
