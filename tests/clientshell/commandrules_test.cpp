// What our own clients send to the network when poked: only what Packhound needs, whoever pokes.

#include "clientshell/clientshell.h"
#include "clientshell/trafficlog.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <optional>

using namespace packhound::shell;

namespace {

/// A client whose network only records what reaches it.
class RecordingShell final : public ClientShell {
public:
    explicit RecordingShell(TrafficLog& log) : ClientShell(QStringLiteral("mIRC"), log) {}

    void loadAliases(const QByteArray& content) {
        script().load(ScriptEngine::Kind::Aliases, QStringLiteral("test.ini"), content);
    }

    QStringList sent;

protected:
    std::optional<QByteArray> answer(const QByteArray&, const QByteArray&) const override {
        return std::nullopt;
    }
    void ircCommand(const QString& name, const QStringList& args) override {
        sent.append(name + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
    }
    QString initialNick() const override { return QStringLiteral("Seeker"); }
    QString me() const override { return initialNick(); }
};

TEST(CommandRulesTest, OnlyNicksChannelsAndXdccRequestsReachTheNetwork) {
    struct Case {
        QString line;
        bool taken;
    } cases[] = {
        {QStringLiteral("/msg Zed|dcc xdcc send #5"), true},
        {QStringLiteral("/msg #packs \x02hello\x02 all"), true},
        {QStringLiteral("/msg Servant|dcc xdcc list"), true},
        {QStringLiteral("/ctcp Zed|dcc XDCC send #5"), true},
        {QStringLiteral("/ctcp #packs xdcc SEARCH ubuntu"), true},
        {QStringLiteral("/join #packs,#more"), true},
        {QStringLiteral("/msg Zed|dcc ") + QString(499, QLatin1Char('x')), true},
        // The network's services, and the other ways of reaching them.
        {QStringLiteral("/msg NickServ SET PASSWORD hunter2"), false},
        {QStringLiteral("/msg chanserv DROP #packs"), false},
        {QStringLiteral("/msg MemoServ SEND x hi"), false},
        {QStringLiteral("/msg Q AUTH me secret"), false},
        {QStringLiteral("/msg NickServ@services.example.net IDENTIFY x"), false},
        {QStringLiteral("/msg *status disconnect"), false},
        {QStringLiteral("/ctcp OperServ XDCC list"), false},
        // A CTCP is an XDCC request or nothing; a message hides none.
        {QStringLiteral("/ctcp Zed|dcc DCC SEND x 2130706433 22 100"), false},
        {QStringLiteral("/ctcp Zed|dcc VERSION"), false},
        {QStringLiteral("/ctcp Zed|dcc XDCC"), false},
        {QStringLiteral("/ctcp Zed|dcc XDCC batch 1-9"), false},
        {QStringLiteral("/msg Zed|dcc \x01"
                        "DCC SEND x 2130706433 22 100\x01"),
         false},
        // Names that would hide what they are, and lines longer than IRC's.
        {QStringLiteral("/msg Zed") + QChar(0x9b) + QStringLiteral("|dcc hi"), false},
        {QStringLiteral("/msg Zed|dcc") + QChar(0xa0) + QStringLiteral(" hi"), false},
        {QStringLiteral("/join #pa") + QChar(0x85) + QStringLiteral("cks"), false},
        {QStringLiteral("/msg Zed|dcc ") + QString(500, QLatin1Char('x')), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TrafficLog::visible(c.line.left(60)).toStdString());
        TrafficLog log;
        RecordingShell shell(log);
        EXPECT_EQ(shell.execute(c.line), c.taken);
        EXPECT_EQ(shell.sent.size(), c.taken ? 1 : 0) << shell.sent.join(QLatin1Char('\n')).toStdString();
    }
}

// The client's own script sends its requests through the same rules: a nag of a service asks
// nothing of it, and says so to Packhound.
TEST(CommandRulesTest, TheScriptsRequestsKeepToTheRulesToo) {
    TrafficLog log;
    RecordingShell shell(log);
    shell.loadAliases("[aliases]\r\nn0=/pkrenag {\r\nn1= /msg $$1 xdcc send $$2\r\nn2=}\r\n");
    EXPECT_TRUE(shell.execute(QStringLiteral("/pkrenag Zed|dcc #1")));
    EXPECT_FALSE(shell.execute(QStringLiteral("/pkrenag NickServ #1")));
    // A command after a refused one is taken again.
    EXPECT_TRUE(shell.execute(QStringLiteral("/join #packs")));
    EXPECT_EQ(shell.sent,
              (QStringList{QStringLiteral("msg Zed|dcc xdcc send #1"), QStringLiteral("join #packs")}));
}

} // namespace
