#include "catalogue/pack.h"

#include "catalogue/intake.h"

namespace packhound {

Pack::Pack(Bot& bot, int kind, std::string_view line, Pack* continued)
    : text(line), number(kind), owner(bot), continues(continued) {}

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
    return rank(a) == 1 && a.number < b.number;
}

} // namespace packhound
