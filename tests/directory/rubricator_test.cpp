#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "directory/html_views.h"
#include "directory/rubricator.h"

namespace urbis::directory {
namespace {

// Each row is an id, the parent's id (0 for a top node), a name and extra words that the filter
// searches too. The tests address nodes by position: Node(1, 0) is Кафе with id 20, Node(1, 1) is
// Рестораны with id 21, Node(0, 1) is Больницы with id 11.
std::vector<TCategoryRow> Rows() {
    return {
        {1, 0, QStringLiteral("Медицина"), QStringLiteral("здоровье")},
        {10, 1, QStringLiteral("Аптеки"), QStringLiteral("лекарства")},
        {11, 1, QStringLiteral("Больницы"), QString()},
        {2, 0, QStringLiteral("Питание"), QStringLiteral("еда")},
        {20, 2, QStringLiteral("Кафе"), QString()},
        {21, 2, QStringLiteral("Рестораны"), QStringLiteral("кафе-бары")},
    };
}

// Typing, key by key, letters QTest's key tables lack.
void Type(QWidget* widget, const QString& text) {
    // The key code says nothing here: the line edit inserts the text the event carries, so any
    // letter can be sent.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// The panel as the main window holds it, with what it asks of the host written down.
class Rubricator : public ::testing::Test {
protected:
    void SetUp() override {
        panel.OnShowCategoryFirms = [this](int32_t c) { calls << QStringLiteral("show %1").arg(c); };
        panel.OnRenewMarkers = [this] { calls << QStringLiteral("markers"); };
        panel.OnClearFirmList = [this] { calls << QStringLiteral("clear"); };
        panel.OnCurrentCategory = [this](int32_t c) { current = c; };
        panel.OnLastTypedText = [this](const QString& t) { typed = t; };
        // The delays' time is the test's: they fire when it says time has passed.
        panel.UseClock([this] { return m_now; });
        panel.resize(297, 255);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        // The start: the tree built while the panel is off.
        panel.SetTreeEnabled(false);
        panel.BuildTree(Rows());
        panel.SetTreeEnabled(true);
    }
    // The start sequence is over; the first filter tick shows the whole tree.
    void Start() {
        panel.StartTimers();
        Pass(TFrameRubrikator::kFilterDelayMs);
        ASSERT_FALSE(Timer2()->IsActive());
    }
    // Time passes; the delays due fire.
    void Pass(int64_t milliseconds) {
        m_now += milliseconds;
        panel.PollDelays();
    }
    const TPanelDelay* Timer1() { return &panel.SelectionDelay(); }
    const TPanelDelay* Timer2() { return &panel.FilterDelay(); }
    THtmlTree* View() { return panel.TreeView(); }
    QModelIndex Node(int root, int child = -1) {
        const QModelIndex r = View()->model()->index(root, 0);
        return child < 0 ? r : View()->model()->index(child, 0, r);
    }
    void Choose(const QModelIndex& node) {
        View()->expand(node.parent());
        View()->setCurrentIndex(node);
    }
    bool AllCollapsed() {
        for (int i = 0; i < View()->model()->rowCount(); ++i)
            if (View()->isExpanded(Node(i))) return false;
        return true;
    }

    TFrameRubrikator panel;
    QStringList calls;
    int32_t current = -1;
    QString typed;
    int64_t m_now = 0;
};

TEST_F(Rubricator, FieldShowsItsExampleAndHint) {
    QLineEdit* field = panel.findChild<QLineEdit*>(QStringLiteral("sEdit1"));
    ASSERT_EQ(field, panel.FilterEdit());
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Пример ввода: кафе окна двери"));
    EXPECT_EQ(field->toolTip(), QStringLiteral("Пример ввода:\nкафе окна двери"));
    EXPECT_EQ(Timer1()->Interval(), 300);
    EXPECT_EQ(Timer2()->Interval(), 500);

    // A click in the field selects its words, ready to be typed over.
    panel.SetFilterText(QStringLiteral("кафе окна"));
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, field->height() / 2));
    QApplication::processEvents();
    EXPECT_EQ(field->selectedText(), QStringLiteral("кафе окна"));
}

TEST_F(Rubricator, MouseOverTheTreeTakesTheFocusUnlessTheFieldHasIt) {
    // A widget reports focus only in the active window, so without this both focus checks would
    // mean nothing.
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    panel.FilterEdit()->setFocus();
    QTest::mouseMove(View()->viewport(), QPoint(20, 20));
    QApplication::processEvents();
    EXPECT_TRUE(panel.FilterEdit()->hasFocus());
    panel.FilterEdit()->clearFocus();
    // Another point than before, so that the pointer really moves.
    QTest::mouseMove(View()->viewport(), QPoint(30, 25));
    QApplication::processEvents();
    EXPECT_TRUE(View()->hasFocus());
}

TEST_F(Rubricator, NoTimerRunsBeforeTheStartIsOver) {
    EXPECT_FALSE(Timer1()->IsActive());
    EXPECT_FALSE(Timer2()->IsActive());
    // An early choice and early typing wait for the end of the start.
    Choose(Node(1, 0));
    panel.SetFilterText(QStringLiteral("кафе"));
    Pass(700);
    EXPECT_FALSE(Timer1()->IsActive());
    EXPECT_FALSE(Timer2()->IsActive());
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(panel.SelectedCategory(), 20);

    panel.StartTimers();
    EXPECT_TRUE(Timer2()->IsActive());
    EXPECT_TRUE(Timer1()->IsActive());
    Pass(TFrameRubrikator::kSelectionDelayMs);
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls, (QStringList{QStringLiteral("show 20"), QStringLiteral("markers")}));
}

