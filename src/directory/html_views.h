// Item views whose items are HTML mini-markup: the firm list's grid, the
// rubricator's tree, and the delegate both draw their items with.
//
// The markup is the lists' fixed fragments (IMG src/width, A href, font
// color/size/face, B, BR, p align, &nbsp;) rendered by QTextDocument.
// Pictures named in IMG come from a named picture set, never from files.
// Lists are long (a whole city's firms), so only rows on screen are ever laid
// out, and laid-out documents are kept in a bounded cache.
#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QTextDocument>

namespace urbis::directory {

// The lists' row colours (0xBBGGRR): white, and the two that alternate.
inline constexpr int32_t kWhite = 0xFFFFFF;
inline constexpr int32_t kOddRow = 0xEAEAEA;
inline constexpr int32_t kEvenRow = 0xF8F8F8;

// ---- pictures ---------------------------------------------------------------------------------

// A picture set as the markup names it: "PHONE" finds "phone". An exact
// match wins over one that differs in case.
class THtmlPictures {
public:
    THtmlPictures() = default;
    explicit THtmlPictures(const std::map<QString, QImage>& pictures);
    // A null image when the set has no such picture.
    QImage Find(const QString& name) const;
    int Size() const { return static_cast<int>(m_exact.size()); }

private:
    QHash<QString, QImage> m_exact;
    QHash<QString, QImage> m_folded;  // by upper-cased name, the first of a kind
};

// A document that takes its pictures from a picture set and from nowhere
// else: no file, no network. The set must outlive it.
class THtmlDocument : public QTextDocument {
public:
    explicit THtmlDocument(const THtmlPictures& pictures) : m_pictures(pictures) {}

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    const THtmlPictures& m_pictures;
};

// The markup made ready for QTextDocument at a given text width: an IMG width
// given in per cent becomes pixels of `textWidth`, and a font size above 7
// (outside HTML's 1-7 scale) is taken as points. Everything else is kept.
QString PrepareHtml(const QString& html, int textWidth);

// ---- rows ---------------------------------------------------------------------------------------

// What a firm list row carries besides its text.
struct TFirmRowData {
    int32_t ID = 0;          // the firm
    bool Coloured = false;   // painted with Color
    int32_t Color = 0;       // 0x00BBGGRR, as stored; 0 paints lime
    bool CardOpen = false;   // firm rows: the card rows follow
    bool FirmRow = false;    // false: a row of a card
    bool operator==(const TFirmRowData&) const = default;
};

// The colour a row is painted with: none when it is not coloured.
std::optional<QColor> RowColor(const TFirmRowData& data);

struct THtmlRow {
    QString Html;
    std::optional<TFirmRowData> Data;  // none: the empty-result row, the "more" row
};

// One column of HTML rows.
class THtmlListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    const THtmlRow& Row(int row) const { return m_rows.at(static_cast<size_t>(row)); }
    const std::vector<THtmlRow>& Rows() const { return m_rows; }

    void SetRows(std::vector<THtmlRow> rows);
    void Clear() { SetRows({}); }
    int AddRow(THtmlRow row);  // returns its row number
    // Rows inserted before `row` (RowCount() appends); those below move down.
    void InsertRows(int row, std::vector<THtmlRow> rows);
    void RemoveRows(int row, int count);
    void SetRow(int row, THtmlRow value);
    void SetRowData(int row, std::optional<TFirmRowData> data);

private:
    std::vector<THtmlRow> m_rows;
};

// ---- the delegate -------------------------------------------------------------------------------

// Draws an item's HTML text (its display role) over its background role, and
// sizes it to its content: wrapped at the item's width, or on one line when
// wrapping is off.
class THtmlItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit THtmlItemDelegate(QObject* parent = nullptr);
    ~THtmlItemDelegate() override;

    // The pictures IMG names; the set is copied (QImage shares its pixels).
    void SetPictures(const std::map<QString, QImage>& pictures);
    const THtmlPictures& Pictures() const { return m_pictures; }
    void SetWrap(bool wrap);
    bool Wrap() const { return m_wrap; }
    // Highlight of selected items; off for lists that refuse selection.
    void SetShowSelection(bool show) { m_showSelection = show; }
    // How many laid-out documents are kept.
    void SetCacheLimit(int documents);
    int CachedDocuments() const { return static_cast<int>(m_lru.size()); }
    void ClearCache();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Height of `html` laid out at `width` pixels (ignored without wrapping).
    int ContentHeight(const QString& html, int width, const QFont& font) const;
    // The link target under `pos` (same coordinates as option.rect) in the
    // item drawn at option.rect; empty when the point is on no link.
    QString AnchorAt(const QStyleOptionViewItem& option, const QModelIndex& index, QPoint pos) const;

protected:
    // Where the text goes inside the item, after its decoration.
    QRect TextRect(const QStyleOptionViewItem& option) const;
    const QTextDocument& Document(const QString& html, int width, const QFont& font) const;

private:
    struct TCached;
    THtmlPictures m_pictures;
    bool m_wrap = true;
    bool m_showSelection = true;
    size_t m_cacheLimit = 2048;
    // Least recently used last; the hash points into the list.
    mutable std::list<std::unique_ptr<TCached>> m_lru;
    mutable QHash<QString, std::list<std::unique_ptr<TCached>>::iterator> m_cache;
};

// ---- the grid -----------------------------------------------------------------------------------

// A one-column list of HTML rows. Rows are as high as their content at the
// column's width; cells are never selected. A click on a link gives
// anchorClicked, any other click (and Enter on the current row) rowClicked.
class THtmlGrid : public QTableView {
    Q_OBJECT
public:
    explicit THtmlGrid(QWidget* parent = nullptr);

    THtmlListModel& Rows() { return *m_model; }
    const THtmlListModel& Rows() const { return *m_model; }
    THtmlItemDelegate& Delegate() { return *m_delegate; }
    void SetPictures(const std::map<QString, QImage>& pictures);

    int RowCount() const { return m_model->RowCount(); }
    int AddRow(const QString& html, std::optional<TFirmRowData> data = {});
    const std::optional<TFirmRowData>& RowData(int row) const { return m_model->Row(row).Data; }

    // Sizes the rows now on screen to their content; painting does it too.
    void FitVisibleRows();
    // The link under a viewport point, empty when none.
    QString AnchorAt(QPoint viewportPos) const;

signals:
    void anchorClicked(const QString& href, int row);
    void rowClicked(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RowsNeedFitting(int first, int last);
    void AllRowsNeedFitting();

    THtmlListModel* m_model;
    THtmlItemDelegate* m_delegate;
    std::vector<bool> m_fitted;  // per row: sized at m_fittedWidth
    int m_fittedWidth = -1;
    QPersistentModelIndex m_pressed;
};

// ---- the tree -----------------------------------------------------------------------------------

// A tree whose node texts are HTML, each on one line. Nodes with children are
// bold and show an open or closed group picture; the selection stays visible
// while the tree has no focus.
class THtmlTree : public QTreeView {
    Q_OBJECT
public:
    explicit THtmlTree(QWidget* parent = nullptr);

    THtmlItemDelegate& Delegate() { return *m_delegate; }
    // Whether a viewport point lies on the expand button of a node with children.
    bool IsOnExpandButton(QPoint viewportPos) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    THtmlItemDelegate* m_delegate;
};

}  // namespace urbis::directory
