#include "catalogue/bot.h"

#include "botline/botline.h"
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
    : nick(botNick), m_catalogue(catalogue), m_marked(channel == kHighlightChannel),
      m_channel(m_marked ? std::string_view() : channel) {}

Bot::~Bot() = default;

bool Bot::accepts(std::string_view text) const {
    return text.size() >= 2 && m_packs.size() < m_catalogue.linesPerBot();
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
    const Pack probe(const_cast<Bot&>(*this), number, {}, {}, nullptr);
    const auto less = [](const Pack* a, const Pack* b) { return packLess(*a, *b); };
    const auto lower = std::lower_bound(m_shown.begin(), m_shown.end(), &probe, less) - m_shown.begin();
    const auto upper = std::upper_bound(m_shown.begin(), m_shown.end(), &probe, less) - m_shown.begin();
    return std::clamp(place, static_cast<std::size_t>(lower), static_cast<std::size_t>(upper));
}

Pack& Bot::create(int number, std::string_view line, std::string_view kept, const BotLine& parsed,
                  Pack* anchor) {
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
    m_packs.push_back(std::make_unique<Pack>(*this, number, line, kept, continued));
    m_lastPack = m_packs.back().get();
    m_lastPack->setFields(parsed);
    auto& siblings = continued != nullptr ? continued->continuations : m_shown;
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(place), m_lastPack);
    renumber(siblings, place);
    m_catalogue.tell([&](CatalogueObserver& o) { o.lineAdded(*m_lastPack); });
    return *m_lastPack;
}

void Bot::update(Pack& pack, std::string_view line, std::string_view kept, const BotLine& parsed) {
    pack.setText(line, kept);
    pack.setFields(parsed);
    m_catalogue.tell([&](CatalogueObserver& o) { o.lineChanged(pack); });
}

void Bot::intake(std::string_view text) {
    intake(text, parseBotLine(text));
}

void Bot::intake(std::string_view text, const BotLine& parsed) {
    if (parsed.kind == BotLineKind::Status) {
        m_status = BotStatus{parsed.slots,      parsed.slotsTotal, parsed.queue,
                             parsed.queueTotal, parsed.record,     m_catalogue.now()};
        m_catalogue.tell([&](CatalogueObserver& o) { o.statusChanged(*this); });
    }
    // A full list still takes a status line into the header it holds.
    const bool full = !accepts(text);
    if (full && !(text.size() >= 2 && parsed.kind == BotLineKind::Status && m_statusLine != nullptr))
        return;
    const std::string line = normaliseLine(text);
    // Names beyond ASCII are shown as they came; only the normalised line is classified and merged.
    const std::string keptText = hasHighBytes(text) ? keepLine(text) : std::string();
    const std::string_view kept = keptText.empty() ? std::string_view(line) : std::string_view(keptText);
    const int number = classifyLine(line);
    const LineKind kind = lineKindOf(number);
    if (full && kind != LineKind::Header)
        return;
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
            update(**it, line, kept, parsed);
            news = false;
        } else {
            create(number, line, kept, parsed, noteAnchor());
        }
        changed = true;
        break;
    }
    case LineKind::Header: {
        // Replies, announcements and search hits that look like headers are no part of a list.
        const bool status = parsed.kind == BotLineKind::Status;
        const bool ofList = status || parsed.kind == BotLineKind::None;
        Pack* const front = !m_packs.empty() && m_packs.front()->isHeader() ? m_packs.front().get() : nullptr;
        Pack* const header = status && m_statusLine != nullptr ? m_statusLine : front;
        if (!ofList || (!status && (!m_atListHead || (header != nullptr && header == m_statusLine)))) {
            logLine();
        } else if (header != nullptr) {
            update(*header, line, kept, parsed);
            if (status)
                m_statusLine = header;
        } else if (accepts(text)) {
            Pack& created = create(number, line, kept, parsed, m_lastPack);
            if (status)
                m_statusLine = &created;
            changed = true;
        }
        break;
    }
    case LineKind::Summary:
        m_atListHead = false;
        if (!m_packs.empty() && m_packs.front()->isSummary()) {
            update(*m_packs.front(), line, kept, parsed);
        } else if (const auto it = std::find_if(m_packs.begin(), m_packs.end(),
                                                [&](const auto& p) { return p->isSummary() && similar(p); });
                   it != m_packs.end()) {
            update(**it, line, kept, parsed);
            news = false;
        } else {
            create(number, line, kept, parsed, m_lastPack);
        }
        changed = true;
        break;
    case LineKind::NotOffer:
        logLine();
        break;
    case LineKind::Pack: {
        m_atListHead = false;
        const auto it = std::find_if(m_packs.begin(), m_packs.end(),
                                     [number](const auto& p) { return p->number == number; });
        if (it != m_packs.end()) {
            update(**it, line, kept, parsed);
            news = false;
        } else {
            create(number, line, kept, parsed, m_lastPack);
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
    if (m_packs.size() >= m_catalogue.linesPerBot())
        return;
    const int imageBefore = image();
    const bool dimmedBefore = dimmed();
    bool news = true;
    // Only numbered m_packs are unique by number; a bot may hold several notes, headers or summaries.
    const auto known = number > 0 ? std::find_if(m_packs.begin(), m_packs.end(),
                                                 [number](const auto& p) { return p->number == number; })
                                  : m_packs.end();
    // A file holds the kept line; the normalised one is that without its bytes above 127. Older
    // files hold only bytes up to 127, which come back exactly as they were.
    const std::string normalised = hasHighBytes(text) ? normaliseLine(text) : std::string(text);
    const BotLine parsed = parseBotLine(text);
    if (known != m_packs.end()) {
        update(**known, normalised, text, parsed);
        news = false;
    } else {
        Pack& created =
            create(number, normalised, text, parsed, number == LineCode::Note ? noteAnchor() : m_lastPack);
        // A saved status line stays the header; the status itself is not news of now.
        if (number == LineCode::Header && parsed.kind == BotLineKind::Status)
            m_statusLine = &created;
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
