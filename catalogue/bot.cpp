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
    : nick(botNick), m_catalogue(catalogue), m_marked(channel == kHighlightChannel) {}

Bot::~Bot() = default;

bool Bot::accepts(std::string_view text) const {
    return text.size() >= 2 && m_packs.size() < kMaxPacks;
}

int Bot::image() const {
    if (m_packs.empty())
        return TreeImage::SilentBot;
    return m_news ? TreeImage::BotWithNews : TreeImage::AnsweredBot;
}

std::size_t Bot::sortedPlace(int number, std::size_t place) const {
    // The direct lines are in order after every intake. Inserting at `place` and sorting stably
    // would put the new line among its equals where `place` says, and after or before all others
    // as the order says: it can go there at once, and its views see one insertion and no reorder.
    const Pack probe(const_cast<Bot&>(*this), number, {}, nullptr);
    const auto less = [](const Pack* a, const Pack* b) { return packLess(*a, *b); };
    const auto lower = std::lower_bound(m_shown.begin(), m_shown.end(), &probe, less) - m_shown.begin();
    const auto upper = std::upper_bound(m_shown.begin(), m_shown.end(), &probe, less) - m_shown.begin();
    return std::clamp(place, static_cast<std::size_t>(lower), static_cast<std::size_t>(upper));
}

Pack& Bot::create(int number, std::string_view line, Pack* anchor) {
    // "After the anchor" only works among the bot's direct lines; an anchor that hangs below
    // another pack sends the new line to the end.
    const bool anchorIsDirect = anchor != nullptr && anchor->continues == nullptr;
    Pack* continued = nullptr;
    std::size_t place = m_shown.size();
    if (number == LineCode::Header || number == LineCode::Summary) {
        place = 0;
    } else if (number == LineCode::Note && anchor != nullptr && caretAmongFirstThree(line) &&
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
    m_packs.push_back(std::make_unique<Pack>(*this, number, line, continued));
    m_lastPack = m_packs.back().get();
    auto& siblings = continued != nullptr ? continued->continuations : m_shown;
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(place), m_lastPack);
    renumber(siblings, place);
    m_catalogue.tell([&](CatalogueObserver& o) { o.lineAdded(*m_lastPack); });
    return *m_lastPack;
}

void Bot::update(Pack& pack, std::string_view line) {
    pack.text = line;
    m_catalogue.tell([&](CatalogueObserver& o) { o.lineChanged(pack); });
}

void Bot::intake(std::string_view text) {
    if (!accepts(text))
        return;
    const std::string line = normaliseLine(text);
    const int number = classifyLine(line);
    const LineKind kind = lineKindOf(number);
    const int imageBefore = image();
    const bool dimmedBefore = dimmed();
    if (m_askedAt != m_headAskedAt) {
        m_headAskedAt = m_askedAt;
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
        const auto it = std::find_if(m_packs.begin(), m_packs.end(), similar);
        if (it != m_packs.end()) {
            update(**it, line);
            news = false;
        } else {
            create(number, line, noteAnchor());
        }
        changed = true;
        break;
    }
    case LineKind::Header:
        if (!m_atListHead) {
            logLine();
        } else if (!m_packs.empty() && m_packs.front()->isHeader()) {
            update(*m_packs.front(), line);
        } else {
            create(number, line, m_lastPack);
            changed = true;
        }
        break;
    case LineKind::Summary:
        m_atListHead = false;
        if (!m_packs.empty() && m_packs.front()->isSummary()) {
            update(*m_packs.front(), line);
        } else if (const auto it = std::find_if(m_packs.begin(), m_packs.end(),
                                                [&](const auto& p) { return p->isSummary() && similar(p); });
                   it != m_packs.end()) {
            update(**it, line);
            news = false;
        } else {
            create(number, line, m_lastPack);
        }
        changed = true;
        break;
    case LineKind::NotOffer:
        logLine();
        break;
    case LineKind::Pack: {
        m_atListHead = false;
        const auto it =
            std::find_if(m_packs.begin(), m_packs.end(), [number](const auto& p) { return p->number == number; });
        if (it != m_packs.end()) {
            update(**it, line);
            news = false;
        } else {
            create(number, line, m_lastPack);
            ++m_numberedCount;
        }
        changed = true;
        break;
    }
    }

    finishIntake(news, changed);
    lookChanged(imageBefore, dimmedBefore);
}

void Bot::restore(int number, std::string_view text) {
    if (m_packs.size() >= kMaxPacks)
        return;
    const int imageBefore = image();
    const bool dimmedBefore = dimmed();
    bool news = true;
    // Only numbered m_packs are unique by number; a bot may hold several notes, headers or summaries.
    const auto known = number > 0 ? std::find_if(m_packs.begin(), m_packs.end(),
                                                 [number](const auto& p) { return p->number == number; })
                                  : m_packs.end();
    if (known != m_packs.end()) {
        update(**known, text);
        news = false;
    } else {
        create(number, text, number == LineCode::Note ? noteAnchor() : m_lastPack);
        if (number > 0)
            ++m_numberedCount;
    }
    // A restored list is a whole one: what the bot says next answers requests.
    if (number > 0 || number == LineCode::Summary)
        m_atListHead = false;
    finishIntake(news, true);
    lookChanged(imageBefore, dimmedBefore);
}

Pack* Bot::noteAnchor() const {
    return m_lastPack != nullptr && !m_lastPack->isNote() ? m_lastPack : nullptr;
}

void Bot::finishIntake(bool news, bool changed) {
    updateLook(news);
    if (!changed)
        return;
    m_catalogue.offerTextChanged();
    sortLines();
}

void Bot::updateLook(bool news) {
    if (m_packs.size() == 1) {
        m_news = false;
        // The bar counts bots, not lines: a bot whose lines keep merging into one is still one.
        if (!m_answered) {
            m_answered = true;
            m_catalogue.botAnswered();
        }
        if (m_catalogue.autoExpands())
            setExpanded(true);
    }
    if (!m_expanded && news && m_numberedCount > 0)
        m_news = true;
}

void Bot::sortLines() {
    const auto less = [](const Pack* a, const Pack* b) { return packLess(*a, *b); };
    if (std::is_sorted(m_shown.begin(), m_shown.end(), less))
        return;
    m_catalogue.tell([&](CatalogueObserver& o) { o.linesAboutToBeSorted(*this); });
    std::stable_sort(m_shown.begin(), m_shown.end(), less);
    renumber(m_shown, 0);
    m_catalogue.tell([&](CatalogueObserver& o) { o.linesSorted(*this); });
}

void Bot::lookChanged(int imageBefore, bool dimmedBefore) {
    if (image() != imageBefore || dimmed() != dimmedBefore)
        m_catalogue.tell([&](CatalogueObserver& o) { o.botChanged(*this); });
}

void Bot::setExpanded(bool on) {
    const int imageBefore = image();
    m_expanded = on;
    if (on)
        m_news = false;
    m_catalogue.tell([&](CatalogueObserver& o) { o.expansionSet(*this, on); });
    lookChanged(imageBefore, dimmed());
}

void Bot::expansionChanged(bool on) {
    const int imageBefore = image();
    m_expanded = on;
    if (on)
        m_news = false;
    lookChanged(imageBefore, dimmed());
}

void Bot::setMarked(bool on) {
    if (m_marked == on)
        return;
    m_marked = on;
    m_catalogue.tell([&](CatalogueObserver& o) { o.botChanged(*this); });
}

} // namespace packhound
