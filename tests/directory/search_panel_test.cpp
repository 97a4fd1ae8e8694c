// The search panel driven by keys as a user drives it, over a small
// directory and a small map.
#include <QPromise>
#include <QApplication>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTest>

#include "directory/firm_texts.h"
#include "directory/search_panel.h"
#include "directory_fixture.h"
#include "fake_host.h"
#include "map/model/cp1251.h"

namespace urbis::directory {
namespace {

using testing::FakeHost;

class SearchPanel : public testing::DirectoryFolder {
protected:
    void SetUp() override {
        DirectoryFolder::SetUp();
        Main({"INSERT INTO Town(ID,NAME) VALUES (1,'Город')",
              "INSERT INTO Street(ID,NAME) VALUES (7,'улица Мира')",
              "INSERT INTO Main(ID,Name,Raiting) VALUES (1,'Аптека Здоровье',0),(2,'Кафе Восток',0),(3,'Склад',0)",
              "INSERT INTO Reklama(ID,Link,Memo) VALUES (1,3,'лекарства оптом')",
              "INSERT INTO Address(ID,Link,Town,Street,House,Phone) VALUES (1,1,1,7,'10','223344'),(2,2,1,7,'2',NULL),"
              "(3,3,1,7,'',NULL)",
              // The pharmacy works every day from nine to six; the others never said.
              "UPDATE Address SET StartWorkTime='09:00:00',EndWorkTime='18:00:00',\"1\"=1,\"2\"=1,\"3\"=1,\"4\"=1,"
              "\"5\"=1,\"6\"=1,\"7\"=1 WHERE ID=1"});
        Reopen();
        host = std::make_unique<FakeHost>(*dm);
        for (const char* house : {"10", "2", "10А", "1"}) AddBuilding("УЛИЦА МИРА", house);
        AddBuilding("ПРОСПЕКТ АБАЯ", "5");
        list = std::make_unique<TFrameFirm>(*host, *host, *host, *host);
        host->list = list.get();
        panel = std::make_unique<TFrameSearsh>(*host, *host, *host, *list);
        panel->show();
        panel->SetAddressPartVisible(true);
    }
    void TearDown() override {
        panel.reset();
        list.reset();
        host.reset();
    }
    void AddBuilding(const char* street, const char* house) {
        TDataMap& map = host->karta.Map();
        map.AppendObject();
        map.Buffer().Kind = cPolygon;
        const float x = static_cast<float>(map.ObjectCount() * 100);
        const TMapPoint pts[] = {{x, 0}, {x + 50, 0}, {x + 50, 50}, {x, 50}};
        for (int i = 0; i < 4; ++i) map.SetPoint(i, pts[i].X, pts[i].Y);
        map.BufferAddress() = {"", cp1251::FromUtf8(street), cp1251::FromUtf8(house), "", ""};
        map.PostObject();
    }
    std::vector<int32_t> Listed() {
        std::vector<int32_t> ids;
        for (const auto& r : list->SpisokFirm().Rows().Rows())
            if (r.Data && r.Data->FirmRow) ids.push_back(r.Data->ID);
        return ids;
    }
    // Typed key by key (QTest's own typing knows only ASCII), then Enter.
    static void Type(QWidget* field, const QString& text, Qt::Key end = Qt::Key_Return) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &release);
        }
        QTest::keyClick(field, end);
    }

    std::unique_ptr<FakeHost> host;
    std::unique_ptr<TFrameFirm> list;
    std::unique_ptr<TFrameSearsh> panel;
};

TEST_F(SearchPanel, WordsTypedAndEnterListTheFirmsAndAreRemembered) {
    host->SetCategories(5, 5);
    int progress = 0;
    QObject::connect(panel->SearchProgress, &QProgressBar::valueChanged, [&](int v) { progress = std::max(progress, v); });
    Type(panel->REM, QStringLiteral("лекарств"));
    // By name no firm: the memo of the wholesaler holds the word.
    EXPECT_EQ(Listed(), std::vector<int32_t>{3});
    EXPECT_EQ(host->typed, QStringLiteral("лекарств"));
    EXPECT_EQ(host->selected, -1);
    EXPECT_EQ(host->current, -1);
    EXPECT_GT(progress, 0);
    EXPECT_EQ(panel->SearchProgress->value(), 0);
    EXPECT_TRUE(host->located.isEmpty());
    // Recorded in the history: a second search can be undone.
    panel->REM->clear();
    Type(panel->REM, QStringLiteral("аптека"));
    EXPECT_EQ(Listed(), std::vector<int32_t>{1});
    list->HistoryBack();
    EXPECT_EQ(Listed(), std::vector<int32_t>{3});
}

