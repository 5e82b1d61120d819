#pragma once

#include <QLatin1StringView>

#include <cstdint>

// The wire contract of the DDE link on the session bus. Other programs speak it too, so none of
// these values ever change.
namespace packhound::dde {

/// A published service S is owned on the bus as this prefix followed by S escaped (ddename.h).
inline constexpr QLatin1StringView kBusNamePrefix{"io.packhound.dde."};
inline constexpr QLatin1StringView kObjectPath{"/dde"};
inline constexpr QLatin1StringView kInterface{"io.packhound.dde.Server"};

inline constexpr QLatin1StringView kConnectMethod{"Connect"};
inline constexpr QLatin1StringView kPokeMethod{"Poke"};
inline constexpr QLatin1StringView kRequestMethod{"Request"};
inline constexpr QLatin1StringView kExecuteMethod{"Execute"};

/// Answered instead of Connect or Request results while the server cannot take a transaction.
inline constexpr QLatin1StringView kBusyError{"io.packhound.dde.Error.Busy"};
/// Answered to callers that run under another user id.
inline constexpr QLatin1StringView kAccessDeniedError{"org.freedesktop.DBus.Error.AccessDenied"};

/// The text clipboard format: bytes of ANSI text ending with a NUL.
inline constexpr std::uint32_t kFormatText = 1;

/// Flags of a Poke or Execute answer.
inline constexpr std::uint32_t kFlagAck = 0x8000;
inline constexpr std::uint32_t kFlagBusy = 0x4000;
inline constexpr std::uint32_t kNotProcessed = 0;

/// The most data a poke carries. A client event is one IRC line (512 bytes) with its name and
/// nick; a command line is shorter still. Anything near libdbus's limit on a received message
/// (63 MiB) would cost the receiver its bus connection, so larger pokes are neither sent nor taken.
inline constexpr qsizetype kMaxPokeBytes = 64 * 1024;

/// Error codes of client transactions, with the values of the Windows library.
namespace Error {
inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t Busy = 0x4001;
inline constexpr std::uint32_t DataAckTimeout = 0x4002;
inline constexpr std::uint32_t NotProcessed = 0x4009;
inline constexpr std::uint32_t NoConversation = 0x400A;
inline constexpr std::uint32_t PokeAckTimeout = 0x400B;
} // namespace Error

} // namespace packhound::dde
