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
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Timer2()->isActive(); }, 3000));
    }
    QTimer* Timer1() { return panel.findChild<QTimer*>(QStringLiteral("Timer1")); }
    QTimer* Timer2() { return panel.findChild<QTimer*>(QStringLiteral("Timer2")); }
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
};

TEST_F(Rubricator, FieldShowsItsExampleAndHint) {
    QLineEdit* field = panel.findChild<QLineEdit*>(QStringLiteral("sEdit1"));
    ASSERT_EQ(field, panel.FilterEdit());
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Пример ввода: кафе окна двери"));
    EXPECT_EQ(field->toolTip(), QStringLiteral("Пример ввода:\nкафе окна двери"));
    EXPECT_EQ(Timer1()->interval(), 300);
    EXPECT_EQ(Timer2()->interval(), 500);

    // A click in the field selects its words, ready to be typed over.
    panel.SetFilterText(QStringLiteral("кафе окна"));
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, field->height() / 2));
    QApplication::processEvents();
    EXPECT_EQ(field->selectedText(), QStringLiteral("кафе окна"));
}

TEST_F(Rubricator, MouseOverTheTreeTakesTheFocusUnlessTheFieldHasIt) {
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    panel.FilterEdit()->setFocus();
    QTest::mouseMove(View()->viewport(), QPoint(20, 20));
    QApplication::processEvents();
    EXPECT_TRUE(panel.FilterEdit()->hasFocus());
    panel.FilterEdit()->clearFocus();
    QTest::mouseMove(View()->viewport(), QPoint(30, 25));
    QApplication::processEvents();
    EXPECT_TRUE(View()->hasFocus());
}

TEST_F(Rubricator, NoTimerRunsBeforeTheStartIsOver) {
    EXPECT_FALSE(Timer1()->isActive());
    EXPECT_FALSE(Timer2()->isActive());
    // An early choice and early typing wait for the end of the start.
    Choose(Node(1, 0));
    panel.SetFilterText(QStringLiteral("кафе"));
    QTest::qWait(700);
    EXPECT_FALSE(Timer1()->isActive());
    EXPECT_FALSE(Timer2()->isActive());
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(panel.SelectedCategory(), 20);

    panel.StartTimers();
    EXPECT_TRUE(Timer2()->isActive());
    EXPECT_TRUE(Timer1()->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.isEmpty(); }, 3000));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("show 20"), QStringLiteral("markers")}));
}

TEST_F(Rubricator, LeafCallsTheHostOnceAfterTheDelayAndLaterChoicesRestartIt) {
    Start();
    // A category with sub-categories: nothing.
    Choose(Node(1));
    EXPECT_FALSE(Timer1()->isActive());
    QTest::qWait(400);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(panel.SelectedCategory(), -1);

    Choose(Node(1, 0));  // Кафе
    EXPECT_TRUE(Timer1()->isActive());
    EXPECT_EQ(current, 20);
    QTest::qWait(150);
    EXPECT_TRUE(calls.isEmpty());
    Choose(Node(1, 1));  // Рестораны, within the delay: it starts again
    EXPECT_GT(Timer1()->remainingTime(), 200);
    EXPECT_EQ(current, 21);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.isEmpty(); }, 3000));
    QTest::qWait(700);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("show 21"), QStringLiteral("markers")}));
    EXPECT_FALSE(Timer1()->isActive());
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
    QTest::qWait(400);
    EXPECT_TRUE(calls.isEmpty());
    Choose(Node(1));  // Питание
    EXPECT_EQ(current, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.isEmpty(); }, 3000));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("show 2"), QStringLiteral("markers")}));
}

TEST_F(Rubricator, LockedTreeHoldsTheChoiceUntilAClick) {
    Start();
    panel.SetTreeLocked(true);
    const QModelIndex cafe = Node(1, 0);
    Choose(cafe);
    QTest::qWait(800);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(Timer1()->isActive());  // still waiting

    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, View()->visualRect(cafe).center());
    EXPECT_FALSE(panel.TreeLocked());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.isEmpty(); }, 3000));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("show 20"), QStringLiteral("markers")}));
}

TEST_F(Rubricator, NoChoiceClearsTheFirmList) {
    Start();
    Choose(Node(0, 1));
    panel.SetSelectedCategory(-1);  // as the search panel does
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.isEmpty(); }, 3000));
    QTest::qWait(400);
    EXPECT_EQ(calls, QStringList{QStringLiteral("clear")});
    EXPECT_FALSE(Timer1()->isActive());
}

TEST_F(Rubricator, DisabledPanelIgnoresChoicesAndTyping) {
    Start();
    panel.SetTreeEnabled(false);
    Choose(Node(1, 0));
    panel.SetFilterText(QStringLiteral("кафе"));
    EXPECT_FALSE(Timer1()->isActive());
    EXPECT_FALSE(Timer2()->isActive());
    EXPECT_EQ(panel.SelectedCategory(), -1);
}

TEST_F(Rubricator, TypingFiltersAfterTheDelayAndClearingRestores) {
    Start();
    EXPECT_TRUE(AllCollapsed());
    panel.FilterEdit()->setFocus();
    Type(panel.FilterEdit(), QStringLiteral("кафе"));
    EXPECT_EQ(panel.FilterText(), QStringLiteral("кафе"));
    EXPECT_EQ(typed, QStringLiteral("кафе"));
    EXPECT_TRUE(Timer2()->isActive());
    EXPECT_EQ(View()->model()->rowCount(), 2);  // not yet
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Timer2()->isActive(); }, 3000));

    ASSERT_EQ(View()->model()->rowCount(), 1);
    const QModelIndex food = Node(0);
    EXPECT_EQ(food.data().toString(), QStringLiteral("Питание"));
    EXPECT_TRUE(View()->isExpanded(food));
    EXPECT_EQ(Node(0, 1).data().toString(), QStringLiteral(R"(Рестораны (<B><FONT Color="#FF0000">кафе</FONT></B>-бары))"));
    EXPECT_EQ(View()->currentIndex(), food);  // the first node is chosen

    // A word that matches nothing shows the whole tree, collapsed.
    panel.FilterEdit()->setText(QStringLiteral("xyzzy"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Timer2()->isActive(); }, 3000));
    EXPECT_EQ(View()->model()->rowCount(), 2);
    EXPECT_TRUE(AllCollapsed());

    panel.FilterEdit()->setText(QStringLiteral("апт"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Timer2()->isActive(); }, 3000));
    EXPECT_EQ(View()->model()->rowCount(), 1);
    panel.FilterEdit()->clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Timer2()->isActive(); }, 3000));
    EXPECT_EQ(View()->model()->rowCount(), 2);
    EXPECT_EQ(Node(1, 0).data().toString(), QStringLiteral("Кафе"));
    EXPECT_TRUE(AllCollapsed());
}

TEST_F(Rubricator, PressOnANodeOpensAndClosesIt) {
    Start();
    const QModelIndex medicine = Node(0);
    const QRect r = View()->visualRect(medicine);
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_TRUE(View()->isExpanded(medicine));
    EXPECT_EQ(View()->currentIndex(), medicine);
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_FALSE(View()->isExpanded(medicine));
    // The expand button toggles once, as any tree's does.
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, QPoint(r.left() - View()->indentation() / 2, r.center().y()));
    EXPECT_TRUE(View()->isExpanded(medicine));
    // A press below the nodes toggles the chosen node.
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, QPoint(10, View()->viewport()->height() - 3));
    EXPECT_FALSE(View()->isExpanded(medicine));
}

}  // namespace
}  // namespace urbis::directory