TEST_F(SearchPanel, WhatIsNotASearchChangesNothing) {
    Type(panel->REM, QStringLiteral("кафе"));
    ASSERT_EQ(Listed(), std::vector<int32_t>{2});
    // One letter, and nothing else filled in.
    panel->REM->clear();
    Type(panel->REM, QStringLiteral("а"));
    EXPECT_EQ(Listed(), std::vector<int32_t>{2});
    // An empty field takes back the words typed in the rubricator.
    panel->REM->clear();
    host->rubricatorFilter = QStringLiteral("аптеки");
    host->typed = QStringLiteral("аптеки");
    QTest::keyClick(panel->REM, Qt::Key_Return);
    EXPECT_EQ(panel->REM->text(), QStringLiteral("аптеки"));
    EXPECT_EQ(Listed(), std::vector<int32_t>{2});
    // Escape empties the field it is pressed in.
    QTest::keyClick(panel->REM, Qt::Key_Escape);
    EXPECT_TRUE(panel->REM->text().isEmpty());
}

TEST_F(SearchPanel, AStreetFindsItsBuildingAndItsFirms) {
    host->buildingThere = true;
    Type(panel->STREET, QStringLiteral("улица Мира"));  // keys come to the list, as from the keyboard
    EXPECT_EQ(host->located, QStringList{QStringLiteral("улица Мира|")});
    // No house: every firm with an address on the street.
    EXPECT_EQ(Listed(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(host->blinked, 1);

    panel->House->setEditText(QStringLiteral("10"));
    Type(panel->House, QString());
    EXPECT_EQ(Listed(), std::vector<int32_t>{1});
    // A phone typed with dashes.
    panel->STREET->setEditText(QString());
    panel->House->setEditText(QString());
    Type(panel->TEL, QStringLiteral("22-33-44"));
    EXPECT_EQ(Listed(), std::vector<int32_t>{1});

    panel->Clear();
    for (QLineEdit* e : {panel->STREET->lineEdit(), panel->House->lineEdit(), panel->TEL, panel->EMAIL, panel->REM})
        EXPECT_TRUE(e->text().isEmpty());
    EXPECT_TRUE(host->typed.isEmpty());
}

// A filled phone, e-mail or street field searches even while the
// rubricator's filter holds text; «only open now» filters the list shown at
// once, and gives it back whole when turned off.
TEST_F(SearchPanel, FilledFieldsSearchAndOpenNowRefiltersAtOnce) {
    const auto restore = qScopeGuard([] { CityClock = CityNow; });
    CityClock = [] { return QDateTime(QDate(2026, 12, 16), QTime(12, 0)); };
    host->rubricatorFilter = QStringLiteral("аптеки");
    host->typed = QStringLiteral("аптеки");
    Type(panel->TEL, QStringLiteral("22 33 44"));
    EXPECT_EQ(Listed(), std::vector<int32_t>{1});
    panel->TEL->clear();
    Type(panel->STREET, QStringLiteral("улица Мира"));
    EXPECT_EQ(Listed(), (std::vector<int32_t>{1, 2, 3}));

    panel->OpenNowOnly->setChecked(true);
    EXPECT_EQ(Listed(), std::vector<int32_t>{1}) << "without pressing «Найти»";
    panel->OpenNowOnly->setChecked(false);
    EXPECT_EQ(Listed(), (std::vector<int32_t>{1, 2, 3}));
    // At night nothing is open; the list says so, and comes back whole.
    CityClock = [] { return QDateTime(QDate(2026, 12, 16), QTime(23, 0)); };
    panel->OpenNowOnly->setChecked(true);
    EXPECT_TRUE(Listed().empty());
    panel->OpenNowOnly->setChecked(false);
    EXPECT_EQ(Listed(), (std::vector<int32_t>{1, 2, 3}));
    // A list made elsewhere (a category's) is the one filtered.
    panel->OpenNowOnly->setChecked(false);
    host->DM().ResultIDs.Assign({2, 1});
    CityClock = [] { return QDateTime(QDate(2026, 12, 16), QTime(12, 0)); };
    panel->OpenNowOnly->setChecked(true);
    EXPECT_EQ(Listed(), std::vector<int32_t>{1});
    panel->OpenNowOnly->setChecked(false);
    EXPECT_EQ(Listed(), (std::vector<int32_t>{1, 2}));
}

TEST_F(SearchPanel, StreetAndHouseListsComeFromTheMap) {
    panel->STREET->setEditText(QStringLiteral("мир"));
    panel->FillStreetList();
    ASSERT_EQ(panel->STREET->count(), 1);
    EXPECT_EQ(panel->STREET->itemText(0), QStringLiteral("УЛИЦА МИРА"));
    EXPECT_EQ(panel->STREET->currentText(), QStringLiteral("мир"));
    panel->STREET->setEditText(QStringLiteral(" улица мира "));
    panel->FillHouseList();
    QStringList houses;
    for (int i = 0; i < panel->House->count(); ++i) houses << panel->House->itemText(i);
    // In the order of their numbers.
    EXPECT_EQ(houses, (QStringList{"1", "2", "10", "10А"}));
    EXPECT_TRUE(panel->House->currentText().isEmpty());
    // A street the map lacks leaves the list as it was.
    panel->STREET->setEditText(QStringLiteral("нет такой"));
    panel->FillHouseList();
    EXPECT_EQ(panel->House->count(), 4);
}

}  // namespace
}  // namespace urbis::directory

