// The client's script language: against scripts that could take all memory, and running the
// script Packhound writes.

#include "clientshell/scriptengine.h"
#include "tests/support/printers.h"

#include <QFile>

#include <gtest/gtest.h>

#include <utility>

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

/// Records what Packhound's script does; its timers wait until the test runs them.
class NagHost final : public ScriptHost {
public:
    void clientCommand(const QString& name, const QStringList& args) override {
        requests.append(name + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
    }
    void dde(const QString&, const QString& topic, const QString& item, const QString&) override {
        if (topic == QLatin1StringView("NAGTTL"))
            nagEnds.append(item);
    }
    void startTimer(int, double, const QString& command) override { timers.append(command); }
    void note(const QString&) override {}
    QString me() const override { return QStringLiteral("Seeker"); }

    QStringList requests;
    QStringList nagEnds;
    QStringList timers;
};

QByteArray packhoundScript() {
    QFile file(QStringLiteral(SCRIPT_FIXTURES "/script-aliases.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A bot that refuses every request three times over. A nag re-requests after each refusal until
// its retries run out; with none (or a count below one) there is nothing to repeat, and a count
// that never meets 0 exactly must end all the same.
TEST(ScriptEngineTest, PackhoundsNagRepeatsARequestOnlyWhileItHasRetries) {
    const QString send5 = QStringLiteral("msg Busy|dcc xdcc send #5");
    const QString send4 = QStringLiteral("msg Busy|dcc xdcc send #4");
    struct Case {
        const char* what;
        QStringList lines;
        QStringList requests;
        int nagEnds;
    } cases[] = {
        {"two retries", {QStringLiteral("/pknag Busy|dcc #5 2 60")}, {send5, send5, send5}, 1},
        {"no retries", {QStringLiteral("/pknag Busy|dcc #5 0 60")}, {send5}, 0},
        {"negative retries", {QStringLiteral("/pknag Busy|dcc #5 -1 60")}, {send5}, 0},
        {"a fraction of a retry", {QStringLiteral("/pknag Busy|dcc #5 0.5 60")}, {send5, send5}, 1},
        {"a request without retries ends an earlier nag",
         {QStringLiteral("/pknag Busy|dcc #4 5 60"), QStringLiteral("/pknag Busy|dcc #5 0 60")},
         {send4, send5},
         0},
    };
    const QByteArray script = packhoundScript();
    ASSERT_FALSE(script.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NagHost host;
        ScriptEngine engine(host);
        engine.load(ScriptEngine::Kind::Remote, QStringLiteral("PakHnd.ini"), script);
        engine.load(ScriptEngine::Kind::Aliases, QStringLiteral("PakHnd.ini"), script);
        for (const QString& line : c.lines)
            engine.run(line);
        for (int refusal = 0; refusal < 3; ++refusal) {
            engine.fire(
                ScriptEvent::Notice,
                {QStringLiteral("Busy|dcc"), {}, QStringLiteral("** All slots full, try again later")});
            for (const QString& command : std::exchange(host.timers, {}))
                engine.run(command);
        }
        EXPECT_EQ(host.requests, c.requests);
        EXPECT_EQ(host.nagEnds.size(), c.nagEnds);
    }
}

} // namespace
