/*
 * Drives an IRC client over DDE while the waiting for its answers stays off the caller's thread.
 * Public methods wrap their work in a job for call(), which runs it on the link's thread and hands
 * the result to a callback on the caller's thread. Commands are numbered first, then either sent
 * or held in m_waiting, depending on m_answering. A time-out clears that state; a poll that finds
 * the client awake sets it again and flushes the held lines. An answered poll from a client not
 * present before also gets the script written and loaded.
 */
#include "clientlink/mircclient.h"

#include "catalogue/wordlist.h"
#include "clientlink/clientscript.h"
#include "clientlink/replacefile.h"
#include "dde/ddeconstants.h"
#include "dde/ddeexchange.h"
#include "dde/ddeinstance.h"
#include "settings/settings.h"
#include "settings/toansi.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace packhound {

namespace {

// The client's answers are split like the stored word lists; then one mode character goes.
std::vector<std::string> splitAnswer(const std::string& answer, char modeA, char modeB) {
    // At most one character goes per item: with '+' and '@' given, "@bob" becomes "bob", while
    // "bob" stays as it is.
    std::vector<std::string> items;
    for (std::string item : splitWordList(answer)) {
        // The test for empty comes first because front() on an empty string is undefined.
        if (!item.empty() && (item.front() == modeA || item.front() == modeB))
            item.erase(0, 1);
        items.push_back(std::move(item));
    }
    return items;
}

// Folds only A to Z, so the result does not depend on the locale and bytes above 127 must match
// exactly.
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
    // "/home/irc/mirc.ini" and "C:\irc\mirc.ini" count as full; "mirc.ini" does not, nor does
    // "C:mirc.ini", which has no separator after the colon.
    if (path.starts_with('/') || path.starts_with("\\\\"))
        return true;
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return path.size() >= 3 && letter(path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

// The answer as text: up to its first NUL and at most capacity - 1 bytes; empty on failure.
std::string answerText(const DdeExchange& exchange, std::size_t capacity) {
    if (!exchange.answer)
        return {};
    const QByteArray& bytes = *exchange.answer;
    // Capacities include the terminator, so 256 leaves room for 255 bytes of text. Zero is handled
    // apart because the unsigned subtraction would wrap round to a huge limit.
    const std::size_t limit = std::min(capacity == 0 ? 0 : capacity - 1, static_cast<std::size_t>(bytes.size()));
    const auto end = std::find(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(limit), '\0');
    return std::string(bytes.begin(), end);
}

} // namespace

// Keeps the exchange beside its text, since onPolled() decides by the time-out and the error as
// well as by the words.
struct MircClient::Poll {
    DdeExchange exchange;
    std::string answer;
};

// What one job learns for installScript(). The size is that of the raw answer, because the text in
// iniFile may already have been cut to capacity.
struct MircClient::ScriptInfo {
    std::string version;
    std::string iniFile;
    std::size_t iniFileSize = 0;
    bool timedOut = false;
};

struct MircClient::Sent {
    /// Not sent: the client was found not answering before its turn came.
    bool kept = false;
    DdeExchange exchange;
};

// The settings are held by reference and must outlive this object.
MircClient::MircClient(const Settings& settings, Log appendLog, ClientTimeouts timeouts)
    : m_settings(settings), m_appendLog(std::move(appendLog)), m_timeouts(timeouts) {}

MircClient::~MircClient() {
    // The exit's commands (parts, unloading the script) are among these.
    if (m_answering)
        m_calls.drain();
}

// Read anew for each call, so a changed setting applies from the next transaction. Callers
// evaluate it on their own thread and hand the job a copy; the link's thread does not touch
// m_settings.
std::string MircClient::service() const { return toAnsi(m_settings.ddeServer); }

template <class Result>
void MircClient::call(std::function<Result(DdeInstance&)> job, std::function<void(Result)> done) {
    // Counted before the job is queued and released only after done has run. A done that issues
    // another call takes the count from 1 to 2 and back to 1, so the idle waiters do not run in
    // between.
    ++m_outstanding;
    m_calls.run<Result>(&m_context, std::move(job), [this, done = std::move(done)](Result result) {
        done(std::move(result));
        finished();
    });
}

void MircClient::finished() {
    if (--m_outstanding > 0)
        return;
    // The list is emptied before the loop, so a waiter that calls whenIdle() again cannot grow the
    // vector being walked.
    for (const auto& then : std::exchange(m_idleWaiters, {}))
        then();
}

void MircClient::whenIdle(std::function<void()> then) {
    // When idle, the callback runs before this method returns; callers must be ready for that.
    if (isIdle())
        then();
    else
        m_idleWaiters.push_back(std::move(then));
}

void MircClient::setAnswering(bool answering) {
    // Stored before the early return because the two flags can differ: a job clears this one on
    // the link's thread while m_answering still says true.
    m_answeringOnLink->store(answering);
    if (answering == m_answering)
        return;
    m_answering = answering;
    if (!answering) {
        m_appendLog("The IRC client does not answer. Its commands wait until it does.\r\n");
        return;
    }
    m_appendLog("The IRC client answers again.\r\n");
    // The map yields the lines by ascending number, which is the order command() received them in.
    // Each keeps its number, so a line turned back once more returns to its old place.
    for (auto& [order, line] : std::exchange(m_waiting, {}))
        send(order, std::move(line));
}

void MircClient::command(std::string_view line) {
    // Numbered even when it goes out at once, because it may still be turned back and must then
    // sort before later lines.
    const std::uint64_t order = m_nextOrder++;
    if (m_answering)
        send(order, std::string(line));
    else
        keep(order, std::string(line));
}

void MircClient::send(std::uint64_t order, std::string line) {
    // The job gets its own copy with the terminating NUL; the plain line stays with the callback,
    // which may have to send, keep or log it.
    std::string data = line;
    data.push_back('\0');
    call<Sent>(
        [answering = m_answeringOnLink, service = service(), data = std::move(data),
         timeoutMs = m_timeouts.pokeMs](DdeInstance& link) {
            // Tested when the job's turn comes, not when it is queued. With three pokes queued and
            // the first timing out after 5000 ms, the other two come back at once as kept instead
            // of waiting another 10 seconds.
            if (!answering->load())
                return Sent{true, {}};
            Sent sent{false, pokeOnce(link, service, "COMMAND", "item", data, timeoutMs)};
            // Cleared here, on the link's thread, so that the next queued job sees it; the
            // callback's setAnswering() may come later than that job.
            if (sent.exchange.timedOut)
                answering->store(false);
            return sent;
        },
        [this, order, line = std::move(line)](Sent sent) mutable {
            if (sent.kept) {
                // Turned back while the client stalled; it may have answered again since, and
                // then nothing but the next stall would flush a waiting list.
                if (m_answering)
                    send(order, std::move(line));
                else
                    keep(order, std::move(line));
            } else if (sent.exchange.timedOut) {
                // Not sent again: the client has it in its queue and reads it when it wakes.
                setAnswering(false);
            } else if (sent.exchange.error == dde::Error::NotProcessed) {
                m_appendLog("The IRC client refused \"" + line + "\".\r\n");
            }
        });
}

void MircClient::keep(std::uint64_t order, std::string line) {
    // Sorted by number rather than by arrival: a line turned back from the link can get here after
    // newer ones that were kept directly.
    m_waiting.emplace(order, std::move(line));
    if (m_waiting.size() <= kMaxWaitingCommands)
        return;
    // The lowest number is the oldest command, which may be the very line just added. It is logged
    // before the erase because the text lives in the map's node.
    const auto oldest = m_waiting.begin();
    m_appendLog("The IRC client still does not answer; this command was dropped: " + oldest->second + "\r\n");
    m_waiting.erase(oldest);
}

void MircClient::join(std::string_view channel) {
    // Logged as a request, since the command may still wait in m_waiting.
    m_appendLog("Requesting to join " + std::string(channel) + ".\r\n");
    command("/join " + std::string(channel));
}

void MircClient::part(std::string_view channel) {
    m_appendLog("Requesting to part " + std::string(channel) + ".\r\n");
    command("/part " + std::string(channel));
}

void MircClient::message(std::string_view target, std::string_view text) {
    command("/msg " + std::string(target) + " " + std::string(text));
}

void MircClient::ctcp(std::string_view target, std::string_view text) {
    command("/ctcp " + std::string(target) + " " + std::string(text));
}

void MircClient::listChannelUsers(std::function<void(ChannelUsers)> done) {
    // Answered on the spot: done runs before this method returns and nothing is queued.
    if (!m_answering) {
        done({});
        return;
    }
    struct Listed {
        ChannelUsers channels;
        bool timedOut = false;
    };
    call<Listed>(
        [answering = m_answeringOnLink, service = service(), timeoutMs = m_timeouts.requestMs](DdeInstance& link) {
            Listed listed;
            if (!answering->load())
                return listed;
            const DdeExchange channels = requestOnce(link, service, "CHANNELS", "dummy", timeoutMs);
            // Carried even when the list fails, so that the callback can tell a stall from a
            // refusal.
            listed.timedOut = channels.timedOut;
            if (!channels.ok())
                return listed;
            // Channels have a single mark, so '*' fills both places.
            for (std::string& channel : splitAnswer(answerText(channels, kChannelsCapacity), '*', '*')) {
                const DdeExchange users = requestOnce(link, service, "USERS", channel, timeoutMs);
                // A stall ends the loop, as each further channel could cost a full time-out.
                // Channels read before it still reach done; the one that stalled is not among
                // them.
                if (users.timedOut) {
                    listed.timedOut = true;
                    break;
                }
                // A channel whose users were refused stays in the list with no nicks.
                listed.channels.emplace_back(
                    std::move(channel),
                    users.ok() ? splitAnswer(answerText(users, kUsersCapacity), '+', '@') : std::vector<std::string>());
            }
            if (listed.timedOut)
                answering->store(false);
            return listed;
        },
        [this, done = std::move(done)](Listed listed) {
            // Set before done runs, so commands that done issues are held rather than sent to a
            // stalled client.
            if (listed.timedOut)
                setAnswering(false);
            done(std::move(listed.channels));
        });
}

void MircClient::poll() {
    // One question at a time: a stalled client is not asked again before the last one timed out.
    if (m_polling)
        return;
    m_polling = true;
    // Unlike the other jobs that test the shared flag, this one goes out regardless: its answer is
    // what ends the not-answering state.
    call<Poll>(
        [service = service(), timeoutMs = m_timeouts.requestMs](DdeInstance& link) {
            Poll poll{requestOnce(link, service, "CONNECTED", "item", timeoutMs), {}};
            poll.answer = answerText(poll.exchange, kConnectedCapacity);
            return poll;
        },
        [this](Poll poll) {
            // Cleared first, so that a status listener called from onPolled() can start a new
            // poll.
            m_polling = false;
            onPolled(poll);
        });
}

void MircClient::onPolled(const Poll& poll) {
    const DdeExchange& exchange = poll.exchange;
    if (exchange.timedOut) {
        // The client is there but stalled: present as before, and not asked anything else.
        setAnswering(false);
        return;
    }
    // An empty answer does not count as one.
    const bool answered = exchange.answer && !exchange.answer->isEmpty();
    // A busy client has reacted, which is enough to release the held commands even though it told
    // nothing.
    if (answered || exchange.error == dde::Error::Busy)
        setAnswering(true);
    if (answered) {
        m_everPolled = true;
        // Read before the next line changes it. A client that went away and came back counts as a
        // first contact again and gets its script anew.
        const bool firstContact = !isClientPresent();
        setClientPresent(true);
        setConnected(equalsIgnoringCase(poll.answer, "connected"));
        // Whoever watches the status hears of the client once it has its script.
        if (firstContact) {
            writeClientScript([this] { notifyStatus(); });
        } else if (m_scriptPending) {
            m_appendLog("Packhound writes its script for the IRC client now that it answers.\r\n");
            writeClientScript([this] { notifyStatus(); });
        } else {
            notifyStatus();
        }
        return;
    }
    // Busy says nothing about the connection, so the connected state stays as it was.
    if (exchange.error == dde::Error::Busy) {
        setClientPresent(true);
    } else if (exchange.error == dde::Error::NoConversation) {
        // The hint is logged only if no earlier poll was answered or failed; a poll that timed out
        // does not count.
        setClientPresent(false);
        if (!m_everPolled)
            m_appendLog("No IRC client answers as \"" + service() +
                        "\" on the session bus. Start your IRC client with its Packhound bridge, or clientsim for "
                        "the demo (./run.sh in a source checkout).\r\n");
    }
    m_everPolled = true;
    notifyStatus();
}

void MircClient::shutdown(bool unloadScript) {
    if (unloadScript) {
        // Unloaded once per section, matching the -rs and -a loads in installScript().
        command("/UNLOAD -rs PakHnd.ini");
        command("/UNLOAD -a PakHnd.ini");
    }
    // Without text this clears the title that installScript() set.
    command("/TITLEBAR");
}

void MircClient::writeClientScript(std::function<void()> then) {
    // Cleared up front and set again only on a time-out, so a later answered poll retries just in
    // that case.
    m_scriptPending = false;
    call<ScriptInfo>(
        [service = service(), timeoutMs = m_timeouts.requestMs](DdeInstance& link) {
            ScriptInfo info;
            const DdeExchange version = requestOnce(link, service, "VERSION", "item", timeoutMs);
            info.version = answerText(version, kScriptInfoCapacity);
            const DdeExchange iniFile = requestOnce(link, service, "INIFILE", "item", timeoutMs);
            info.iniFile = answerText(iniFile, kIniFileCapacity);
            info.iniFileSize = iniFile.answer ? static_cast<std::size_t>(iniFile.answer->size()) : 0;
            info.timedOut = version.timedOut || iniFile.timedOut;
            return info;
        },
        [this, then = std::move(then)](ScriptInfo info) {
            if (info.timedOut) {
                m_appendLog("The IRC client did not say in time where its files are; Packhound's script was not "
                            "written.\r\n");
                m_scriptPending = true;
                // Follows the pending mark, so the poll that wakes the client also finds the
                // script still owed.
                setAnswering(false);
            } else {
                installScript(info);
            }
            // Runs whether or not the script was written, so the status change is reported either
            // way.
            then();
        });
}

void MircClient::installScript(const ScriptInfo& info) {
    m_clientVersion = parseClientVersion(info.version);
    // Terminator included: a path of 4095 bytes arrives as 4096 and passes, while one byte more
    // gives 4097 and means answerText() has cut it.
    const std::size_t answered = info.iniFileSize;
    const std::string& iniFile = info.iniFile;
    const std::string path = scriptPathFor(iniFile);
    const ScriptFormat format = scriptFormatFor(m_clientVersion);
    // Set before the checks, so scriptPath() names the intended place even when nothing is written
    // there.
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
        reportProblem({ClientProblem::Kind::ScriptNotWritten,
                       QString::fromLatin1(path.data(), qsizetype(path.size())).toStdString()});
    }

    // The load commands go whatever became of the file. An Events script is loaded once; the other
    // format is loaded twice from the same file, as remote script and as aliases.
    if (format == ScriptFormat::Events) {
        command("/LOAD -e PakHnd.ini");
        command("/TITLEBAR with Packhound");
        reportProblem({ClientProblem::Kind::NoNagging, {}});
    } else {
        command("/LOAD -rs PakHnd.ini");
        command("/LOAD -a PakHnd.ini");
        command("/TITLEBAR with Packhound");
    }
}

} // namespace packhound
