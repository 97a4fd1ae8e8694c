/*
 * Shows the category tree as an item model and turns typing and choosing into delayed actions.
 * Typed text restarts one delay, after which the tree is filtered; a chosen category restarts
 * another, after which the host's callbacks list its firms. Both delays start only once
 * StartTimers has been called. The model points straight into the nodes of m_tree, so each change
 * to the tree first empties the model, then alters the nodes, then attaches them again.
 */
#include "directory/rubricator.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "directory/html_views.h"

namespace urbis::directory {

// ---- the model ------------------------------------------------------------------------------------

void TCategoryTreeModel::SetNodes(const std::vector<TCategoryNode>* nodes) {
    // The items keep raw pointers into the caller's vectors, so the nodes must not move or be
    // freed while attached. The reset tells views to drop their indexes, and null simply leaves
    // the model empty.
    beginResetModel();
    m_items.clear();
    m_roots = 0;
    if (nodes) {
        m_roots = static_cast<int>(nodes->size());
        AddChildren(*nodes, -1);
    }
    endResetModel();
}

// Siblings are numbered in one run before any of their children, so the child at row r is item
// FirstChild + r. Top categories A (children a1, a2) and B (child b1) become A=0, B=1, a1=2, a2=3,
// b1=4, with FirstChild 2 for A and 4 for B.
void TCategoryTreeModel::AddChildren(const std::vector<TCategoryNode>& nodes, int parent) {
    const int first = static_cast<int>(m_items.size());
    for (size_t i = 0; i < nodes.size(); ++i) m_items.push_back({&nodes[i], parent, static_cast<int>(i), -1});
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].Children.empty()) continue;
        const int item = first + static_cast<int>(i);
        // Addressed by number, because the push_back calls in the recursion may reallocate m_items
        // and leave a reference dangling.
        m_items[static_cast<size_t>(item)].FirstChild = static_cast<int>(m_items.size());
        AddChildren(nodes[i].Children, item);
    }
}

const TCategoryNode* TCategoryTreeModel::Node(const QModelIndex& index) const {
    // The range check cannot tell an index of an earlier tree whose number still fits, so indexes
    // must not be kept across SetNodes.
    if (!index.isValid() || index.internalId() >= m_items.size()) return nullptr;
    return m_items[index.internalId()].Node;
}

QModelIndex TCategoryTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // A leaf has a row count of 0 and is turned away here, so its FirstChild of -1 is never used.
    if (column != 0 || row < 0 || row >= rowCount(parent)) return {};
    // Top categories are numbered first, so their row is also their item number.
    if (!parent.isValid()) return createIndex(row, 0, static_cast<quintptr>(row));
    const TItem& p = m_items[parent.internalId()];
    return createIndex(row, 0, static_cast<quintptr>(p.FirstChild + row));
}

QModelIndex TCategoryTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() >= m_items.size()) return {};
    const int parent = m_items[child.internalId()].Parent;
    if (parent < 0) return {};
    // Qt expects the parent's row among its own siblings, which is why each item stores its row.
    return createIndex(m_items[static_cast<size_t>(parent)].Row, 0, static_cast<quintptr>(parent));
}

int TCategoryTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return m_roots;
    // By Qt's convention only column 0 has children.
    if (parent.column() != 0) return 0;
    const TCategoryNode* node = Node(parent);
    return node ? static_cast<int>(node->Children.size()) : 0;
}

int TCategoryTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool TCategoryTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant TCategoryTreeModel::data(const QModelIndex& index, int role) const {
    const TCategoryNode* node = Node(index);
    if (!node) return {};
    if (role == Qt::DisplayRole) return node->Text;
    if (role == Qt::UserRole) return node->Data.ID;
    return {};
}

// ---- the panel's delays ------------------------------------------------------------------------------

TPanelDelay::TPanelDelay(QObject* parent, int intervalMs, bool singleShot, std::function<void()> onTimeout)
    : m_timer(new QTimer(parent)), m_interval(intervalMs), m_singleShot(singleShot), m_onTimeout(std::move(onTimeout)) {
    // The timer belongs to the parent object, so this class does not delete it.
    m_timer->setInterval(intervalMs);
    m_timer->setSingleShot(singleShot);
    // The handler captures this, so the delay must stay at the address where it was built and must
    // not be copied or moved.
    QObject::connect(m_timer, &QTimer::timeout, parent, [this] { m_onTimeout(); });
}

void TPanelDelay::Start() {
    // Starting a running delay begins its interval again, on the timer as on the clock, so a burst
    // of calls leads to one action after the last of them.
    if (!m_now) return m_timer->start();
    m_active = true;
    m_due = m_now() + m_interval;
}

void TPanelDelay::Stop() {
    m_timer->stop();
    m_active = false;
}

bool TPanelDelay::IsActive() const { return m_now ? m_active : m_timer->isActive(); }

