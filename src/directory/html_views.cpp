/*
 * Draws lists whose rows are small HTML texts, as a grid and as a tree. The delegate takes a row's
 * HTML from the model, passes it through PrepareHtml into a laid-out QTextDocument and keeps that
 * in a cache; painting, measuring and finding the link under a point all use the cached document,
 * so they agree. The grid measures rows only once they are on screen, just before painting, and
 * notes the finished ones in m_fitted, which must keep one entry per model row. Pictures come by
 * name from a set handed over beforehand.
 */
#include "directory/html_views.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

#include "directory/pictures.h"

namespace urbis::directory {

namespace {

// Blank pixels around an item's text: the lists are dense.
constexpr int kDocumentMargin = 2;
// Rows before they are first measured.
constexpr int kDefaultRowHeight = 21;
// Pixels between an icon and the text. TextRect and sizeHint must both count it, or an unwrapped
// text would get a column too narrow for it.
constexpr int kDecorationGap = 3;

}  // namespace

// ---- pictures ---------------------------------------------------------------------------------

THtmlPictures::THtmlPictures(const std::map<QString, QImage>& pictures) {
    m_exact.reserve(static_cast<qsizetype>(pictures.size()));
    for (const auto& [name, image] : pictures) {
        m_exact.insert(name, image);
        const QString folded = name.toUpper();
        // The map runs in name order, so of names differing only in case the first keeps the
        // folded place: with "A.PNG" and "a.png" present, a search for "A.png" finds "A.PNG".
        if (!m_folded.contains(folded)) m_folded.insert(folded, image);
    }
}

// The exact spelling wins over the folded one. An unknown name gives a null image, which callers
// must expect.
QImage THtmlPictures::Find(const QString& name) const {
    if (auto it = m_exact.constFind(name); it != m_exact.constEnd()) return *it;
    return m_folded.value(name.toUpper());
}

// ---- preparing the markup ---------------------------------------------------------------------

namespace {

// Name and Value are views into the tag's text and are valid only as long as that text is.
struct TAttribute {
    QStringView Name, Value;
    qsizetype Begin = 0, End = 0;  // the whole attribute within the tag
};

bool IsSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The attributes of a tag "<name ...>", positions relative to the tag.
std::vector<TAttribute> Attributes(QStringView tag, qsizetype from) {
    // For "<img src=a.png width='50%'>" read from position 4 this gives src with "a.png" and width
    // with "50%"; the End of the second lies past its closing quote, so replacing Begin to End
    // replaces the quotes as well.
    std::vector<TAttribute> out;
    qsizetype i = from;
    const qsizetype n = tag.size();
    while (i < n) {
        while (i < n && IsSpace(tag[i])) ++i;
        if (i >= n || tag[i] == u'>' || tag[i] == u'/') break;
        TAttribute a;
        a.Begin = i;
        while (i < n && !IsSpace(tag[i]) && tag[i] != u'=' && tag[i] != u'>' && tag[i] != u'/') ++i;
        a.Name = tag.mid(a.Begin, i - a.Begin);
        // j looks past blanks for a "="; i follows only when there is one, so an attribute without
        // a value ends at its name and not after the blanks.
        qsizetype j = i;
        while (j < n && IsSpace(tag[j])) ++j;
        if (j < n && tag[j] == u'=') {
            ++j;
            while (j < n && IsSpace(tag[j])) ++j;
            if (j < n && (tag[j] == u'"' || tag[j] == u'\'')) {
                const QChar quote = tag[j];
                const qsizetype start = ++j;
                while (j < n && tag[j] != quote) ++j;
                a.Value = tag.mid(start, j - start);
                // Without a closing quote the value runs to the end of the tag, and there is
                // nothing to step over.
                if (j < n) ++j;
            } else {
                // A slash does not end an unquoted value, so a path such as img/a.png stays whole.
                const qsizetype start = j;
                while (j < n && !IsSpace(tag[j]) && tag[j] != u'>') ++j;
                a.Value = tag.mid(start, j - start);
            }
            i = j;
        }
        a.End = i;
        if (a.Name.isEmpty()) ++i;  // a stray character: step over it
        else out.push_back(a);
    }
    return out;
}

// The end of the tag starting at `lt` ('>' outside quotes), or -1.
qsizetype TagEnd(const QString& html, qsizetype lt) {
    // Null means outside quotes; otherwise this is the quote being waited for. So the ">" in
    // alt="a>b" does not end the tag, and an apostrophe between double quotes is plain text.
    QChar quote;
    for (qsizetype i = lt + 1; i < html.size(); ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i;
        }
    }
    return -1;
}

// The tag as QTextDocument should read it.
QString RewriteTag(QStringView tag, int textWidth) {
    // A closing tag or a comment has no letter right after "<", so its name is empty and it goes
    // back unchanged.
    qsizetype nameEnd = 1;
    while (nameEnd < tag.size() && tag[nameEnd].isLetter()) ++nameEnd;
    const QStringView name = tag.mid(1, nameEnd - 1);
    const bool image = name.compare(u"img", Qt::CaseInsensitive) == 0;
    const bool font = name.compare(u"font", Qt::CaseInsensitive) == 0;
    if (!image && !font) return tag.toString();

    struct TChange {
        qsizetype Begin, End;
        QString Text;
    };
    std::vector<TChange> changes;
    for (const TAttribute& a : Attributes(tag, nameEnd)) {
        if (image && a.Name.compare(u"width", Qt::CaseInsensitive) == 0 && a.Value.trimmed().endsWith(u'%')) {
            // A share of the column; without a column width the picture keeps its own size.
            bool ok = false;
            // With a text width of 200, "25%" becomes 50 pixels, and "0%" still gives 1.
            const double percent = a.Value.trimmed().chopped(1).toDouble(&ok);
            QString text;
            if (ok && textWidth >= 0)
                text = QStringLiteral("width=\"%1\"").arg(std::max(1, static_cast<int>(std::lround(textWidth * percent / 100.0))));
            // An empty text removes the attribute. That happens without a column width and also
            // when the part before "%" is not a number.
            changes.push_back({a.Begin, a.End, text});
        } else if (font && a.Name.compare(u"size", Qt::CaseInsensitive) == 0) {
            const QStringView value = a.Value.trimmed();
            bool ok = false;
            const int size = value.toInt(&ok);
            // toInt reads "+1" as 1, so the sign has to be checked apart, or a relative step would
            // be taken for the absolute size 1.
            const bool relative = value.startsWith(u'+') || value.startsWith(u'-');
            // Above HTML's 1-7 scale a size is points; its two smallest steps
            // are a touch larger than the text engine draws them, to stay readable.
            const int points = size > 7 ? size : size == 1 ? 8 : size == 2 ? 9 : 0;
            // "12" becomes 12pt, "1" 8pt and "2" 9pt. Sizes 3 to 7 have 0 points here and, like
            // relative and unreadable ones, stay as written for the text engine.
            if (ok && !relative && points > 0)
                changes.push_back({a.Begin, a.End, QStringLiteral("style=\"font-size:%1pt\"").arg(points)});
        }
    }
    if (changes.empty()) return tag.toString();
    // Attributes reads from left to right, so the changes are in order and do not overlap; copying
    // the stretches between them rebuilds the tag in one pass.
    QString out;
    qsizetype at = 0;
    for (const TChange& c : changes) {
        out += tag.mid(at, c.Begin - at);
        out += c.Text;
        at = c.End;
    }
    out += tag.mid(at);
    return out;
}

}  // namespace

