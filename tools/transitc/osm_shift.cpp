// osmshift: an OpenStreetMap extract moved by whole degrees of longitude, so
// that the map of a transit feed shifted with transitc --shift-lon lies where
// the feed's stops do (latitudes, and with them distances and headings, stay).
//
//   osmshift IN OUT --lon DEGREES       (IN: .osm, .osm.bz2, .osm.pbf; OUT: .osm)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <osmium/io/any_input.hpp>
#include <osmium/io/xml_output.hpp>
#include <osmium/osm/node.hpp>

int main(int argc, char** argv) {
  if (argc != 5 || std::string(argv[3]) != "--lon") {
    std::fprintf(stderr, "usage: osmshift IN OUT --lon DEGREES\n");
    return 2;
  }
  char* end = nullptr;
  const double shift = std::strtod(argv[4], &end);
  if (end == argv[4] || *end != 0 || shift != std::floor(shift) || std::fabs(shift) > 360) {
    std::fprintf(stderr, "osmshift: --lon takes a whole number of degrees (-360 to 360)\n");
    return 2;
  }
  try {
    osmium::io::Reader reader{argv[1]};
    osmium::io::Header header = reader.header();
    osmium::io::Writer writer{osmium::io::File{argv[2], "osm"}, header, osmium::io::overwrite::allow};
    while (osmium::memory::Buffer buffer = reader.read()) {
      for (osmium::Node& node : buffer.select<osmium::Node>()) {
        const osmium::Location at = node.location();
        if (!at.valid()) continue;
        double lon = at.lon() + shift;
        while (lon >= 180) lon -= 360;
        while (lon < -180) lon += 360;
        node.set_location(osmium::Location{lon, at.lat()});
      }
      writer(std::move(buffer));
    }
    writer.close();
    reader.close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "osmshift: %s\n", e.what());
    return 1;
  }
  return 0;
}
