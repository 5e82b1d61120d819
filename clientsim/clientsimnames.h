#pragma once

#include "dde/ddeconstants.h"
#include "dde/ddename.h"

#include <QLatin1StringView>
#include <QString>

#include <string_view>

// Where the client simulator's control interface is found on the session bus.
namespace packhound::sim {

inline constexpr QLatin1StringView kControlBusPrefix{"io.packhound.clientsim."};
inline constexpr QLatin1StringView kControlPath{"/control"};
inline constexpr QLatin1StringView kControlInterface{"io.packhound.ClientSim"};

/// The control's bus name for the simulator that plays the client's DDE service `service`: the
/// service escaped as for its DDE bus name, so that each simulator on a bus has its own.
inline QString controlBusName(std::string_view service) {
    const QString ddeName = ddeBusName(service);
    return ddeName.isEmpty() ? QString() : kControlBusPrefix + ddeName.mid(dde::kBusNamePrefix.size());
}

} // namespace packhound::sim