// Text between tags is copied as it stands and each complete tag goes through RewriteTag. A "<"
// whose tag never ends stops the scan, and the rest is copied untouched. A negative textWidth
// means there is no column to take shares of.
QString PrepareHtml(const QString& html, int textWidth) {
    QString out;
    out.reserve(html.size() + 16);
    qsizetype i = 0;
    while (i < html.size()) {
        const qsizetype lt = html.indexOf(u'<', i);
        if (lt < 0) {
            out += QStringView(html).mid(i);
            break;
        }
        out += QStringView(html).mid(i, lt - i);
        const qsizetype gt = TagEnd(html, lt);
        if (gt < 0) {
            out += QStringView(html).mid(lt);
            break;
        }
        out += RewriteTag(QStringView(html).mid(lt, gt - lt + 1), textWidth);
        i = gt + 1;
    }
    return out;
}

// ---- rows ---------------------------------------------------------------------------------------

std::optional<QColor> RowColor(const TFirmRowData& data) {
    if (!data.Coloured) return std::nullopt;
    if (data.Color == 0) return QColor(0, 255, 0);  // lime
    const uint32_t c = static_cast<uint32_t>(data.Color);
    // The lowest byte is red: 0x0000FF is pure red, and 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int THtmlListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : RowCount();
}

