// What the directory's panels ask of the window that holds them: the data and
// the map (TDataHost), and three narrow sets of operations: bringing things
// on the map into view (TMapFocusHost, which the window hands to its
// TMapFocus), the categories and typed text the lists share (TCategoryHost),
// and the windows opened about a firm (TReportHost). Each panel takes only
// those it uses; the window, a TDirectoryHost, is all of them.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace urbis {
class TMapWidget;
}
namespace urbis::data {
class TDM;
}

namespace urbis::directory {

// The data the panels show and the map they show it on. The data is asked
// for each time: the window may open it again.
class TDataHost {
public:
    virtual ~TDataHost() = default;
    virtual data::TDM& DM() = 0;
    virtual TMapWidget& Karta() = 0;
};

// What the panels ask of the map: bringing things into view and blinking
// (the window hands these to its TMapFocus), and the window's own state that
// goes with a shown address or route.
class TMapFocusHost {
public:
    virtual ~TMapFocusHost() = default;
    // Finds the building at a typed street and house (by words) and brings
    // it into view; remembers it as the selected address. False: not on the map.
    virtual bool LocateBuilding(const QString& street, const QString& house) = 0;
    // Makes the building LocateBuilding found current and blinking.
    virtual void BlinkLocatedBuilding() = 0;
    // Shows and blinks an address named by a list's link.
    virtual void ShowAddress(const QString& town, const QString& street, const QString& house) = 0;
    // Brings found map objects into view (a flight when flights are on).
    virtual void FlyToFound(const std::vector<int32_t>& indexes, double targetScale) = 0;
    // Flights on or off for what follows (markers are placed without them).
    virtual bool FlightsOn() const = 0;
    virtual void SetFlightsOn(bool on) = 0;
    // Brings a map point into view at a scale: a flight when flights are on, else a jump.
    virtual void BringIntoView(float x, float y, double scale) = 0;
    // The blink list becomes these objects for the project's blink time; empty: nothing blinks.
    virtual void BlinkObjects(const std::vector<int32_t>& indexes) = 0;
    // The project's scale for showing found objects.
    virtual double FindScale() const = 0;
    // The remembered address key of the window, cleared by the lists' other links.
    virtual void ClearSelectedAddress() = 0;
    virtual void SetLogosVisible(bool visible) = 0;
    // How far the map is turned, in degrees about the project's centre; a
    // bookmark's rectangle is turned with it.
    virtual double MapRotation() const { return 0; }
    virtual void HideBuildingCard() = 0;
    // The one route line the map shows (-1: none).
    virtual void SetSelectedRoute(int32_t mapId) = 0;
    // The transport panel's end stop, chosen from elsewhere (the firm card's nearest stop).
    virtual void SelectEndStop(int32_t stopId) = 0;
};

// What the lists ask of the rubricator and the search field they share.
class TCategoryHost {
public:
    virtual ~TCategoryHost() = default;
    // The category of the last category list, and the rubricator's selection.
    virtual int32_t CurrentCategory() const = 0;
    virtual void SetCategories(int32_t selected, int32_t current) = 0;
    // A category's firms are being listed (the lists' category links wait).
    virtual bool CategorySearchBusy() const { return false; }
    // The result list filled with a category's firms and the firm list rebuilt.
    virtual void ShowCategoryFirms(bool firstShowFirst, int32_t category) = 0;
    // The rubricator's filter text, empty while it shows its example.
    virtual QString RubricatorFilterText() const = 0;
    // The text last typed into the rubricator's filter or the search field.
    virtual QString LastTypedText() const = 0;
    virtual void SetLastTypedText(const QString& text) = 0;
};

// The windows a panel opens about a firm or a building: its article, the
// photos, the error report.
class TReportHost {
public:
    virtual ~TReportHost() = default;
    // Shows the photo browser on the photos of the object picked last.
    virtual void ShowPhotoWindow() {}
    // Shows a firm's article in the help window, or tells the user it has none.
    virtual void ShowArticle(int32_t firmId) { (void)firmId; }
    // Opens the error report form about the firm of this name, modally.
    virtual void ReportError(const QString& firmName) = 0;
};

// The window that holds the panels: all four above.
class TDirectoryHost : public TDataHost, public TMapFocusHost, public TCategoryHost, public TReportHost {};

}  // namespace urbis::directory
