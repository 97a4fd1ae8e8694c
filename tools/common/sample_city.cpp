/*
 * Fills a map with an invented city of random buildings, roads, labels, notes, parks, stops,
 * pictures and groups. One generator, seeded from the options, feeds every choice, so a build
 * repeats its city for the same options, and adding or moving a draw changes what comes after it.
 * Each turn of the loop draws a block and a kind, opens an object through post, fills the map's
 * buffer and closes it with PostObject.
 */
#include "sample_city.h"

#include <cmath>
#include <random>
#include <string>

#include "map/model/cp1251.h"
#include "map/model/data_map.h"

namespace urbis {

namespace {

// The code below indexes this table with a literal 16, so a change in the number of names must be
// made there too.
const char* const kStreets[] = {
    "Ленина", "Мира", "Советская", "Гагарина", "Пушкина", "Лесная", "Садовая", "Школьная",
    "Набережная", "Октябрьская", "Молодёжная", "Заводская", "Кирова", "Чехова", "Победы", "Строителей"};

}  // namespace

void BuildSampleCity(TDataMap& map, const TSampleCityOptions& options) {
    std::mt19937 rng(options.Seed);
    auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    // The distribution includes both ends, hence n - 1: pick(4) gives 0 to 3. n must be at least
    // 1.
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };

    map.ClearMap();
    TMapHeader& h = map.Header();
    h.NameMap = cp1251::FromUtf8("Образцовый город");
    h.CreatedBy = cp1251::FromUtf8("Urbis");
    h.Mashtab = 100;

    // Blocks of 400 x 300 map units along a square grid of streets.
    const int32_t side = std::max(4, static_cast<int32_t>(std::sqrt(options.ObjectCount / 15.0)));
    const float blockW = 400, blockH = 300;
    const std::string town = cp1251::FromUtf8("Образцовск");

    // Starts a new object with common defaults. The buffer then belongs to that object until
    // PostObject, so shape, colours and address must be set after this call, where they may also
    // override the defaults.
    auto post = [&map](uint8_t kind, int32_t category, int32_t layer) {
        map.AppendObject();
        auto& b = map.Buffer();
        b.Kind = kind;
        b.Category = category;
        b.Layer = layer;
        b.Pen.Color = 0x404040;
        b.Brush.Style = 0;
    };

