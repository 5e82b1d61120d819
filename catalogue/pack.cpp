#include "catalogue/pack.h"

#include "catalogue/bot.h"
#include "catalogue/intake.h"

namespace packhound {

namespace {

bool caretAmongFirstThree(std::string_view line) { return line.substr(0, 3).find('^') != line.npos; }

} // namespace

Pack::Pack(Bot& bot, std::string_view line, const Pack* anchor) : Pack(bot, classifyLine(line), line, anchor) {}

Pack::Pack(Bot& bot, int kind, std::string_view line, const Pack* anchor) : text(line), number(kind), owner(bot) {
    BotTree& tree = owner.tree();
    // "After the anchor" only works among the bot's direct entries; an anchor that hangs below
    // another pack sends the new entry to the end.
    const bool anchorIsDirect = anchor != nullptr && anchor->continues == nullptr;
    BotTree::Position position = BotTree::Position::Last;
    TreeItem parent = owner.treeItem;
    TreeItem after = TreeItem::None;
    int image = TreeImage::TextLine;

    if (isHeader() || isSummary()) {
        position = BotTree::Position::First;
    } else if (isNote() && anchor != nullptr && caretAmongFirstThree(line) && !anchor->isNote()) {
        parent = anchor->treeItem;
        continues = anchor;
    } else {
        if (isNumbered())
            image = TreeImage::NumberedPack;
        if (anchorIsDirect) {
            position = BotTree::Position::After;
            after = anchor->treeItem;
        }
    }
    treeItem = tree.insertItem(parent, position, after, text, image);
    tree.setRecord(treeItem, this);
}

void Pack::update(std::string_view line) {
    text = line;
    owner.tree().setText(treeItem, text);
}

bool Pack::isNote() const { return number == LineKind::Note; }
bool Pack::isHeader() const { return number == LineKind::Header; }
bool Pack::isSummary() const { return number == LineKind::Summary; }

bool packLess(const Pack& a, const Pack& b) {
    // Headers first and summaries last; among the rest notes (-1) precede numbered packs, which
    // ascend. Headers among themselves, and summaries, keep their order.
    auto rank = [](const Pack& p) { return p.isHeader() ? 0 : p.isSummary() ? 2 : 1; };
    if (rank(a) != rank(b))
        return rank(a) < rank(b);
    return rank(a) == 1 && a.number < b.number;
}

} // namespace packhound
