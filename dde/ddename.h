#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

namespace packhound {

/// The bus name under which the DDE service `service` (ANSI bytes) is owned; empty when the name
/// cannot be a bus name (empty, or too long once escaped).
QString ddeBusName(std::string_view service);

/// Topic and item names are ANSI bytes; on the bus they travel as Latin-1 so every byte survives.
QString ddeNameToBus(std::string_view name);
QByteArray ddeNameFromBus(const QString& name);

} // namespace packhound
