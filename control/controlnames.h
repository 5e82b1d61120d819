#pragma once

#include <QLatin1StringView>

// Where Packhound's control interface is found on the session bus, and the errors it answers.
// Scripts rely on them, so none of these values ever change.
namespace packhound::control {

inline constexpr QLatin1StringView kServiceName{"io.packhound.Packhound"};
inline constexpr QLatin1StringView kObjectPath{"/io/packhound/Packhound"};
inline constexpr QLatin1StringView kInterface{"io.packhound.Packhound"};

inline constexpr QLatin1StringView kUnknownBotError{"io.packhound.Packhound.Error.UnknownBot"};
inline constexpr QLatin1StringView kUnknownPackError{"io.packhound.Packhound.Error.UnknownPack"};
inline constexpr QLatin1StringView kUnknownRequestError{"io.packhound.Packhound.Error.UnknownRequest"};
inline constexpr QLatin1StringView kBadQueryError{"io.packhound.Packhound.Error.BadQuery"};
inline constexpr QLatin1StringView kRefusedError{"io.packhound.Packhound.Error.Refused"};
inline constexpr QLatin1StringView kBusyError{"io.packhound.Packhound.Error.Busy"};

} // namespace packhound::control
