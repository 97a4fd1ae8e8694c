// The window as the directory's panels see it, for tests: what the panels
// ask of it is recorded.
#pragma once

#include "data/data_module.h"
#include "directory/directory_host.h"
#include "directory/firm_list.h"
#include "map/interact/map_widget.h"

namespace urbis::directory::testing {

class FakeHost : public TDirectoryHost {
public:
    explicit FakeHost(data::TDM& dm) : m_dm(dm) {
        karta.resize(800, 600);
        karta.View().SetClientSize(800, 600);
    }
    data::TDM& DM() override { return m_dm; }
    TMapWidget& Karta() override { return karta; }
    bool LocateBuilding(const QString& street, const QString& house) override {
        located << street + "|" + house;
        return buildingThere;
    }
    void BlinkLocatedBuilding() override { ++blinked; }
    void ShowAddress(const QString& town, const QString& street, const QString& house) override {
        shown << town + "|" + street + "|" + house;
    }
    void FlyToFound(const std::vector<int32_t>& indexes, double) override { flown = indexes; }
    bool FlightsOn() const override { return flights; }
    void SetFlightsOn(bool on) override { flights = on; }
    void ClearSelectedAddress() override { ++cleared; }
    void SetLogosVisible(bool visible) override { logos = visible; }
    void HideBuildingCard() override {}
    int32_t CurrentCategory() const override { return current; }
    void SetCategories(int32_t s, int32_t c) override { selected = s, current = c; }
    void ShowCategoryFirms(bool firstShow, int32_t category) override {
        categoryLists.push_back({firstShow, category});
        m_dm.FillCategoryFirms(category);
        if (list) list->BuildFirmList(firstShow);
    }
    QString RubricatorFilterText() const override { return rubricatorFilter; }
    QString LastTypedText() const override { return typed; }
    void SetLastTypedText(const QString& text) override { typed = text; }

    TMapWidget karta;
    TFrameFirm* list = nullptr;
    QStringList shown, located;
    bool buildingThere = false;
    int blinked = 0;
    QString rubricatorFilter;
    std::vector<int32_t> flown;
    std::vector<std::pair<bool, int32_t>> categoryLists;
    bool flights = true, logos = false;
    int cleared = 0;
    int32_t selected = -1, current = -1;
    QString typed;

private:
    data::TDM& m_dm;
};

}  // namespace urbis::directory::testing