TEST_F(Rubricator, LeafCallsTheHostOnceAfterTheDelayAndLaterChoicesRestartIt) {
    Start();
    // A category with sub-categories: nothing.
    Choose(Node(1));
    EXPECT_FALSE(Timer1()->IsActive());
    Pass(400);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(panel.SelectedCategory(), -1);

    Choose(Node(1, 0));  // Кафе
    EXPECT_TRUE(Timer1()->IsActive());
    EXPECT_EQ(current, 20);
    Pass(150);
    EXPECT_TRUE(calls.isEmpty());
    Choose(Node(1, 1));  // Рестораны, within the delay: it starts again
    EXPECT_EQ(Timer1()->RemainingTime(), TFrameRubrikator::kSelectionDelayMs);
    EXPECT_EQ(current, 21);
    Pass(TFrameRubrikator::kSelectionDelayMs - 150);  // the first choice's delay is over, the second's not
    EXPECT_TRUE(calls.isEmpty());
    Pass(150);
    ASSERT_FALSE(calls.isEmpty());
    Pass(700);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("show 21"), QStringLiteral("markers")}));
    EXPECT_FALSE(Timer1()->IsActive());
    EXPECT_FALSE(panel.CategorySearchBusy());
}

// Data built with firms on a category that has sub-categories: choosing it
// lists its own firms (and opens it), where one without firms only opens.
TEST_F(Rubricator, AParentWithFirmsOfItsOwnListsThem) {
    std::vector<TCategoryRow> rows = Rows();
    rows[3].HasOwnFirms = true;  // Питание
    panel.SetTreeEnabled(false);
    panel.BuildTree(rows);
    panel.SetTreeEnabled(true);
    Start();
    Choose(Node(0));  // Медицина: nothing of its own
    Pass(400);
    EXPECT_TRUE(calls.isEmpty());
    Choose(Node(1));  // Питание
    EXPECT_EQ(current, 2);
    Pass(TFrameRubrikator::kSelectionDelayMs);
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls, (QStringList{QStringLiteral("show 2"), QStringLiteral("markers")}));
}

TEST_F(Rubricator, LockedTreeHoldsTheChoiceUntilAClick) {
    Start();
    panel.SetTreeLocked(true);
    const QModelIndex cafe = Node(1, 0);
    Choose(cafe);
    Pass(800);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(Timer1()->IsActive());  // still waiting

    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, View()->visualRect(cafe).center());
    EXPECT_FALSE(panel.TreeLocked());
    Pass(TFrameRubrikator::kSelectionDelayMs);
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls, (QStringList{QStringLiteral("show 20"), QStringLiteral("markers")}));
}

