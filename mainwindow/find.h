#pragma once

class QString;
class QTreeWidget;

namespace packhound {

/// One press of "Find Next >>" over the bot tree: from the entry after the selection, in pre-order
/// and wrapping round, selects the first entry whose text holds `text` (case ignored) as if the user
/// had clicked it, expanding and scrolling so that it shows. Bots (the top level) count only with
/// includeNicks. When nothing qualifies nothing changes.
void findNextItem(QTreeWidget& tree, const QString& text, bool includeNicks);

} // namespace packhound
