#!/usr/bin/env python3
"""Times Mapnik drawing the polygons and lines of one map view, for the
render benchmark to set beside its own frame.

Usage: mapnik_frame.py VIEW.geojson WIDTH HEIGHT MINX MINY MAXX MAXY BACKGROUND FRAMES
The features carry their own colours and pixel widths (written by the
benchmark from the map's pens and brushes). Prints the milliseconds of one
frame (the median of FRAMES), or exits 2 when Mapnik cannot be loaded.
"""
import statistics
import sys
import time

try:
    import mapnik
except ImportError:
    print("python3-mapnik is not installed", file=sys.stderr)
    sys.exit(2)


def main():
    path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    minx, miny, maxx, maxy = (float(v) for v in sys.argv[4:8])
    background, frames = sys.argv[8], int(sys.argv[9])
    # Map units as they are (y down is the same picture turned over: the
    # view's box flips it back); no projection work in the timing.
    style = f"""<Map background-color="{background}" srs="+proj=longlat">
  <Style name="shapes">
    <Rule>
      <Filter>[fill] != ''</Filter>
      <PolygonSymbolizer fill="[fill]"/>
    </Rule>
    <Rule>
      <Filter>[stroke] != ''</Filter>
      <LineSymbolizer stroke="[stroke]" stroke-width="[width]" stroke-linejoin="round" stroke-linecap="round"/>
    </Rule>
  </Style>
  <Layer name="view" srs="+proj=longlat">
    <StyleName>shapes</StyleName>
    <Datasource>
      <Parameter name="type">geojson</Parameter>
      <Parameter name="file">{path}</Parameter>
    </Datasource>
  </Layer>
</Map>"""
    m = mapnik.Map(width, height)
    mapnik.load_map_from_string(m, style)
    m.zoom_to_box(mapnik.Box2d(minx, -maxy, maxx, -miny))
    image = mapnik.Image(width, height)
    mapnik.render(m, image)  # the datasource's own first read is not a frame
    times = []
    for _ in range(frames):
        image = mapnik.Image(width, height)
        t0 = time.perf_counter()
        mapnik.render(m, image)
        times.append((time.perf_counter() - t0) * 1000)
    print(f"{statistics.median(times):.3f}")


if __name__ == "__main__":
    main()
