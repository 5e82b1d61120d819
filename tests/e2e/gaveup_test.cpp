// packhound-irc ends with a line on its standard error when it cannot go on: a refused SASL login,
// a certificate that failed its check. Parts of that line come from the server, and the standard
// error is most often a terminal. Here a server played by the test puts terminal controls into
// those parts, and none may reach the terminal as they are.

#include "tests/e2e/ircclientprocess.h"

#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>

using namespace packhound::test;

namespace {

/// Answers a SASL PLAIN login as servers do, up to a refusal with the text given.
class RefusingSaslServer {
public:
    explicit RefusingSaslServer(QByteArray refusal) : m_refusal(std::move(refusal)) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* peer = m_server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, [this, peer] {
                m_buffer += peer->readAll();
                for (qsizetype end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
                    const QByteArray line = m_buffer.left(end).trimmed();
                    m_buffer.remove(0, end + 1);
                    if (line.startsWith("CAP LS"))
                        peer->write(":irc.test CAP * LS :multi-prefix sasl\r\n");
                    else if (line.startsWith("CAP REQ"))
                        peer->write(":irc.test CAP * ACK :sasl\r\n");
                    else if (line == "AUTHENTICATE PLAIN")
                        peer->write("AUTHENTICATE +\r\n");
                    else if (line.startsWith("AUTHENTICATE "))
                        peer->write(":irc.test 904 * :" + m_refusal + "\r\n");
                }
            });
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QByteArray m_refusal;
    QByteArray m_buffer;
};

/// The bytes that must not reach a terminal: C0 controls other than the line end, DEL and C1.
bool hasRawControls(const QByteArray& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\n') || (byte >= 0x7f && byte < 0xa0);
    });
}

/// Every byte of what the program wrote on its standard error, after it ended by itself.
QByteArray errorsOnceEnded(IrcClientProcess& client) {
    if (!waitUntil([&] { return client.process().state() == QProcess::NotRunning; }, 20000))
        return "(still running)";
    EXPECT_EQ(client.process().exitCode(), 1);
    return client.errors();
}

TEST(GaveUpTest, ASaslRefusalReachesStandardErrorWithItsControlsEscaped) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString passwordFile = dir.filePath(QStringLiteral("password"));
    QFile password(passwordFile);
    ASSERT_TRUE(password.open(QIODevice::WriteOnly));
    password.write("sesame\n");
    password.close();
    // A title change (OSC ... BEL), a screen clear and the 8-bit CSI, in UTF-8 as IRC sends it.
    RefusingSaslServer server("Invalid \x1b]0;owned\x07 credentials\x1b[2J \xc2\x9b"
                              "31m");

    IrcClientProcess client({QStringLiteral("--server"), QStringLiteral("127.0.0.1:%1").arg(server.port()),
                             QStringLiteral("--sasl-user"), QStringLiteral("account"),
                             QStringLiteral("--password-file"), passwordFile});
    ASSERT_TRUE(client.isReady()) << client.errors().toStdString();
    const QByteArray errors = errorsOnceEnded(client);
    EXPECT_FALSE(hasRawControls(errors)) << errors.toHex(' ').toStdString();
    EXPECT_TRUE(errors.contains("refused: Invalid \\x1b]0;owned\\x07 credentials\\x1b[2J \\x9b31m"))
        << errors.toStdString();
}

TEST(GaveUpTest, ACertificatesSubjectAndIssuerReachStandardErrorWithTheirControlsEscaped) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString keyFile = dir.filePath(QStringLiteral("key.pem"));
    const QString certificateFile = dir.filePath(QStringLiteral("certificate.pem"));
    // Self-signed: the subject is the issuer, and the client refuses it before any trust.
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-utf8"), QStringLiteral("-days"), QStringLiteral("2"),
                   QStringLiteral("-subj"), QStringLiteral(u"/CN=irc\x1b]0;owned\x07test\u009b31m"),
                   QStringLiteral("-keyout"), keyFile, QStringLiteral("-out"), certificateFile});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        GTEST_SKIP() << "openssl could not make a certificate: "
                     << openssl.readAllStandardError().toStdString();
    QFile keyData(keyFile);
    QFile certificateData(certificateFile);
    ASSERT_TRUE(keyData.open(QIODevice::ReadOnly) && certificateData.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPrivateKey(QSslKey(keyData.readAll(), QSsl::Ec));
    tls.setLocalCertificate(QSslCertificate(certificateData.readAll()));
    ASSERT_FALSE(tls.localCertificate().isNull());
    QSslServer server;
    server.setSslConfiguration(tls);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

    IrcClientProcess client({QStringLiteral("--server"),
                             QStringLiteral("127.0.0.1:%1").arg(server.serverPort()),
                             QStringLiteral("--tls")});
    ASSERT_TRUE(client.isReady()) << client.errors().toStdString();
    const QByteArray errors = errorsOnceEnded(client);
    EXPECT_FALSE(hasRawControls(errors)) << errors.toHex(' ').toStdString();
    EXPECT_TRUE(errors.contains("subject \"irc\\x1b]0;owned\\x07test\\x9b31m\"")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("issued by \"irc\\x1b]0;owned\\x07test\\x9b31m\"")) << errors.toStdString();
}

} // namespace