QVariant THtmlListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= RowCount()) return {};
    const THtmlRow& row = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: return row.Html;
    case Qt::BackgroundRole:
        if (row.Data)
            if (const auto color = RowColor(*row.Data)) return QBrush(*color);
        return {};
    default: return {};
    }
}

// A reset invalidates every index held on the model and makes the grid measure all rows again; the
// narrower calls below keep the heights of rows they do not touch.
void THtmlListModel::SetRows(std::vector<THtmlRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int THtmlListModel::AddRow(THtmlRow row) {
    const int at = RowCount();
    beginInsertRows({}, at, at);
    m_rows.push_back(std::move(row));
    endInsertRows();
    return at;
}

void THtmlListModel::InsertRows(int row, std::vector<THtmlRow> rows) {
    if (rows.empty()) return;
    row = std::clamp(row, 0, RowCount());
    // Qt wants the last new row, not the one after it: three rows put in at 2 are announced as 2
    // to 4. An empty list must return earlier, as it would announce a last row before the first.
    beginInsertRows({}, row, row + static_cast<int>(rows.size()) - 1);
    m_rows.insert(m_rows.begin() + row, std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

void THtmlListModel::RemoveRows(int row, int count) {
    if (row < 0 || count <= 0 || row >= RowCount()) return;
    // Comparing with what is left after the row, not adding row and count, keeps a very large
    // count from overflowing. With 5 rows, removing 10 from row 3 removes 2.
    count = std::min(count, RowCount() - row);
    beginRemoveRows({}, row, row + count - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    endRemoveRows();
}

void THtmlListModel::SetRow(int row, THtmlRow value) {
    if (row < 0 || row >= RowCount()) return;
    m_rows[static_cast<size_t>(row)] = std::move(value);
    emit dataChanged(index(row), index(row));
}

void THtmlListModel::SetRowData(int row, std::optional<TFirmRowData> data) {
    if (row < 0 || row >= RowCount()) return;
    m_rows[static_cast<size_t>(row)].Data = data;
    emit dataChanged(index(row), index(row), {Qt::BackgroundRole});
}

// ---- the delegate -------------------------------------------------------------------------------

QVariant THtmlDocument::loadResource(int type, const QUrl& name) {
    // Style sheets and other resources get an empty answer and never reach the base class, which
    // would go looking for files.
    if (type != QTextDocument::ImageResource) return QByteArray();
    QImage picture = m_pictures.Find(name.toString());
    if (picture.isNull()) {
        // An unknown name takes no room; an empty answer would make the
        // text engine look for a file of that name.
        picture = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
    }
    return picture;
}

// One laid-out text in the cache. It carries its own key so that dropping the oldest entry from
// the list can also remove its place in the hash.
struct THtmlItemDelegate::TCached {
    QString Key;
    THtmlDocument Document;
    explicit TCached(const THtmlPictures& pictures) : Document(pictures) {}
};

THtmlItemDelegate::THtmlItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Defined here, where TCached is complete, because destroying the cached entries needs the whole
// type.
THtmlItemDelegate::~THtmlItemDelegate() = default;

void THtmlItemDelegate::SetPictures(const std::map<QString, QImage>& pictures) {
    // Cached documents were laid out with the old pictures and their sizes, so they go before the
    // set is replaced.
    ClearCache();
    m_pictures = THtmlPictures(pictures);
}

void THtmlItemDelegate::SetWrap(bool wrap) {
    if (wrap == m_wrap) return;
    m_wrap = wrap;
    ClearCache();
}

void THtmlItemDelegate::SetCacheLimit(int documents) {
    // At least one document always stays: Document returns a reference to the front entry, which
    // must survive the trimming after it was added.
    m_cacheLimit = static_cast<size_t>(std::max(1, documents));
    while (m_lru.size() > m_cacheLimit) {
        m_cache.remove(m_lru.back()->Key);
        m_lru.pop_back();
    }
}

void THtmlItemDelegate::ClearCache() {
    // The hash holds iterators into the list, so the two are always emptied together.
    m_cache.clear();
    m_lru.clear();
}

// Gives the laid-out document for a text, width and font, from the cache when it is there. The
// reference holds only until the entry is dropped, by later calls or by clearing, so use it at
// once and do not keep it.
const QTextDocument& THtmlItemDelegate::Document(const QString& html, int width, const QFont& font) const {
    // Without wrapping the width has no effect on the layout; using -1 for all of them lets every
    // column width share one entry.
    if (!m_wrap) width = -1;
    else width = std::max(width, 1);
    // Everything that changes the layout must be in the key, apart from the pictures and the wrap
    // mode, whose setters empty the cache. The separator keeps font, width and text from running
    // into each other.
    const QString key = font.key() + QChar(0x1F) + QString::number(width) + QChar(0x1F) + html;
    if (auto it = m_cache.constFind(key); it != m_cache.constEnd()) {
        // Moves the entry to the front as the latest used. splice relinks the node without copying
        // it, so the iterators in the hash stay valid.
        m_lru.splice(m_lru.begin(), m_lru, *it);
        return (*it)->get()->Document;
    }
    auto cached = std::make_unique<TCached>(m_pictures);
    cached->Key = key;
    QTextDocument& doc = cached->Document;
    doc.setUndoRedoEnabled(false);
    doc.setDocumentMargin(kDocumentMargin);
    doc.setDefaultFont(font);
    if (width >= 0) doc.setTextWidth(width);
    // Percent widths are shares of the space inside the margins: a width of 300 leaves 296, and a
    // "50%" picture becomes 148 wide.
    doc.setHtml(PrepareHtml(html, width >= 0 ? width - 2 * kDocumentMargin : -1));
    doc.documentLayout()->documentSize();  // lay it out once, here
    m_lru.push_front(std::move(cached));
    m_cache.insert(key, m_lru.begin());
    while (m_lru.size() > m_cacheLimit) {
        m_cache.remove(m_lru.back()->Key);
        m_lru.pop_back();
    }
    return m_lru.front()->Document;
}

QRect THtmlItemDelegate::TextRect(const QStyleOptionViewItem& option) const {
    QRect r = option.rect;
    // Only the left edge moves, so the text gets narrower by the icon and the gap: 19 pixels for a
    // 16-pixel icon.
    if (option.features & QStyleOptionViewItem::HasDecoration) r.setLeft(r.left() + option.decorationSize.width() + kDecorationGap);
    return r;
}

namespace {

// Texts shorter than their row sit in its middle (tree rows are all as high as the highest).
double VerticalOffset(const QTextDocument& doc, const QRect& r) {
    // A text 25 high in a row 40 high starts 7 pixels down. One taller than its row gives 0, so it
    // starts at the top and is cut at the bottom.
    return std::max(0.0, std::floor((r.height() - doc.size().height()) / 2));
}

}  // namespace

void THtmlItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Both flags go before anything is drawn, so neither the panel nor the text colour below shows
    // a selection.
    if (!m_showSelection) opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    const QString html = opt.text;
    // The style is left only the row's panel to draw; the text itself comes from the document.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();

    painter->save();
    // Background: the row's colour, the selection.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    if ((opt.features & QStyleOptionViewItem::HasDecoration) && !opt.icon.isNull()) {
        const QSize size = opt.decorationSize;
        const QRect box(opt.rect.left() + 1, opt.rect.top() + (opt.rect.height() - size.height()) / 2, size.width(), size.height());
        opt.icon.paint(painter, box);
    }
    const QRect r = TextRect(opt);
    const QTextDocument& doc = Document(html, r.width(), opt.font);
    const double dy = VerticalOffset(doc, r);
    painter->translate(r.left(), r.top() + dy);
    // The painter's origin is now the top left corner of the text, dy below the row's top, so the
    // row's own area starts at -dy here.
    painter->setClipRect(QRectF(0, -dy, r.width(), r.height()));
    QAbstractTextDocumentLayout::PaintContext context;
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                             : QPalette::Inactive;
    context.palette = opt.palette;
    // The layout draws plain text in the palette's Text colour, so a selected row gets its
    // highlighted colour through that role. Text coloured by the markup keeps its own.
    context.palette.setColor(QPalette::Text, opt.palette.color(group, (opt.state & QStyle::State_Selected)
                                                                          ? QPalette::HighlightedText
                                                                          : QPalette::Text));
    context.clip = QRectF(0, -dy, r.width(), r.height());
    doc.documentLayout()->draw(painter, context);
    painter->restore();
}

QSize THtmlItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    int width = opt.rect.width();
    // A size may be asked for before the item has a place, with an empty rectangle; the viewport's
    // width then stands in, since a wrapped text has no height without a width.
    if (width <= 0) {
        const auto* view = qobject_cast<const QAbstractItemView*>(opt.widget);
        width = view ? view->viewport()->width() : 0;
    }
    opt.rect.setWidth(width);
    const QRect r = TextRect(opt);
    const QTextDocument& doc = Document(opt.text, r.width(), opt.font);
    const QSizeF size = doc.size();
    const bool decorated = opt.features & QStyleOptionViewItem::HasDecoration;
    // The row must hold its icon as well: a 16-pixel one needs at least 18, however low the text
    // is.
    const int height = std::max(static_cast<int>(std::ceil(size.height())), decorated ? opt.decorationSize.height() + 2 : 0);
    const int contentWidth = static_cast<int>(std::ceil(size.width())) + (decorated ? opt.decorationSize.width() + kDecorationGap : 0);
    // Wrapped text fills the width it was given; unwrapped text reports its natural width, which
    // lets a view make the column wide enough to scroll.
    return {m_wrap ? width : contentWidth, height};
}

int THtmlItemDelegate::ContentHeight(const QString& html, int width, const QFont& font) const {
    return static_cast<int>(std::ceil(Document(html, width, font).size().height()));
}

QString THtmlItemDelegate::AnchorAt(const QStyleOptionViewItem& option, const QModelIndex& index, QPoint pos) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QRect r = TextRect(opt);
    if (!r.contains(pos)) return {};
    const QTextDocument& doc = Document(opt.text, r.width(), opt.font);
    // Takes off the same left edge and vertical offset that paint adds. If the two differed, links
    // would react beside the place where they are drawn.
    return doc.documentLayout()->anchorAt(QPointF(pos.x() - r.left(), pos.y() - r.top() - VerticalOffset(doc, r)));
}

