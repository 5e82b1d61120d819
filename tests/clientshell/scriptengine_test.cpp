// The client's script language against scripts that could take all memory.

#include "clientshell/scriptengine.h"

#include <gtest/gtest.h>

using namespace packhound::shell;

namespace {

class RecordingHost final : public ScriptHost {
public:
    void clientCommand(const QString& name, const QStringList& args) override {
        commands.append(name + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
    }
    void dde(const QString&, const QString&, const QString&, const QString&) override {}
    void startTimer(int, double, const QString&) override {}
    void note(const QString& text) override { notes.append(text); }
    QString me() const override { return QStringLiteral("Seeker"); }

    QStringList commands;
    QStringList notes;
};

// An alias that passes its arguments on twice doubles them at every call: 64 calls deep that was
// more memory than the machine had. The line stops growing at a bound and is not run.
TEST(ScriptEngineTest, ALineThatKeepsGrowingIsStoppedAndNotRun) {
    RecordingHost host;
    ScriptEngine engine(host);
    ASSERT_EQ(engine.load(ScriptEngine::Kind::Aliases, QStringLiteral("grow.ini"),
                          "[aliases]\r\nn0=/grow {\r\nn1= /grow $1- $1-\r\nn2=}\r\n"
                          "n3=/say {\r\nn4= /msg $1 $2-\r\nn5=}\r\n"),
              2);
    engine.run(QStringLiteral("/grow abcdefgh"));
    EXPECT_EQ(host.notes, QStringList{QStringLiteral("* a line grew beyond 65536 characters and was not run")});
    EXPECT_TRUE(host.commands.isEmpty());
    // A line of an ordinary size still goes, after the one that was stopped.
    engine.run(QStringLiteral("/say Zed|dcc xdcc send #1"));
    EXPECT_EQ(host.commands, QStringList{QStringLiteral("msg Zed|dcc xdcc send #1")});
}

} // namespace