int TPanelDelay::RemainingTime() const {
    if (!m_now) return m_timer->remainingTime();
    // An overdue delay reports 0 until Poll fires it. The -1 matches what QTimer returns when it
    // is not running.
    return m_active ? static_cast<int>(std::max<int64_t>(0, m_due - m_now())) : -1;
}

void TPanelDelay::UseClock(std::function<int64_t()> now) {
    // Read before the clock is swapped, because IsActive looks at the timer or at the flag
    // depending on m_now. A running delay starts over with its full interval; an empty function
    // goes back to the timer.
    const bool running = IsActive();
    m_timer->stop();
    m_now = std::move(now);
    m_active = false;
    if (running) Start();
}

void TPanelDelay::Poll() {
    if (!m_now) return;
    // A repeating delay fires once for each interval that has passed.
    while (m_active && m_now() >= m_due) {
        if (m_singleShot) m_active = false;
        else m_due += m_interval;
        m_onTimeout();
    }
}

// ---- the panel ------------------------------------------------------------------------------------

QString TFrameRubrikator::Example() { return tr("Пример ввода: кафе окна двери"); }

TFrameRubrikator::TFrameRubrikator(QWidget* parent)
    : QWidget(parent), m_model(new TCategoryTreeModel(this)), m_edit(new QLineEdit(this)), m_view(new THtmlTree(this)),
      m_timer1(this, kSelectionDelayMs, false, [this] { Timer1Timer(); }),
      m_timer2(this, kFilterDelayMs, true, [this] { Timer2Timer(); }) {
    m_edit->setObjectName(QStringLiteral("sEdit1"));
    m_edit->setPlaceholderText(Example());
    m_edit->setToolTip(Example().replace(QStringLiteral(": "), QStringLiteral(":\n")));
    m_edit->installEventFilter(this);
    m_view->setObjectName(QStringLiteral("TreeView"));
    // Setting a model gives the view a new selection model, so this must come before the
    // connection to it below. Later changes reset this same model, which keeps that connection
    // alive.
    m_view->setModel(m_model);
    // Mouse events of a scrolling view arrive at its viewport, not at the view itself.
    m_view->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit);
    layout->addWidget(m_view, 1);

    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { TreeViewChange(current); });
    // textChanged also reports text set by code, so SetFilterText takes the same delayed path as
    // typing.
    connect(m_edit, &QLineEdit::textChanged, this, &TFrameRubrikator::sEdit1Change);
}

TFrameRubrikator::~TFrameRubrikator() {
    // The view outlives nothing it shows.
    m_view->setModel(nullptr);
}

void TFrameRubrikator::UseClock(std::function<int64_t()> now) {
    m_timer1.UseClock(now);
    m_timer2.UseClock(std::move(now));
}

void TFrameRubrikator::PollDelays() {
    // The choice is polled first: if filtering then selects a category, that choice waits its full
    // delay and is not acted on in the same poll.
    m_timer1.Poll();
    m_timer2.Poll();
}

void TFrameRubrikator::StartTimers() {
    if (m_timersStarted) return;
    m_timersStarted = true;
    m_timer2.Start();
    // A choice made earlier was only noted, and its delay begins now.
    if (m_choiceWaiting) m_timer1.Start();
    m_choiceWaiting = false;
}

// ---- building and filtering ----------------------------------------------------------------------------

bool TFrameRubrikator::BuildTree(data::TDM& dm) {
    // Detached first, since rebuilding replaces the nodes the model points to. The result is shown
    // even when reading fails, so the view always matches m_tree.
    m_model->SetNodes(nullptr);
    const bool read = m_tree.BuildTree(dm);
    ShowTree(TCategoryTree::TFilterResult::Restored);
    return read;
}

void TFrameRubrikator::BuildTree(const std::vector<TCategoryRow>& rows) {
    m_model->SetNodes(nullptr);
    m_tree.BuildTree(rows);
    ShowTree(TCategoryTree::TFilterResult::Restored);
}

void TFrameRubrikator::FreeTree() {
    m_model->SetNodes(nullptr);
    m_tree.FreeTree();
}

void TFrameRubrikator::FilterTree(const QString& text) {
    m_model->SetNodes(nullptr);
    // The filter has finished before ShowTree attaches the nodes. The example text counts as blank
    // and brings back the whole tree.
    ShowTree(m_tree.FilterTree(text == Example() ? QString() : text));
}

void TFrameRubrikator::ShowTree(TCategoryTree::TFilterResult shown) {
    m_model->SetNodes(&m_tree.Nodes());
    if (shown == TCategoryTree::TFilterResult::Restored) {
        // Nothing is selected here, so restoring the tree does not choose a category.
        m_view->collapseAll();
        return;
    }
    m_view->expandAll();
    // Selecting the first node goes through TreeViewChange: a leaf is chosen and its firms are
    // listed after the delay, while a node with children usually just stands open.
    m_view->setCurrentIndex(m_model->index(0, 0));
    m_view->viewport()->update();
}

