// A complete data folder from OpenStreetMap data: the map, the directory
// tables, transport, the icon libraries.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "osm_input.h"

namespace urbis::citybuild {

struct TBuildOptions {
    std::string OutDir;
    std::string Town;        // the city's name; from the data's place=city when empty
    std::string SchemaDir;   // the tagging schema's "dist" folder; categories stay flat without it
    std::string MakiDir;     // the Maki icons' "icons" folder; the libraries get plain marks without it
    std::string PhotosDir;   // building photos named by map object ID; none when empty
    std::string OfferPhotosDir;  // pictures for the sample offers' houses, flats and buildings
    std::string GtfsPath;    // a GTFS feed (folder or .zip) whose stops and routes join the map's
    int SampleTransport = 0; // routes made up along real streets when the data has none
    int SampleOffers = 0;    // real-estate offers marked as samples
    bool SampleMapBanners = false;  // two free advertising places on the map near the city's point
    std::string HelpFile;    // a compiled help file (CHM) stored as the project's help; none when empty
    std::string ArticleFile; // a compiled help file stored as the banner firm's sample article
    // Each step as it begins, with the share of the whole build done (0…1);
    // the step's name is Russian, translated in the context "CityBuild".
    std::function<void(const char* step, double done)> Progress;
    // The memory the check of the built map may take (0: what the machine has
    // free), as the program's own load would.
    uint64_t CheckMemory = 0;
};

struct TBuildReport {
    int Polygons = 0, Lines = 0, Texts = 0, Points = 0;
    int Buildings = 0, BuildingsWithAddress = 0;
    int Firms = 0, FirmsWithPhones = 0;
    int CategoriesByLevel[4] = {0, 0, 0, 0};
    struct {
        int Own = 0;            // street and house of its own
        int FromBuilding = 0;   // the address of the building it stands in
        int OwnStreetOnly = 0;  // a street of its own, no house number
        int NearbyStreet = 0;   // the street of the nearest addressed building (or address point) within 30 m
        int None = 0;           // no street at all
    } FirmAddresses;
    int CategoriesMerged = 0;      // schema keys named alike, made one category
    int CategoriesFolded = 0;      // parents that took the firms of sub-categories of one firm each
    int CategoriesWithOthers = 0;  // parents whose own firms went to a child «… — прочие»
    int Stops = 0, Routes = 0, Offers = 0;
    int StopsOutside = 0;        // a transit feed's stops beyond the map's extents, left out
    int Trips = 0;               // trips of the feed's timetable kept (those with two calls on the map)
    int RoutesOutside = 0;       // routes none of whose stops lie on the map
    int RoutesOfOtherKinds = 0;  // a transit feed's routes of kinds no city transport (air, taxi), left out
    int RouteRelationsOfOtherKinds = 0;  // route relations of no city transport (hiking, bicycle, road), left out
    int RouteRelationsWithoutStops = 0;  // route relations none of whose stops or platforms is on the map
    int Notes = 0;  // icons on notable places
    int SeaPolygons = 0;     // the sea, from the coastline ways
    int CoastLooseEnds = 0;  // coastline ends inside the data's bounds, taken to the nearest edge
    int64_t BlobBytes = 0;
    TDroppedRings DroppedRings;  // areas' rings left off the map
    int RingsKeptAsDrawn = 0;    // rings that cross themselves, kept as they are drawn
};

// Throws std::runtime_error with a message for the user on any failure,
// and refuses to touch a folder that already holds the user's database.
// The built city is opened as the program opens it before it takes the
// folder's name: a city the program could not open is a failed build.
TBuildReport BuildCity(const TOsmData& data, const TBuildOptions& options);
// The same, letting go of the input's parts as the build is done with them
// (ways and outlines once the map is drawn, the rest before the check): a
// big city's input never stays whole beside its whole map.
TBuildReport BuildCity(TOsmData&& data, const TBuildOptions& options);

}  // namespace urbis::citybuild
