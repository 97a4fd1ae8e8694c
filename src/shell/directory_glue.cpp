// The window and the directory's panels: where each section puts them, and
// what the panels ask of the window (the map, found buildings, categories).
#include <QVBoxLayout>

#include <algorithm>

#include "directory/estate_panel.h"
#include "directory/firm_list.h"
#include "directory/photos.h"
#include "directory/rubricator.h"
#include "directory/search_panel.h"
#include "directory/journey_panel.h"
#include "directory/transport_panel.h"
#include "directory/zaklad.h"
#include "directory/zamet.h"
#include "map/model/categories.h"
#include "map/model/cp1251.h"
#include "shell/main_window.h"

namespace urbis::shell {

// Builds the panels once: a second call, or a call before any data is open, returns at once. The
// firm list comes first because the search panel is given a reference to it and the rubricator's
// callbacks work on it.
void TMainWindow::PlaceDirectory() {
    if (m_firmList || !m_dm) return;
    m_firmList = new directory::TFrameFirm(*this, *this, *this, *this);
    m_lower->layout()->addWidget(m_firmList);
    m_firmList->SpisokFirm().SetPictures(m_dm->ListPictures);
    m_firmList->MapLoaded();
    m_firmList->ResetHistory();
    m_searchPanel = new directory::TFrameSearsh(*this, *this, *this, *m_firmList);
    m_upper->addWidget(m_searchPanel);
    m_rubricator = new directory::TFrameRubrikator;
    m_upper->addWidget(m_rubricator);
    // The callbacks capture this window and read its members only when they run. A chosen category
    // goes through ShowCategoryFirms, so it is filled, listed and recorded in the history in one
    // place.
    m_rubricator->OnShowCategoryFirms = [this](int32_t category) { ShowCategoryFirms(true, category); };
    m_rubricator->OnRenewMarkers = [this] { m_firmList->RenewMarkers(); };
    m_rubricator->OnClearFirmList = [this] { m_firmList->ClearFirmList(); };
    m_rubricator->OnCurrentCategory = [this](int32_t category) { m_currentCategory = category; };
    m_rubricator->OnLastTypedText = [this](const QString& text) { m_lastTypedText = text; };
    m_rubricator->SetTreeEnabled(false);
    m_rubricator->BuildTree(*m_dm);
    m_rubricator->SetTreeEnabled(true);
    m_transport = new directory::TFrameTransport(*this, *this);
    m_lower->layout()->addWidget(m_transport);
    m_transport->Fill();
    // The panels below share one layout with the firm list, so each further one is hidden as soon
    // as it is added. Otherwise they would all stand there together until SetSection chooses
    // between them.
    m_transport->hide();
    m_journeyPanel = new directory::TFrameJourneys(*this, *this);
    m_lower->layout()->addWidget(m_journeyPanel);
    m_journeyPanel->Fill();
    m_journeyPanel->hide();
    m_notesPanel = new directory::TFrameZamet(*this, m_icons);
    m_upper->addWidget(m_notesPanel);
    m_bookmarksPanel = new directory::TFrameZaklad(*this, *this);
    m_lower->layout()->addWidget(m_bookmarksPanel);
    m_bookmarksPanel->hide();
    m_estatePanel = new directory::TFrameSearshNedvig(*this, *this);
    m_lower->layout()->addWidget(m_estatePanel);
    m_estatePanel->NedvigGrid().SetPictures(m_dm->ListPictures);
    m_estatePanel->MapLoaded();
    m_estatePanel->FillChoices();
    m_estatePanel->hide();
    m_estatePanel->OnShowArticle = [this](int32_t agentId) { ShowAgentArticle(agentId); };
    m_placeNoteAction->setEnabled(true);
    // This has to come last: once m_firmList is set, SetSection uses the transport, bookmarks and
    // estate panels without testing them for null.
    SetSection(m_activeSection);
}

// Uses the point kept in m_menuPoint, and does nothing until PlaceDirectory has made the notes
// panel.
void TMainWindow::PlaceNote() {
    if (!m_notesPanel) return;
    m_notesPanel->PlaceNote(m_menuPoint);
}

// Works in two stages. The buttons, the active section and the data's favourites mode are set even
// when there are no panels yet; the part after the firm list test needs them, and PlaceDirectory
// calls in again once they exist.
void TMainWindow::SetSection(int section) {
    // A chosen route stays drawn only while the bookmarks are looked at.
    if (section != 6) {
        m_city.State.SelectedRouteMapID = -1;
        // m_activeSection still holds the section being left here, since it is overwritten further
        // down. Moving this test below that assignment would leave the old highlight on the map
        // until some other redraw.
        if (m_activeSection == 2) m_karta->RequestRedraw();  // the route highlight goes
    }
    // The notebook (3) opens on its favourites; its notes (5) and bookmarks
    // (6) are chosen under it.
    const bool favourites = section == 3;
    const bool notebook = favourites || section == 5 || section == 6;
    // Sections 3, 5 and 6 share button 3; the others use their own number. A negative section
    // turns into a huge size_t here, which is why the next line tests the sign of section itself
    // before it indexes.
    const size_t button = notebook ? 3 : static_cast<size_t>(section);
    if (section >= 0 && button < m_sectionButtons.size()) m_sectionButtons[button]->setChecked(true);
    // The three buttons under the notebook: section 3 checks button 0, section 5 button 1 and
    // section 6 button 2.
    if (notebook) m_navigateButtons[section == 3 ? 0 : section == 5 ? 1 : 2]->setChecked(true);
    m_activeSection = favourites ? 4 : section;
    m_navigate->setVisible(notebook);
    // The bookmarks leave the favourites as they were.
    if (m_dm && section != 6) m_dm->SetFavouritesMode(favourites);
    if (!m_firmList) return;
    if (section != 6) m_firmList->SetFavouritesMode(favourites);
    // The transport panel and the bookmarks take the firm list's place below.
    m_transport->setVisible(section == 2);
    if (m_journeyPanel) m_journeyPanel->setVisible(section == 2);
    m_bookmarksPanel->setVisible(section == 6);
    m_estatePanel->setVisible(section == 4);
    // The firm list therefore shows in sections 0, 1, 3 and 5. A new section with its own lower
    // panel must be excluded here too, or both would share the space.
    m_firmList->setVisible(section != 2 && section != 6 && section != 4);
    switch (section) {
    case 0:
        m_upper->setCurrentWidget(m_rubricator);
        m_upper->show();
        // A choice made by keys right after opening waits for a click on the tree.
        m_rubricator->SetTreeLocked(true);
        m_rubricator->SetFilterText({});
        // m_lastTypedText is what the rubricator last handed over through OnLastTypedText, so the
        // user's filter comes back with the section.
        m_rubricator->SetFilterText(m_lastTypedText);
        // The upper pane gets 255 pixels and the lower one the rest: a splitter 800 high is split
        // into 255 and 545.
        m_splitter->setSizes({255, m_splitter->height() - 255});
        break;
    case 1:
        m_upper->setCurrentWidget(m_searchPanel);
        m_upper->show();
        m_searchPanel->SectionOpened();
        m_splitter->setSizes({m_searchPanel->sizeHint().height(), m_splitter->height()});
        break;
    case 3:
        m_upper->hide();
        // The favourites mode was switched on above, in the data and in the list, before the list
        // is built here.
        m_firmList->BuildFirmList(false);
        break;
    case 5:
        m_upper->setCurrentWidget(m_notesPanel);
        m_upper->show();
        m_notesPanel->Refresh();
        m_splitter->setSizes({255, m_splitter->height() - 255});
        break;
    case 6:
        m_upper->hide();
        m_bookmarksPanel->Refresh();
        break;
    // Sections 2 and 4 end here: their panels lie in the lower part, so the upper one is hidden.
    default:
        m_upper->hide();
        break;
    }
}

// m_located is overwritten even when nothing is found, and is then negative. The selected town,
// street and house change only on success, so a failed search keeps the previous selection.
bool TMainWindow::LocateBuilding(const QString& street, const QString& house) {
    m_located = m_focus->LocateBuilding(street, house);
    if (m_located < 0) return false;
    TDataMap& map = m_karta->Map();
    const TAdres a = map.DecodeAddress(map.Object(m_located));
    m_city.State.SelectedTown = map.TownCode(a.Town);
    m_city.State.SelectedStreet = map.StreetCode(a.Street);
    m_city.State.SelectedHouse = a.House;
    return true;
}

void TMainWindow::BringIntoView(float x, float y, double scale) { m_focus->BringIntoView(x, y, scale); }

// A mapId of -1 means no route, the value SetSection writes when the bookmarks are left.
void TMainWindow::SetSelectedRoute(int32_t mapId) {
    m_city.State.SelectedRouteMapID = mapId;
    m_karta->RequestRedraw();
}

void TMainWindow::SelectEndStop(int32_t stopId) {
    if (m_transport) m_transport->SelectStop(m_transport->EndStop, stopId);
}

void TMainWindow::ReportError(const QString& firmName) {
    // Made on first use and kept, as the window's other dialogs are; it is a
    // child of this window, so its sender's thread is joined before we go.
    if (!m_sendBugForm) m_sendBugForm = new feedback::TSendBugForm(this);
    // The form is reused, so the name must be set before each exec, or it would still carry the
    // firm of the previous report.
    m_sendBugForm->FirmName = firmName;
    m_sendBugForm->exec();
}

void TMainWindow::BlinkLocatedBuilding() {
    TDataMap& map = m_karta->Map();
    // m_located may be negative after a failed LocateBuilding, or no longer in the map's list, so
    // it is tested before it is used as an index.
    if (!map.InList(m_located)) return;
    map.EditObject(m_located);
    const int32_t kind = map.Object(m_located).Category;
    std::vector<int32_t> blink;
    // Categories from kFirstUnblinked to kLastUnblinked, both included, leave the list empty. For
    // the others the whole found list of the last search blinks, not just m_located.
    if (kind < category::kFirstUnblinked || kind > category::kLastUnblinked) blink = m_karta->Search().FoundList();
    StartBlink(blink);
}

// Forgets the three texts that ShowAddress stored.
void TMainWindow::ClearSelectedAddress() {
    m_locateTown.clear();
    m_locateStreet.clear();
    m_locateHouse.clear();
}

void TMainWindow::SetCategories(int32_t selected, int32_t current) {
    // Kept even before the rubricator exists; the selected category is dropped in that case.
    m_currentCategory = current;
    if (m_rubricator) m_rubricator->SetSelectedCategory(selected);
}

void TMainWindow::ShowCategoryFirms(bool firstShowFirst, int32_t category) {
    if (!m_dm || !m_firmList) return;
    // The order matters: the data is filled for the category, the list is built from it, and only
    // then is the result recorded in the history.
    m_dm->FillCategoryFirms(category);
    m_firmList->BuildFirmList(firstShowFirst);
    m_firmList->RecordHistory();
}

// Before the rubricator is placed the answer is false, and the filter text below is likewise
// empty.
bool TMainWindow::CategorySearchBusy() const { return m_rubricator && m_rubricator->CategorySearchBusy(); }

QString TMainWindow::RubricatorFilterText() const { return m_rubricator ? m_rubricator->FilterText() : QString(); }

}  // namespace urbis::shell