QString TFrameRubrikator::FilterText() const {
    return m_edit->text() == Example() ? QString() : m_edit->text();
}

void TFrameRubrikator::SetFilterText(const QString& text) { m_edit->setText(text); }

// ---- choosing a category --------------------------------------------------------------------------------

void TFrameRubrikator::TreeViewChange(const QModelIndex& current) {
    // Lets the host build and fill the tree without a selection change counting as the user's
    // choice.
    if (!m_enabled || m_tree.Empty()) return;
    const TCategoryNode* node = m_model->Node(current);
    // A category with sub-categories only opens, unless firms are linked to
    // it itself (data built before every firm had a category without
    // children): then it lists them too.
    if (!node || (m_model->hasChildren(current) && !node->Data.HasOwnFirms)) return;
    m_selectedCategory = node->Data.ID;
    if (OnCurrentCategory) OnCurrentCategory(node->Data.ID);
    // Each new choice restarts the delay, so moving quickly through the tree lists only the
    // category it stops at.
    if (m_timersStarted) m_timer1.Start();
    else m_choiceWaiting = true;
}

void TFrameRubrikator::Timer1Timer() {
    // A locked tree keeps the choice until the user clicks it; the timer goes on ticking.
    if (m_treeLocked || m_searchBusy) return;
    // A negative category means none: the firm list is cleared once and the ticking ends.
    if (m_selectedCategory < 0) {
        if (OnClearFirmList) OnClearFirmList();
        m_timer1.Stop();
        return;
    }
    // Blocks a second entry should a callback let events run. The guard object clears the flag on
    // leaving, even when a callback throws.
    m_searchBusy = true;
    struct TClearBusy {
        bool& busy;
        ~TClearBusy() { busy = false; }
    } clearBusy{m_searchBusy};
    if (OnShowCategoryFirms) OnShowCategoryFirms(m_selectedCategory);
    // Follows the listing, still under the busy flag.
    if (OnRenewMarkers) OnRenewMarkers();
    m_timer1.Stop();
}

// ---- the filter field -------------------------------------------------------------------------------------

void TFrameRubrikator::Timer2Timer() {
    if (m_filterBusy) return;
    m_filterBusy = true;
    FilterTree(FilterText());
    m_filterBusy = false;
}

void TFrameRubrikator::sEdit1Change() {
    // Text typed before the timers run is not lost, because StartTimers starts this delay itself
    // and the filter reads the field when it fires.
    if (m_enabled && m_timersStarted) m_timer2.Start();
}

void TFrameRubrikator::sEdit1Click() {
    // A click removes the example if it stands there as real text; other text is selected whole,
    // so that typing replaces it.
    if (m_edit->text() == Example()) m_edit->clear();
    else m_edit->selectAll();
    QToolTip::showText(m_edit->mapToGlobal(QPoint(0, m_edit->height())), m_edit->toolTip(), m_edit);
}

void TFrameRubrikator::sEdit1KeyUp() {
    // Passes on the raw text, without the check for the example that FilterText makes.
    if (OnLastTypedText) OnLastTypedText(m_edit->text());
}

// ---- the tree and the mouse ----------------------------------------------------------------------------

void TFrameRubrikator::TreeViewMouseDown(QPoint pos) {
    // A press anywhere but on the expand button opens or closes the node
    // chosen by it (or, off the nodes, the node chosen before).
    if (m_view->IsOnExpandButton(pos)) return;
    QModelIndex index = m_view->indexAt(pos);
    if (!index.isValid()) index = m_view->currentIndex();
    if (index.isValid() && m_model->hasChildren(index)) m_view->setExpanded(index, !m_view->isExpanded(index));
}

void TFrameRubrikator::TreeViewMouseMove() {
    // Focus follows the mouse into the tree only when neither the field nor the tree has it, so
    // moving the mouse does not interrupt typing.
    if (!m_edit->hasFocus() && !m_view->hasFocus()) m_view->setFocus(Qt::MouseFocusReason);
}

// A selection delay still ticking under the lock acts on the waiting choice at its next tick.
void TFrameRubrikator::TreeViewClick() { m_treeLocked = false; }

bool TFrameRubrikator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit) {
        if (event->type() == QEvent::MouseButtonRelease) {
            // After the field has placed its cursor for the click.
            QMetaObject::invokeMethod(this, [this] { sEdit1Click(); }, Qt::QueuedConnection);
        } else if (event->type() == QEvent::KeyRelease) {
            sEdit1KeyUp();
        }
    } else if (watched == m_view->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: TreeViewMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint()); break;
        case QEvent::MouseButtonRelease: TreeViewClick(); break;
        case QEvent::MouseMove: TreeViewMouseMove(); break;
        default: break;
        }
    }
    // The base class returns false, so the field and the tree still handle these events
    // themselves.
    return QWidget::eventFilter(watched, event);
}

}  // namespace urbis::directory