namespace urbis::directory {
namespace {

// Answers to what was typed arrive when the test says: an older text's answer
// that comes after the newest one's is dropped, not listed over it.
TEST_F(SearchPanel, AnOlderTextsAnswerArrivingLateIsDropped) {
    struct Asked {
        TFrameSearsh::TTypedSearch search;
        std::shared_ptr<QPromise<data::TWordSearchResult>> answer;
    };
    std::vector<Asked> asked;
    panel->RunTypedSearch = [&](TFrameSearsh::TTypedSearch search) {
        auto answer = std::make_shared<QPromise<data::TWordSearchResult>>();
        answer->start();
        asked.push_back({std::move(search), answer});
        return answer->future();
    };
    auto typeOne = [&](QChar c) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(panel->REM, &press);
    };
    auto answer = [&](Asked& a) {
        a.answer->addResult(a.search());
        a.answer->finish();
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
    };
    for (QChar c : QStringLiteral("ап")) typeOne(c);    // the pharmacy's firm
    panel->REM->clear();
    for (QChar c : QStringLiteral("Во")) typeOne(c);    // the other firm
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(panel->TypedSearchPending());
    answer(asked[1]);
    EXPECT_FALSE(panel->TypedSearchPending());
    const std::vector<int32_t> newest = Listed();
    ASSERT_EQ(newest, std::vector<int32_t>{2});
    answer(asked[0]);  // «ап» would list the pharmacy
    EXPECT_EQ(Listed(), newest) << "the late answer is dropped";
    panel->RunTypedSearch = nullptr;
}

// Typed letter by letter, the list follows from the second letter on, off
// the window's thread; only the newest text's answer is listed, and a word
// that finds nothing offers the closest one on Enter.
TEST_F(SearchPanel, TheListFollowsTheTypingAndAMisspelledWordIsOffered) {
    auto typeOne = [&](QChar c) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(panel->REM, &press);
    };
    auto settle = [&] {
        for (int i = 0; i < 2000 && panel->TypedSearchPending(); ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QTest::qWait(1);
        }
        ASSERT_FALSE(panel->TypedSearchPending());
    };
    const std::vector<int32_t> before = Listed();
    typeOne(QChar(u'к'));
    settle();
    EXPECT_EQ(Listed(), before) << "one letter searches nothing";
    for (QChar c : QStringLiteral("афе")) typeOne(c);  // three answers asked for, quicker than they come
    settle();
    EXPECT_EQ(Listed(), std::vector<int32_t>{2});
    EXPECT_FALSE(panel->Suggestion->isVisible());

    // Words off by a letter, or on the other layout, list the firms meant as
    // they are typed, and say what they were read as.
    const std::pair<QString, int32_t> forgiven[] = {{QStringLiteral("аптеко"), 1}, {QStringLiteral("rfat"), 2},
                                                    {QStringLiteral("Восток"), 2}};
    for (const auto& [typed, firm] : forgiven) {
        SCOPED_TRACE(typed.toStdString());
        panel->REM->clear();
        for (QChar c : typed) typeOne(c);
        settle();
        EXPECT_EQ(Listed(), std::vector<int32_t>{firm});
        EXPECT_EQ(panel->Suggestion->isVisible(), typed != QStringLiteral("Восток")) << "found exactly: nothing to say";
    }

    panel->REM->clear();
    Type(panel->REM, QStringLiteral("Fgntrf"));  // «Аптека» on the Latin layout
    settle();
    EXPECT_TRUE(panel->Suggestion->isVisible());
    EXPECT_TRUE(panel->Suggestion->text().startsWith(QStringLiteral("Показаны похожие:")));
    EXPECT_TRUE(panel->Suggestion->text().contains(QStringLiteral("аптека")));
    EXPECT_EQ(Listed(), std::vector<int32_t>{1});
    emit panel->Suggestion->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(panel->REM->text(), QStringLiteral("аптека"));
    EXPECT_EQ(Listed(), std::vector<int32_t>{1});
    EXPECT_FALSE(panel->Suggestion->isVisible()) << "found exactly";
}

}  // namespace
}  // namespace urbis::directory
