/*
 * Drives the HTML grid and tree as real shown widgets, with synthetic mouse and key events, and
 * judges them by emitted signals, row geometry and grabbed pixels. Markup preparation and picture
 * lookup are checked directly, without a window. Grid tests add rows, let the heights settle and
 * only then take row rectangles to click or probe, since a rectangle taken earlier may no longer
 * match the row. Pictures travel as a map from name to image into the delegate, whose document
 * layouts decide how high content is.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTextDocument>

#include "directory/html_views.h"
#include "directory/pictures.h"

namespace urbis::directory {
namespace {

// The sizes are in image pixels and the ratio only changes how they are laid out: 80 by 80 at
// ratio 2 takes 40 by 40 logical pixels.
QImage Filled(int w, int h, QColor color, qreal ratio = 1) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    image.setDevicePixelRatio(ratio);
    return image;
}

// A grid on screen, `width` wide.
struct TShownGrid {
    // Geometry and painting can be relied on only once the window is exposed, so the constructor
    // waits for that. A timeout is recorded as a failure, but the test carries on.
    explicit TShownGrid(int width = 260, int height = 400) {
        grid.resize(width, height);
        grid.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    // Fits twice because the first fit changes row heights, which can bring other rows into view
    // or change the space left for the column. Events are processed in between so that the second
    // fit works on the updated layout. Call it after changing rows or resizing, before reading
    // heights or rectangles.
    void Settle() {
        grid.FitVisibleRows();
        QApplication::processEvents();
        grid.FitVisibleRows();
    }
    // In viewport coordinates, as the mouse events need. The result goes stale once rows are
    // inserted, resized or scrolled.
    QRect RowRect(int row) const { return grid.visualRect(grid.Rows().index(row)); }
    THtmlGrid grid;
};

// ---- the markup as the text engine reads it ------------------------------------------------------

TEST(HtmlViews, MarkupIsPreparedForTheTextEngine) {
    // Percentages turn into pixels of the given width: 50% of 201 is 100.5 and gives 101. With
    // width -1 the attribute is dropped and its surrounding spaces stay. Font sizes 1 and 10
    // become 8pt and 10pt, while 3 and the relative +2 pass unchanged. A ">" inside quotes does
    // not end a tag, and a tag that is never closed is left as it was.
    const struct {
        const char* html;
        int width;
        const char* prepared;
    } cases[] = {
        {R"(<IMG width="100%" src="#12"><BR>)", 200, R"(<IMG width="200" src="#12"><BR>)"},
        {R"(<img src='#3' WIDTH='50%'>)", 201, R"(<img src='#3' width="101">)"},
        {R"(<IMG width="100%" src="#12">)", -1, R"(<IMG  src="#12">)"},
        {R"(<IMG src="PHONE"><font size="10" color="#236B83">1</font>)", 200,
         R"(<IMG src="PHONE"><font style="font-size:10pt" color="#236B83">1</font>)"},
        {R"(<font color="#41627E" face="Arial" size="1">k</font>)", 200, R"(<font color="#41627E" face="Arial" style="font-size:8pt">k</font>)"},
        {R"(<font size="3">k</font>)", 200, R"(<font size="3">k</font>)"},
        {R"(<font size="+2">k</font>)", 200, R"(<font size="+2">k</font>)"},
        {R"(<A href="#A_a>b:c">x</A> 5 > 3 <p align="Center">)", 200, R"(<A href="#A_a>b:c">x</A> 5 > 3 <p align="Center">)"},
        {R"(<b>unclosed <IMG width="10%")", 200, R"(<b>unclosed <IMG width="10%")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrepareHtml(QString::fromUtf8(c.html), c.width), QString::fromUtf8(c.prepared)) << c.html;
}

// ---- pictures -------------------------------------------------------------------------------------

TEST(HtmlViews, PicturesAreFoundWithoutRegardToCase) {
    // Two keys differ only in case, so an exact match has to win: "web" gives height 6 and "WEB"
    // gives 5. "Web" matches neither exactly and gets 5, from the key that sorts first in the map.
    const std::map<QString, QImage> set = {
        {QStringLiteral("phone"), Filled(10, 40, Qt::red)},
        {QStringLiteral("Further"), Filled(20, 30, Qt::green)},
        {QStringLiteral("WEB"), Filled(5, 5, Qt::blue)},
        {QStringLiteral("web"), Filled(6, 6, Qt::blue)},
    };
    const THtmlPictures pictures(set);
    const struct {
        const char* name;
        int height;  // 0: not found
    } cases[] = {{"PHONE", 40}, {"phone", 40}, {"Phone", 40}, {"further", 30}, {"FURTHER", 30},
                 {"web", 6},    {"WEB", 5},    {"Web", 5},    {"fax", 0},      {"", 0}};
    // A null QImage has height 0, so names that are not found go through the same comparison.
    for (const auto& c : cases) EXPECT_EQ(pictures.Find(QString::fromLatin1(c.name)).height(), c.height) << c.name;

    // The text engine takes them by the names the markup uses: a picture
    // that is found makes its line as high as itself.
    THtmlItemDelegate delegate;
    delegate.SetPictures(set);
    const QFont font = QApplication::font();
    EXPECT_GE(delegate.ContentHeight(QStringLiteral(R"(<IMG src="PHONE">1)"), 200, font), 40);
    // A missing picture must not take up the height a found one would; the line stays lower than
    // 40.
    EXPECT_LT(delegate.ContentHeight(QStringLiteral(R"(<IMG src="FAX">1)"), 200, font), 40);
}

TEST(HtmlViews, PicturesTakeTheirSizeInScreenPixels) {
    // A picture drawn for a screen of pixel ratio 2 takes half its pixels.
    THtmlItemDelegate delegate;
    // Both images have 80 by 80 pixels, so only the ratio can make the heights differ. The sharp
    // one should come to 80 / 2 = 40, and the limit of 60 leaves room for line spacing while still
    // ruling out 80.
    delegate.SetPictures({{QStringLiteral("sharp"), Filled(80, 80, Qt::red, 2)}, {QStringLiteral("plain"), Filled(80, 80, Qt::red)}});
    const QFont font = QApplication::font();
    const int sharp = delegate.ContentHeight(QStringLiteral(R"(<img src="sharp">)"), 300, font);
    const int plain = delegate.ContentHeight(QStringLiteral(R"(<img src="plain">)"), 300, font);
    EXPECT_GE(sharp, 40);
    EXPECT_LT(sharp, 60);
    EXPECT_GE(plain, 80);
}

TEST(HtmlViews, BasePicturesAreOurOwnAndDrawnAtTheScreensRatio) {
    // The entry put in beforehand shows that loading adds to the map instead of replacing it.
    std::map<QString, QImage> pictures{{QStringLiteral("#7"), Filled(3, 3, Qt::red)}};
    LoadBasePictures(pictures);
    const char* names[] = {"timework", "phone", "fax", "web", "home", "mail", "page", "comment", "photo", "Further"};
    // Ten names, fifteen tips and the earlier entry make 26. The count has to be checked before
    // the lookups below, because operator[] on a std::map inserts any name that is missing.
    EXPECT_EQ(pictures.size(), std::size(names) + 15 + 1);  // the tips' fifteen; the banner stays
    // The tips' pictures at the size their cells give them.
    for (int n = 1; n <= 15; ++n) EXPECT_EQ(pictures[QStringLiteral("clue%1").arg(n)].size(), QSize(130, 150)) << n;
    for (const char* name : names) {
        const QImage& p = pictures[QString::fromLatin1(name)];
        ASSERT_FALSE(p.isNull()) << name;
        EXPECT_EQ(p.devicePixelRatio(), ScreenPixelRatio()) << name;
        // Logical size, so the expected heights hold at any screen ratio: at ratio 2 a picture 16
        // high has 32 rows of pixels.
        const QSizeF size = p.deviceIndependentSize();
        EXPECT_EQ(size.height(), std::string(name) == "Further" ? 20 : 16) << name;
        EXPECT_GE(size.width(), std::string(name) == "Further" ? 48 : 16) << name;
        // Artwork, not an empty square: some pixels are drawn, some are not.
        int drawn = 0;
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x) drawn += qAlpha(p.pixel(x, y)) > 0;
        // For a 16 by 16 picture at ratio 1 this asks for more than 32 of the 256 pixels, and the
        // next check for fewer than 256.
        EXPECT_GT(drawn, p.width() * p.height() / 8) << name;
        EXPECT_LT(drawn, p.width() * p.height()) << name;
    }
    EXPECT_FALSE(GroupPicture(true).isNull());
    EXPECT_NE(GroupPicture(true), GroupPicture(false));
}

// ---- links and clicks -------------------------------------------------------------------------------

TEST(HtmlViews, LinksAreEmittedWithTheirExactTarget) {
    // Percent sequences in a target have to arrive undecoded, since they are part of the exact
    // text, while "&amp;" is HTML escaping and arrives as "&". The second entry also closes its
    // tags out of order and in mixed case, and must still work as a link.
    const struct {
        const char* html;
        const char* href;
    } cases[] = {
        {R"(<A href="#More_12"><img src="Further"></a>)", "#More_12"},
        {R"(<A href="#A_%D0%90:%22Mira%22%20st:12%2F1"><font color = "#3BB9FF"><b>Mira, 12/1</a></B></font>)",
         "#A_%D0%90:%22Mira%22%20st:12%2F1"},
        {R"(<A href="http://example.kz/a?b=1&amp;c=2"><font color="#2B65EC">example.kz</font></A>)", "http://example.kz/a?b=1&c=2"},
        {R"(<A href="mailto:info@example.kz">info@example.kz</A>)", "mailto:info@example.kz"},
        {R"(<A href="#E_%D0%9A%D0%B0%D1%84%D0%B5">Сообщить об ошибке</A>)", "#E_%D0%9A%D0%B0%D1%84%D0%B5"},
    };
    TShownGrid shown;
    std::map<QString, QImage> pictures;
    LoadBasePictures(pictures);
    shown.grid.SetPictures(pictures);
    // A row without links goes first, so case i sits in row i + 1 and a signal that reported the
    // wrong row would not match by chance.
    shown.grid.AddRow(QStringLiteral("Плотный текст перед ссылками"));
    for (const auto& c : cases) shown.grid.AddRow(QString::fromUtf8(c.html) + QStringLiteral("<BR>и ещё одна строка"));
    shown.Settle();

    // The two signals exclude each other. After both clicks of a round each spy has gained exactly
    // one entry, so a link click that also counted as a row click would break the row count.
    QSignalSpy anchors(&shown.grid, &THtmlGrid::anchorClicked);
    QSignalSpy rows(&shown.grid, &THtmlGrid::rowClicked);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const int row = i + 1;
        const QRect r = shown.RowRect(row);
        // The link opens the row's first line.
        QTest::mouseClick(shown.grid.viewport(), Qt::LeftButton, {}, QPoint(r.left() + 8, r.top() + 8));
        ASSERT_EQ(anchors.count(), i + 1) << cases[i].href;
        EXPECT_EQ(anchors.last().at(0).toString(), QString::fromUtf8(cases[i].href));
        EXPECT_EQ(anchors.last().at(1).toInt(), row);
        // The second line is plain text: an ordinary row click.
        QTest::mouseClick(shown.grid.viewport(), Qt::LeftButton, {}, QPoint(r.left() + 8, r.bottom() - 4));
        ASSERT_EQ(rows.count(), i + 1) << cases[i].href;
        EXPECT_EQ(rows.last().at(0).toInt(), row);
    }
    // Catches an extra anchor signal from the last plain-text click, which no later round of the
    // loop would notice.
    EXPECT_EQ(anchors.count(), static_cast<int>(std::size(cases)));
}

TEST(HtmlViews, HandCursorOnlyOverLinks) {
    TShownGrid shown;
    shown.grid.AddRow(QStringLiteral(R"(<A href="#K_5">Аптеки</A> и просто текст, длинный и без ссылок)"));
    shown.grid.AddRow(QStringLiteral("Текст без ссылок"));
    shown.Settle();
    const QRect first = shown.RowRect(0), second = shown.RowRect(1);
    // The order matters: the pointer goes from a link to plain text, to another row, back to the
    // link and then below the rows, so the cursor has to be both set and reset.
    const struct {
        QPoint at;
        Qt::CursorShape shape;
    } cases[] = {
        {QPoint(first.left() + 10, first.center().y()), Qt::PointingHandCursor},
        {QPoint(first.right() - 10, first.top() + 8), Qt::ArrowCursor},
        {QPoint(second.left() + 10, second.center().y()), Qt::ArrowCursor},
        {QPoint(first.left() + 12, first.center().y()), Qt::PointingHandCursor},
        {QPoint(first.left() + 5, shown.grid.viewport()->height() - 5), Qt::ArrowCursor},  // below the rows
    };
    for (const auto& c : cases) {
        QTest::mouseMove(shown.grid.viewport(), c.at);
        // Lets pending events be handled before the cursor shape is read.
        QApplication::processEvents();
        EXPECT_EQ(shown.grid.viewport()->cursor().shape(), c.shape) << c.at.x() << "," << c.at.y();
    }
}

TEST(HtmlViews, EnterOnTheCurrentRowIsARowClick) {
    TShownGrid shown;
    for (int i = 0; i < 5; ++i) shown.grid.AddRow(QStringLiteral("Фирма %1").arg(i));
    shown.Settle();
    QSignalSpy rows(&shown.grid, &THtmlGrid::rowClicked);
    shown.grid.setFocus();
    // The row is made current without a mouse, so the signal can come only from the key press. It
    // is the current index, not a selection, that tells which row Enter means.
    shown.grid.setCurrentIndex(shown.grid.Rows().index(3));
    QTest::keyClick(&shown.grid, Qt::Key_Return);
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.last().at(0).toInt(), 3);
    // Nothing is ever selected.
    EXPECT_FALSE(shown.grid.selectionModel()->hasSelection());
}

// ---- row sizes, colours and rows in the middle ----------------------------------------------------

TEST(HtmlViews, RowsAreSizedToTheirContentAtTheColumnWidth) {
    TShownGrid shown(260);
    // Four times as wide as high, so stretched to the column it should be a quarter of that width
    // in height.
    shown.grid.SetPictures({{QStringLiteral("#1"), Filled(400, 100, Qt::blue)}});
    const QString line = QStringLiteral(R"(<font color="#254117"> <b>ТОО Рога</b></font  >)");
    QString long_text;
    for (int i = 0; i < 30; ++i) long_text += QStringLiteral("слово ");
    shown.grid.AddRow(line);
    shown.grid.AddRow(long_text);
    shown.grid.AddRow(QStringLiteral(R"(<IMG width="100%" src="#1"><BR>)") + line);
    shown.grid.AddRow(line + QStringLiteral("<BR>") + line);
    shown.grid.AddRow(line + QStringLiteral("<BR>") + line + QStringLiteral("<BR>") + line);
    shown.Settle();

    // Rows 0, 3 and 4 hold the same line once, twice and three times, which allows comparing line
    // heights without knowing the font.
    const int one = shown.grid.rowHeight(0), two = shown.grid.rowHeight(3), three = shown.grid.rowHeight(4);
    const int width = shown.grid.columnWidth(0);
    EXPECT_GT(one, 10);
    EXPECT_LT(one, 30);
    EXPECT_GT(two, one + 8);
    EXPECT_EQ(three - two, two - one);                                  // a line more, a line higher
    EXPECT_GT(shown.grid.rowHeight(1), three);                          // wrapped over several lines
    // For a column of 252, say, the banner would be (252 - 4) / 4 = 62 high plus one line of text;
    // 8 pixels of tolerance cover spacing.
    EXPECT_NEAR(shown.grid.rowHeight(2), (width - 4) / 4 + one, 8);     // the banner spans the column
    // Rows follow one another without gaps or overlaps.
    for (int row = 1; row < 5; ++row) EXPECT_EQ(shown.RowRect(row).top(), shown.RowRect(row - 1).bottom() + 1);

    // A narrower column wraps more and makes the banner smaller.
    const int wrapped = shown.grid.rowHeight(1), banner = shown.grid.rowHeight(2);
    shown.grid.resize(160, 400);
    shown.Settle();
    EXPECT_GT(shown.grid.rowHeight(1), wrapped);
    EXPECT_LT(shown.grid.rowHeight(2), banner);
    // The short line still fits in the narrower column, so its height must not change.
    EXPECT_EQ(shown.grid.rowHeight(0), one);
}

TEST(HtmlViews, OnlyRowsOnScreenAreLaidOut) {
    TShownGrid shown(260, 300);
    std::vector<THtmlRow> rows;
    for (int i = 0; i < 10000; ++i)
        rows.push_back({QStringLiteral(R"(<font color="#254117"> <b>Фирма номер %1</b></font  >)").arg(i), TFirmRowData{i, true, 0xEAEAEA, false, true}});
    shown.grid.Rows().SetRows(std::move(rows));
    shown.Settle();
    // With 10000 rows, fewer than 100 documents proves that neither setting the rows nor fitting
    // them lays out the whole list.
    EXPECT_LT(shown.grid.Delegate().CachedDocuments(), 100);
    // A frame lays out what it shows.
    shown.grid.Delegate().ClearCache();
    shown.grid.viewport()->repaint();
    // The added one is for a row cut off at the bottom: a viewport 300 high with rows of 19 gives
    // 15 + 1 = 16. When the rows fit exactly that extra row does not exist, hence the lower bound
    // of one less.
    const int onScreen = shown.grid.viewport()->height() / shown.grid.rowHeight(0) + 1;
    EXPECT_LE(shown.grid.Delegate().CachedDocuments(), onScreen);
    EXPECT_GE(shown.grid.Delegate().CachedDocuments(), onScreen - 1);

    // Far down the list the rows there are sized too; the cache stays bounded.
    shown.grid.Delegate().SetCacheLimit(40);
    for (int step = 0; step < 20; ++step) {
        // Twenty steps of 2000 move far enough to pass many more rows than the cache may hold, so
        // old documents have to be dropped on the way.
        shown.grid.verticalScrollBar()->setValue(shown.grid.verticalScrollBar()->value() + 2000);
        shown.Settle();
        EXPECT_LE(shown.grid.Delegate().CachedDocuments(), 40);
    }
    const int row = shown.grid.rowAt(10);
    // Makes sure the view really scrolled; rowAt gives -1 where there is no row, which fails here
    // too.
    ASSERT_GT(row, 500);
    // Both rows hold one short line of the same markup, so a different height would mean that the
    // distant row was never fitted.
    EXPECT_EQ(shown.grid.rowHeight(row), shown.grid.rowHeight(0));
}

TEST(HtmlViews, ColouredRowsArePaintedWithTheirColour) {
    TShownGrid shown(200, 200);
    // The low byte is red, so 0x0000FF is painted as (255, 0, 0). The fourth entry has a colour
    // but its second field is false, and the last has no data; both keep the palette's base
    // colour.
    const struct {
        std::optional<TFirmRowData> data;
        QColor painted;
    } cases[] = {
        {TFirmRowData{1, true, 0, false, true}, QColor(0, 255, 0)},                    // colour 0: lime
        {TFirmRowData{2, true, 0xEAEAEA, false, true}, QColor(0xEA, 0xEA, 0xEA)},
        {TFirmRowData{3, true, 0x0000FF, false, false}, QColor(255, 0, 0)},           // 0x00BBGGRR
        {TFirmRowData{4, false, 0x00FF00, false, true}, shown.grid.palette().color(QPalette::Base)},
        {std::nullopt, shown.grid.palette().color(QPalette::Base)},
    };
    for (const auto& c : cases) shown.grid.AddRow(QStringLiteral("x"), c.data);
    shown.Settle();
    // A click does not light the row.
    QTest::mouseClick(shown.grid.viewport(), Qt::LeftButton, {}, shown.RowRect(1).center());
    // Grabbed after the click on row 1, so any highlight it left would show up in that row's
    // probe.
    const QImage frame = shown.grid.viewport()->grab().toImage();
    const qreal ratio = frame.devicePixelRatio();
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        const QRect r = shown.RowRect(row);
        // Row rectangles are in logical pixels and the grabbed image in device pixels, so at ratio
        // 2 a point at x 190 is read at 380. Four pixels from the right edge is well clear of the
        // "x", so the probe hits background.
        const QPoint probe(static_cast<int>((r.right() - 4) * ratio), static_cast<int>(r.center().y() * ratio));
        EXPECT_EQ(frame.pixelColor(probe).rgb(), cases[row].painted.rgb()) << row;
    }
}

TEST(HtmlViews, RowsInsertedUnderARowShiftTheRowsBelow) {
    TShownGrid shown;
    // The IDs 100 to 103 differ from the row numbers, so the checks below can follow a firm as its
    // row changes.
    for (int i = 0; i < 4; ++i) shown.grid.AddRow(QStringLiteral("<b>Фирма %1</b>").arg(i), TFirmRowData{100 + i, true, 0xF8F8F8, false, true});
    shown.Settle();
    const QRect before = shown.RowRect(2);

    // A card of two parts opens under the firm of row 1.
    shown.grid.Rows().InsertRows(2, {{QStringLiteral("Карточка<BR>вторая строка<BR>третья"), TFirmRowData{101, true, 0xFFFFFF, false, false}},
                                     {QStringLiteral("Адрес"), TFirmRowData{101, true, 0xFFFFFF, false, false}}});
    // This is a copy of the row's data, so the new CardOpen value reaches the grid only through
    // SetRowData.
    auto data = *shown.grid.RowData(1);
    data.CardOpen = true;
    shown.grid.Rows().SetRowData(1, data);
    shown.Settle();

    ASSERT_EQ(shown.grid.RowCount(), 6);
    // Two rows inserted at 2 push firm 102 from row 2 to 4 and firm 103 from row 3 to 5.
    EXPECT_EQ(shown.grid.RowData(4)->ID, 102);
    EXPECT_EQ(shown.grid.RowData(5)->ID, 103);
    EXPECT_TRUE(shown.grid.RowData(1)->CardOpen);
    const QRect moved = shown.RowRect(4);
    // The firm moves down by exactly the heights of the two new rows, so rows 0 and 1 must keep
    // theirs even with CardOpen set.
    EXPECT_EQ(moved.top(), before.top() + shown.grid.rowHeight(2) + shown.grid.rowHeight(3));
    EXPECT_GT(shown.grid.rowHeight(2), shown.grid.rowHeight(3));  // the card row is sized to its three lines

    // A click where firm 2 now is names its new row.
    QSignalSpy rows(&shown.grid, &THtmlGrid::rowClicked);
    QTest::mouseClick(shown.grid.viewport(), Qt::LeftButton, {}, moved.center());
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.last().at(0).toInt(), 4);

    // Closing the card puts the rows back.
    shown.grid.Rows().RemoveRows(2, 2);
    shown.Settle();
    EXPECT_EQ(shown.grid.RowData(2)->ID, 102);
    // Row 1 still has CardOpen set, as removing rows does not clear it here; the position returns
    // to the same pixel all the same.
    EXPECT_EQ(shown.RowRect(2).top(), before.top());
}

// ---- the tree -------------------------------------------------------------------------------------

TEST(HtmlViews, TreeDrawsMarkupAndKeepsItsSelectionInSight) {
    // Declared before the tree so that it is destroyed after it; setModel does not take ownership.
    // The items belong to the model or their parent item once appended.
    QStandardItemModel model;
    auto* group = new QStandardItem(QStringLiteral("Медицина"));
    group->appendRow(new QStandardItem(QStringLiteral(R"(Аптеки (<B><FONT Color="#FF0000">лекарства</FONT></B>))")));
    model.appendRow(group);
    model.appendRow(new QStandardItem(QStringLiteral("Кафе")));
    THtmlTree tree;
    tree.setModel(&model);
    tree.resize(260, 200);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // A child of a collapsed group has no visual rectangle, so the leaf can be probed only after
    // expanding.
    tree.expandAll();
    QApplication::processEvents();

    // The group shows its picture before its text; the button beside it toggles.
    const QModelIndex groupIndex = model.index(0, 0), leaf = model.index(0, 0, groupIndex);
    const QRect groupRect = tree.visualRect(groupIndex);
    // Five pixels left of the item lies in the branch area. The same offset beside the leaf must
    // give false, because the leaf has no children to toggle.
    EXPECT_TRUE(tree.IsOnExpandButton(QPoint(groupRect.left() - 5, groupRect.center().y())));
    EXPECT_FALSE(tree.IsOnExpandButton(groupRect.center()));
    const QRect leafRect = tree.visualRect(leaf);
    EXPECT_FALSE(tree.IsOnExpandButton(QPoint(leafRect.left() - 5, leafRect.center().y())));

    // The marked word is drawn red.
    const QImage frame = tree.viewport()->grab().toImage();
    const qreal ratio = frame.devicePixelRatio();
    int red = 0;
    // Only the leaf's own height is scanned, converted to device pixels, so red elsewhere in the
    // tree cannot count.
    for (int y = static_cast<int>(leafRect.top() * ratio); y < leafRect.bottom() * ratio; ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            // Each match adds one. The loose limits also accept glyph edges blended with the
            // background, and more than ten such pixels are required.
            red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_GT(red, 10);
    // With equal colours in both palette groups the selection looks the same when the window is
    // not active.
    EXPECT_EQ(tree.palette().color(QPalette::Inactive, QPalette::Highlight), tree.palette().color(QPalette::Active, QPalette::Highlight));
}

}  // namespace
}  // namespace urbis::directory
