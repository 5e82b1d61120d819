#include "clientlink/mircclient.h"

#include "app/settings.h"
#include "clientlink/clientscript.h"
#include "clientlink/ddelink.h"
#include "clientlink/prompter.h"
#include "dde/ddeconstants.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace packhound {

namespace {

std::string fromQString(const QString& text) { return text.toLatin1().toStdString(); }

// The client's answers are split like the stored word lists; then one mode character goes.
std::vector<std::string> splitAnswer(const std::string& answer, char modeA, char modeB) {
    std::vector<std::string> items;
    for (const QString& word : Settings::splitWords(QString::fromLatin1(answer.data(), qsizetype(answer.size())))) {
        std::string item = fromQString(word);
        if (!item.empty() && (item.front() == modeA || item.front() == modeB))
            item.erase(0, 1);
        items.push_back(std::move(item));
    }
    return items;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Whether the client's path is a full one: a POSIX path, or a Windows one with a drive or a share.
bool isAbsoluteClientPath(std::string_view path) {
    if (path.starts_with('/') || path.starts_with("\\\\"))
        return true;
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return path.size() >= 3 && letter(path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

// Writes the text into a new file beside the path and renames it over the path. The rename
// replaces whatever stands there, a planted link included, instead of writing through it; and the
// client never reads a half-written script.
bool replaceFile(const QString& path, const std::string& text) {
    const QFileInfo target(path);
    QTemporaryFile file(target.absolutePath() + QLatin1Char('/') + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.flush())
        return false;
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(file.fileName()).toStdString(),
                            QFile::encodeName(path).toStdString(), error);
    if (error)
        return false;
    file.setAutoRemove(false);
    return true;
}

} // namespace

MircClient::MircClient(const Settings& settings, Log appendLog, Prompter& prompter, ClientTimeouts timeouts)
    : m_settings(settings), m_appendLog(std::move(appendLog)), m_prompter(prompter), m_timeouts(timeouts) {}

std::string MircClient::service() const { return fromQString(m_settings.ddeServer); }

std::string MircClient::request(std::string_view topic, std::string_view item, std::size_t capacity,
                                std::size_t* fullSize) {
    std::vector<char> buffer(capacity, '\0');
    const std::size_t size = DdeLink::get().request(service(), topic, item, buffer, m_timeouts.requestMs);
    if (fullSize != nullptr)
        *fullSize = size;
    // Read as text of at most capacity - 1 characters: an answer that does not fit is cut.
    const std::size_t limit = capacity == 0 ? 0 : capacity - 1;
    const auto end = std::find(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(limit), '\0');
    return std::string(buffer.begin(), end);
}

bool MircClient::command(std::string_view line) {
    std::string data(line);
    data.push_back('\0');
    DdeLink& link = DdeLink::get();
    link.poke(service(), "COMMAND", "item", data, m_timeouts.pokeMs);
    return link.lastError() == 0;
}

bool MircClient::join(std::string_view channel) {
    m_appendLog("Requesting to join " + std::string(channel) + ".\r\n");
    return command("/join " + std::string(channel));
}

bool MircClient::part(std::string_view channel) {
    m_appendLog("Requesting to part " + std::string(channel) + ".\r\n");
    return command("/part " + std::string(channel));
}

bool MircClient::message(std::string_view target, std::string_view text) {
    return command("/msg " + std::string(target) + " " + std::string(text));
}

bool MircClient::ctcp(std::string_view target, std::string_view text) {
    return command("/ctcp " + std::string(target) + " " + std::string(text));
}

std::vector<std::string> MircClient::channelUsers(std::string_view channel) {
    const std::string answer = request("USERS", channel, kUsersCapacity);
    if (DdeLink::get().lastError() != 0)
        return {};
    return splitAnswer(answer, '+', '@');
}

std::vector<std::string> MircClient::joinedChannels() {
    const std::string answer = request("CHANNELS", "dummy", kChannelsCapacity);
    if (DdeLink::get().lastError() != 0)
        return {};
    return splitAnswer(answer, '*', '*');
}

void MircClient::poll() {
    std::size_t size = 0;
    const std::string answer = request("CONNECTED", "item", kConnectedCapacity, &size);
    if (size > 0) {
        if (!isClientPresent())
            writeClientScript();
        setClientPresent(1);
        setConnected(equalsIgnoringCase(answer, "connected") ? 1 : 0);
        return;
    }
    const std::uint32_t error = DdeLink::get().lastError();
    if (error == dde::Error::Busy)
        setClientPresent(1);
    else if (error == dde::Error::NoConversation)
        setClientPresent(0);
}

bool MircClient::shutdown(int unloadScript) {
    if (unloadScript == 1) {
        command("/UNLOAD -rs PakHnd.ini");
        command("/UNLOAD -a PakHnd.ini");
    }
    return command("/TITLEBAR");
}

void MircClient::writeClientScript() {
    m_clientVersion = parseClientVersion(request("VERSION", "item", kScriptInfoCapacity));
    std::size_t answered = 0;
    const std::string iniFile = request("INIFILE", "item", kIniFileCapacity, &answered);
    const std::string path = scriptPathFor(iniFile);
    const ScriptFormat format = scriptFormatFor(m_clientVersion);
    m_scriptPath = path;

    // A cut path or a relative one with a folder names a folder the client does not load from:
    // writing there would leave the script where nobody reads it, and /LOAD would fail unseen.
    if (answered > kIniFileCapacity) {
        m_appendLog("The client's configuration path is longer than " + std::to_string(kIniFileCapacity - 1) +
                    " bytes; Packhound's script was not written, so the client cannot load it.\r\n");
    } else if (path != kScriptFileName && !isAbsoluteClientPath(iniFile)) {
        m_appendLog("The client names its configuration file \"" + iniFile +
                    "\", which is not a full path; Packhound's script was not written, so the client cannot "
                    "load it.\r\n");
    } else if (!replaceFile(QString::fromLatin1(path.data(), qsizetype(path.size())), clientScriptText(format))) {
        // The path's bytes are the link's, one Latin-1 character each, like every other text the client sends.
        m_prompter.messageBox("I can't write my script file to the mIRC directory! I wanted to write a file called \"" +
                                  QString::fromLatin1(path.data(), qsizetype(path.size())).toStdString() +
                                  "\" but I can't. Make sure nothing is write protected and the disk isn't full, then "
                                  "try again.",
                              "Error", Prompter::Icon::Stop, Prompter::Buttons::Ok);
    }

    if (format == ScriptFormat::Events) {
        command("/LOAD -e PakHnd.ini");
        command("/TITLEBAR with Packhound");
        m_prompter.messageBox("Nagging does not work with versions of mIRC before 5.0. Consider upgrading to a new "
                              "version!",
                              "Warning", Prompter::Icon::Stop, Prompter::Buttons::Ok);
    } else {
        command("/LOAD -rs PakHnd.ini");
        command("/LOAD -a PakHnd.ini");
        command("/TITLEBAR with Packhound");
    }
}

} // namespace packhound
