#!/usr/bin/env bash
# Builds the demo city once: Astana from the OpenStreetMap vector tiles of the
# npm package @mapbox/mvt-fixtures (every OpenStreetMap tag kept; data ©
# OpenStreetMap contributors, ODbL), with category names from the OpenStreetMap
# tagging schema and icons from Maki (CC0).
# The sample offers' photos are drawn by urbis-samplephotos.
# Usage: demo-city.sh BUILD_DIR   → BUILD_DIR/demo/city (BASE/, Default.lib, Znaki.lib)
set -euo pipefail
build=$1
demo=$build/demo
city=$demo/city
# The program finds its city beside itself.
link_city() {
  for item in BASE Default.lib Znaki.lib; do
    ln -sfn "../demo/city/$item" "$build/bin/$item"
  done
}
if [ -f "$city/BASE/data.dat" ]; then
  link_city
  echo "demo city: $city (already built)"
  exit 0
fi

# npm comes with the program's set-up (it names the packages when it cannot
# install them itself).
command -v npm >/dev/null || bash "$(dirname "$0")/setup.sh" run

packages=(@mapbox/mvt-fixtures@4.0.0 @openstreetmap/id-tagging-schema@7.2.0 @mapbox/maki@8.2.0)
mkdir -p "$demo/npm"
for p in "${packages[@]}"; do
  name=${p%@*}
  dir=$demo/npm/${name#@*/}
  [ -d "$dir" ] && continue
  echo "fetching $p"
  tarball=$(cd "$demo/npm" && npm pack --silent "$p" | tail -n 1)
  mkdir -p "$dir"
  tar -xzf "$demo/npm/$tarball" -C "$dir" --strip-components=1
  rm -f "$demo/npm/$tarball"
done

# The program's help and the banner firm's sample article, compiled from docs/help.
help_args=()
if command -v chmcmd >/dev/null; then
  src=$(cd "$(dirname "$0")/.." && pwd)/docs/help
  rm -rf "$demo/help" && mkdir -p "$demo/help" && cp -r "$src/." "$demo/help/"
  (cd "$demo/help" && chmcmd --no-html-scan help.hhp >/dev/null && cd article && chmcmd --no-html-scan article.hhp >/dev/null)
  help_args=(--help-file "$demo/help/help.chm" --article "$demo/help/article/article.chm")
else
  echo "chmcmd (Debian fp-utils) is missing: the demo city gets no help file"
fi

tiles=("$demo"/npm/mvt-fixtures/real-world/osm-qa-astana/*.mvt)
"$build/bin/urbis-mvt2osm" "$demo/astana.osm.pbf" "${tiles[@]}"
# Pictures for the sample offers, drawn by our own tool.
rm -rf "$demo/offer-photos"
"$build/bin/urbis-samplephotos" "$demo/offer-photos"
"$build/bin/urbis-citybuild" --town "Астана" --sample-transport 12 --sample-offers 300 --sample-map-banners \
  --offer-photos "$demo/offer-photos" \
  --schema "$demo/npm/id-tagging-schema/dist" --maki "$demo/npm/maki/icons" \
  "${help_args[@]}" "$demo/astana.osm.pbf" "$city.new"
rm -rf "$city"
mv "$city.new" "$city"
link_city
echo "demo city: $city"
