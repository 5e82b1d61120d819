/*
 * Keeps only the newest bytes of a log: with capacity 5, "abcd" plus "xyz" leaves "cdxyz".
 */
#include "catalogue/rollinglog.h"

namespace packhound {

void appendRolling(std::string& log, std::string_view text, std::size_t capacity) {
    if (text.size() >= capacity) {
        log.assign(text.substr(text.size() - capacity));
        return;
    }
    log.append(text);
    if (log.size() > capacity)
        log.erase(0, log.size() - capacity);
}

} // namespace packhound