// ---- the grid -----------------------------------------------------------------------------------

THtmlGrid::THtmlGrid(QWidget* parent)
    : QTableView(parent), m_model(new THtmlListModel(this)), m_delegate(new THtmlItemDelegate(this)) {
    setModel(m_model);
    setItemDelegate(m_delegate);
    m_delegate->SetShowSelection(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(true);
    setTabKeyNavigation(false);
    // Move events must arrive with no button held, or the cursor could not change over a link.
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    // Lets a row become as low as its text; with a larger minimum the header would refuse such a
    // height and FitVisibleRows would find it different after every change.
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);

    // Keeps m_fitted in step with the model: new rows come in unmeasured, and the marks of the
    // rows below move down with them.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        m_fitted.insert(m_fitted.begin() + std::min<size_t>(static_cast<size_t>(first), m_fitted.size()),
                        static_cast<size_t>(last - first + 1), false);
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        const size_t from = std::min<size_t>(static_cast<size_t>(first), m_fitted.size());
        const size_t to = std::min<size_t>(static_cast<size_t>(last) + 1, m_fitted.size());
        m_fitted.erase(m_fitted.begin() + from, m_fitted.begin() + to);
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { AllRowsNeedFitting(); });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { AllRowsNeedFitting(); });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) { RowsNeedFitting(from.row(), to.row()); });
}

