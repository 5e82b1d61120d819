/*
 * Lists the engine's requests and passes the user's choices for the current one back to it. The
 * list is filled once from the engine at construction; after that, changes come in through update
 * and reach the view by way of the model. The action buttons are weighed again when another row
 * becomes current or when shown data changes. The context menu takes its first three entries from
 * those buttons, so their rules for being enabled stand in one place, enableActions.
 */
#include "mainwindow/transferspanel.h"

#include "mainwindow/transfersmodel.h"
#include "session/requestengine.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace packhound {

TransfersPanel::TransfersPanel(RequestEngine& engine, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_model(new TransfersModel(this)) {
    setObjectName(QStringLiteral("transfers"));
    m_view = new QTreeView(this);
    m_view->setObjectName(QStringLiteral("transfersView"));
    m_view->setModel(m_model);
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The last column, Why, takes the remaining width.
    m_view->header()->setStretchLastSection(true);
    m_view->setColumnWidth(TransfersModel::File, 220);

    const auto button = [this](const char* name, const QString& text) {
        auto* made = new QPushButton(text, this);
        made->setObjectName(QLatin1StringView(name));
        return made;
    };
    m_cancel = button("transfersCancel", tr("&Cancel"));
    m_retry = button("transfersRetry", tr("&Retry"));
    m_anotherCopy = button("transfersAnotherCopy", tr("Try another &copy"));
    m_openFolder = button("transfersOpenFolder", tr("Open &folder"));
    m_openFolder->setToolTip(
        tr("Opens the folder the client saved the file to, once the client tells where"));
    m_openFolder->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_cancel, m_retry, m_anotherCopy, m_openFolder})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);

    m_model->reset(engine.requests());
    connect(m_cancel, &QPushButton::clicked, this, &TransfersPanel::cancelChosen);
    connect(m_retry, &QPushButton::clicked, this, &TransfersPanel::retryChosen);
    connect(m_anotherCopy, &QPushButton::clicked, this, &TransfersPanel::tryAnotherCopyOfChosen);
    connect(m_view, &QWidget::customContextMenuRequested, this, &TransfersPanel::showMenu);
    // The selection model exists only once the view has its model, so this must follow setModel.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TransfersPanel::enableActions);
    // A request can change state while its row stays current, which currentRowChanged does not
    // report.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TransfersPanel::enableActions);
    // Sets the buttons' first state, as no signal has done so yet.
    enableActions();
}

TransfersPanel::~TransfersPanel() = default;

void TransfersPanel::update(const Request& request) {
    m_model->update(request);
}

void TransfersPanel::choose(std::int64_t id) {
    const int row = m_model->rowOf(id);
    // An id that is not shown leaves the present choice alone. Otherwise the new current row also
    // refreshes the buttons through currentRowChanged.
    if (row >= 0)
        m_view->setCurrentIndex(m_model->index(row, 0));
}

// Points into the model's copies, which an update may overwrite or move. Each action therefore
// looks the request up anew, and does nothing when no row is current.
const Request* TransfersPanel::chosen() const {
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? m_model->requestAt(current.row()) : nullptr;
}

void TransfersPanel::cancelChosen() {
    if (const Request* request = chosen())
        m_engine.cancel(request->id);
}

void TransfersPanel::retryChosen() {
    if (const Request* request = chosen())
        m_engine.retry(request->id);
}

void TransfersPanel::tryAnotherCopyOfChosen() {
    if (const Request* request = chosen())
        m_engine.tryAnotherCopy(request->id);
}

void TransfersPanel::setFailoverOfChosen(bool on) {
    if (const Request* request = chosen())
        m_engine.setFailover(request->id, on);
}

void TransfersPanel::enableActions() {
    const Request* request = chosen();
    // Finished and open are separate tests: a request that is neither can be cancelled, retried
    // and moved alike.
    m_cancel->setEnabled(request != nullptr && !isFinished(request->state));
    m_retry->setEnabled(request != nullptr && !isOpen(request->state));
    m_anotherCopy->setEnabled(request != nullptr && !isFinished(request->state));
}

void TransfersPanel::showMenu(const QPoint& at) {
    const Request* request = chosen();
    if (request == nullptr)
        return;
    QMenu menu(this);
    for (QPushButton* button : {m_cancel, m_retry, m_anotherCopy}) {
        // The entry clicks the button itself, and Qt ignores a click on a disabled button. If the
        // request changes state while the menu is open, the button's state at that moment decides.
        QAction* action = menu.addAction(button->text(), button, &QPushButton::click);
        action->setEnabled(button->isEnabled());
    }
    menu.addSeparator();
    QAction* failover =
        menu.addAction(tr("Try other bots' copies"), this, &TransfersPanel::setFailoverOfChosen);
    failover->setCheckable(true);
    failover->setChecked(request->failover);
    failover->setEnabled(!isFinished(request->state));
    // The request pointer must not be used after this: the menu's event loop can let the model
    // change. The actions call chosen() again for that reason.
    menu.exec(m_view->viewport()->mapToGlobal(at));
}

} // namespace packhound
