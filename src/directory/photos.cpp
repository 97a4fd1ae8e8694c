/*
 * Turns stored picture bytes into images and shows them in two windows. The browser keeps a list
 * of photo names and reads each picture from the view when its page is shown, while the dialog
 * copies all the stored bytes up front and decodes one large picture at a time. Each window holds
 * that picture at full size and refits it to its label on every resize. Bytes that do not decode
 * become a drawn placeholder, and a null field counts as no photo.
 */
#include "directory/photos.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include "data/data_module.h"
#include "data/picture.h"

namespace urbis::directory {

// ---- pictures -----------------------------------------------------------------------------------

const char* PictureFormatName(TPictureFormat format) {
    // Bmp leaves the switch and shares the final return, so a value outside the enum also yields
    // "bmp".
    switch (format) {
    case TPictureFormat::Gif: return "gif";
    case TPictureFormat::Jpeg: return "jpeg";
    case TPictureFormat::Bmp: break;
    }
    return "bmp";
}

// Bmp is the fallback for everything but an exact "GIF" or "JPEG" answer, so it does not prove
// that the bytes are a bitmap.
TPictureFormat SniffPicture(const QByteArray& bytes) {
    const QByteArray format = data::StoredPictureFormat(bytes);
    return format == "GIF" ? TPictureFormat::Gif : format == "JPEG" ? TPictureFormat::Jpeg : TPictureFormat::Bmp;
}

TPictureInfo PictureInfo(const QByteArray& bytes) {
    TPictureInfo info;
    info.Format = SniffPicture(bytes);
    const QSize size = data::StoredPictureSize(bytes);
    // A default QSize is -1 by -1 and not valid; the check keeps such values out, leaving Width
    // and Height at 0.
    if (size.isValid()) info.Width = size.width(), info.Height = size.height();
    return info;
}

std::optional<QImage> DecodePicture(const QByteArray& bytes) {
    QImage image = data::DecodePicture(bytes);
    if (image.isNull()) return std::nullopt;
    return image;
}

QImage BrokenPicturePlaceholder(QSize size) {
    // Sizes too small for the text are replaced: a label still at 1x1 before its first layout gets
    // a 320x240 board, while a 176x110 thumbnail keeps its own size.
    if (!size.isValid() || size.width() < 80 || size.height() < 60) size = QSize(320, 240);
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xE0, 0xE0, 0xE0));
    QPainter p(&image);
    p.setPen(QPen(QColor(0xB0, 0x30, 0x30), 3));
    // The pen is 3 wide and reaches one pixel beyond the line on each side, so the inset keeps the
    // frame inside the image: at width 320 it covers columns 1 to 318.
    p.drawRect(image.rect().adjusted(2, 2, -3, -3));
    p.drawLine(image.rect().topLeft() + QPoint(2, 2), image.rect().bottomRight() - QPoint(3, 3));
    p.setPen(QColor(0x40, 0x40, 0x40));
    QFont font = p.font();
    font.setPointSize(12);
    font.setBold(true);
    p.setFont(font);
    // A band 36 pixels high across the middle (37 for an odd height): at height 240 both edges
    // move in by 240 / 2 - 18 = 102. The height floor of 60 above keeps this inset positive.
    const QRect box = image.rect().adjusted(0, image.height() / 2 - 18, 0, -(image.height() / 2 - 18));
    // Painted after the diagonal, so that the line does not run through the text.
    p.fillRect(box, QColor(0xE0, 0xE0, 0xE0));
    p.drawText(box, Qt::AlignCenter, BrokenPictureText());
    return image;
}

