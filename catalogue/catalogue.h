#pragma once

#include "catalogue/bot.h"
#include "catalogue/cataloguehost.h"
#include "catalogue/catalogueobserver.h"
#include "catalogue/clienteventhandler.h"
#include "catalogue/clock.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace packhound {

/// The bot collection `bots`: nick to Bot, compared byte for byte. It owns the bots, counts them
/// for the progress bar, takes the client's events (what bots say goes to their intake, joins of
/// bot nicks add bots, quits remove them), keeps the order in which they are shown and when offer
/// text last changed. Whoever shows it hears of every change through its observer.
class Catalogue final : public ClientEventHandler {
public:
    /// The longest text of a bot's line that is taken in. An IRC line holds at most 512 bytes;
    /// the offer list file reads back lines of kMaxOfferListLine bytes, "#9999 " included.
    static constexpr std::size_t kMaxLineBytes = 1017;

    using BotMap = std::map<std::string, std::unique_ptr<Bot>, std::less<>>;

    /// Whether a nick is taken for a bot when it joins a channel.
    using BotTest = std::function<bool(std::string_view nick)>;

    /// Without a clock the system's calendar time is used.
    explicit Catalogue(CatalogueHost& host, Clock clock = {});
    ~Catalogue() override;
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    /// One observer at a time; null for none. It must outlive the catalogue or be taken away.
    void setObserver(CatalogueObserver* observer) { m_observer = observer; }
    CatalogueObserver* observer() const { return m_observer; }

    Bot* find(std::string_view nick) const;
    /// The bot of that nick, created (and shown last) when it is not yet known.
    Bot& addBot(std::string_view channel, std::string_view nick);
    /// Destroys the bot of that nick; false when there is none. When the asking walk stands on it,
    /// the walk moves on to the following entry.
    bool removeBot(std::string_view nick);
    /// Destroys every bot and ends the asking walk.
    void clear();
    /// Shows the bots ordered by nick, case ignored.
    void sortBotsByNick();

    /// Marks the start and end of many changes, such as a load; nests.
    void beginBulk();
    void endBulk();
    bool inBulk() const { return m_bulkDepth > 0; }

    // The asking walk: a position in the collection that outlives one call and names the entry
    // that its next step yields. The collection keeps it, so that no removal leaves it on a
    // destroyed bot. Entries added during a walk may or may not be visited.

    /// Starts a walk at the first entry; no walk when the collection is empty.
    void startWalk();
    void endWalk() { m_walk.reset(); }
    bool isWalking() const { return m_walk.has_value(); }
    /// The bot under the walk's position, moving the position on (after the last entry the walk
    /// ends); null when no walk is under way.
    Bot* walkStep();

    /// Without a bot test no join adds a bot.
    void setBotTest(BotTest isBot) { m_isBot = std::move(isBot); }
    /// Whether a bot's list opens by itself when its first line comes; read at that moment.
    void setAutoExpand(std::function<bool()> autoExpand) { m_autoExpand = std::move(autoExpand); }
    bool autoExpands() const { return m_autoExpand && m_autoExpand(); }

    // ClientEventHandler
    /// Text that a nick said: passed to its bot's intake when the nick is a known bot.
    void onChannelText(std::string_view nick, std::string_view text) override;
    /// A nick that passes the bot test becomes a bot, shown last until the next sort.
    void onUserJoined(std::string_view channel, std::string_view nick) override;
    /// The nick's bot goes; an asking walk that stands on it moves on to the next one.
    void onUserQuit(std::string_view nick) override;

    /// The time by the catalogue's clock.
    std::int64_t now() const { return m_clock(); }
    /// When offer text last changed a bot; 0 before it ever did.
    std::int64_t lastActivity() const { return m_lastActivity; }

    const BotMap& bots() const { return m_bots; }
    /// The bots in the order they are shown.
    const std::vector<Bot*>& shown() const { return m_shown; }
    /// How many Bot records exist; the progress bar's range.
    int botCount() const { return m_botCount; }
    /// How many of them have answered with an offer line; the progress bar's position.
    int answeredCount() const { return m_answeredCount; }

    CatalogueHost& host() const { return m_host; }

private:
    friend class Bot;
    template <class Call> void tell(Call&& call) const {
        if (m_observer != nullptr)
            call(*m_observer);
    }
    void botAnswered();
    void offerTextChanged() { m_lastActivity = now(); }
    void advanceWalk();
    void renumberShown(std::size_t from);

    CatalogueHost& m_host;
    Clock m_clock;
    BotTest m_isBot;
    std::function<bool()> m_autoExpand;
    std::int64_t m_lastActivity = 0;
    CatalogueObserver* m_observer = nullptr;
    BotMap m_bots;
    std::vector<Bot*> m_shown;
    std::optional<BotMap::iterator> m_walk;
    int m_botCount = 0;
    int m_answeredCount = 0;
    int m_bulkDepth = 0;
};

/// Keeps a catalogue's bulk change open for the guard's lifetime.
class BulkChange {
public:
    explicit BulkChange(Catalogue& catalogue) : m_catalogue(catalogue) { m_catalogue.beginBulk(); }
    ~BulkChange() { m_catalogue.endBulk(); }
    BulkChange(const BulkChange&) = delete;
    BulkChange& operator=(const BulkChange&) = delete;

private:
    Catalogue& m_catalogue;
};

} // namespace packhound
