/*
 * Turns the program's arguments into one CommandLine, or into a message that says why they are
 * refused. The options are declared first, then parsed, then checked from top to bottom, and the
 * first failed check is the one reported. The order matters: whether TLS is on must be known
 * before the certificate options and the default port can be judged, and the SASL account before
 * the password file is read.
 */
#include "ircclient/commandline.h"

#include "ircclient/tlsoptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSslSocket>
#include <QStandardPaths>

#include <optional>
#include <tuple>
#include <utility>

namespace packhound::irc {

namespace {

/// "host:port", "host" (the default port) or "[v6 address]:port".
std::optional<std::pair<QString, quint16>> parseServer(const QString& text, quint16 defaultPort) {
    QString host = text;
    quint16 port = defaultPort;
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    const qsizetype bracket = text.lastIndexOf(QLatin1Char(']'));
    // A colon parts off a port only when it follows a closing bracket or is the only one.
    // "host:7000" and "[v6 address]:7000" both give port 7000, while a v6 address without brackets
    // has several colons and is taken whole as the host, with the default port.
    if (colon > bracket && (bracket >= 0 || text.count(QLatin1Char(':')) == 1)) {
        bool ok = false;
        const uint number = text.mid(colon + 1).toUInt(&ok);
        // "host:" fails here, as an empty port is no number, and does not fall back to the
        // default. The range is checked while the number is still a uint: the cast below would
        // turn 65537 into port 1.
        if (!ok || number == 0 || number > 65535)
            return std::nullopt;
        port = static_cast<quint16>(number);
        host = text.left(colon);
    }
    // The brackets serve only to set the address apart from the port, so the host is kept without
    // them.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // Reached by ":6667", which leaves nothing before the colon, and by "[]".
    if (host.isEmpty())
        return std::nullopt;
    return std::pair{host, port};
}

// The QString alternative marks a failure; a CommandLine in the variant means that every check
// passed.
std::variant<CommandLine, QString> refused(const QString& message) {
    return message;
}

} // namespace

std::variant<CommandLine, QString> readCommandLine(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Packhound's IRC client: connects to one IRC server and is the IRC client that Packhound drives "
        "over the session bus."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption serverOption(QStringLiteral("server"),
                                          QStringLiteral("The IRC server (port 6667, or 6697 with --tls)."),
                                          QStringLiteral("HOST[:PORT]"));
    const QCommandLineOption serviceOption(QStringLiteral("service"),
                                           QStringLiteral("The client's DDE service name (default mIRC)."),
                                           QStringLiteral("NAME"), QStringLiteral("mIRC"));
    const QCommandLineOption logOption(
        QStringLiteral("log"),
        QStringLiteral("Writes every command, request, event and server notice to FILE."),
        QStringLiteral("FILE"));
    const QCommandLineOption nickOption(QStringLiteral("nick"), QStringLiteral("The nick on the server."),
                                        QStringLiteral("NICK"), QStringLiteral("Seeker"));
    const QCommandLineOption realnameOption(QStringLiteral("realname"),
                                            QStringLiteral("The real name on the server."),
                                            QStringLiteral("TEXT"), QStringLiteral("Packhound user"));
    const QCommandLineOption passwordOption(
        QStringLiteral("password-file"),
        QStringLiteral("Reads the server password from the first line of FILE (never from the command line, "
                       "where every user of the machine could read it)."),
        QStringLiteral("FILE"));
    // The folder is looked up for the help text and again for the default value, so a change to
    // one needs the same change to the other.
    const QCommandLineOption downloadsOption(
        QStringLiteral("downloads"),
        QStringLiteral("Where files that bots send are saved (default: %1).")
            .arg(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)),
        QStringLiteral("DIR"), QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    parser.addOptions({serverOption, serviceOption, logOption, nickOption, realnameOption, passwordOption,
                       downloadsOption});

    // TLS and the SASL login.
    const QCommandLineOption tlsOption(
        QStringLiteral("tls"),
        QStringLiteral(
            "Connects over TLS (port 6697 unless --server names one); the server's certificate must "
            "pass the check against the system's CA store and the host name."));
    const QCommandLineOption tlsCaOption(
        QStringLiteral("tls-ca"),
        QStringLiteral("Trusts the CA certificate(s) in FILE (PEM or DER) too, for a server "
                       "with a certificate of its network's own CA."),
        QStringLiteral("FILE"));
    const QCommandLineOption tlsFingerprintOption(
        QStringLiteral("tls-fingerprint"),
        QStringLiteral(
            "Accepts the server's certificate with this SHA-256 fingerprint (64 hex digits, colons "
            "allowed), and no other, whoever issued it."),
        QStringLiteral("SHA256"));
    const QCommandLineOption saslUserOption(
        QStringLiteral("sasl-user"),
        QStringLiteral(
            "Logs in to ACCOUNT by SASL PLAIN with the password of --password-file, before registering; "
            "the password then never goes by PASS."),
        QStringLiteral("ACCOUNT"));
    parser.addOptions({tlsOption, tlsCaOption, tlsFingerprintOption, saslUserOption});

    // Attach mode: a second client of the user's own bouncer, beside the user's IRC client.
    const QCommandLineOption attachOption(
        QStringLiteral("attach"),
        QStringLiteral(
            "--server is your own bouncer (ZNC, irssi's proxy, WeeChat's irc relay), with its login in "
            "--password-file: takes the bouncer's nick and never changes it, answers no CTCP (your IRC "
            "client does), and leaves without QUIT so that your session stays on IRC."));
    parser.addOption(attachOption);

    // The send queue can be switched off only to see how a server treats a client without one.
    const QCommandLineOption sendQueueOption(
        QStringLiteral("send-queue"),
        QStringLiteral("on (the default) paces what is sent to stay within servers' flood limits; off sends "
                       "everything at once, for testing servers only: real servers throw such a client off."),
        QStringLiteral("on|off"), QStringLiteral("on"));
    parser.addOption(sendQueueOption);
    // process() ends the program itself after --help, --version or an option it does not know, so
    // every option must have been added by now and the checks below see only known ones.
    parser.process(app);
    // QCommandLineParser has no required options, so a missing --server has to be caught by hand.
    if (!parser.isSet(serverOption))
        return refused(QStringLiteral("--server HOST[:PORT] is needed; see --help"));

    CommandLine line;
    // This refers into line, so what is set on server is returned with it.
    IrcServer& server = line.server;
    server.tls = parser.isSet(tlsOption);
    // Ignoring these options without --tls would leave the user with a plain connection after
    // asking for a certificate check.
    if (!server.tls && (parser.isSet(tlsCaOption) || parser.isSet(tlsFingerprintOption)))
        return refused(QStringLiteral("--tls-ca and --tls-fingerprint are for TLS connections: add --tls"));
    if (parser.isSet(tlsCaOption) && parser.isSet(tlsFingerprintOption))
        return refused(
            QStringLiteral("--tls-ca and --tls-fingerprint do not go together: a pinned certificate is "
                           "accepted whoever issued it"));
    // Comes before the CA file and the fingerprint are read, so a Qt without TLS support is
    // reported ahead of any mistake in those.
    if (server.tls && !QSslSocket::supportsSsl())
        return refused(QStringLiteral("--tls: this system's Qt has no TLS support (%1)")
                         .arg(QSslSocket::sslLibraryVersionString()));
    if (parser.isSet(tlsCaOption)) {
        QString error;
        const auto certificates = readCaCertificates(parser.value(tlsCaOption), &error);
        if (!certificates)
            return refused(QStringLiteral("--tls-ca ") + error);
        server.tlsCaCertificates = *certificates;
    }
    if (parser.isSet(tlsFingerprintOption)) {
        const auto pin = parseFingerprint(parser.value(tlsFingerprintOption));
        if (!pin)
            return refused(QStringLiteral("--tls-fingerprint %1: expected a SHA-256 fingerprint, 64 hex digits")
                             .arg(parser.value(tlsFingerprintOption)));
        server.tlsPin = *pin;
    }
    // Without the option this is empty, as it has no default. An empty name that was given is
    // refused, because the password check further down takes an empty saslUser to mean that there
    // is no SASL login.
    server.saslUser = parser.value(saslUserOption);
    if (parser.isSet(saslUserOption) && server.saslUser.isEmpty())
        return refused(QStringLiteral("--sasl-user: an account name is needed"));
    // Asks only whether the option is there; whether the file holds a password shows once it is
    // read below.
    if (parser.isSet(saslUserOption) && !parser.isSet(passwordOption))
        return refused(QStringLiteral("--sasl-user needs --password-file"));

    // Needs server.tls from above: "host" alone gives port 6697 with --tls and 6667 without, while
    // a port in the text wins in both cases.
    const auto address = parseServer(parser.value(serverOption), server.tls ? 6697 : 6667);
    if (!address)
        return refused(QStringLiteral("--server %1: expected HOST[:PORT]").arg(parser.value(serverOption)));
    std::tie(server.host, server.port) = *address;
    server.nick = parser.value(nickOption);
    server.realname = parser.value(realnameOption);
    // Spaces separate the words of an IRC line, so a nick with a space would reach the server as
    // two parameters.
    if (server.nick.isEmpty() || server.nick.contains(QLatin1Char(' ')))
        return refused(QStringLiteral("--nick: one word is needed"));
    // The comparison is exact, so "Off" is refused too. For "on", sendLimits stays as it was
    // constructed.
    if (const QString sendQueue = parser.value(sendQueueOption); sendQueue == QLatin1StringView("off"))
        server.sendLimits.on = false;
    else if (sendQueue != QLatin1StringView("on"))
        return refused(QStringLiteral("--send-queue takes on or off, not %1").arg(sendQueue));
    if (parser.isSet(passwordOption)) {
        QFile file(parser.value(passwordOption));
        if (!file.open(QIODevice::ReadOnly))
            return refused(file.fileName() + QStringLiteral(": ") + file.errorString());
        // Only the first line is read, and trimmed() takes off its line end along with any spaces
        // around the password. An empty file gives an empty password, which is refused only when
        // SASL is to use it.
        server.password = QString::fromUtf8(file.readLine()).trimmed();
        if (!server.saslUser.isEmpty() && server.password.isEmpty())
            return refused(file.fileName() +
                         QStringLiteral(": no password on its first line, which SASL needs"));
    }
    server.attach = parser.isSet(attachOption);

    line.service = parser.value(serviceOption);
    // --log has no default, so without it logFile keeps its initial value; the service and the
    // download folder have defaults and are copied without asking isSet().
    if (parser.isSet(logOption))
        line.logFile = parser.value(logOption);
    line.downloadFolder = parser.value(downloadsOption);
    return line;
}

} // namespace packhound::irc
