// The window as the directory's panels see it, for tests: what the panels
// ask of it is recorded.
#pragma once

#include "data/data_module.h"
#include "directory/directory_host.h"
#include "directory/firm_list.h"
#include "map/interact/map_widget.h"

namespace urbis::directory::testing {

// Calls from a panel go into public fields for the test to read, and questions are answered from
// fields the test can set first. The lists grow with each call, except flown and blinking, which
// keep the last one.
class FakeHost : public TDirectoryHost {
public:
    // The view gets its size directly, because Qt holds back a widget's resize event until the
    // widget is shown.
    explicit FakeHost(data::TDM& dm) : m_dm(&dm) {
        karta.resize(800, 600);
        karta.View().SetClientSize(800, 600);
    }
    data::TDM& DM() override { return *m_dm; }
    // The data opened again (the map stays).
    void UseData(data::TDM& dm) { m_dm = &dm; }
    TMapWidget& Karta() override { return karta; }
    bool LocateBuilding(const QString& street, const QString& house) override {
        located << street + "|" + house;
        return buildingThere;
    }
    void BlinkLocatedBuilding() override { ++blinked; }
    void ShowAddress(const QString& town, const QString& street, const QString& house) override {
        shown << town + "|" + street + "|" + house;
    }
    // Recorded whether or not flights are switched on; the second argument is not kept.
    void FlyToFound(const std::vector<int32_t>& indexes, double) override { flown = indexes; }
    bool FlightsOn() const override { return flights; }
    void SetFlightsOn(bool on) override { flights = on; }
    void ClearSelectedAddress() override { ++cleared; }
    void SetLogosVisible(bool visible) override { logos = visible; }
    void HideBuildingCard() override {}
    int32_t CurrentCategory() const override { return current; }
    void SetCategories(int32_t s, int32_t c) override { selected = s, current = c; }
    // This one does real work besides recording: it fills the category's firms and has the panel
    // build its list from them, so a category link clicked in the panel ends in a new list there.
    // With no panel set, only the data is filled.
    void ShowCategoryFirms(bool firstShow, int32_t category) override {
        categoryLists.push_back({firstShow, category});
        m_dm->FillCategoryFirms(category);
        if (list) list->BuildFirmList(firstShow);
    }
    QString RubricatorFilterText() const override { return rubricatorFilter; }
    QString LastTypedText() const override { return typed; }
    void SetLastTypedText(const QString& text) override { typed = text; }
    void BringIntoView(float x, float y, double scale) override {
        karta.View().MoveTo(scale, x, y);
        broughtTo = {x, y, scale};
    }
    void BlinkObjects(const std::vector<int32_t>& indexes) override { blinking = indexes; }
    double FindScale() const override { return findScale; }
    void SetSelectedRoute(int32_t mapId) override { selectedRoute = mapId; }
    void SelectEndStop(int32_t stopId) override { endStops.push_back(stopId); }
    void ReportError(const QString& firmName) override { reported.push_back(firmName); }
    void ShowPhotoWindow() override { ++photoWindows; }
    void ShowArticle(int32_t firmId) override { articles.push_back(firmId); }

    TMapWidget karta;
    // Not owned. The firm list tests set it once their panel exists; the estate tests leave it
    // null.
    TFrameFirm* list = nullptr;
    QStringList shown, located, reported;
    std::vector<int32_t> articles;
    bool buildingThere = false;
    int blinked = 0;
    QString rubricatorFilter;
    std::vector<int32_t> flown;
    std::vector<std::pair<bool, int32_t>> categoryLists;
    bool flights = true, logos = false;
    int cleared = 0;
    int32_t selected = -1, current = -1;
    QString typed;
    struct Place {
        float x = 0, y = 0;
        double scale = 0;
    } broughtTo;
    std::vector<int32_t> blinking, endStops;
    double findScale = 500;
    int32_t selectedRoute = -1;
    int photoWindows = 0;

private:
    // Not owned, and a pointer so that UseData can change it. The module has to live as long as
    // the host uses it.
    data::TDM* m_dm;
};

}  // namespace urbis::directory::testing
