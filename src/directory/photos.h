// Photos of buildings and of real-estate offers: the pictures stored in the
// databases (GIF, JPEG or Windows bitmap, told apart by their first bytes),
// the building photo browser and the offer photo window.
#pragma once

#include <QCoreApplication>
#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace urbis::data {
class TDM;
class TTableView;
}

namespace urbis::directory {

// ---- pictures -----------------------------------------------------------------------------------

enum class TPictureFormat { Gif, Jpeg, Bmp };
const char* PictureFormatName(TPictureFormat format);  // "gif", "jpeg", "bmp"
// The stored pictures' rule (data/picture.h): "GIF" first, FF D8 FF, else a bitmap.
TPictureFormat SniffPicture(const QByteArray& bytes);

struct TPictureInfo {
    TPictureFormat Format = TPictureFormat::Bmp;
    int Width = 0, Height = 0;  // 0: the header does not say or is refused
};
// The format and size a stored picture's header gives, without decoding it.
TPictureInfo PictureInfo(const QByteArray& bytes);
// The picture, or nullopt when it is damaged, empty or absurdly large.
std::optional<QImage> DecodePicture(const QByteArray& bytes);
// What a damaged picture shows instead: a grey board saying so.
QImage BrokenPicturePlaceholder(QSize size);
inline QString BrokenPictureText() { return QCoreApplication::translate("urbis::directory::TfrmPhotoes", "Изображение повреждено"); }

// ---- the building photo browser ---------------------------------------------------------------

// "Фото": pages through the photos of the map object picked last (the photo
// view "PhotoTable", filtered by the building card on its ID).
class TfrmPhotoes : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPhotoes(QWidget* parent = nullptr);

    // Where the data whose "PhotoTable" the browser reads is; none: nothing to show.
    void SetData(std::function<data::TDM*()> source) { m_source = std::move(source); }
    // After a pick: when the photo view has photos, the list is made anew
    // and its first photo shown (the window stays as it is).
    void PreparePhotos();
    void ResetPhotos();
    void CollectPhotos();
    void ShowCurrentPhoto();
    void GoBack();     // "Назад"
    void GoForward();  // "Вперёд"

    const QStringList& PhotoNames() const { return m_names; }
    int PhotoIndex() const { return m_index; }
    // The picture shown (a placeholder for a damaged one); null: none yet.
    const QImage& Picture() const { return m_picture; }

    QLabel* imgMain = nullptr;
    QPushButton* btnNext = nullptr;      // "Назад"
    QPushButton* btnPrevious = nullptr;  // "Вперёд"
    QPushButton* btnClose = nullptr;
    QLabel* lblCount = nullptr;  // "1 / 3": the photo shown and how many there are

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowPicture();
    data::TTableView* Photos() const;
    bool m_placed = false;

    std::function<data::TDM*()> m_source;
    QStringList m_names;
    int m_index = 0;
    QImage m_picture;
};

// ---- the offer photo window -------------------------------------------------------------------

// "Фото": a column of thumbnails beside one large picture, over the photo
// records a view shows (house photos of an address, flat photos of an offer).
class TFormPhoto : public QDialog {
    Q_OBJECT
public:
    explicit TFormPhoto(QWidget* parent = nullptr);

    // Fills the window from the records of `photos` (its field "Photo") with
    // the title above them; the view's first record is shown large.
    void Load(data::TTableView& photos, const QString& title);
    // Load, then show modally.
    void ShowOfferPhotos(data::TTableView& photos, const QString& title);
    // The record at `row` of the thumbnails becomes the large picture.
    void ShowRow(int row);

    int Count() const { return Tumb->count(); }
    int CurrentRow() const { return Tumb->currentRow(); }
    const QImage& Picture() const { return m_picture; }

    QLabel* TeLabel1 = nullptr;
    QListWidget* Tumb = nullptr;
    QLabel* Image2 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowPicture();

    std::vector<QByteArray> m_blobs;  // by thumbnail row; empty: a null photo
    QImage m_picture;
};

}  // namespace urbis::directory
