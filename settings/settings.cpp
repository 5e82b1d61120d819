#include "settings/settings.h"

#include "catalogue/wordlist.h"

#include <QSettings>
#include <QVariant>

#include <array>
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
    // For the numbers the Preferences dialog edits, the range it allows.
    int lowest = std::numeric_limits<int>::min();
    int highest = std::numeric_limits<int>::max();
};

constexpr QLatin1StringView kGroup = "Preferences"_L1;

// Every key in the order it is read and written.
constexpr std::array<Key, 18> kKeys{{
    {"Join List"_L1, &Settings::joinList, "#united #freewarez #warez98"_L1},
    {"Bot List"_L1, &Settings::botList, QLatin1StringView(kDefaultBotList.data(), qsizetype(kDefaultBotList.size()))},
    {"DDE Server"_L1, &Settings::ddeServer, "mIRC"_L1},
    {"List Command"_L1, &Settings::listCommand, "/msg %bot% xdcc list"_L1},
    {"Get Command"_L1, &Settings::getCommand, "/msg %bot% xdcc send #%pack%"_L1},
    {"Timeout"_L1, &Settings::timeoutMinutes, "10"_L1, 0, 60},
    {"IRC Client"_L1, &Settings::ircClient, "0"_L1},
    {"Auto Join"_L1, &Settings::autoJoin, "1"_L1},
    {"Auto Ask"_L1, &Settings::autoAsk, "0"_L1},
    {"Auto Expand"_L1, &Settings::autoExpand, "0"_L1},
    {"Visual"_L1, &Settings::visual, "0"_L1},
    {"Auto Part"_L1, &Settings::autoPart, "1"_L1},
    {"Purge"_L1, &Settings::purge, "1"_L1},
    {"Enable Nags"_L1, &Settings::enableNags, "1"_L1},
    {"Nag Delay"_L1, &Settings::nagDelayMinutes, "3"_L1, 1, 60},
    {"Nag Retries"_L1, &Settings::nagRetries, "10"_L1, 0, 250},
    {"Part On Quit"_L1, &Settings::partOnQuit, "1"_L1},
    {"Unload On Quit"_L1, &Settings::unloadOnQuit, "1"_L1},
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
// when the text is not a 32-bit number. False when a stored number lay outside its key's range and
// the default took its place: a hand-edited "Nag Delay=0" would re-request without pause.
bool assign(Settings& settings, const Key& key, const std::optional<QString>& stored) {
    const QString fallback = key.fallback;
    bool inRange = true;
    std::visit(Overloaded{
                   [&](QStringList Settings::*list) {
                       settings.*list = Settings::splitWords(stored.value_or(fallback));
                   },
                   [&](QString Settings::*text) { settings.*text = stored.value_or(fallback); },
                   [&](int Settings::*number) {
                       const int value = toInt(stored.value_or(fallback)).value_or(fallback.toInt());
                       inRange = value >= key.lowest && value <= key.highest;
                       settings.*number = inRange ? value : fallback.toInt();
                   },
               },
               key.member);
    return inRange;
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

QStringList Settings::load() {
    // Another process (or the user's editor) may have changed the file since it was opened.
    m_store->sync();
    m_store->beginGroup(kGroup);
    QStringList outOfRange;
    for (const Key& key : kKeys) {
        if (!assign(*this, key, storedText(*m_store, key.name)))
            outOfRange.append(key.name);
    }
    m_store->endGroup();
    appliedVisual = visual;
    return outOfRange;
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
