#pragma once

// The catalogue's shown state is checked twice through these harnesses: as the catalogue keeps
// it, and as a view of its model shows it. Each gives a uniform picture of what it shows.

#include "catalogue/catalogue.h"
#include "catalogue/cataloguewalk.h"
#include "cataloguemodel/cataloguemodel.h"

#include <QTreeView>

#include <memory>
#include <string>

namespace packhound::test {

// One line per entry in display order: indent, text, then [image and flags].
inline std::string describeRow(int depth, const std::string& text, int image, bool dimmed, bool bold,
                               bool expanded) {
    std::string row(static_cast<std::size_t>(depth) * 2, ' ');
    row += text + " [" + std::to_string(image);
    if (dimmed)
        row += " dim";
    if (bold)
        row += " bold";
    if (expanded)
        row += " open";
    return row + "]\n";
}

/// The catalogue's own state: order, pictures, dimming, marks and which bots are open.
class CatalogueHarness {
public:
    explicit CatalogueHarness(Catalogue& catalogue) : m_catalogue(catalogue) {}
    /// The user opens or closes the bot's list.
    void userExpands(Bot& bot, bool on) { bot.expansionChanged(on); }
    std::string picture() const {
        std::string out;
        walkCatalogue(m_catalogue, [&out](CatalogueEntry e, int depth) {
            if (e.pack != nullptr)
                out += describeRow(depth, e.pack->text, e.pack->image(), false, false, false);
            else
                out += describeRow(depth, e.bot->nick, e.bot->image(), e.bot->dimmed(), e.bot->isMarked(),
                                   e.bot->isExpanded());
        });
        return out;
    }

private:
    Catalogue& m_catalogue;
};

/// What a view of the catalogue's model shows: rows, their roles, and the view's open bots, which
/// follow the program's openings as the window's view does.
class ModelHarness {
public:
    explicit ModelHarness(Catalogue& catalogue) : m_model(catalogue) {
        m_view.setHeaderHidden(true);
        m_view.setModel(&m_model);
        QObject::connect(&m_model, &CatalogueModel::expansionRequested,
                         [this](const QModelIndex& bot, bool on) { m_view.setExpanded(bot, on); });
        // As the window's tree does, the view tells the bot what the user did.
        QObject::connect(&m_view, &QTreeView::expanded, [this](const QModelIndex& index) {
            if (Bot* bot = m_model.botAt(index))
                bot->expansionChanged(true);
        });
        QObject::connect(&m_view, &QTreeView::collapsed, [this](const QModelIndex& index) {
            if (Bot* bot = m_model.botAt(index))
                bot->expansionChanged(false);
        });
    }
    /// The user opens or closes the bot's list in the view.
    void userExpands(Bot& bot, bool on) {
        m_model.publishNow();
        m_view.setExpanded(m_model.indexOf(bot), on);
    }
    /// What the view shows once the model published what came.
    std::string picture() {
        m_model.publishNow();
        std::string out;
        describe(QModelIndex(), 0, out);
        return out;
    }
    CatalogueModel& model() { return m_model; }
    QTreeView& view() { return m_view; }

private:
    void describe(const QModelIndex& parent, int depth, std::string& out) const {
        for (int row = 0; row < m_model.rowCount(parent); ++row) {
            const QModelIndex index = m_model.index(row, 0, parent);
            out += describeRow(depth, index.data().toString().toLatin1().toStdString(),
                               index.data(CatalogueModel::ImageRole).toInt(),
                               index.data(CatalogueModel::DimmedRole).toBool(),
                               index.data(Qt::FontRole).value<QFont>().bold(), m_view.isExpanded(index));
            describe(index, depth + 1, out);
        }
    }

    CatalogueModel m_model;
    QTreeView m_view;
};

} // namespace packhound::test
