/*
 * Keeps the bots in a map that owns them, keyed by nick, beside a vector of raw pointers that
 * holds the order shown. Each bot's row has to equal its index in that vector, so code that shifts
 * or reorders the vector renumbers it afterwards. Changes are announced to the observer before and
 * after, and the host gets new progress numbers whenever a count moves. Client events end in
 * addBot, removeBot or a bot's intake.
 */
#include "catalogue/catalogue.h"

#include "catalogue/offerlistfile.h"

#include <algorithm>
#include <utility>

namespace packhound {

// Ties the two limits together at compile time: 1017 bytes of text plus the 6 of "#9999 " make
// 1023, so neither can change alone.
static_assert(Catalogue::kMaxLineBytes + std::string_view("#9999 ").size() == kMaxOfferListLine);

// An empty clock is replaced here, because now() calls it unchecked and an empty std::function
// would throw.
Catalogue::Catalogue(CatalogueHost& host, Clock clock)
    : m_host(host), m_clock(clock ? std::move(clock) : Clock(systemNow)) {}

Catalogue::~Catalogue() {
    // Whoever shows the catalogue may already be gone; its end is nobody's news.
    m_observer = nullptr;
    // With bots present this still reports 0 of 0 to the host, so the host must outlive the
    // catalogue.
    clear();
}

Bot* Catalogue::find(std::string_view nick) const {
    const auto it = m_bots.find(nick);
    return it == m_bots.end() ? nullptr : it->second.get();
}

Bot& Catalogue::addBot(std::string_view channel, std::string_view nick) {
    if (Bot* known = find(nick))
        return *known;
    // The row announced is the current size, since a new bot goes last.
    tell([this](CatalogueObserver& o) { o.botAboutToBeAdded(static_cast<int>(m_shown.size())); });
    auto bot = std::make_unique<Bot>(*this, channel, nick);
    Bot& created = *bot;
    m_bots.emplace(std::string(nick), std::move(bot));
    created.m_row = static_cast<int>(m_shown.size());
    m_shown.push_back(&created);
    ++m_botCount;
    tell([&created](CatalogueObserver& o) { o.botAdded(created); });
    m_host.showProgress({m_answeredCount, m_botCount});
    return created;
}

bool Catalogue::removeBot(std::string_view nick) {
    const auto it = m_bots.find(nick);
    if (it == m_bots.end())
        return false;
    // Must come before the erase, which would invalidate the iterator that the walk holds.
    if (m_walk && *m_walk == it)
        advanceWalk();
    Bot& dying = *it->second;
    tell([&dying](CatalogueObserver& o) { o.botAboutToBeRemoved(dying); });
    const auto row = static_cast<std::size_t>(dying.m_row);
    m_shown.erase(m_shown.begin() + static_cast<std::ptrdiff_t>(row));
    // Only rows from the gap on have shifted: with three bots, removing row 1 turns row 2 into row
    // 1.
    renumberShown(row);
    --m_botCount;
    if (dying.hasAnswered())
        --m_answeredCount;
    // Out of the collection first, so that nothing the destruction triggers finds a dying bot.
    std::unique_ptr<Bot> doomed = std::move(it->second);
    m_bots.erase(it);
    doomed.reset();
    tell([](CatalogueObserver& o) { o.botRemoved(); });
    m_host.showProgress({m_answeredCount, m_botCount});
    return true;
}

void Catalogue::clear() {
    m_walk.reset();
    if (m_bots.empty())
        return;
    tell([](CatalogueObserver& o) { o.aboutToClear(); });
    // The raw pointers go before the bots they point to.
    m_shown.clear();
    m_bots.clear();
    m_botCount = 0;
    m_answeredCount = 0;
    tell([](CatalogueObserver& o) { o.cleared(); });
    m_host.showProgress({0, 0});
}

void Catalogue::sortBotsByNick() {
    const auto less = [](const Bot* a, const Bot* b) {
        return std::lexicographical_compare(
            a->nick.begin(), a->nick.end(), b->nick.begin(), b->nick.end(), [](char p, char q) {
                auto lower = [](char c) {
                    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                };
                // Compared as unsigned, so bytes above 127 sort after ASCII whether or not char is
                // signed.
                return static_cast<unsigned char>(lower(p)) < static_cast<unsigned char>(lower(q));
            });
    };
    // An order that already holds costs the observer nothing.
    if (std::is_sorted(m_shown.begin(), m_shown.end(), less))
        return;
    tell([](CatalogueObserver& o) { o.botsAboutToBeSorted(); });
    // Stable, because nicks differing only in case are separate bots that compare equal here; they
    // keep their relative order.
    std::stable_sort(m_shown.begin(), m_shown.end(), less);
    renumberShown(0);
    tell([](CatalogueObserver& o) { o.botsSorted(); });
}

void Catalogue::renumberShown(std::size_t from) {
    for (std::size_t i = from; i < m_shown.size(); ++i)
        m_shown[i]->m_row = static_cast<int>(i);
}

void Catalogue::beginBulk() {
    if (m_bulkDepth++ == 0)
        tell([](CatalogueObserver& o) { o.bulkStarted(); });
}

void Catalogue::endBulk() {
    if (--m_bulkDepth == 0)
        tell([](CatalogueObserver& o) { o.bulkEnded(); });
}

void Catalogue::startWalk() {
    m_walk.reset();
    if (!m_bots.empty())
        m_walk = m_bots.begin();
}

Bot* Catalogue::walkStep() {
    if (!m_walk)
        return nullptr;
    Bot* bot = (*m_walk)->second.get();
    // Moves on before the bot is handed out, so the caller may remove that bot without disturbing
    // the walk.
    advanceWalk();
    return bot;
}

void Catalogue::advanceWalk() {
    // The end position is never kept: a walk that is set always names a real entry, which walkStep
    // dereferences unchecked.
    if (++*m_walk == m_bots.end())
        m_walk.reset();
}

void Catalogue::onChannelText(std::string_view nick, std::string_view text) {
    if (nick.empty() || text.empty())
        return;
    if (Bot* bot = find(nick))
        bot->intake(text.substr(0, kMaxLineBytes));
}

void Catalogue::onUserJoined(std::string_view channel, std::string_view nick) {
    // Not sorted in here: the next sweep puts the new bot in its place.
    if (m_isBot && m_isBot(nick) && find(nick) == nullptr)
        addBot(channel, nick);
}

void Catalogue::onUserQuit(std::string_view nick) {
    removeBot(nick);
}

void Catalogue::botAnswered() {
    ++m_answeredCount;
    m_host.showProgress({m_answeredCount, m_botCount});
}

} // namespace packhound
