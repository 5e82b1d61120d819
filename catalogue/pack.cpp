/*
 * Holds one line in up to three forms and orders lines for display. setText() leaves a form empty
 * when it equals the one before it, and kept() and shownText() then fall back to that one.
 * setFields() stores parsed values for offers only.
 */
#include "catalogue/pack.h"

#include "botline/botline.h"
#include "catalogue/intake.h"

namespace packhound {

Pack::Pack(Bot& bot, int kind, std::string_view line, std::string_view kept, Pack* continued)
    : number(kind), owner(bot), continues(continued) {
    setText(line, kept);
}

void Pack::setText(std::string_view line, std::string_view kept) {
    text = line;
    if (kept == line) {
        m_kept.clear();
        m_shown.clear();
        return;
    }
    m_kept = kept;
    m_shown = bytesAsUtf8(kept);
    if (m_shown == m_kept)
        m_shown.clear();
}

void Pack::setFields(const BotLine& line) {
    if (line.kind != BotLineKind::Offer) {
        // A line that was an offer before must not keep its old fields.
        m_offer.reset();
        return;
    }
    m_offer = OfferFields{line.pack,
                          line.gets,
                          line.bytes,
                          line.bytesRange,
                          line.name.value_or(std::string()),
                          line.date.value_or(std::string()),
                          line.group.value_or(std::string())};
}

bool Pack::isNote() const {
    return number == LineCode::Note;
}
bool Pack::isHeader() const {
    return number == LineCode::Header;
}
bool Pack::isSummary() const {
    return number == LineCode::Summary;
}

bool packLess(const Pack& a, const Pack& b) {
    // Headers first and summaries last; among the rest notes (-1) precede numbered packs, which
    // ascend. Headers among themselves, and summaries, keep their order.
    auto rank = [](const Pack& p) { return p.isHeader() ? 0 : p.isSummary() ? 2 : 1; };
    if (rank(a) != rank(b))
        return rank(a) < rank(b);
    // Equal numbers, such as two notes at -1, compare false both ways, which lets a stable sort
    // keep their order.
    return rank(a) == 1 && a.number < b.number;
}

} // namespace packhound
