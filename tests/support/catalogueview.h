#pragma once

// The window's bot tree as tests read it: rows of the catalogue's model and what they show.

#include "catalogue/catalogue.h"
#include "cataloguemodel/cataloguemodel.h"

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QString>

#include <functional>
#include <string>

namespace packhound::test {

/// The row of the bot of that nick, once the model has published what came; invalid when there
/// is none.
inline QModelIndex rowOf(CatalogueModel& model, const std::string& nick) {
    model.publishNow();
    const Bot* bot = model.catalogue().find(nick);
    return bot != nullptr ? model.indexOf(*bot) : QModelIndex();
}

inline bool isBold(const QModelIndex& index) {
    return index.data(Qt::FontRole).value<QFont>().bold();
}

inline QImage shownIcon(const QModelIndex& index) {
    return index.data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage();
}

inline QString textOf(const QModelIndex& index) {
    return index.data().toString();
}

/// Every row in pre-order, one line each, indented two spaces a level, open or not.
inline std::string treeText(const QAbstractItemModel& model) {
    std::string text;
    const std::function<void(const QModelIndex&, int)> add = [&](const QModelIndex& parent, int depth) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            text += std::string(static_cast<std::size_t>(2 * depth), ' ') +
                    textOf(index).toLatin1().toStdString() + '\n';
            add(index, depth + 1);
        }
    };
    add(QModelIndex(), 0);
    return text;
}

/// The line of pack `number` ("#N ...") of the bot of that nick, or of the first bot that has
/// one when no nick is given; invalid when there is none.
inline QModelIndex packRow(const QAbstractItemModel& model, int number, const QString& nick = QString()) {
    const QString start = QStringLiteral("#%1 ").arg(number);
    for (int bot = 0; bot < model.rowCount(); ++bot) {
        const QModelIndex botRow = model.index(bot, 0);
        if (!nick.isEmpty() && textOf(botRow) != nick)
            continue;
        for (int line = 0; line < model.rowCount(botRow); ++line) {
            const QModelIndex lineRow = model.index(line, 0, botRow);
            if (textOf(lineRow).startsWith(start))
                return lineRow;
        }
    }
    return {};
}

} // namespace packhound::test
