#include "mainwindow/requests.h"

#include "catalogue/bot.h"
#include "catalogue/cataloguehost.h"
#include "catalogue/pack.h"
#include "mainwindow/qtbottree.h"
#include "session/asking.h"

#include <QAbstractButton>
#include <QTreeWidget>

#include <cstdint>

namespace packhound {

namespace {

RecordRef selectedRecord(const QTreeWidget& tree) {
    const QList<QTreeWidgetItem*> selected = tree.selectedItems();
    return selected.isEmpty() ? RecordRef{} : QtBotTree::recordOf(selected.first());
}

} // namespace

Requests::Requests(Asking& asking, const CatalogueHost& host, QTreeWidget& tree, QAbstractButton& askButton,
                   QAbstractButton& getButton, QObject* parent)
    : QObject(parent), m_asking(asking), m_host(host), m_tree(tree), m_askButton(askButton), m_getButton(getButton) {
    connect(&m_askButton, &QAbstractButton::clicked, this, &Requests::askSelected);
    connect(&m_getButton, &QAbstractButton::clicked, this, &Requests::getSelected);
    connect(&m_tree, &QTreeWidget::itemSelectionChanged, this, &Requests::selectionChanged);
}

void Requests::asked() {
    m_askButton.setEnabled(false);
    m_askButton.setToolTip(QStringLiteral("Asked; select the bot anew to ask it again"));
}

void Requests::askSelected() {
    const RecordRef record = selectedRecord(m_tree);
    if (Bot* const* bot = std::get_if<Bot*>(&record))
        m_asking.ask(**bot);
}

void Requests::getSelected() {
    const RecordRef record = selectedRecord(m_tree);
    if (Pack* const* pack = std::get_if<Pack*>(&record))
        m_asking.get(**pack);
}

void Requests::selectionChanged() {
    const RecordRef record = selectedRecord(m_tree);
    if (Pack* const* pack = std::get_if<Pack*>(&record)) {
        m_getButton.setEnabled((*pack)->number >= 0);
        m_askButton.setEnabled(false);
    } else if (Bot* const* bot = std::get_if<Bot*>(&record)) {
        const std::int64_t wait = (*bot)->askedAt + Asking::kAskAgainSeconds + 1 - m_host.now();
        m_askButton.setEnabled(wait <= 0);
        // A greyed "&Ask" says why, and when it comes back.
        m_askButton.setToolTip(wait <= 0 ? QString::fromLatin1(kAskTip)
                                         : QStringLiteral("%1 was asked a moment ago; it can be asked again in %2 s, "
                                                          "once it is selected anew")
                                               .arg(QString::fromLatin1((*bot)->nick.c_str()))
                                               .arg(wait));
        m_getButton.setEnabled(false);
    } else {
        m_askButton.setEnabled(false);
        m_getButton.setEnabled(false);
    }
}

} // namespace packhound
