// The window's answer when something on the map is picked or has to be
// shown: the building card under the pick instrument, showing an address
// with a blink, and the flight to found objects.
#include <QApplication>
#include <QBuffer>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "directory/estate_panel.h"
#include "directory/firm_list.h"
#include "directory/photos.h"
#include "directory/html_text.h"
#include "directory/rubricator.h"
#include "directory/transport_panel.h"
#include "directory/zamet.h"
#include "map/model/categories.h"
#include "map/model/cp1251.h"
#include "shell/main_window.h"

#include "directory/share_texts.h"

namespace urbis::shell {

namespace {

// A free function has no tr(), so the translation context of TMainWindow is named in full.
QString NoAddressText() {
    return QCoreApplication::translate("urbis::shell::TMainWindow", "Приносим извинения! Адрес отсутствует на схеме.");
}

// Map texts are held in code page 1251 and pass through UTF-8 on their way to QString. Texts from
// the map must be converted here before they reach the panels or the card.
QString FromMap(const std::string& text) { return QString::fromStdString(cp1251::ToUtf8(text)); }

}  // namespace

void TMainWindow::Message(const QString& text) {
    // A set handler replaces the message box entirely. Without one the call blocks until the user
    // closes the box.
    if (OnMessage) OnMessage(text);
    else QMessageBox::information(this, windowTitle(), text);
}

void TMainWindow::StartBlink(const std::vector<int32_t>& indexes) { m_focus->StartBlink(indexes); }

void TMainWindow::ShowAddress(const QString& town, const QString& street, const QString& house) {
    // The address is stored before the search, so it stays even when the building is not found,
    // until ClearSelectedAddress empties it. The town is only stored; the search itself goes by
    // street and house.
    m_locateTown = town;
    m_locateStreet = street;
    m_locateHouse = house;
    if (!m_focus->ShowAddress(street, house)) Message(NoAddressText());
}

void TMainWindow::FlyToFound(const std::vector<int32_t>& indexes, double targetScale) {
    m_focus->FlyToFound(indexes, targetScale);
}

// ---- picking ------------------------------------------------------------------------------------

void TMainWindow::KartaAfterLocate(int32_t index) {
    TCityDrawState& state = m_city.State;
    TDataMap& map = m_karta->Map();
    // Cleared first, so that a click on empty ground, or on an object without an address, leaves
    // no earlier address selected.
    state.SelectedTown = state.SelectedStreet = -1;
    state.SelectedHouse.clear();
    if (index >= 0 && map.InList(index)) {
        ShowBuildingCard();
        if (m_photoes && m_cardShown) m_photoes->PreparePhotos();
        // The object is read again by its place after the card: nothing
        // between the click and here may pump events that move it.
        const TMpxMapObjectMem& rec = map.Object(index);
        // Copied because rec refers into the map, and ListFirmsOfPicked below may edit and post
        // that same object. The steps after it use these copies or read the object again.
        const int32_t category = rec.Category, pickedId = rec.ID;
        const bool hasAddress = rec.HasAddress;
        if (rec.HasAddress && category != category::kTransportStop) {
            const TAdres a = map.DecodeAddress(rec);
            state.SelectedTown = map.TownCode(a.Town);
            state.SelectedStreet = map.StreetCode(a.Street);
            state.SelectedHouse = a.House;
            // Sections 0 and 1 already show the firm list and are kept; from a later one the
            // window moves to the search section. Real estate is left out because it has its own
            // section below.
            if (m_activeSection > 1 && category != category::kRealEstate) SetSection(1);
        }
        if (m_dm) m_dm->SelectAddonInfo(rec.ID);
        m_karta->RequestRedraw();
        ListFirmsOfPicked(index);
        if (category == category::kRealEstate && m_estatePanel && hasAddress) {
            const TAdres at = map.DecodeAddress(map.Object(index));
            if (m_activeSection != 4) SetSection(4);
            m_estatePanel->OffersAtAddress(FromMap(at.Street), FromMap(at.House));
        }
        if (category == category::kTransportStop && m_transport) {
            m_transport->StopPicked(pickedId);
            SetSection(2);
        }
        // A note of the user's opens for editing once the click is over,
        // found again by its ID then.
        if (category == category::kUserNote && m_notesPanel)
            QTimer::singleShot(0, this, [this, noteId = pickedId - category::kNoteIdBase] {
                // Runs later from the event loop, so the panel is tested again. The note's own ID
                // is the map object's ID less kNoteIdBase.
                if (m_notesPanel) m_notesPanel->EditNote(noteId);
            });
    } else {
        m_karta->RequestRedraw();
    }
    // A press that goes on into a drag pans the map; the release brings the pick back.
    m_tempDrag = true;
    m_smoothWanted = map.Options.UseGDIPlus;
    // The switch must come last: ShowBuildingCard works only while the instrument is iPick, so
    // changing it earlier would mean no card.
    m_karta->SetInstrument(iDragMap);
}

// The index must be in the map's list, as KartaAfterLocate has checked. Banners list their firm,
// and firm markers and other addressed buildings list the firms at the address; real estate and
// stops list nothing here.
void TMainWindow::ListFirmsOfPicked(int32_t index) {
    if (!m_dm || !m_firmList) return;
    TDataMap& map = m_karta->Map();
    const TMpxMapObjectMem& rec = map.Object(index);
    const TAdres a = map.DecodeAddress(rec);
    auto text = [](const std::string& s) { return FromMap(s); };
    auto listed = [this] {
        m_firmList->BuildFirmList(false);
        m_firmList->RecordHistory();
    };
    if (rec.Category == category::kMapBanner) {
        if (m_activeSection > 1) SetSection(1);
        // A banner's map ID is its firm's ID plus kBannerIdBase, so an object numbered base + 57
        // lists firm 57.
        ListFirm(rec.ID - category::kBannerIdBase);
    } else if (rec.Category == category::kFirmBuilding && ((!a.Street.empty() && !a.House.empty()) || (!a.Street1.empty() && !a.House1.empty()))) {
        // A marker that was looked at turns from red to blue.
        map.EditObject(index);
        TMpxMapZametka note;
        if (map.GetZametka(note)) {
            const bool locked = map.Buffer().Locked;
            // The lock is lifted only while the note is written and put back before PostObject, so
            // the marker ends up as locked as it was.
            map.Buffer().Locked = false;
            note.NamePic.assign(1, '0');  // the blue pin
            map.SetZametka(note);
            map.Buffer().Locked = locked;
            map.PostObject();
        }
        // Limited to the category chosen in the rubricator.
        m_dm->SearchByAddress(m_rubricator ? m_rubricator->SelectedCategory() : -1, text(a.Street), text(a.House), text(a.Street1), text(a.House1));
        listed();
    } else if (rec.Category != category::kRealEstate && rec.Category != category::kTransportStop &&
               (!a.Street.empty() || !a.Street1.empty())) {
        // Here -1 is passed instead of the rubricator's category, so its choice does not narrow
        // the list. A street without a house is enough in this branch, while a firm marker needs
        // both.
        m_dm->SearchByAddress(-1, text(a.Street), text(a.House), text(a.Street1), text(a.House1));
        listed();
    }
}

// ---- the building card ----------------------------------------------------------------------------

void TMainWindow::ShowBuildingCard() {
    // The card belongs to the pick instrument; under any other one the call does nothing.
    if (m_karta->Instrument() != iPick) return;
    TMapSearch& search = m_karta->Search();
    TMapView& view = m_karta->View();
    if (!search.FindAt(view.MouseMapX(), view.MouseMapY())) return;
    TDataMap& map = m_karta->Map();
    // FindAt has just filled the found list, and its last entry is taken as the object for the
    // card. back() needs a list that is not empty, hence the return above when nothing was found.
    const int32_t top = search.FoundList().back();
    map.EditObject(top);
    const TMpxMapObjectMem& rec = map.Object(top);
    // Banners get no card. The return stands before the card's state is changed, so m_cardObjectID
    // and m_cardShown keep their values.
    if (rec.Category == category::kMapBanner) return;
    m_cardObjectID = rec.ID;
    m_cardShown = true;
    if (m_dm) m_dm->SelectAddonInfo(rec.ID);

    using directory::HtmlEscape;
    using directory::LinkPart;
    QString text;
    // Without an address this is an empty TAdres, so the street test below leaves out both the
    // photo and the address rows.
    const TAdres a = rec.HasAddress ? map.DecodeAddress(rec) : TAdres{};
    auto addressRow = [&](const std::string& street, const std::string& house) {
        const QString s = FromMap(street), h = FromMap(house);
        // The street as the directory spells it, which carries its type
        // («улица», «проспект») already: no «ул.» before it.
        const QString shown = m_dm ? directory::DirectoryName(*m_dm, directory::TNameTable::Street, s) : s;
        // The link carries the street as the map spells it, while the reader sees the directory's
        // spelling. CardAnchorClicked passes the link's parts to ShowAddress as town, street and
        // house; nothing stands in the town's place.
        QString row = QStringLiteral("<p>") + tr("Адрес:") + QStringLiteral(" <A href=\"") + HtmlEscape(QStringLiteral("#A_:") + LinkPart(s) + QLatin1Char(':') + LinkPart(h)) +
                      QStringLiteral("\"><font color=\"#2B60DE\"></font><b> <font color=\"#41A317\">") + HtmlEscape(shown);
        if (!h.isEmpty()) row += QStringLiteral(", ") + HtmlEscape(h);
        return row + QStringLiteral("</font></b></A></p>");
    };
    if (!a.Street.empty()) {
        text += QStringLiteral("<table><tr><td>");
        text += BuildingPhotoPart(rec.ID);
        text += QStringLiteral("<td>") + addressRow(a.Street, a.House);
        if (!a.Street1.empty()) text += addressRow(a.Street1, a.House1);
    }
    if (m_dm) {
        data::TTableView* info = m_dm->View(QStringLiteral("AddonTable"));
        if (info && info->Active() && !info->IsEmpty()) {
            auto row = [&](const QString& caption, const QString& value) {
                text += QStringLiteral("<p><font color=\"#2B60DE\">") + caption + QStringLiteral("</font><b><font color=\"#41A317\">") +
                        HtmlEscape(value) + QStringLiteral("</b></font></p>");
            };
            if (const QString name = info->Text(QStringLiteral("Name")); !name.isEmpty()) row(tr("Название:"), name);
            // Zero counts as not known: a mail index or a number of levels of 0 gives no row.
            if (const int index = info->Int(QStringLiteral("MailIndex"))) row(tr("Индекс:"), QString::number(index));
            if (const int levels = info->Int(QStringLiteral("Level"))) row(tr("Этажей:"), QString::number(levels));
        }
        data::TTableView* kinds = m_dm->View(QStringLiteral("MapKategTable"));
        if (kinds && kinds->Active() && kinds->Locate(QStringLiteral("ID"), rec.Category))
            if (const QString name = kinds->Text(QStringLiteral("NAME")); !name.isEmpty())
                text += QStringLiteral("</FONT><p><font color=\"#000000\">") + HtmlEscape(name) + QStringLiteral("</font></p>");
    }
    text += QStringLiteral("</td></tr></table>");
    m_card->setText(text);
    // The card must take its new size before it is placed, since the clamping below uses its width
    // and height.
    m_card->adjustSize();
    const QPoint at = m_karta->MousePosition() - QPoint(15, 15);
    // Keeps the card inside the map: with a map 800 wide, a card 300 wide and the mouse at x =
    // 700, the wish of 685 becomes 500. The max with 0 matters when the card is larger than the
    // map, because std::clamp needs an upper bound not below the lower one.
    m_card->move(std::clamp(at.x(), 0, std::max(0, m_karta->width() - m_card->width())),
                 std::clamp(at.y(), 0, std::max(0, m_karta->height() - m_card->height())));
    m_card->show();
    m_card->raise();
}

// Returns the photo's HTML, or an empty string when the object has none. The filter is left on, so
// PhotoTable stays narrowed to this object after the call.
QString TMainWindow::BuildingPhotoPart(int32_t objectId) {
    data::TTableView* photos = m_dm ? m_dm->View(QStringLiteral("PhotoTable")) : nullptr;
    if (!photos || !photos->Active()) return {};
    photos->SetFilter(QStringLiteral("ID=?"), {objectId});
    photos->SetFiltered(true);
    if (photos->IsEmpty()) return {};
    // The first photo goes into the card itself, small, as an inline picture.
    QImage picture;
    // A photo that cannot be decoded is replaced by a placeholder, so the card still offers the
    // link to the photo window.
    if (auto decoded = directory::DecodePicture(photos->Bytes(QStringLiteral("Photo")))) picture = *decoded;
    else picture = directory::BrokenPicturePlaceholder({100, 100});
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Scaled to fit within 100 by 100 with its proportions kept: a 400 by 200 photo becomes 100 by
    // 50. The PNG bytes land in the array behind the buffer and are then written into the HTML as
    // base64.
    picture.scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&buffer, "PNG");
    return QStringLiteral("<img width = \"100\" height = \"100\" src=\"data:image/png;base64,") + QString::fromLatin1(png.toBase64()) +
           QStringLiteral("\" title=\"") + directory::HtmlEscape(photos->Text(QStringLiteral("Name"))) + QStringLiteral("\"><BR>") +
           QStringLiteral("<a href=\"#photo\"><font color=\"#2B60DE\"><B>") + tr("Увеличить") +
           QStringLiteral(" </b></font></a><BR><BR></td>");
}

void TMainWindow::ShowPhotoWindow() {
    if (!m_photoes) return;
    m_photoes->show();
    m_photoes->raise();
}

void TMainWindow::HideBuildingCard() {
    m_cardShown = false;
    // The card may not have been created yet; the flag is cleared in either case.
    if (m_card) m_card->hide();
}

void TMainWindow::CardAnchorClicked(const QString& href) {
    // The card goes away on any link, even one that matches neither form below. An address link
    // must split into exactly three parts, or it is ignored.
    HideBuildingCard();
    if (href == QLatin1String("#photo")) return ShowPhotoWindow();
    if (const auto parts = directory::LinkParts(href, u"#A_"); parts && parts->size() == 3)
        ShowAddress((*parts)[0], (*parts)[1], (*parts)[2]);
}

}  // namespace urbis::shell
