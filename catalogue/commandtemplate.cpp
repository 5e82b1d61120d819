/*
 * Fills a command template in place, one pass per placeholder, each working on the result of the
 * pass before.
 */
#include "catalogue/commandtemplate.h"

#include <cstdint>

namespace packhound {

namespace {

void replaceAll(std::string& text, std::string_view placeholder, std::string_view replacement) {
    std::size_t at = 0;
    while ((at = text.find(placeholder, at)) != std::string::npos) {
        text.replace(at, placeholder.size(), replacement);
        // Continues behind the inserted text; a bot called "%bot%" would otherwise be found and
        // replaced without end.
        at += replacement.size();
    }
}

} // namespace

std::string substituteTemplate(std::string_view commandTemplate, std::string_view bot, std::string_view pack,
                               const NagValues& nag) {
    const std::string retries = std::to_string(nag.retries);
    // Widened first: the stored minutes are any integer the settings file held.
    const std::string delay = std::to_string(static_cast<std::int64_t>(nag.delayMinutes) * 60);
    std::string line(commandTemplate);
    replaceAll(line, "%bot%", bot);
    replaceAll(line, "%pack%", pack);
    replaceAll(line, "%retries%", retries);
    replaceAll(line, "%delay%", delay);
    return line;
}

} // namespace packhound
