#include "catalogue/bot.h"

#include "catalogue/catalogue.h"
#include "catalogue/intake.h"

#include <algorithm>

namespace packhound {

namespace {

bool caretAmongFirstThree(std::string_view line) {
    return line.substr(0, 3).find('^') != line.npos;
}

void renumber(std::vector<Pack*>& siblings, std::size_t from) {
    for (std::size_t i = from; i < siblings.size(); ++i)
        siblings[i]->row = static_cast<int>(i);
}

} // namespace

Bot::Bot(Catalogue& catalogue, std::string_view channel, std::string_view botNick)
    : nick(botNick), marked(channel == kHighlightChannel), m_catalogue(catalogue) {}

Bot::~Bot() = default;

bool Bot::accepts(std::string_view text) const {
    return text.size() >= 2 && packs.size() < kMaxPacks;
}

int Bot::image() const {
    if (packs.empty())
        return TreeImage::SilentBot;
    return m_news ? TreeImage::BotWithNews : TreeImage::AnsweredBot;
}

std::size_t Bot::sortedPlace(int number, std::size_t place) const {
    // The direct lines are in order after every intake. Inserting at `place` and sorting stably
    // would put the new line among its equals where `place` says, and after or before all others
    // as the order says: it can go there at once, and its views see one insertion and no reorder.
    const Pack probe(const_cast<Bot&>(*this), number, {}, nullptr);
    const auto less = [](const Pack* a, const Pack* b) { return packLess(*a, *b); };
    const auto lower = std::lower_bound(shown.begin(), shown.end(), &probe, less) - shown.begin();
    const auto upper = std::upper_bound(shown.begin(), shown.end(), &probe, less) - shown.begin();
    return std::clamp(place, static_cast<std::size_t>(lower), static_cast<std::size_t>(upper));
}

Pack& Bot::create(int number, std::string_view line, Pack* anchor) {
    // "After the anchor" only works among the bot's direct lines; an anchor that hangs below
    // another pack sends the new line to the end.
    const bool anchorIsDirect = anchor != nullptr && anchor->continues == nullptr;
    Pack* continued = nullptr;
    std::size_t place = shown.size();
    if (number == LineKind::Header || number == LineKind::Summary) {
        place = 0;
    } else if (number == LineKind::Note && anchor != nullptr && caretAmongFirstThree(line) &&
               !anchor->isNote()) {
        continued = anchor;
        place = anchor->continuations.size();
    } else if (anchorIsDirect) {
        place = static_cast<std::size_t>(anchor->row) + 1;
    }
    if (continued == nullptr)
        place = sortedPlace(number, place);
    m_catalogue.tell(
        [&](CatalogueObserver& o) { o.lineAboutToBeAdded(*this, continued, static_cast<int>(place)); });
    packs.push_back(std::make_unique<Pack>(*this, number, line, continued));
    lastPack = packs.back().get();
    auto& siblings = continued != nullptr ? continued->continuations : shown;
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(place), lastPack);
    renumber(siblings, place);
    m_catalogue.tell([&](CatalogueObserver& o) { o.lineAdded(*lastPack); });
    return *lastPack;
}

void Bot::update(Pack& pack, std::string_view line) {
    pack.text = line;
    m_catalogue.tell([&](CatalogueObserver& o) { o.lineChanged(pack); });
}

