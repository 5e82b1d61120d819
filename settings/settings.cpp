#include "settings/settings.h"

#include "catalogue/wordlist.h"

#include <QSettings>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <variant>

namespace packhound {

using namespace Qt::Literals::StringLiterals;

namespace {

using Member = std::variant<QStringList Settings::*, QString Settings::*, int Settings::*>;

struct Key {
    QLatin1StringView name;
    Member member;
    // The default in the form it would take in the store, so a missing key reads like a stored one.
    QLatin1StringView fallback;
    // For numbers that would cause a fault outside it, the range the program can use.
    int lowest = std::numeric_limits<int>::min();
    int highest = std::numeric_limits<int>::max();
};

constexpr int kMaxInt = std::numeric_limits<int>::max();
// The client-side script times its nags in milliseconds of a 32-bit timer: about 24.8 days.
constexpr int kMaxNagDelayMinutes = kMaxInt / 1000 / 60;

constexpr QLatin1StringView kGroup = "Preferences"_L1;

// Every key in the order it is read and written.
constexpr std::array<Key, 21> kKeys{{
    {"Join List"_L1, &Settings::joinList, "#united #freewarez #warez98"_L1},
    {"Bot List"_L1, &Settings::botList,
     QLatin1StringView(kDefaultBotList.data(), qsizetype(kDefaultBotList.size()))},
    {"DDE Server"_L1, &Settings::ddeServer, "mIRC"_L1},
    {"List Command"_L1, &Settings::listCommand, "/msg %bot% xdcc list"_L1},
    {"Get Command"_L1, &Settings::getCommand, "/msg %bot% xdcc send #%pack%"_L1},
    {"Timeout"_L1, &Settings::timeoutMinutes, "10"_L1, 0, kMaxInt},
    {"IRC Client"_L1, &Settings::ircClient, "0"_L1},
    {"Auto Join"_L1, &Settings::autoJoin, "1"_L1},
    {"Auto Ask"_L1, &Settings::autoAsk, "0"_L1},
    {"Auto Expand"_L1, &Settings::autoExpand, "0"_L1},
    {"Visual"_L1, &Settings::visual, "0"_L1},
    {"Auto Part"_L1, &Settings::autoPart, "1"_L1},
    {"Purge"_L1, &Settings::purge, "1"_L1},
    {"Enable Nags"_L1, &Settings::enableNags, "1"_L1},
    {"Nag Delay"_L1, &Settings::nagDelayMinutes, "3"_L1, 1, kMaxNagDelayMinutes},
    {"Nag Retries"_L1, &Settings::nagRetries, "10"_L1, 0, 250},
    {"Part On Quit"_L1, &Settings::partOnQuit, "1"_L1},
    {"Unload On Quit"_L1, &Settings::unloadOnQuit, "1"_L1},
    {"Lines Per Bot"_L1, &Settings::linesPerBot, "5000"_L1, Settings::kMinLinesPerBot, kMaxInt},
    {"Transfers At Once"_L1, &Settings::transfersAtOnce, "2"_L1, 1, kMaxInt},
    {"Fail Over"_L1, &Settings::failOver, "1"_L1},
}};

template <class... F> struct Overloaded : F... { using F::operator()...; };
// Spelled out for compilers without deduction for aggregates.
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// The stored value as text, or nothing when the key is missing or holds something that is not text
// (a hand-edited file can hold anything). An unquoted comma makes the store hand back a list; the
// text the user wrote is the better guess.
std::optional<QString> storedText(const QSettings& store, QLatin1StringView key) {
    const QVariant value = store.value(key);
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(", "_L1);
    if (!value.canConvert<QString>())
        return std::nullopt;
    return value.toString();
}

std::optional<int> toInt(const QString& text) {
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// Sets one field from its stored text, or from its default when there is none or, for an integer,
// when the text is not a 32-bit number.
void assign(Settings& settings, const Key& key, const std::optional<QString>& stored) {
    const QString fallback = key.fallback;
    std::visit(Overloaded{
                   [&](QStringList Settings::*list) {
                       settings.*list = Settings::splitWords(stored.value_or(fallback));
                   },
                   [&](QString Settings::*text) { settings.*text = stored.value_or(fallback); },
                   [&](int Settings::*number) {
                       settings.*number = toInt(stored.value_or(fallback)).value_or(fallback.toInt());
                   },
               },
               key.member);
}

const Key& keyOf(int Settings::*member) {
    for (const Key& key : kKeys) {
        if (const auto* number = std::get_if<int Settings::*>(&key.member);
            number != nullptr && *number == member)
            return key;
    }
    std::abort();
}

int inUse(const Settings& settings, int Settings::*member) {
    const Key& key = keyOf(member);
    return std::clamp(settings.*member, key.lowest, key.highest);
}

} // namespace

Settings::Settings()
    : m_store(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                          QStringLiteral("Vexal"), QStringLiteral("Packhound"))) {
    setDefaults();
}

Settings::Settings(const QString& fileName)
    : m_store(std::make_unique<QSettings>(fileName, QSettings::IniFormat)) {
    setDefaults();
}

Settings::~Settings() = default;

void Settings::setDefaults() {
    for (const Key& key : kKeys)
        assign(*this, key, std::nullopt);
    appliedVisual = visual;
}

QList<Settings::Bounded> Settings::load() {
    // Another process (or the user's editor) may have changed the file since it was opened.
    m_store->sync();
    m_store->beginGroup(kGroup);
    QList<Bounded> bounded;
    for (const Key& key : kKeys) {
        assign(*this, key, storedText(*m_store, key.name));
        if (const auto* number = std::get_if<int Settings::*>(&key.member)) {
            const int stored = this->**number;
            const int used = inUse(*this, *number);
            if (used != stored)
                bounded.append({key.name, stored, used});
        }
    }
    m_store->endGroup();
    appliedVisual = visual;
    return bounded;
}

int Settings::timeoutInUse() const {
    return inUse(*this, &Settings::timeoutMinutes);
}

int Settings::nagDelayInUse() const {
    return inUse(*this, &Settings::nagDelayMinutes);
}

int Settings::nagRetriesInUse() const {
    return inUse(*this, &Settings::nagRetries);
}

int Settings::linesPerBotInUse() const {
    return inUse(*this, &Settings::linesPerBot);
}

int Settings::transfersAtOnceInUse() const {
    return inUse(*this, &Settings::transfersAtOnce);
}

void Settings::save() {
    m_store->beginGroup(kGroup);
    for (const Key& key : kKeys) {
        std::visit(
            Overloaded{
                [&](QStringList Settings::*list) { m_store->setValue(key.name, joinWords(this->*list)); },
                [&](QString Settings::*text) { m_store->setValue(key.name, this->*text); },
                [&](int Settings::*number) { m_store->setValue(key.name, this->*number); },
            },
            key.member);
    }
    m_store->endGroup();
    // Failures to write are not reported: the values stay in the record and the next save tries again.
    m_store->sync();

    if (visual != appliedVisual) {
        if (m_iconReload)
            m_iconReload();
        appliedVisual = visual;
    }
}

void Settings::setIconReload(std::function<void()> reload) {
    m_iconReload = std::move(reload);
}

QString Settings::fileName() const {
    return m_store->fileName();
}

QStringList Settings::splitWords(const QString& text) {
    // The spaces are single bytes in UTF-8, so the split sees the same items as in the text.
    QStringList items;
    for (const std::string& item : splitWordList(text.toStdString()))
        items.append(QString::fromStdString(item));
    return items;
}

QString Settings::joinWords(const QStringList& items) {
    return items.join(u' ');
}

} // namespace packhound
