#pragma once

#include <string>
#include <string_view>

namespace packhound {

/// What a pack request is handed to when nagging is on: the client-side script's alias, which keeps
/// asking while the bot says "try again".
inline constexpr std::string_view kNagTemplate = "/pknag %bot% #%pack% %retries% %delay%";

/// The nagging values that fill "%retries%" and "%delay%".
struct NagValues {
    int retries = 10;
    /// "%delay%" is this times 60, in seconds.
    int delayMinutes = 3;
};

/// The command line made from a template: "%bot%", "%pack%", "%retries%" and "%delay%" replaced, in
/// this order, each everywhere it occurs; text brought in by one replacement is not scanned by
/// that same replacement, but is by the later ones. Placeholders are matched case-sensitively.
std::string substituteTemplate(std::string_view commandTemplate, std::string_view bot, std::string_view pack,
                               const NagValues& nag);

} // namespace packhound
