#!/usr/bin/env bash
# Runs every fuzz target for a bounded time from seeds made by the writer.
# Usage: run-fuzzers.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1
seconds=$2
corpus=$build/corpus
mkdir -p "$corpus/map_stream" "$corpus/map_blob" "$corpus/icon_library" "$corpus/filter_expr" "$corpus/mvt_tile" \
  "$corpus/osm_input"
"$build/bin/make_fuzz_seeds" "$corpus/map_stream" "$corpus/map_blob" "$corpus/icon_library" "$corpus/osm_input"
# Filters as the program writes them.
i=0
for f in "Chosen>0" "FirstShow=True" "(LINK=null) or (LINK=0)" "KATEG=?" "(STREET=? and HOUSE='1''a')" \
         "fBanner=1" "(Town=0) and (Street>=2.5) or not Phone like '%7%'"; do
  printf '%s' "$f" >"$corpus/filter_expr/seed$i"
  i=$((i + 1))
done
status=0
# A real vector tile when the demo city's package is at hand.
for tile in build/demo/npm/mvt-fixtures/real-world/osm-qa-astana/12-2860-1367.mvt; do
  [ -f "$tile" ] && cp "$tile" "$corpus/mvt_tile/"
done
printf '\x1a\x0c\x0a\x03osm\x28\x80\x20\x78\x02' >"$corpus/mvt_tile/seed0"
# A line whose key "na\0me" holds a zero byte.
printf '\x1a\x25\x0a\x03\x6f\x73\x6d\x12\x0f\x12\x02\x00\x00\x18\x02\x22\x07\x09\x14\x28\x0a\xc8\x01\x00\x1a\x05\x6e\x61\x00\x6d\x65\x22\x03\x0a\x01\x78\x28\x80\x20' >"$corpus/mvt_tile/seed-zero-byte"
for target in map_stream map_blob icon_library filter_expr mvt_tile osm_input; do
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
