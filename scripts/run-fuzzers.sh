#!/usr/bin/env bash
# Runs every fuzz target for a bounded time from seeds made by the writer.
# Usage: run-fuzzers.sh BUILD_DIR SECONDS
set -euo pipefail
build=$(cd "$1" && pwd)  # absolute: the help seed is compiled in a folder of its own
seconds=$2
corpus=$build/corpus
mkdir -p "$corpus/map_stream" "$corpus/map_blob" "$corpus/icon_library" "$corpus/filter_expr" "$corpus/mvt_tile" \
  "$corpus/osm_input" "$corpus/gtfs" "$corpus/chm_file"
"$build/bin/make_fuzz_seeds" "$corpus/map_stream" "$corpus/map_blob" "$corpus/icon_library" "$corpus/osm_input"
# Regression seeds: inputs that once found a fault, kept in fuzz/seeds/TARGET.
seeds=$(cd "$(dirname "$0")/.." && pwd)/fuzz/seeds
for dir in "$seeds"/*/; do
  cp "$dir"* "$corpus/$(basename "$dir")/"
done
# Filters as the program writes them.
i=0
for f in "Chosen>0" "FirstShow=True" "(LINK=null) or (LINK=0)" "KATEG=?" "(STREET=? and HOUSE='1''a')" \
         "fBanner=1" "(Town=0) and (Street>=2.5) or not Phone like '%7%'"; do
  printf '%s' "$f" >"$corpus/filter_expr/seed$i"
  i=$((i + 1))
done
# Transit feeds: the files cut by 0x1E after a first byte that sets the read size.
printf '\x07\xef\xbb\xbfstop_id,stop_name,stop_lat,stop_lon\r\nS1,"A, ""b""",51.1,71.4\r\nS2,"B\nC",51.2,71.5\r\n\x1eroute_id,route_short_name,route_long_name,route_type\nR,1,"x, y",3\n\x1eroute_id,trip_id,shape_id\nR,T,SH\nR,U,\n\x1etrip_id,stop_id,stop_sequence\nT,S1,1\nT,S2,2\nU,S2,1\n\x1eshape_id,shape_pt_lat,shape_pt_lon,shape_pt_sequence\nSH,51.1,71.4,2\nSH,51.2,71.5,1\n' \
  >"$corpus/gtfs/seed0"
printf '\x40stop_id,stop_lat,stop_lon,location_type\nS1,51.1,71.4,0\nS2,51.2,71.5,\nP,,,3\n\x1eroute_id,route_type\nR,1501\n\x1etrip_id,route_id\nT,R\n\x1estop_id,trip_id,stop_sequence\nS2,T,9\nS1,T,3\n' \
  >"$corpus/gtfs/seed1"
# Help files: the program's own help and sample article, compiled when chmcmd is at hand.
if command -v chmcmd >/dev/null; then
  help_src=$(cd "$(dirname "$0")/.." && pwd)/docs/help
  rm -rf "$build/chm_seed" && cp -r "$help_src" "$build/chm_seed"
  (cd "$build/chm_seed/article" && chmcmd --no-html-scan article.hhp >/dev/null && cp article.chm "$corpus/chm_file/article.chm")
fi
status=0
# A real vector tile when the demo city's package is at hand.
for tile in build/demo/npm/mvt-fixtures/real-world/osm-qa-astana/12-2860-1367.mvt; do
  [ -f "$tile" ] && cp "$tile" "$corpus/mvt_tile/"
done
printf '\x1a\x0c\x0a\x03osm\x28\x80\x20\x78\x02' >"$corpus/mvt_tile/seed0"
# A line whose key "na\0me" holds a zero byte.
printf '\x1a\x25\x0a\x03\x6f\x73\x6d\x12\x0f\x12\x02\x00\x00\x18\x02\x22\x07\x09\x14\x28\x0a\xc8\x01\x00\x1a\x05\x6e\x61\x00\x6d\x65\x22\x03\x0a\x01\x78\x28\x80\x20' >"$corpus/mvt_tile/seed-zero-byte"
for target in map_stream map_blob icon_library filter_expr mvt_tile osm_input gtfs chm_file; do
  echo "== fuzz_$target for ${seconds}s"
  if ! "$build/bin/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$build/" "$corpus/$target" >"$build/fuzz_$target.log" 2>&1; then
    tail -n 60 "$build/fuzz_$target.log"
    status=1
  else
    grep -E 'stat::number_of_executed_units|Done' "$build/fuzz_$target.log" | tail -n 2
  fi
done
exit $status
