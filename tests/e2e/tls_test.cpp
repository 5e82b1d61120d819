// packhound-irc over TLS on a real network: ngircd with a self-signed certificate that
// scripts/local-network makes at start, the iroffer bot on the plain port beside it, and the main
// window on the offscreen platform. The certificate passes its check only with that certificate as
// the CA or pinned by its fingerprint; otherwise the client stops, saying why, and never registers.

#include "tests/e2e/ircclientprocess.h"
#include "tests/e2e/networkfixture.h"

using namespace packhound;
using namespace packhound::test;

namespace {

class TlsNetworkTest : public NetworkFixture {
protected:
    void SetUp() override {
        NetworkFixture::SetUp();
        PACKHOUND_REQUIRE_PROGRAMS("ngircd", "iroffer", "openssl");
        ASSERT_NO_FATAL_FAILURE(startNetwork({QStringLiteral("--tls")}));
        tlsPort = network->values[QStringLiteral("TLS_PORT")];
        certificate = network->values[QStringLiteral("TLS_CERT")];
        fingerprint = network->values[QStringLiteral("TLS_FINGERPRINT")];
        ASSERT_FALSE(tlsPort.isEmpty() || certificate.isEmpty() || fingerprint.isEmpty()) << network->output.toStdString();
    }
    void TearDown() override {
        window.reset();
        client.reset();
        NetworkFixture::TearDown();
    }

    QString clientLog() const { return dir.filePath(QStringLiteral("client.log")); }
    std::string clientLogText() const { return readFile(clientLog()).value_or(QByteArray()).toStdString(); }

    /// Starts packhound-irc on the TLS port of that host with the further options.
    void startClient(const QString& host, const QStringList& options) {
        QFile::remove(clientLog());
        client = std::make_unique<IrcClientProcess>(
            QStringList{QStringLiteral("--server"), host + QLatin1Char(':') + tlsPort, QStringLiteral("--tls"),
                        QStringLiteral("--nick"), QStringLiteral("Seeker"), QStringLiteral("--downloads"),
                        dir.filePath(QStringLiteral("downloads")), QStringLiteral("--log"), clientLog()} +
            options);
        ASSERT_TRUE(client->isReady()) << client->errors().toStdString();
    }

    /// A self-signed certificate for the same address that did not sign the server's.
    QString otherCertificate() {
        const QString path = dir.filePath(QStringLiteral("other.crt"));
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-keyout"), dir.filePath(QStringLiteral("other.key")), QStringLiteral("-out"), path});
        EXPECT_TRUE(openssl.waitForFinished(30000) && openssl.exitCode() == 0) << openssl.readAll().toStdString();
        return path;
    }

    std::unique_ptr<IrcClientProcess> client;
    QString tlsPort;
    QString certificate;
    QString fingerprint;
};

TEST_F(TlsNetworkTest, WithTheServersCaTheClientRegistersOverTlsAndTheCatalogueFills) {
    ASSERT_NO_FATAL_FAILURE(startClient(QStringLiteral("127.0.0.1"), {QStringLiteral("--tls-ca"), certificate}));
    window = startWindow();
    ASSERT_TRUE(tickUntil([&] { return window->client()->isConnected(); }, 20000)) << clientLogText();
    EXPECT_NE(clientLogText().find("certificate has SHA-256 fingerprint " + fingerprint.toStdString()), std::string::npos)
        << clientLogText();
    ASSERT_TRUE(tickUntil([&] { return treeText().find("Total Offered") != std::string::npos; }, 60000))
        << treeText() << clientLogText();
    EXPECT_EQ(treeText(), kFirstBotTree);

    // The bot's DCC offer stays plain TCP beside the TLS server connection.
    const QString first = packFile(1);
    ASSERT_TRUE(pressGet(1)) << clientLogText();
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("downloads/") + first)), offered(first));
}

TEST_F(TlsNetworkTest, OnlyACertificateThatPassesItsCheckOrIsPinnedIsAccepted) {
    QString wrongPin = fingerprint;
    wrongPin.replace(0, 2, fingerprint.startsWith(QStringLiteral("00")) ? QStringLiteral("11") : QStringLiteral("00"));
    const struct {
        const char* what;
        QString host;
        QStringList options;
        const char* refusal; // nullptr: accepted
    } cases[] = {
        {"the system's CAs alone", QStringLiteral("127.0.0.1"), {}, "self-signed"},
        {"another CA", QStringLiteral("127.0.0.1"), {QStringLiteral("--tls-ca"), otherCertificate()}, "refused"},
        {"the right CA for another host name", QStringLiteral("localhost"), {QStringLiteral("--tls-ca"), certificate},
         "host name"},
        {"a wrong pin", QStringLiteral("127.0.0.1"), {QStringLiteral("--tls-fingerprint"), wrongPin}, "pinned"},
        // A pin stands for itself: neither the CA nor the host name matter.
        {"the right pin", QStringLiteral("localhost"), {QStringLiteral("--tls-fingerprint"), fingerprint}, nullptr},
        {"the right pin without colons", QStringLiteral("127.0.0.1"),
         {QStringLiteral("--tls-fingerprint"), QString(fingerprint).remove(QLatin1Char(':')).toLower()}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(startClient(c.host, c.options));
        if (c.refusal == nullptr) {
            ASSERT_TRUE(waitUntil([&] { return clientLogText().find("Connected to") != std::string::npos; }, 20000))
                << clientLogText();
            client->stop();
            continue;
        }
        // It stops by itself, with what failed and the fingerprint to pin knowingly.
        ASSERT_TRUE(client->process().waitForFinished(20000)) << clientLogText();
        EXPECT_EQ(client->process().exitCode(), 1);
        const std::string errors = client->errors().toStdString();
        EXPECT_NE(errors.find(c.refusal), std::string::npos) << errors;
        EXPECT_NE(errors.find("SHA-256 fingerprint is " + fingerprint.toStdString()), std::string::npos) << errors;
        EXPECT_NE(clientLogText().find(c.refusal), std::string::npos) << clientLogText();
        EXPECT_EQ(clientLogText().find("Connected to"), std::string::npos) << clientLogText();
    }
}

} // namespace
