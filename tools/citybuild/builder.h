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
    std::function<void(const char* step)> Progress;
};

struct TBuildReport {
    int Polygons = 0, Lines = 0, Texts = 0, Points = 0;
    int Buildings = 0, BuildingsWithAddress = 0;
    int Firms = 0, FirmsWithPhones = 0;
    int CategoriesByLevel[4] = {0, 0, 0, 0};
    int Stops = 0, Routes = 0, Offers = 0;
    int StopsOutside = 0;        // a transit feed's stops beyond the map's extents, left out
    int Trips = 0;               // trips of the feed's timetable kept (those with two calls on the map)
    int RoutesOutside = 0;       // routes none of whose stops lie on the map
    int RoutesOfOtherKinds = 0;  // a transit feed's routes of kinds no city transport (air, taxi), left out
    int Notes = 0;  // icons on notable places
    int64_t BlobBytes = 0;
    TDroppedRings DroppedRings;  // areas' rings left off the map
    int RingsKeptAsDrawn = 0;    // rings that cross themselves, kept as they are drawn
};

// Throws std::runtime_error with a message for the user on any failure,
// and refuses to touch a folder that already holds the user's database.
TBuildReport BuildCity(const TOsmData& data, const TBuildOptions& options);

}  // namespace urbis::citybuild