void THtmlGrid::SetPictures(const std::map<QString, QImage>& pictures) {
    m_delegate->SetPictures(pictures);
    // Another picture set can change the height of any row, even though no text changed.
    AllRowsNeedFitting();
    viewport()->update();
}

int THtmlGrid::AddRow(const QString& html, std::optional<TFirmRowData> data) {
    return m_model->AddRow({html, data});
}

// Only takes the marks away. The measuring waits for the paint that update asks for, so many
// changes in a row cost one measurement.
void THtmlGrid::RowsNeedFitting(int first, int last) {
    for (int row = std::max(first, 0); row <= last && row < static_cast<int>(m_fitted.size()); ++row)
        m_fitted[static_cast<size_t>(row)] = false;
    viewport()->update();
}

void THtmlGrid::AllRowsNeedFitting() {
    m_fitted.assign(static_cast<size_t>(m_model->RowCount()), false);
}

// Gives the rows on screen the height of their text. Rows that were never shown keep the default
// height, so a long list does not have to be laid out as a whole; the scroll range is therefore an
// estimate until they have been seen.
void THtmlGrid::FitVisibleRows() {
    const int width = columnWidth(0);
    if (width <= 0 || m_model->RowCount() == 0) return;
    // Another column width wraps every text anew, so no measured height holds any longer.
    if (width != m_fittedWidth) {
        m_fittedWidth = width;
        AllRowsNeedFitting();
    }
    m_fitted.resize(static_cast<size_t>(m_model->RowCount()), false);
    const int bottom = viewport()->height();
    const QFont font = this->font();
    // Sizing a row moves the ones below it: go over the screen until it holds still.
    for (int pass = 0; pass < 8; ++pass) {
        bool changed = false;
        int row = rowAt(0);
        if (row < 0) break;
        // The position is asked for again at each step, as the heights set above it have already
        // moved the row. When rows shrink, the loop so goes on to those that come up from below.
        for (; row < m_model->RowCount() && rowViewportPosition(row) < bottom; ++row) {
            if (isRowHidden(row) || m_fitted[static_cast<size_t>(row)]) continue;
            // The mark stays for the later passes, so these measure only rows that have newly come
            // into view.
            m_fitted[static_cast<size_t>(row)] = true;
            const int height = m_delegate->ContentHeight(m_model->Row(row).Html, width, font);
            if (height != rowHeight(row)) {
                setRowHeight(row, height);
                changed = true;
            }
        }
        // A pass that changed nothing means the screen is settled; the limit of eight ends the
        // work even if it never is.
        if (!changed) break;
    }
}