    int32_t made = 0;
    while (made < options.ObjectCount) {
        int roll = pick(100);
        // side allows about 15 objects to a block: 6000 objects give sqrt(400) = 20 blocks each
        // way, and small counts get 4. With side 4, bx - side / 2 runs from -2 to 1, so x0 lies
        // between -800 and 400.
        int32_t bx = pick(side), by = pick(side);
        // Centred on the origin, as the grid index expects a city to be.
        float x0 = static_cast<float>(bx - side / 2) * blockW, y0 = static_cast<float>(by - side / 2) * blockH;
        if (roll < 60) {  // a building with an address
            post(cPolygon, 400000, 0);
            float w = uniform(20, 120), hgt = uniform(15, 90);
            // The ranges shrink by the building's own size, so its w by hgt box stays 10 units
            // inside the block.
            float x = x0 + uniform(10, blockW - w - 10), y = y0 + uniform(10, blockH - hgt - 10);
            int corners = 4 + pick(4);
            for (int k = 0; k < corners; ++k) {
                // Starting at 45 degrees with the factor 1.41 puts four corners almost exactly on
                // the box, as 0.707 * 1.41 is about 1. With five to seven corners some reach
                // beyond it.
                double a = 2 * M_PI * k / corners + M_PI / 4;
                map.SetPoint(k, x + w / 2 + w / 2 * static_cast<float>(std::cos(a)) * 1.41f,
                             y + hgt / 2 + hgt / 2 * static_cast<float>(std::sin(a)) * 1.41f);
            }
            auto& b = map.Buffer();
            b.Brush.Color = 0xC8D8E8;
            b.SetHeight(uniform(3, 40));
            TAdres& a = map.BufferAddress();
            a.Town = town;
            // Blocks on one diagonal share a street name. About one building in ten gets a second
            // address on the next name in the table, with 15 wrapping to 0.
            a.Street = cp1251::FromUtf8(kStreets[(bx + by) % 16]);
            a.House = std::to_string(1 + pick(150));
            if (pick(10) == 0) {
                a.Street1 = cp1251::FromUtf8(kStreets[(bx + by + 1) % 16]);
                a.House1 = std::to_string(1 + pick(80));
            }
        } else if (roll < 80) {  // a road along the block edge
            post(cLine, 10 + pick(5), -1);
            map.Buffer().Pen.Width = uniform(4, 16);
            // 5 to 20 points, so n - 1 is not zero and t runs from 0 to 1. The road spans three
            // blocks, 1200 units across or 900 along y, and wavers by up to 2 units sideways.
            int n = 5 + pick(16);
            bool horizontal = pick(2) == 0;
            for (int k = 0; k < n; ++k) {
                float t = static_cast<float>(k) / static_cast<float>(n - 1);
                map.SetPoint(k, horizontal ? x0 + t * blockW * 3 : x0 + uniform(-2, 2),
                             horizontal ? y0 + uniform(-2, 2) : y0 + t * blockH * 3);
            }
        } else if (roll < 88) {  // a label
            post(cText, 20, 10);
            TMpxMapText t;
            t.X = x0 + uniform(0, blockW);
            t.Y = y0 + uniform(0, blockH);
            t.Angle = pick(4) == 0 ? 900 : 0;
            t.Size = uniform(8, 30);
            t.Text = cp1251::FromUtf8(std::string("ул. ") + kStreets[pick(16)]);
            map.SetText(t);
            map.Buffer().Pen.Color = 0x202020;
            map.Buffer().Brush.Style = 1;  // no box behind the label
        } else if (roll < 93) {  // a note
            post(cZametka, 400001, 20);
            TMpxMapZametka z;
            z.X = x0 + uniform(0, blockW);
            z.Y = y0 + uniform(0, blockH);
            z.NameLib = "Default";  // the library built into the program
            z.NamePic = std::to_string(pick(62));
            z.Text = cp1251::FromUtf8("Встреча у входа");
            map.SetZametka(z);
        } else if (roll < 96) {  // a park: an ellipse or a filled curve
            bool ellipse = pick(2) == 0;
            post(ellipse ? cEllipse : cBezierFill, 30, -2);
            float x = x0 + uniform(0, 200), y = y0 + uniform(0, 150);
            float w = uniform(30, 150), hgt = uniform(30, 120);
            // The first four points are the corners of the bounding box for both shapes. The curve
            // adds three random points inside it, seven in all.
            map.SetPoint(0, x, y);
            map.SetPoint(1, x + w, y);
            map.SetPoint(2, x + w, y + hgt);
            map.SetPoint(3, x, y + hgt);
            if (!ellipse) {
                for (int k = 4; k < 7; ++k) map.SetPoint(k, x + uniform(0, w), y + uniform(0, hgt));
            }
            map.Buffer().Brush.Color = 0x70C070;
        } else if (roll < 98) {  // stops as point marks
            post(cPixel, 68, 5);
            int n = 1 + pick(4);
            for (int k = 0; k < n; ++k) map.SetPoint(k, x0 + uniform(0, blockW), y0 + uniform(0, blockH));
        } else if (roll < 99 && options.WithPictures) {  // a small picture
            // Without WithPictures a roll of 98 falls through to the group below, so the number of
            // objects stays the same and groups become 2 in 100 instead of 1.
            post(cBitmap, 40, 1);
            TMapBitmapData* bmp = map.GetBitmapData();
            float x = x0 + uniform(0, 300), y = y0 + uniform(0, 200);
            bmp->Corners = {TMapPoint{x, y}, {x + 64, y}, {x + 64, y + 48}, {x, y + 48}};
            bmp->Format = 0;
            bmp->Image.assign(64 + pick(256), 0x42);
        } else {  // a group of two railway segments
            post(cGroup, 49, 2);
            auto group = new TGroupData;
            for (int k = 0; k < 2; ++k) {
                TMpxMapObjectMem child;
                // made * 2 + k differs for each child of the run: the group made at 7 adds 14 and
                // 15.
                child.ID = h.NextID + 1000000 + made * 2 + k;
                child.Kind = cLine;
                child.Category = 49;
                child.Count = 2;
                auto pts = new TPointData;
                pts->Points = {{x0, y0 + k * 10.0f}, {x0 + blockW, y0 + k * 10.0f}};
                // The reference takes over the points, so nothing here deletes them. Data is
                // assigned directly, without SetPoint, which is why Count is written by hand for
                // the children and for the group.
                child.Data = TRef<TObjectData>(pts);
                group->Children.push_back(std::move(child));
            }
            map.Buffer().Data = TRef<TObjectData>(group);
            map.Buffer().Count = 2;
        }
        map.PostObject();
        ++made;
    }
    // h is a reference to the map's own header, so these last values land in the map without a
    // further call.
    h.Scale = 50;
    h.XWind = 0;
    h.YWind = 0;
}

}  // namespace urbis
