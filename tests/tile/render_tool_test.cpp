// The render tool's command line: what it accepts, and a clear message for each
// kind of bad argument.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/map_render.h"

namespace {

struct Parsed {
  bool ok;
  bool help;
  map_render::Options options;
  std::string out;
  std::string error;
};

Parsed Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "render");
  Parsed p{};
  p.ok = map_render::ParseArguments(static_cast<int>(args.size()), args.data(), &p.options, &p.out, &p.help,
                                    &p.error);
  return p;
}

TEST(RenderTool, FullCommandLine) {
  const Parsed p = Parse({"--data", "d", "--style", "s", "--lat", "22.38", "--lon", "114.19", "--scale", "50000",
                          "--size", "320x200", "--rotation", "-30", "--pitch", "45", "--night", "--depth", "24",
                          "--arrows", "--gl", "--out", "o.png"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.dataDir, "d");
  EXPECT_DOUBLE_EQ(p.options.lat, 22.38);
  EXPECT_EQ(p.options.scale, 50000);
  EXPECT_EQ(p.options.width, 320);
  EXPECT_EQ(p.options.height, 200);
  EXPECT_EQ(p.options.rotation, -30);
  EXPECT_EQ(p.options.pitch, 45);
  EXPECT_EQ(p.options.depth, 24);
  EXPECT_TRUE(p.options.night);
  EXPECT_TRUE(p.options.arrows);
  EXPECT_TRUE(p.options.gl);
  EXPECT_EQ(p.out, "o.png");
}

TEST(RenderTool, HelpNeedsNothingElse) {
  const Parsed p = Parse({"--help"});
  EXPECT_TRUE(p.ok);
  EXPECT_TRUE(p.help);
  EXPECT_NE(map_render::Usage().find("--pitch"), std::string::npos);
}

TEST(RenderTool, BadArgumentsNameTheProblem) {
  const struct {
    std::vector<const char*> args;
    const char* message;
  } cases[] = {
      {{"--style", "s", "--lat", "1", "--lon", "2", "--out", "o"}, "--data is required"},
      {{"--data", "d", "--lat", "1", "--lon", "2", "--out", "o"}, "--style is required"},
      {{"--data", "d", "--style", "s", "--lon", "2", "--out", "o"}, "--lat and --lon are required"},
      {{"--data", "d", "--style", "s", "--lat", "1", "--lon", "2"}, "--out is required"},
      {{"--lat", "91"}, "--lat: \"91\" is not a number"},
      {{"--lon", "east"}, "--lon: \"east\" is not a number"},
      {{"--scale", "0"}, "--scale"},
      {{"--scale", "1200.5"}, "is not a whole number"},
      {{"--size", "800"}, "--size: \"800\" is not WIDTHxHEIGHT"},
      {{"--size", "8x4"}, "--size"},
      {{"--depth", "8"}, "--depth"},
      {{"--depth", "20"}, "is not 16, 24 or 32"},
      {{"--pitch", "85"}, "--pitch"},
      {{"--zoom", "3"}, "unknown option \"--zoom\""},
      {{"--scale"}, "--scale needs a value"},
      {{"stray"}, "unknown argument \"stray\""},
  };
  for (const auto& c : cases) {
    const Parsed p = Parse(c.args);
    EXPECT_FALSE(p.ok) << c.message;
    EXPECT_NE(p.error.find(c.message), std::string::npos) << "got: " << p.error;
  }
}

TEST(RenderTool, MissingDataOrStyleIsReported) {
  map_render::Options o;
  o.dataDir = "/nonexistent/data";
  o.styleDir = "/nonexistent/style";
  map_render::MapRenderer m;
  std::string err;
  EXPECT_FALSE(m.Open(o, &err));
  EXPECT_NE(err.find("no data set folder"), std::string::npos) << err;
  EXPECT_FALSE(m.Draw(o, &err));
}

}  // namespace