namespace {

// The size matters only for the placeholder; a decoded picture keeps its own. Callers test for a
// null field first, because here missing bytes would look like damaged ones.
QImage PictureOrPlaceholder(const QByteArray& bytes, QSize placeholderSize) {
    if (auto image = DecodePicture(bytes)) return *image;
    return BrokenPicturePlaceholder(placeholderSize);
}

void ShowScaled(QLabel* label, const QImage& picture) {
    if (picture.isNull()) {
        label->setPixmap({});
        return;
    }
    // The picture is fitted inside the label, enlarged if need be: 800x600 in a 400x400 label
    // gives 400x300. A very flat one can round down to nothing, as 1000x1 in 400x300 gives 400x0,
    // so each side is raised to at least 1.
    const QSize room = label->size().boundedTo(picture.size().scaled(label->size(), Qt::KeepAspectRatio));
    label->setPixmap(QPixmap::fromImage(picture.scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

const QString kPhotoTable = QStringLiteral("PhotoTable");

}  // namespace

// ---- the building photo browser ---------------------------------------------------------------

TfrmPhotoes::TfrmPhotoes(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmPhotoes"));
    setWindowTitle(tr("Фото"));
    setMinimumSize(300, 450);
    resize(640, 560);
    auto* column = new QVBoxLayout(this);
    imgMain = new QLabel;
    imgMain->setObjectName(QStringLiteral("imgMain"));
    imgMain->setAlignment(Qt::AlignCenter);
    imgMain->setMinimumSize(1, 1);
    // With its size hint ignored, the label takes its size from the layout alone. Otherwise each
    // pixmap set would push the label's size, and a large one would keep the window from
    // shrinking.
    imgMain->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    column->addWidget(imgMain, 1);
    auto* bar = new QHBoxLayout;
    bar->setObjectName(QStringLiteral("pnlBottom"));
    // The names run against the direction: btnNext steps back in the list and btnPrevious steps
    // forward.
    btnNext = new QPushButton(tr("Назад"));
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnPrevious = new QPushButton(tr("Вперёд"));
    btnPrevious->setObjectName(QStringLiteral("btnPrevious"));
    btnClose = new QPushButton(tr("Закрыть"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Where the user is in the list: "2 / 3".
    lblCount = new QLabel;
    lblCount->setObjectName(QStringLiteral("lblCount"));
    bar->addWidget(btnNext);
    bar->addWidget(btnPrevious);
    bar->addWidget(lblCount);
    bar->addStretch();
    bar->addWidget(btnClose);
    column->addLayout(bar);
    connect(btnNext, &QPushButton::clicked, this, [this] { GoBack(); });
    connect(btnPrevious, &QPushButton::clicked, this, [this] { GoForward(); });
    // Closing only hides the window, so the list, the position and the picture are still there at
    // the next showing.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::hide);
}

// The view is looked up anew on each call, so no pointer to it is kept between calls. Callers must
// expect null, which is the answer when no source is set or it has no data module.
data::TTableView* TfrmPhotoes::Photos() const {
    data::TDM* dm = m_source ? m_source() : nullptr;
    return dm ? dm->View(kPhotoTable) : nullptr;
}

void TfrmPhotoes::PreparePhotos() {
    data::TTableView* photos = Photos();
    // Leaves before the reset, so a pick without photos keeps the earlier list and picture.
    if (!photos || !photos->Active() || photos->IsEmpty()) return;
    ResetPhotos();
    // The names must be collected before a photo is shown, because showing one filters this same
    // view down to a single name.
    CollectPhotos();
    ShowCurrentPhoto();
}

void TfrmPhotoes::ResetPhotos() {
    m_names.clear();
    m_index = 0;
}

// Appends to the list, so ResetPhotos must run first or the names would appear twice.
void TfrmPhotoes::CollectPhotos() {
    data::TTableView* photos = Photos();
    if (!photos || !photos->Active()) return;
    photos->ForEach({QStringLiteral("Name")}, [this](const std::vector<QVariant>& v) { m_names << v[0].toString(); });
}

void TfrmPhotoes::ShowCurrentPhoto() {
    btnNext->setEnabled(true);
    btnPrevious->setEnabled(true);
    // The paging buttons never lead outside the list, whatever called.
    m_index = std::clamp(m_index, m_names.isEmpty() ? -1 : 0, static_cast<int>(m_names.size()) - 1);
    lblCount->setText(m_index < 0 ? QString() : tr("%1 / %2").arg(m_index + 1).arg(m_names.size()));
    if (m_index < 0) {
        setWindowTitle(tr("Фотографий не найдено"));
    } else {
        const QString name = m_names[m_index];
        if (data::TTableView* photos = Photos()) {
            // The name is a bound value: a quote in it is just a character.
            photos->SetFiltered(false);
            photos->SetFilter(QStringLiteral("Name=?"), {name});
            photos->SetFiltered(true);
            // Reads the record the name filter has just selected. A null field blanks the label,
            // while damaged bytes show the placeholder at the label's present size.
            m_picture = photos->IsNull(QStringLiteral("Photo"))
                            ? QImage()
                            : PictureOrPlaceholder(photos->Bytes(QStringLiteral("Photo")), imgMain->size());
            ShowPicture();
        }
        setWindowTitle(name);
    }
    // Both buttons were enabled above and are switched off at the ends: a single photo (index 0 of
    // 1) and an empty list (index -1 of 0) disable both.
    if (m_index <= 0) btnNext->setEnabled(false);
    if (m_index + 1 >= static_cast<int>(m_names.size())) btnPrevious->setEnabled(false);
}

// The index may step outside the list here; ShowCurrentPhoto brings it back into range before
// using it.
void TfrmPhotoes::GoBack() {
    --m_index;
    ShowCurrentPhoto();
}

void TfrmPhotoes::GoForward() {
    ++m_index;
    ShowCurrentPhoto();
}

// Scales from the full-size picture each time, so repeated resizing does not add up losses.
void TfrmPhotoes::ShowPicture() { ShowScaled(imgMain, m_picture); }

void TfrmPhotoes::showEvent(QShowEvent* event) {
    // The first showing is centred on the desktop; later ones stay where the user put it.
    if (!m_placed) {
        m_placed = true;
        // rect() starts at 0,0, so its centre is the offset from the window's corner: for 640x560
        // on a free area of 1920x1040 at the origin, 959 - 319 and 519 - 279 give the position
        // 640,240.
        if (const QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}

void TfrmPhotoes::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ShowPicture();
}

// ---- the offer photo window -------------------------------------------------------------------

TFormPhoto::TFormPhoto(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormPhoto"));
    setWindowTitle(tr("Фото"));
    resize(900, 620);
    auto* column = new QVBoxLayout(this);
    TeLabel1 = new QLabel;
    TeLabel1->setObjectName(QStringLiteral("TeLabel1"));
    TeLabel1->setAlignment(Qt::AlignCenter);
    TeLabel1->setWordWrap(true);
    QFont bold = TeLabel1->font();
    bold.setBold(true);
    TeLabel1->setFont(bold);
    column->addWidget(TeLabel1);
    auto* row = new QHBoxLayout;
    Tumb = new QListWidget;
    Tumb->setObjectName(QStringLiteral("Tumb"));
    Tumb->setViewMode(QListView::ListMode);
    Tumb->setIconSize(QSize(176, 110));
    // Holds because Load gives each item the same size hint; items of differing sizes would break
    // the list's layout.
    Tumb->setUniformItemSizes(true);
    Tumb->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // 182 is the item width set in Load; the rest leaves room beside it for the scroll bar that is
    // always shown.
    Tumb->setFixedWidth(182 + 24);
    row->addWidget(Tumb);
    Image2 = new QLabel;
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setMinimumSize(1, 1);
    Image2->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    row->addWidget(Image2, 1);
    column->addLayout(row, 1);
    connect(Tumb, &QListWidget::currentRowChanged, this, [this](int r) { ShowRow(r); });
}

void TFormPhoto::Load(data::TTableView& photos, const QString& title) {
    TeLabel1->setText(title);
    // Clearing and filling the list changes its current row while m_blobs is still out of step
    // with it. The signals stay blocked to the end of the method, which is why ShowRow(0) is
    // called by hand below.
    const QSignalBlocker quiet(Tumb);
    Tumb->clear();
    m_blobs.clear();
    m_picture = QImage();
    photos.ForEach({QStringLiteral("Photo")}, [this](const std::vector<QVariant>& v) {
        // A null field is stored as a null QByteArray, which ShowRow recognises by isNull().
        QByteArray bytes = v[0].isNull() ? QByteArray() : v[0].toByteArray();
        QImage thumb;
        if (!v[0].isNull()) thumb = PictureOrPlaceholder(bytes, QSize(176, 110));
        // A record without a photo still gets an item, just without an icon, so that list rows and
        // m_blobs indexes stay equal.
        auto* item = new QListWidgetItem;
        item->setSizeHint(QSize(182, 116));
        if (!thumb.isNull()) item->setIcon(QIcon(QPixmap::fromImage(thumb.scaled(176, 110, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
        Tumb->addItem(item);
        m_blobs.push_back(std::move(bytes));
    });
    if (Tumb->count() > 0) {
        Tumb->setCurrentRow(0);
        ShowRow(0);
    } else {
        // Without records m_picture is null here, so this clears the label.
        ShowPicture();
    }
}

void TFormPhoto::ShowOfferPhotos(data::TTableView& photos, const QString& title) {
    // The view is read only during Load; afterwards the rows are served from m_blobs.
    Load(photos, title);
    exec();
}

void TFormPhoto::ShowRow(int row) {
    // The list reports row -1 when nothing is current.
    if (row < 0 || row >= static_cast<int>(m_blobs.size())) return;
    // For callers other than the list itself: the highlight follows the row, with signals blocked
    // so that this method is not entered a second time.
    if (Tumb->currentRow() != row) {
        const QSignalBlocker quiet(Tumb);
        Tumb->setCurrentRow(row);
    }
    // A null photo keeps the picture shown before.
    const QByteArray& bytes = m_blobs[static_cast<size_t>(row)];
    if (bytes.isNull()) return;
    m_picture = PictureOrPlaceholder(bytes, Image2->size());
    ShowPicture();
}

void TFormPhoto::ShowPicture() { ShowScaled(Image2, m_picture); }

void TFormPhoto::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ShowPicture();
}

void TFormPhoto::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activateWindow();
    setFocus();
}

}  // namespace urbis::directory
