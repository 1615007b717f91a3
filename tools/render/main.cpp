// render: draws one frame of a compiled map data set into a PNG image.
#include <cstdio>
#include <string>

#include "render/map_render.h"

// Turns the command line into one PNG: parse, open, draw, write, stopping at the first step that
// fails. Exit status 2 means refused arguments, 1 a failure to open, draw or write, and 0 either a
// written image or the help text.
int main(int argc, char** argv) {
  map_render::Options options;
  std::string out, error;
  bool help = false;
  if (!map_render::ParseArguments(argc, argv, &options, &out, &help, &error)) {
    std::fprintf(stderr, "render: %s\n%s", error.c_str(), map_render::Usage().c_str());
    return 2;
  }
  if (help) {
    std::fputs(map_render::Usage().c_str(), stdout);
    return 0;
  }
  map_render::MapRenderer renderer;
  if (!renderer.Open(options, &error) || !renderer.Draw(options, &error)) {
    std::fprintf(stderr, "render: %s\n", error.c_str());
    return 1;
  }
  if (!map_render::WritePng(renderer.Pixels(), out, &error)) {
    std::fprintf(stderr, "render: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
