/*
 * Turns the tree's selection into requests to the session and keeps the two buttons in step with
 * it. A changed selection passes through selectionChanged, which weighs the buttons once for each
 * newly chosen entry; a click or Enter then looks the entry up again in the model and hands it to
 * Asking. The tree must already show its model at construction, because setting a model later
 * gives the view another selection model, which nothing here listens to.
 */
#include "mainwindow/requests.h"

#include "catalogue/bot.h"
#include "catalogue/pack.h"
#include "cataloguemodel/cataloguemodel.h"
#include "session/asking.h"

#include <QAbstractButton>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTreeView>

#include <cstdint>

namespace packhound {

Requests::Requests(Asking& asking, QTreeView& tree, const CatalogueModel& model, QAbstractButton& askButton,
                   QAbstractButton& getButton, QObject* parent)
    : QObject(parent), m_asking(asking), m_tree(tree), m_model(model), m_askButton(askButton),
      m_getButton(getButton) {
    connect(&m_askButton, &QAbstractButton::clicked, this, &Requests::askSelected);
    connect(&m_getButton, &QAbstractButton::clicked, this, &Requests::getSelected);
    connect(m_tree.selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &Requests::selectionChanged);
    // Enter is taken from the key itself, not from the view's "activated": a desktop with
    // single-click activation sends that on every click, and a double-click sends it too, and
    // neither may request a pack.
    m_tree.installEventFilter(this);
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
        // Forgotten first, or an entry equal to the last one would make selectionChanged return
        // early and leave the buttons as they were.
        m_chosen.reset();
        selectionChanged();
    });
}

bool Requests::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_tree && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad's Enter carries KeypadModifier, so that one is masked out; with Ctrl, Shift
        // or Alt held the key goes on to the view. The button's state is tested because
        // getSelected does not test it.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            m_model.packAt(selected()) != nullptr && m_getButton.isEnabled()) {
            getSelected();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QModelIndex Requests::selected() const {
    // An empty selection gives an invalid index, for which the callers rely on the model's
    // lookups.
    return m_tree.selectionModel()->selectedIndexes().value(0);
}

void Requests::asked() {
    m_askButton.setEnabled(false);
    m_askButton.setToolTip(QStringLiteral("Asked; select the bot anew to ask it again"));
}

void Requests::askSelected() {
    if (Bot* bot = m_model.botAt(selected()))
        m_asking.ask(*bot);
}

void Requests::getSelected() {
    if (const Pack* pack = m_model.packAt(selected()))
        m_asking.get(*pack);
}

void Requests::selectionChanged() {
    const QModelIndex entry = selected();
    const CatalogueEntry chosen = m_model.entryAt(entry);
    // Without this, a selection reported anew for the same bot would enable the button that
    // asked() has just disabled.
    if (m_chosen && *m_chosen == chosen)
        return;
    m_chosen = chosen;
    if (const Pack* pack = m_model.packAt(entry)) {
        // Number 0 can be requested, -1 cannot.
        m_getButton.setEnabled(pack->number >= 0);
        m_askButton.setEnabled(false);
    } else if (const Bot* bot = m_model.botAt(entry)) {
        const std::int64_t wait = m_asking.secondsUntilAskable(*bot);
        // The wait is read once, at selection: 0 enables the button, while 30 disables it and puts
        // "30 s" in the tip. No timer counts it down.
        m_askButton.setEnabled(wait <= 0);
        // A greyed "&Ask" says why, and when it comes back.
        m_askButton.setToolTip(
            wait <= 0 ? QString::fromLatin1(kAskTip)
                      : QStringLiteral("%1 was asked a moment ago; it can be asked again in %2 s, "
                                       "once it is selected anew")
                            .arg(QString::fromLatin1(bot->nick.c_str()))
                            .arg(wait));
        m_getButton.setEnabled(false);
    } else {
        m_askButton.setEnabled(false);
        m_getButton.setEnabled(false);
    }
}

} // namespace packhound
