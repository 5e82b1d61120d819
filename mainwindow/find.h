#pragma once

class QString;
class QTreeView;

namespace packhound {

class CatalogueModel;

/// One press of "Find Next >>" over the bot tree: from the entry after the selection, in pre-order
/// and wrapping round, selects the first entry whose text holds `text` (case ignored) as if the user
/// had clicked it, expanding and scrolling so that it shows. Bots (the top level) count only with
/// includeNicks. When nothing qualifies nothing changes. It searches the catalogue's own text.
void findNextItem(QTreeView& tree, const CatalogueModel& model, const QString& text, bool includeNicks);

} // namespace packhound