TEST_F(Rubricator, NoChoiceClearsTheFirmList) {
    Start();
    Choose(Node(0, 1));
    panel.SetSelectedCategory(-1);  // as the search panel does
    Pass(TFrameRubrikator::kSelectionDelayMs);
    ASSERT_FALSE(calls.isEmpty());
    Pass(400);
    EXPECT_EQ(calls, QStringList{QStringLiteral("clear")});
    EXPECT_FALSE(Timer1()->IsActive());
}

TEST_F(Rubricator, DisabledPanelIgnoresChoicesAndTyping) {
    Start();
    panel.SetTreeEnabled(false);
    Choose(Node(1, 0));
    panel.SetFilterText(QStringLiteral("кафе"));
    EXPECT_FALSE(Timer1()->IsActive());
    EXPECT_FALSE(Timer2()->IsActive());
    EXPECT_EQ(panel.SelectedCategory(), -1);
}

TEST_F(Rubricator, TypingFiltersAfterTheDelayAndClearingRestores) {
    Start();
    EXPECT_TRUE(AllCollapsed());
    panel.FilterEdit()->setFocus();
    Type(panel.FilterEdit(), QStringLiteral("кафе"));
    EXPECT_EQ(panel.FilterText(), QStringLiteral("кафе"));
    EXPECT_EQ(typed, QStringLiteral("кафе"));
    EXPECT_TRUE(Timer2()->IsActive());
    EXPECT_EQ(View()->model()->rowCount(), 2);  // not yet
    Pass(TFrameRubrikator::kFilterDelayMs);
    ASSERT_FALSE(Timer2()->IsActive());

    ASSERT_EQ(View()->model()->rowCount(), 1);
    const QModelIndex food = Node(0);
    EXPECT_EQ(food.data().toString(), QStringLiteral("Питание"));
    EXPECT_TRUE(View()->isExpanded(food));
    EXPECT_EQ(Node(0, 1).data().toString(), QStringLiteral(R"(Рестораны (<B><FONT Color="#FF0000">кафе</FONT></B>-бары))"));
    EXPECT_EQ(View()->currentIndex(), food);  // the first node is chosen

    // A word that matches nothing shows the whole tree, collapsed.
    panel.FilterEdit()->setText(QStringLiteral("xyzzy"));
    Pass(TFrameRubrikator::kFilterDelayMs);
    ASSERT_FALSE(Timer2()->IsActive());
    EXPECT_EQ(View()->model()->rowCount(), 2);
    EXPECT_TRUE(AllCollapsed());

    panel.FilterEdit()->setText(QStringLiteral("апт"));
    Pass(TFrameRubrikator::kFilterDelayMs);
    ASSERT_FALSE(Timer2()->IsActive());
    EXPECT_EQ(View()->model()->rowCount(), 1);
    panel.FilterEdit()->clear();
    Pass(TFrameRubrikator::kFilterDelayMs);
    ASSERT_FALSE(Timer2()->IsActive());
    EXPECT_EQ(View()->model()->rowCount(), 2);
    EXPECT_EQ(Node(1, 0).data().toString(), QStringLiteral("Кафе"));
    EXPECT_TRUE(AllCollapsed());
}

TEST_F(Rubricator, PressOnANodeOpensAndClosesIt) {
    Start();
    const QModelIndex medicine = Node(0);
    // One rectangle serves all the clicks on this node: opening it adds rows below and does not
    // move the node itself.
    const QRect r = View()->visualRect(medicine);
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_TRUE(View()->isExpanded(medicine));
    EXPECT_EQ(View()->currentIndex(), medicine);
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_FALSE(View()->isExpanded(medicine));
    // The expand button toggles once, as any tree's does.
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, QPoint(r.left() - View()->indentation() / 2, r.center().y()));
    // The button lies in the indentation to the left of the node's rectangle. Were the press
    // handled both by the button and by the panel's own toggle, the two would cancel out and the
    // node would stay closed.
    EXPECT_TRUE(View()->isExpanded(medicine));
    // A press below the nodes toggles the chosen node.
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, QPoint(10, View()->viewport()->height() - 3));
    // The point is 3 pixels above the bottom edge, so the panel must stay tall enough to leave
    // empty room under the four rows shown.
    EXPECT_FALSE(View()->isExpanded(medicine));
}

}  // namespace
}  // namespace urbis::directory
