#pragma once

#include <string>
#include <string_view>

namespace packhound {

/// The script file's name in the IRC client's directory.
inline constexpr std::string_view kScriptFileName = "PakHnd.ini";

/// The two formats of the client-side script: clients up to 4.72 know only the events section.
enum class ScriptFormat { Events, AliasesAndScript };

/// The client's version number from its "VERSION" answer; 0 when there is none to read.
float parseClientVersion(std::string_view versionAnswer);

/// The format a client of that version gets.
ScriptFormat scriptFormatFor(float clientVersion);

/// Where the script goes: the directory part of the client's "INIFILE" answer (up to its last
/// backslash or slash), then the script's name; the bare name when there is no directory part.
std::string scriptPathFor(std::string_view iniFileAnswer);

/// The whole script file, every line ended by CR LF.
std::string clientScriptText(ScriptFormat format);

} // namespace packhound