void THtmlGrid::paintEvent(QPaintEvent* event) {
    // Heights must be final before the base class paints, or rows would be drawn at positions that
    // are about to change.
    FitVisibleRows();
    QTableView::paintEvent(event);
}

QString THtmlGrid::AnchorAt(QPoint viewportPos) const {
    const QModelIndex index = indexAt(viewportPos);
    if (!index.isValid()) return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The delegate needs the cell as paint got it, rectangle and font included, to reach the same
    // layout and offsets.
    option.rect = visualRect(index);
    return m_delegate->AnchorAt(option, index, viewportPos);
}

void THtmlGrid::mousePressEvent(QMouseEvent* event) {
    // Held as a persistent index, so it follows its row when others are added or removed before
    // the button comes up, and turns invalid when the row itself goes.
    m_pressed = indexAt(event->position().toPoint());
    QTableView::mousePressEvent(event);
}

void THtmlGrid::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    const bool click = event->button() == Qt::LeftButton && index.isValid() && index == m_pressed;
    // Dropped before the signals go out, as a slot may change the rows.
    m_pressed = QPersistentModelIndex();
    if (!click) return;
    const QString href = AnchorAt(pos);
    // A click gives one signal or the other: on a link only anchorClicked, elsewhere in the row
    // only rowClicked.
    if (!href.isEmpty()) emit anchorClicked(href, index.row());
    else emit rowClicked(index.row());
}

