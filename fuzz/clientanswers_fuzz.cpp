// The IRC client's answers are outside input: the version text, the configuration path and the
// space-separated lists of channels and users. Reading them must never fault.

#include "clientlink/clientscript.h"
#include "settings/settings.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace packhound;
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    const float version = parseClientVersion(answer);
    (void)scriptFormatFor(version);
    const std::string path = scriptPathFor(answer);
    if (!path.ends_with(kScriptFileName))
        std::abort();
    const QStringList words = Settings::splitWords(QString::fromLatin1(answer.data(), qsizetype(answer.size())));
    // Joining what was split gives the text back, but for a trailing space, which ends no item.
    const QString joined = Settings::joinWords(words);
    const QString original = QString::fromLatin1(answer.data(), qsizetype(answer.size()));
    if (joined != original && joined + QLatin1Char(' ') != original)
        std::abort();
    return 0;
}
