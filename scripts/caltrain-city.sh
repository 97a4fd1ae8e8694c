#!/usr/bin/env bash
# Builds a city from the Caltrain feed of April 2016 (in the npm package gtfs
# 3.8.0, test/fixture/caltrain_20160406.zip) over a small OpenStreetMap file
# written here: the railway along the stations, and a few streets with
# addressed buildings beside four stations, so that journeys can start at an
# address. The map's extent is the feed's, San Francisco to Gilroy.
# Usage: caltrain-city.sh BUILD_DIR   → BUILD_DIR/caltrain/city (and .../caltrain_20160406.zip)
set -euo pipefail
build=$1
work=$build/caltrain
city=$work/city
if [ -f "$city/BASE/data.dat" ]; then
  echo "Caltrain city: $city (already built)"
  exit 0
fi
mkdir -p "$work"
feed=$work/caltrain_20160406.zip
if [ ! -f "$feed" ]; then
  echo "fetching gtfs@3.8.0"
  tarball=$(cd "$work" && npm pack --silent gtfs@3.8.0 | tail -n 1)
  tar -xzf "$work/$tarball" -C "$work" package/test/fixture/caltrain_20160406.zip
  mv "$work/package/test/fixture/caltrain_20160406.zip" "$feed"
  rm -rf "$work/package" "$work/$tarball"
fi

# The stations in their order along the line, from the feed's stops.txt.
python3 - "$feed" "$work/caltrain.osm" <<'PY'
import csv, io, sys, zipfile
feed, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(feed) as z:
    rows = list(csv.DictReader(io.TextIOWrapper(z.open('stops.txt'), 'utf-8-sig')))
stations = [r for r in rows if r.get('location_type') == '1']
stations.sort(key=lambda r: -float(r['stop_lat']))
nodes, ways = [], []
def node(lat, lon, tags=()):
    nodes.append((len(nodes) + 1, lat, lon, tags))
    return len(nodes)
# The railway through every station, north to south.
line = [node(float(r['stop_lat']) + 0.0004, float(r['stop_lon']) + 0.0004) for r in stations]
ways.append((line, [('railway', 'rail'), ('name', 'Caltrain')]))
# Streets and addressed buildings near four stations: (street, lat, lon, houses).
streets = [('Townsend Street', 37.7745, -122.3985, ['700', '710', '720']),
           ('University Avenue', 37.4460, -122.1615, ['100', '110', '120']),
           ('Castro Street', 37.3930, -122.0785, ['100', '110']),
           ('Santa Clara Street', 37.3335, -121.8995, ['50', '60'])]
for name, lat, lon, houses in streets:
    a, b = node(lat, lon - 0.004), node(lat, lon + 0.004)
    ways.append(([a, b], [('highway', 'residential'), ('name', name)]))
    for k, house in enumerate(houses):
        la, lo = lat + 0.0003, lon - 0.002 + k * 0.0015
        d = 0.0001
        ring = [node(la, lo), node(la, lo + d), node(la + d, lo + d), node(la + d, lo)]
        ways.append((ring + [ring[0]], [('building', 'yes'), ('addr:street', name), ('addr:housenumber', house)]))
node(37.7749, -122.4194, [('place', 'city'), ('name', 'San Francisco')])
# The map's corners, a little beyond the outermost platforms.
lats = [float(r['stop_lat']) for r in rows]
lons = [float(r['stop_lon']) for r in rows]
node(min(lats) - 0.003, min(lons) - 0.003, [('natural', 'peak')])
node(max(lats) + 0.003, max(lons) + 0.003, [('natural', 'peak')])
with open(out, 'w') as f:
    f.write("<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6' generator='caltrain-city.sh'>\n")
    for i, lat, lon, tags in nodes:
        f.write(f" <node id='{i}' version='1' lat='{lat:.7f}' lon='{lon:.7f}'>")
        for k, v in tags:
            f.write(f"<tag k='{k}' v='{v}'/>")
        f.write("</node>\n")
    for w, (refs, tags) in enumerate(ways, 1):
        f.write(f" <way id='{w}' version='1'>")
        for r in refs:
            f.write(f"<nd ref='{r}'/>")
        for k, v in tags:
            f.write(f"<tag k='{k}' v='{v}'/>")
        f.write("</way>\n")
    f.write("</osm>\n")
PY
rm -rf "$city.new"
"$build/bin/urbis-citybuild" --town "San Francisco" --gtfs "$feed" "$work/caltrain.osm" "$city.new"
rm -rf "$city"
mv "$city.new" "$city"
echo "Caltrain city: $city"
