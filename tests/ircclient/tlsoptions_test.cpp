// The TLS options of packhound-irc: pinned fingerprints and CA files.

#include "ircclient/tlsoptions.h"
#include "tests/ircclient/textlines.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace packhound::irc;
using namespace packhound::irc::test;

namespace {

TEST(TlsOptionTest, FingerprintsAreSha256InHexWithOrWithoutColons) {
    const QByteArray digest =
        QByteArray::fromHex("e2d12672a48ae9741fe10151e6b5847c4822299fb2df77e0fc37285248180326");
    const std::pair<const char*, bool> cases[] = {
        {"E2:D1:26:72:A4:8A:E9:74:1F:E1:01:51:E6:B5:84:7C:48:22:29:9F:B2:DF:77:E0:FC:37:28:52:48:18:03:26",
         true},
        {"e2d12672a48ae9741fe10151e6b5847c4822299fb2df77e0fc37285248180326", true},
        {"  e2d12672a48ae9741fe10151e6b5847c4822299fb2df77e0fc37285248180326\n", true},
        {"e2d12672a48ae9741fe10151e6b5847c4822299fb2df77e0fc372852481803", false}, // SHA-256 is 32 bytes
        {"e2d12672a48ae9741fe10151e6b5847c4822299fb2df77e0fc3728524818032600", false},
        {"g2d12672a48ae9741fe10151e6b5847c4822299fb2df77e0fc37285248180326", false},
        {"E2 D1 26 72 A4 8A E9 74 1F E1 01 51 E6 B5 84 7C 48 22 29 9F B2 DF 77 E0 FC 37 28 52 48 18 03 26",
         false},
        {"", false},
    };
    for (const auto& [text, valid] : cases) {
        const std::optional<QByteArray> pin = parseFingerprint(QString::fromLatin1(text));
        ASSERT_EQ(pin.has_value(), valid) << text;
        if (pin) {
            EXPECT_EQ(*pin, digest) << text;
        }
    }
}

TEST(TlsOptionTest, ACaFileIsReadAsPemOrDerAndAnythingElseIsAnError) {
    // A self-signed CA certificate; openssl says its SHA-256 fingerprint is the one below.
    const QByteArray pem = "-----BEGIN CERTIFICATE-----\n"
                           "MIIBezCCASGgAwIBAgIUCJJCiZswxKsbhc4XkHjy1fRxZeIwCgYIKoZIzj0EAwIw\n"
                           "EjEQMA4GA1UEAwwHY2EudGVzdDAgFw0yNjEyMTYxOTAxMzBaGA8yMTI2MTEyMjE5\n"
                           "MDEzMFowEjEQMA4GA1UEAwwHY2EudGVzdDBZMBMGByqGSM49AgEGCCqGSM49AwEH\n"
                           "A0IABGyztjtfx5Ao3Dzq4U7sUovRLeXdu/zKBIkWDA7P7vsm3qdhQk5eKi0aGZBd\n"
                           "1Puwswb9nNQSC4T9/91L+p85krmjUzBRMB0GA1UdDgQWBBQ+gj8Nx5ieEFucKhAt\n"
                           "0H6THNaxCzAfBgNVHSMEGDAWgBQ+gj8Nx5ieEFucKhAt0H6THNaxCzAPBgNVHRMB\n"
                           "Af8EBTADAQH/MAoGCCqGSM49BAMCA0gAMEUCIBSMylyzhBClQihf9V/n7B3u5ggE\n"
                           "GJpN21H6Ou+N91beAiEAtsH9FKpOAnevTugn1GHU6YAihJuJY8U1tUuLkf1+vqA=\n"
                           "-----END CERTIFICATE-----\n";
    const QByteArray der = QByteArray::fromBase64(pem.split('\n').mid(1, 8).join());
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& content) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    };
    const struct {
        QString path;
        int certificates; // 0: refused
        const char* error;
    } cases[] = {
        {write("ca.pem", pem), 1, ""},
        {write("two.pem", "a comment\n" + pem + pem), 2, ""},
        {write("ca.der", der), 1, ""},
        {write("key.pem", "-----BEGIN PRIVATE KEY-----\nMIGHAgEA\n-----END PRIVATE KEY-----\n"), 0,
         "no certificate"},
        {write("empty", ""), 0, "no certificate"},
        {dir.filePath(QStringLiteral("missing")), 0, "missing: "},
        {dir.path(), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(str(c.path));
        QString error;
        const std::optional<QList<QSslCertificate>> certificates = readCaCertificates(c.path, &error);
        ASSERT_EQ(certificates ? certificates->size() : 0, c.certificates) << str(error);
        if (!certificates) {
            EXPECT_NE(str(error).find(c.error), std::string::npos) << str(error);
            continue;
        }
        EXPECT_EQ(str(fingerprintText(certificates->front())),
                  "E2:D1:26:72:A4:8A:E9:74:1F:E1:01:51:E6:B5:84:7C:48:22:29:9F:B2:DF:77:E0:FC:37:28:52:48:18:"
                  "03:26");
    }
}

} // namespace
