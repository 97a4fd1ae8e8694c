// The rubricator panel: the tree of activity categories, a field that narrows
// it by typed words, and the choice of a category handed to the main window,
// which lists the category's firms.
//
// How a host uses it:
//   panel->OnShowCategoryFirms = ...;   // list the category's firms (first-show mode)
//   panel->OnRenewMarkers = ...;        // flights off: the firm markers removed and placed anew
//   panel->OnClearFirmList = ...;
//   panel->OnCurrentCategory = ...;     // the host's CurrentCategory
//   panel->OnLastTypedText = ...;       // the host's LastTypedText
//   panel->SetTreeEnabled(false); panel->BuildTree(dm); panel->SetTreeEnabled(true);
//   ... and once the start sequence is over: panel->StartTimers();
#pragma once

#include <QAbstractItemModel>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "directory/category_tree.h"

class QLineEdit;
class QTimer;

namespace urbis::data {
class TDM;
}

namespace urbis::directory {

class THtmlTree;

// The tree on show, as an item model: node texts as display text, the
// category ID under Qt::UserRole.
class TCategoryTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    // The nodes stay the caller's; call again whenever they change.
    void SetNodes(const std::vector<TCategoryNode>* nodes);
    const TCategoryNode* Node(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct TItem {
        const TCategoryNode* Node;
        int Parent;  // -1 for a top category
        int Row;
        int FirstChild;  // the children are numbered one after another
    };
    void AddChildren(const std::vector<TCategoryNode>& nodes, int parent);
    std::vector<TItem> m_items;
    int m_roots = 0;
};

// One of the panel's delays: a QTimer on the wall clock, or, once given a
// clock, a countdown on that clock that fires only when Poll() finds it due
// (a test's time, which passes when the test says).
class TPanelDelay {
public:
    TPanelDelay(QObject* parent, int intervalMs, bool singleShot, std::function<void()> onTimeout);
    void Start();
    void Stop();
    bool IsActive() const;
    int Interval() const { return m_interval; }
    // Milliseconds until it fires (-1: not running).
    int RemainingTime() const;
    void UseClock(std::function<int64_t()> now);
    void Poll();

private:
    QTimer* m_timer;
    int m_interval;
    bool m_singleShot;
    std::function<void()> m_onTimeout;
    std::function<int64_t()> m_now;
    bool m_active = false;
    int64_t m_due = 0;
};

class TFrameRubrikator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSelectionDelayMs = 300;
    static constexpr int kFilterDelayMs = 500;

    explicit TFrameRubrikator(QWidget* parent = nullptr);
    ~TFrameRubrikator() override;

    // ---- the tree ---------------------------------------------------------------------------
    bool BuildTree(data::TDM& dm);  // false when table Kateg cannot be read
    void BuildTree(const std::vector<TCategoryRow>& rows);
    void FreeTree();
    // Narrows the tree to `text`, expanded with its first node selected, or
    // shows the whole tree collapsed when the text is blank or matches nothing.
    void FilterTree(const QString& text);
    const TCategoryTree& Tree() const { return m_tree; }

    // While off, choosing a node and typing into the filter field do nothing.
    void SetTreeEnabled(bool on) { m_enabled = on; }
    bool TreeEnabled() const { return m_enabled; }
    // The timers run from here on, after the program's start: the filter
    // then shows the whole tree collapsed, and a category chosen before is
    // acted on.
    void StartTimers();

    // The category chosen last (-1: none); also set by the search panel and card links.
    int32_t SelectedCategory() const { return m_selectedCategory; }
    void SetSelectedCategory(int32_t category) { m_selectedCategory = category; }
    // Set by the host when its rubricator tab is pressed: a choice waits for a click on the tree.
    bool TreeLocked() const { return m_treeLocked; }
    void SetTreeLocked(bool locked) { m_treeLocked = locked; }
    // A category's firms are being listed; category links wait for it too.
    bool CategorySearchBusy() const { return m_searchBusy; }

    // The filter field's words (empty while it shows its example).
    QString FilterText() const;
    void SetFilterText(const QString& text);

    QLineEdit* FilterEdit() const { return m_edit; }
    // The delay after a choice before its firms are listed, and after typing before the tree is narrowed.
    const TPanelDelay& SelectionDelay() const { return m_timer1; }
    const TPanelDelay& FilterDelay() const { return m_timer2; }
    // The delays follow this clock from here on, and fire only from PollDelays().
    void UseClock(std::function<int64_t()> now);
    void PollDelays();
    THtmlTree* TreeView() const { return m_view; }

    // ---- what the host does -----------------------------------------------------------------
    std::function<void(int32_t category)> OnShowCategoryFirms;
    std::function<void()> OnRenewMarkers;
    std::function<void()> OnClearFirmList;
    std::function<void(int32_t category)> OnCurrentCategory;
    std::function<void(const QString& text)> OnLastTypedText;

    static QString Example();  // the filter field's example and hint

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowTree(TCategoryTree::TFilterResult shown);
    void TreeViewChange(const QModelIndex& current);
    void Timer1Timer();
    void Timer2Timer();
    void sEdit1Change();
    void sEdit1Click();
    void sEdit1KeyUp();
    void TreeViewMouseDown(QPoint pos);
    void TreeViewMouseMove();
    void TreeViewClick();

    TCategoryTree m_tree;
    TCategoryTreeModel* m_model;
    QLineEdit* m_edit;
    THtmlTree* m_view;
    TPanelDelay m_timer1;
    TPanelDelay m_timer2;

    bool m_enabled = false;
    bool m_timersStarted = false;
    bool m_choiceWaiting = false;  // a category chosen before the timers ran
    int32_t m_selectedCategory = -1;
    bool m_treeLocked = false;
    bool m_searchBusy = false;
    bool m_filterBusy = false;
};

}  // namespace urbis::directory