void Bot::intake(std::string_view text) {
    const std::lock_guard guard(lock);
    if (!accepts(text))
        return;
    const std::string line = normaliseLine(text);
    const int kind = classifyLine(line);
    const int imageBefore = image();
    const bool dimmedBefore = dimmed();
    if (askedAt != m_headAskedAt) {
        m_headAskedAt = askedAt;
        m_atListHead = true;
    }

    bool news = true;
    bool changed = false;
    // Only notes and summaries are compared with every pack; the line's letters are counted once.
    LetterCounts lineLetters{};
    if (kind == LineKind::Note || kind == LineKind::Summary)
        lineLetters = letterCounts(line);
    auto similar = [&lineLetters](const std::unique_ptr<Pack>& p) {
        return letterDistance(lineLetters, p->text) < kSimilarDistance;
    };
    auto logLine = [this, &line] { m_catalogue.host().appendLog("<" + nick + "> " + line + "\r\n"); };

    switch (kind) {
    case LineKind::Note: {
        const auto it = std::find_if(packs.begin(), packs.end(), similar);
        if (it != packs.end()) {
            update(**it, line);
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
            update(*packs.front(), line);
        } else {
            create(kind, line, lastPack);
            changed = true;
        }
        break;
    case LineKind::Summary:
        m_atListHead = false;
        if (!packs.empty() && packs.front()->isSummary()) {
            update(*packs.front(), line);
        } else if (const auto it = std::find_if(packs.begin(), packs.end(),
                                                [&](const auto& p) { return p->isSummary() && similar(p); });
                   it != packs.end()) {
            update(**it, line);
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
            update(**it, line);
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
    lookChanged(imageBefore, dimmedBefore);
}

void Bot::restore(int number, std::string_view text) {
    const std::lock_guard guard(lock);
    if (packs.size() >= kMaxPacks)
        return;
    const int imageBefore = image();
    const bool dimmedBefore = dimmed();
    bool news = true;
    // Only numbered packs are unique by number; a bot may hold several notes, headers or summaries.
    const auto known = number > 0 ? std::find_if(packs.begin(), packs.end(),
                                                 [number](const auto& p) { return p->number == number; })
                                  : packs.end();
    if (known != packs.end()) {
        update(**known, text);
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
    lookChanged(imageBefore, dimmedBefore);
}

Pack* Bot::noteAnchor() const {
    return lastPack != nullptr && !lastPack->isNote() ? lastPack : nullptr;
}

void Bot::finishIntake(bool news, bool changed) {
    updateLook(news);
    if (!changed)
        return;
    CatalogueHost& host = m_catalogue.host();
    host.setLastActivity(host.now());
    sortLines();
}

void Bot::updateLook(bool news) {
    if (packs.size() == 1) {
        m_news = false;
        // The bar counts bots, not lines: a bot whose lines keep merging into one is still one.
        if (!m_answered) {
            m_answered = true;
            m_catalogue.botAnswered();
        }
        if (m_catalogue.host().autoExpand())
            setExpanded(true);
    }
    if (!expanded && news && numberedCount > 0)
        m_news = true;
}

void Bot::sortLines() {
    const auto less = [](const Pack* a, const Pack* b) { return packLess(*a, *b); };
    if (std::is_sorted(shown.begin(), shown.end(), less))
        return;
    m_catalogue.tell([&](CatalogueObserver& o) { o.linesAboutToBeSorted(*this); });
    std::stable_sort(shown.begin(), shown.end(), less);
    renumber(shown, 0);
    m_catalogue.tell([&](CatalogueObserver& o) { o.linesSorted(*this); });
}

void Bot::lookChanged(int imageBefore, bool dimmedBefore) {
    if (image() != imageBefore || dimmed() != dimmedBefore)
        m_catalogue.tell([&](CatalogueObserver& o) { o.botChanged(*this); });
}

void Bot::setExpanded(bool on) {
    const int imageBefore = image();
    expanded = on;
    if (on)
        m_news = false;
    m_catalogue.tell([&](CatalogueObserver& o) { o.expansionSet(*this, on); });
    lookChanged(imageBefore, dimmed());
}

void Bot::expansionChanged(bool on) {
    const int imageBefore = image();
    expanded = on;
    if (on)
        m_news = false;
    lookChanged(imageBefore, dimmed());
}

void Bot::setMarked(bool on) {
    if (marked == on)
        return;
    marked = on;
    m_catalogue.tell([&](CatalogueObserver& o) { o.botChanged(*this); });
}

} // namespace packhound
