#include "catalogue/bot.h"

#include "catalogue/catalogue.h"
#include "catalogue/intake.h"

#include <algorithm>

namespace packhound {

Bot::Bot(Catalogue& catalogue, std::string_view channel, std::string_view botNick)
    : nick(botNick), m_catalogue(catalogue) {
    BotTree& t = tree();
    treeItem = t.insertItem(TreeItem::None, BotTree::Position::Last, TreeItem::None, nick, TreeImage::SilentBot);
    t.setRecord(treeItem, this);
    t.setDimmed(treeItem, true);
    if (channel == kHighlightChannel)
        t.setBold(treeItem, true);
    m_catalogue.botCreated();
}

Bot::~Bot() {
    if (!m_detached) {
        const std::lock_guard guard(lock);
        tree().removeItem(treeItem);
        treeItem = TreeItem::None;
        m_catalogue.botDestroyed(m_answered);
    }
    // The packs go after the lock is released: their entries went with the bot's entry.
    lastPack = nullptr;
    packs.clear();
}

void Bot::detach() {
    m_detached = true;
    treeItem = TreeItem::None;
    for (const auto& pack : packs)
        pack->treeItem = TreeItem::None;
}

BotTree& Bot::tree() const { return m_catalogue.tree(); }

bool Bot::accepts(std::string_view text) const { return text.size() >= 2 && packs.size() < kMaxPacks; }

Pack& Bot::create(int number, std::string_view line, const Pack* anchor) {
    packs.push_back(std::make_unique<Pack>(*this, number, line, anchor));
    lastPack = packs.back().get();
    return *lastPack;
}

void Bot::intake(std::string_view text) {
    const std::lock_guard guard(lock);
    if (!accepts(text))
        return;
    const std::string line = normaliseLine(text);
    const int kind = classifyLine(line);
    if (askedAt != m_headAskedAt) {
        m_headAskedAt = askedAt;
        m_atListHead = true;
    }

    const RedrawSuspension suspension(tree());
    bool news = true;
    bool changed = false;
    auto similar = [&line](const std::unique_ptr<Pack>& p) { return letterDistance(p->text, line) < kSimilarDistance; };
    auto logLine = [this, &line] { m_catalogue.host().appendLog("<" + nick + "> " + line + "\r\n"); };

    switch (kind) {
    case LineKind::Note: {
        const auto it = std::find_if(packs.begin(), packs.end(), similar);
        if (it != packs.end()) {
            (*it)->update(line);
            news = false;
        } else {
            create(kind, line, noteAnchor());
        }
        changed = true;
        break;
    }
    case LineKind::Header:
        if (!m_atListHead) {
            logLine();
        } else if (!packs.empty() && packs.front()->isHeader()) {
            packs.front()->update(line);
        } else {
            create(kind, line, lastPack);
            changed = true;
        }
        break;
    case LineKind::Summary:
        m_atListHead = false;
        if (!packs.empty() && packs.front()->isSummary()) {
            packs.front()->update(line);
        } else if (const auto it = std::find_if(packs.begin(), packs.end(),
                                                [&](const auto& p) { return p->isSummary() && similar(p); });
                   it != packs.end()) {
            (*it)->update(line);
            news = false;
        } else {
            create(kind, line, lastPack);
        }
        changed = true;
        break;
    case 0:
    case LineKind::NotOffer:
        logLine();
        break;
    default: {
        m_atListHead = false;
        const auto it =
            std::find_if(packs.begin(), packs.end(), [kind](const auto& p) { return p->number == kind; });
        if (it != packs.end()) {
            (*it)->update(line);
            news = false;
        } else {
            create(kind, line, lastPack);
            ++numberedCount;
        }
        changed = true;
        break;
    }
    }

    finishIntake(news, changed);
}

void Bot::restore(int number, std::string_view text) {
    const std::lock_guard guard(lock);
    if (packs.size() >= kMaxPacks)
        return;
    const RedrawSuspension suspension(tree());
    bool news = true;
    // Only numbered packs are unique by number; a bot may hold several notes, headers or summaries.
    const auto known = number > 0 ? std::find_if(packs.begin(), packs.end(),
                                                 [number](const auto& p) { return p->number == number; })
                                  : packs.end();
    if (known != packs.end()) {
        (*known)->update(text);
        news = false;
    } else {
        create(number, text, number == LineKind::Note ? noteAnchor() : lastPack);
        if (number > 0)
            ++numberedCount;
    }
    // A restored list is a whole one: what the bot says next answers requests.
    if (number > 0 || number == LineKind::Summary)
        m_atListHead = false;
    finishIntake(news, true);
}

const Pack* Bot::noteAnchor() const { return lastPack != nullptr && !lastPack->isNote() ? lastPack : nullptr; }

void Bot::finishIntake(bool news, bool changed) {
    updateEntry(news);
    if (!changed)
        return;
    CatalogueHost& host = m_catalogue.host();
    host.setLastActivity(host.now());
    tree().sortChildren(treeItem, [](const RecordRef& a, const RecordRef& b) {
        const auto* pa = std::get_if<Pack*>(&a);
        const auto* pb = std::get_if<Pack*>(&b);
        return pa != nullptr && pb != nullptr && packLess(**pa, **pb);
    });
}

void Bot::updateEntry(bool news) {
    BotTree& t = tree();
    if (packs.size() == 1) {
        t.setImage(treeItem, TreeImage::AnsweredBot);
        t.setDimmed(treeItem, false);
        // The bar counts bots, not lines: a bot whose lines keep merging into one is still one.
        if (!m_answered) {
            m_answered = true;
            m_catalogue.botAnswered();
        }
        if (m_catalogue.host().autoExpand())
            setExpanded(true);
    } else if (packs.empty()) {
        t.setImage(treeItem, TreeImage::SilentBot);
        t.setDimmed(treeItem, true);
    }
    if (!expanded && news && numberedCount > 0)
        t.setImage(treeItem, TreeImage::BotWithNews);
}

void Bot::setExpanded(bool on) {
    BotTree& t = tree();
    const TreeItem top = t.firstVisible();
    t.setExpanded(treeItem, on);
    if (on && !packs.empty())
        t.setImage(treeItem, TreeImage::AnsweredBot);
    expanded = on;
    t.setFirstVisible(top);
}

void Bot::expansionChanged(bool on) {
    if (on && !packs.empty())
        tree().setImage(treeItem, TreeImage::AnsweredBot);
    expanded = on;
}

} // namespace packhound