void THtmlGrid::mouseMoveEvent(QMouseEvent* event) {
    QTableView::mouseMoveEvent(event);
    if (!AnchorAt(event->position().toPoint()).isEmpty()) viewport()->setCursor(Qt::PointingHandCursor);
    else viewport()->unsetCursor();
}

void THtmlGrid::leaveEvent(QEvent* event) {
    viewport()->unsetCursor();
    QTableView::leaveEvent(event);
}

void THtmlGrid::keyPressEvent(QKeyEvent* event) {
    // Enter acts as a click on the current row outside its links, so links in the text are not
    // reached this way.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        emit rowClicked(currentIndex().row());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// ---- the tree -----------------------------------------------------------------------------------

namespace {

// Adds the look of a tree node: groups are bold with an open or closed picture, leaves are plain.
// Texts are not wrapped, so their natural width can set the column's width.
class THtmlTreeDelegate : public THtmlItemDelegate {
public:
    explicit THtmlTreeDelegate(THtmlTree* tree)
        : THtmlItemDelegate(tree), m_tree(tree),
          m_open(QPixmap::fromImage(GroupPicture(true))), m_closed(QPixmap::fromImage(GroupPicture(false))) {
        SetWrap(false);
    }

protected:
    // The base class calls this from paint, sizeHint and AnchorAt, so the bold font and the room
    // for the icon count alike in drawing, measuring and finding links. The font is part of the
    // cache key, so a text has separate bold and plain layouts.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        THtmlItemDelegate::initStyleOption(option, index);
        if (index.model() && index.model()->hasChildren(index)) {
            option->font.setBold(true);
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->icon = m_tree->isExpanded(index) ? m_open : m_closed;
            option->decorationSize = QSize(16, 16);
        } else {
            option->features &= ~QStyleOptionViewItem::HasDecoration;
            option->icon = QIcon();
        }
    }

private:
    THtmlTree* m_tree;
    QIcon m_open, m_closed;
};

}  // namespace

THtmlTree::THtmlTree(QWidget* parent) : QTreeView(parent), m_delegate(new THtmlTreeDelegate(this)) {
    setItemDelegate(m_delegate);
    setHeaderHidden(true);
    setIndentation(19);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    // Node texts are one line each: every row is as high as the first.
    setUniformRowHeights(true);
    setMouseTracking(true);
    // Long names scroll sideways rather than being cut. Only the rows on
    // screen are measured for it: measuring means laying them out.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setResizeContentsPrecision(0);
    // The selection keeps its active colours while the window is inactive, so the chosen node
    // stays as visible as before.
    QPalette p = palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        p.setColor(QPalette::Inactive, role, p.color(QPalette::Active, role));
    setPalette(p);
}

void THtmlTree::resizeEvent(QResizeEvent* event) {
    // The column is never narrower than the tree, so a selected row is lit across it.
    header()->setMinimumSectionSize(std::max(1, viewport()->width()));
    // The minimum is set before the base class lays out the tree, and once more after it, in case
    // that changed the viewport's width.
    QTreeView::resizeEvent(event);
    header()->setMinimumSectionSize(std::max(1, viewport()->width()));
}

// Tells whether a point is in the indentation step just left of a group's text, where the branch
// button sits. With the text starting at 38 and an indentation of 19 that is 19 to 37; further
// left belongs to the parents' branches. Leaves have no button, so the answer for them is false.
bool THtmlTree::IsOnExpandButton(QPoint viewportPos) const {
    const QModelIndex index = indexAt(viewportPos);
    if (!index.isValid() || !model()->hasChildren(index)) return false;
    const QRect r = visualRect(index);
    return viewportPos.x() < r.left() && viewportPos.x() >= r.left() - indentation();
}

}  // namespace urbis::directory
