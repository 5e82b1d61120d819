#include "catalogue/catalogue.h"

#include "catalogue/offerlistfile.h"

namespace packhound {

static_assert(Catalogue::kMaxLineBytes + std::string_view("#9999 ").size() == kMaxOfferListLine);

Catalogue::Catalogue(BotTree& tree, CatalogueHost& host) : m_tree(tree), m_host(host) {}

Catalogue::~Catalogue() { clear(); }

Bot* Catalogue::find(std::string_view nick) const {
    const auto it = m_bots.find(nick);
    return it == m_bots.end() ? nullptr : it->second.get();
}

Bot& Catalogue::addBot(std::string_view channel, std::string_view nick) {
    if (Bot* known = find(nick))
        return *known;
    auto bot = std::make_unique<Bot>(*this, channel, nick);
    Bot& created = *bot;
    m_bots.emplace(std::string(nick), std::move(bot));
    return created;
}

bool Catalogue::removeBot(std::string_view nick) {
    const auto it = m_bots.find(nick);
    if (it == m_bots.end())
        return false;
    if (m_walk && *m_walk == it)
        advanceWalk();
    // Out of the collection first, so that nothing the destruction triggers finds a dying bot.
    std::unique_ptr<Bot> dying = std::move(it->second);
    m_bots.erase(it);
    dying.reset();
    return true;
}

void Catalogue::clear() {
    m_walk.reset();
    BotMap dying;
    dying.swap(m_bots);
    if (dying.empty())
        return;
    // The tree goes in one step and the bots then die detached from it: one by one, each bot's
    // entry would be searched for among all the others, and the counts would be shown each time.
    m_tree.removeAll();
    for (auto& [nick, bot] : dying)
        bot->detach();
    dying.clear();
    m_botCount = 0;
    m_answeredCount = 0;
    m_host.showProgress({0, 0});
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
    advanceWalk();
    return bot;
}

void Catalogue::advanceWalk() {
    if (++*m_walk == m_bots.end())
        m_walk.reset();
}

void Catalogue::onChannelText(std::string_view nick, std::string_view text) {
    if (nick.empty() || text.empty())
        return;
    if (Bot* bot = find(nick))
        bot->intake(text.substr(0, kMaxLineBytes));
}

void Catalogue::botCreated() {
    ++m_botCount;
    m_host.showProgress({m_answeredCount, m_botCount});
}

void Catalogue::botAnswered() {
    ++m_answeredCount;
    m_host.showProgress({m_answeredCount, m_botCount});
}

void Catalogue::botDestroyed(bool answered) {
    --m_botCount;
    if (answered)
        --m_answeredCount;
    m_host.showProgress({m_answeredCount, m_botCount});
}

} // namespace packhound
