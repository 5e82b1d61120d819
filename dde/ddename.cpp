#include "dde/ddename.h"

#include "dde/ddeconstants.h"

namespace packhound {

namespace {
// The bus refuses longer names.
constexpr qsizetype kMaxBusName = 255;
} // namespace

QString ddeBusName(std::string_view service) {
    if (service.empty())
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    QString name = dde::kBusNamePrefix;
    bool first = true;
    for (const char raw : service) {
        auto byte = static_cast<unsigned char>(raw);
        // DDE names compare without regard to letter case, so the owner of "PakHnd" also answers
        // "PAKHND"; only ASCII letters fold, which every peer can reproduce.
        if (byte >= 'A' && byte <= 'Z')
            byte = static_cast<unsigned char>(byte - 'A' + 'a');
        const bool letter = byte >= 'a' && byte <= 'z';
        const bool digit = byte >= '0' && byte <= '9';
        // An element of a bus name must not start with a digit.
        if (letter || (digit && !first)) {
            name += QLatin1Char(static_cast<char>(byte));
        } else {
            name += QLatin1Char('_');
            name += QLatin1Char(kHex[byte >> 4]);
            name += QLatin1Char(kHex[byte & 0xF]);
        }
        first = false;
    }
    if (name.size() > kMaxBusName)
        return {};
    return name;
}

QString ddeNameToBus(std::string_view name) {
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QByteArray ddeNameFromBus(const QString& name) {
    return name.toLatin1();
}

} // namespace packhound
