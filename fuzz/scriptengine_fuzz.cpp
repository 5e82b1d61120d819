// A script file is outside input to the client: /load takes whatever file it is given, and every
// line a bot says reaches the handlers' matching and evaluation. Loading, firing events and running
// command lines must never fault, however the text nests or recurses.

#include "clientshell/scriptengine.h"

#include <cstdint>
#include <cstdlib>

namespace {

class QuietHost final : public packhound::shell::ScriptHost {
public:
    void clientCommand(const QString&, const QStringList&) override {}
    void dde(const QString&, const QString&, const QString&, const QString&) override {}
    void startTimer(int, double, const QString&) override {}
    void note(const QString&) override {}
    QString me() const override { return QStringLiteral("Seeker"); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace packhound::shell;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QuietHost host;
    ScriptEngine engine(host);
    // The same bytes as each kind of file, then as what a bot says and as typed command lines.
    engine.load(ScriptEngine::Kind::Aliases, QStringLiteral("a.ini"), bytes);
    engine.load(ScriptEngine::Kind::Remote, QStringLiteral("r.ini"), bytes);
    engine.load(ScriptEngine::Kind::Events, QStringLiteral("e.ini"), bytes);
    const QString text = QString::fromLatin1(bytes);
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        engine.fire(ScriptEvent::Text, {QStringLiteral("Zed|dcc"), QString(), line});
        engine.fire(ScriptEvent::Notice, {QStringLiteral("Zed|dcc"), QStringLiteral("#packs"), line});
        engine.run(line);
    }
    engine.fire(ScriptEvent::Join, {QStringLiteral("Zed|dcc"), QStringLiteral("#packs"), QString()});
    engine.fire(ScriptEvent::GetFail, {QStringLiteral("Zed|dcc"), QString(), QStringLiteral("a.zip")});
    engine.unload(ScriptEngine::Kind::Remote, QStringLiteral("r.ini"));
    return 0;
}
