// The script parser: a table of lines it takes and what it makes of them, and
// of lines it refuses with the reason it gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "launcher/script_parse.h"
#include "platform/message.h"

namespace {

using script::Op;

bool Parse(const std::string& text, script::Script* s, std::string* error) {
  return script::parse(ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()), s, error);
}

script::Command One(const std::string& line) {
  script::Script s;
  std::string error;
  EXPECT_TRUE(Parse(line, &s, &error)) << line << ": " << error;
  EXPECT_EQ(s.commands.size(), 1u) << line;
  return s.commands.empty() ? script::Command{} : s.commands[0];
}

TEST(ScriptParse, GoodLines) {
  struct Case {
    std::string line;
    Op op;
    std::string summary;  // the fields the line sets
  };
  auto sum = [](const script::Command& c) {
    std::string s = "x" + std::to_string(c.x) + " y" + std::to_string(c.y) + " ms" + std::to_string(c.ms);
    if (c.x2 || c.y2) s += " to" + std::to_string(c.x2) + "," + std::to_string(c.y2);
    if (c.notches) s += " n" + std::to_string(c.notches);
    if (c.vk) s += " vk" + std::to_string(c.vk);
    if (!c.name.empty()) s += " name=" + c.name;
    if (!c.pattern.empty()) s += " re=" + c.pattern;
    if (c.has_rect) s += " rect" + std::to_string(c.rect.x) + "," + std::to_string(c.rect.y) + "," +
                         std::to_string(c.rect.w) + "," + std::to_string(c.rect.h);
    if (c.covering) s += " covering";
    if (c.op == Op::gps) s += " speed" + std::to_string(static_cast<int>(c.speed * 10));
    if (c.op == Op::expect_colour || c.op == Op::gl_host) {
      char rgb[16];
      std::snprintf(rgb, sizeof rgb, " rgb%06x", static_cast<unsigned>(c.rgb));
      s += rgb;
    }
    if (c.op == Op::expect_near)
      s += " at" + std::to_string(std::lround(c.lat * 1e4)) + "," + std::to_string(std::lround(c.lon * 1e4)) +
           " r" + std::to_string(static_cast<int>(c.metres));
    if (c.op == Op::plan)
      s += " from" + std::to_string(std::lround(c.lat * 1e4)) + "," + std::to_string(std::lround(c.lon * 1e4)) +
           " to" + std::to_string(std::lround(c.lat2 * 1e4)) + "," + std::to_string(std::lround(c.lon2 * 1e4));
    if (!c.args.empty()) {
      s += " args";
      for (const std::string& a : c.args) s += " " + a;
    }
    if (c.op == Op::expect_route)
      s += " len" + std::to_string(static_cast<int>(c.min_m)) + "-" + std::to_string(static_cast<int>(c.max_m));
    return s;
  };
  const Case cases[] = {
      {"wait 500", Op::wait, "x0 y0 ms500"},
      {"  wait\t0   # nothing", Op::wait, "x0 y0 ms0"},
      {"tap 270 435", Op::tap, "x270 y435 ms0"},
      {"tap @btnAccept", Op::tap_control, "x0 y0 ms0 name=btnAccept"},
      {"press 1 2", Op::press, "x1 y2 ms0"},
      {"move 3 4", Op::move, "x3 y4 ms0"},
      {"release 5 6", Op::release, "x5 y6 ms0"},
      {"drag 10 20 300 40", Op::drag, "x10 y20 ms300 to300,40"},
      {"drag 10 20 300 40 1000", Op::drag, "x10 y20 ms1000 to300,40"},
      {"longpress 400 240", Op::longpress, "x400 y240 ms1500"},
      {"longpress 400 240 3000", Op::longpress, "x400 y240 ms3000"},
      {"wheel 400 240 -3", Op::wheel, "x400 y240 ms0 n-3"},
      {"key escape", Op::key, "x0 y0 ms0 vk27 name=escape"},
      {"key PageUp", Op::key, "x0 y0 ms0 vk33 name=pageup"},
      {"key F24", Op::key, "x0 y0 ms0 vk135 name=f24"},
      {"key q", Op::key, "x0 y0 ms0 vk81 name=q"},
      {"key 7", Op::key, "x0 y0 ms0 vk55 name=7"},
      {"gps logs/drive.nmea", Op::gps, "x0 y0 ms0 name=logs/drive.nmea speed10"},
      {"gps drive.nmea 0", Op::gps, "x0 y0 ms0 name=drive.nmea speed0"},
      {"gps drive.nmea 2.5", Op::gps, "x0 y0 ms0 name=drive.nmea speed25"},
      {"sensors drive.sensors", Op::sensors, "x0 y0 ms0 name=drive.sensors"},
      {"config gl_route_squares 0", Op::config, "x0 y0 ms0 name=gl_route_squares"},
      {"config gl_level 2", Op::config, "x0 y0 ms0 n2 name=gl_level"},
      {"config online 1", Op::config, "x0 y0 ms0 n1 name=online"},
      {"config passed_route 1", Op::config, "x0 y0 ms0 n1 name=passed_route"},
      {"config itineraries 5,0,3,3,1000,0", Op::config, "x0 y0 ms0 name=itineraries args 5,0,3,3,1000,0"},
      {"snap before-1.x", Op::snap, "x0 y0 ms0 name=before-1.x"},
      {"gl_animation turned 24 -45", Op::gl_animation, "x24 y-45 ms0 name=turned"},
      {"map_state render_mode 2", Op::map_state, "x2 y0 ms0"},
      {"gl_host reinit", Op::gl_host, "x0 y0 ms0 re=reinit rgb000000"},
      {"gl_host clear 7", Op::gl_host, "x0 y0 ms0 re=clear rgb000000 args 7"},
      {"gl_host lighting 1", Op::gl_host, "x0 y0 ms0 re=lighting rgb000000 args 1"},
      {"gl_host read_back 2", Op::gl_host, "x0 y0 ms0 re=read_back rgb000000 args 2"},
      {"gl_host buffer_objects 1", Op::gl_host, "x0 y0 ms0 re=buffer_objects rgb000000 args 1"},
      {"gl_host building_source 1", Op::gl_host, "x0 y0 ms0 re=building_source rgb000000 args 1"},
      {"gl_host message_set 1500 80 90 300", Op::gl_host, "x0 y0 ms0 re=message_set rgb000000 args 1500 80 90 300"},
      {"gl_host message_no_overlay", Op::gl_host, "x0 y0 ms0 re=message_no_overlay rgb000000"},
      {"gl_host draw2d box 300 200 120 60 ff8000", Op::gl_host,
       "x0 y0 ms0 name=box re=draw2d rect300,200,120,60 rgbff8000"},
      {"gl_host draw2d_picture pic 100 200 64 32", Op::gl_host,
       "x0 y0 ms0 name=pic re=draw2d_picture rect100,200,64,32 rgb000000"},
      {"gl_host texture_update tex 300 200 64 64", Op::gl_host,
       "x0 y0 ms0 name=tex re=texture_update rect300,200,64,64 rgb000000"},
      {"gl_host texture_update_hook", Op::gl_host, "x0 y0 ms0 re=texture_update_hook rgb000000"},
      {"gl_host host_images off", Op::gl_host, "x0 y0 ms0 re=host_images rgb000000 args 0"},
      {"gl_host host_images on", Op::gl_host, "x0 y0 ms0 re=host_images rgb000000 args 1"},
      {"gl_host read_back_fail on", Op::gl_host, "x0 y0 ms0 re=read_back_fail rgb000000 args 1"},
      {"gl_host read_back_fail off", Op::gl_host, "x0 y0 ms0 re=read_back_fail rgb000000 args 0"},
      {"gl_host compose on", Op::gl_host, "x0 y0 ms0 re=compose rgb000000 args 1"},
      {"gl_host view_scale 1 30 1.5 0.25", Op::gl_host, "x0 y0 ms0 re=view_scale rgb000000 args 1 30 1500 250"},
      {"gl_host view_scale -2 -2 0 1", Op::gl_host, "x0 y0 ms0 re=view_scale rgb000000 args -2 -2 0 1000"},
      {"gl_host view_scale_off", Op::gl_host, "x0 y0 ms0 re=view_scale_off rgb000000"},
      {"expect page A1", Op::expect_page, "x0 y0 ms2000 name=A1"},
      {"expect page W 20000", Op::expect_page, "x0 y0 ms20000 name=W"},
      {"expect prompt /turn left/", Op::expect_prompt, "x0 y0 ms2000 re=turn left"},
      {"expect prompt /a\\/b #c/ 900 # after", Op::expect_prompt, "x0 y0 ms900 re=a/b #c"},
      {"expect prompt/^\\d+ m$/", Op::expect_prompt, "x0 y0 ms2000 re=^\\d+ m$"},
      {"expect journal keyword_search /\"text\":\"LIBRARY\"/ 5000", Op::expect_journal,
       "x0 y0 ms5000 name=keyword_search re=\"text\":\"LIBRARY\""},
      {"expect journal fix /#1\\/2/ # a comment", Op::expect_journal, "x0 y0 ms2000 name=fix re=#1/2"},
      {"expect drawn 0 0 800 60", Op::expect_drawn, "x0 y0 ms0 rect0,0,800,60"},
      {"expect colour 720 428 64 40 34495e", Op::expect_colour, "x0 y0 ms2000 rect720,428,64,40 rgb34495e"},
      {"expect colour 0 0 1 1 FFffFF 5000 # white", Op::expect_colour, "x0 y0 ms5000 rect0,0,1,1 rgbffffff"},
      {"expect colour 0 0 1 1 000000 0", Op::expect_colour, "x0 y0 ms0 rect0,0,1,1 rgb000000"},
      {"expect near 22.3833 114.1900 50", Op::expect_near, "x0 y0 ms2000 at223833,1141900 r50"},
      {"expect near -22.5 -114.25 5 9000", Op::expect_near, "x0 y0 ms9000 at-225000,-1142500 r5"},
      {"expect route 1000 5000", Op::expect_route, "x0 y0 ms2000 len1000-5000"},
      {"expect route 0 0 100", Op::expect_route, "x0 y0 ms100 len0-0"},
      {"expect scale 7", Op::expect_scale, "x0 y0 ms2000 n7"},
      {"expect scale 0 500", Op::expect_scale, "x0 y0 ms500"},
      {"expect view 3d 100", Op::expect_view, "x0 y0 ms100 n2"},
      {"expect view heading", Op::expect_view, "x0 y0 ms2000 n1"},
      {"expect view north", Op::expect_view, "x0 y0 ms2000"},
      {"open M0", Op::open_page, "x0 y0 ms0 name=M0"},
      {"open K1_A # the keyboard over the map", Op::open_page, "x0 y0 ms0 name=K1_A"},
      {"type Yuen  Wo # typed into the box", Op::type_text, "x0 y0 ms0 name=Yuen Wo"},
      {"type 源禾", Op::type_text, "x0 y0 ms0 name=源禾"},
      {"night", Op::night, "x1 y0 ms0"},
      {"day", Op::night, "x0 y0 ms0"},
      {"traffic off", Op::traffic, "x0 y0 ms0"},
      {"traffic on", Op::traffic, "x1 y0 ms0"},
      {"road_numbers off", Op::road_numbers, "x0 y0 ms0"},
      {"road_numbers on", Op::road_numbers, "x1 y0 ms0"},
      {"road_names off", Op::road_names, "x0 y0 ms0"},
      {"road_names on", Op::road_names, "x1 y0 ms0"},
      {"poi_names off", Op::poi_names, "x0 y0 ms0"},
      {"gl_stand_in on", Op::gl_stand_in, "x1 y0 ms0"},
      {"gl_stand_in off", Op::gl_stand_in, "x0 y0 ms0"},
      {"clock 2010-06-05 07:30 # a Saturday", Op::clock, "x20100605 y450 ms0"},
      {"clock 2024-12-31 23:59", Op::clock, "x20241231 y1439 ms0"},
      {"expect controls drawn", Op::expect_controls, "x0 y0 ms2000"},
      {"expect controls drawn 500", Op::expect_controls, "x0 y0 ms500"},
      {"expect controls drawn covering", Op::expect_controls, "x0 y0 ms2000 covering"},
      {"expect controls drawn 500 covering", Op::expect_controls, "x0 y0 ms500 covering"},
      {"expect labels apart", Op::expect_labels, "x0 y0 ms2000"},
      {"expect labels apart 4000", Op::expect_labels, "x0 y0 ms4000"},
      {"expect labels apart 4000 roads 5", Op::expect_labels, "x0 y0 ms4000 n5"},
      {"expect labels apart roads 3", Op::expect_labels, "x0 y0 ms2000 n3"},
      {"expect text \"加油站\"", Op::expect_text, "x0 y0 ms2000 re=加油站"},
      {"expect text \"761m\" 3000 # the nearest", Op::expect_text, "x0 y0 ms3000 re=761m"},
      {"expect  text \"Yuen Wo Road (Sha Tin)\"", Op::expect_text, "x0 y0 ms2000 re=Yuen Wo Road (Sha Tin)"},
      {"plan 22.37908 114.18739 22.38843 114.19873", Op::plan, "x0 y0 ms0 from223791,1141874 to223884,1141987"},
      {"plan 1 2 -3 -4", Op::plan, "x0 y0 ms0 from10000,20000 to-30000,-40000"},
      {"plan 1 2 -3 -4 walking", Op::plan, "x1 y0 ms0 from10000,20000 to-30000,-40000"},
      {"tool extcmd send 96 0 1", Op::tool, "x0 y0 ms0 name=extcmd args send 96 0 1"},
      {"tool extcmd", Op::tool, "x0 y0 ms0 name=extcmd"},
      {"quit", Op::quit, "x0 y0 ms0"},
  };
  for (const Case& c : cases) {
    const script::Command got = One(c.line);
    EXPECT_EQ(static_cast<int>(got.op), static_cast<int>(c.op)) << c.line;
    EXPECT_EQ(sum(got), c.summary) << c.line;
    EXPECT_EQ(got.line, 1) << c.line;
  }
}

TEST(ScriptParse, ChangedTakesARectangleAndATimeAfterASnap) {
  const struct {
    std::string line;
    bool rect;
    int ms;
  } cases[] = {
      {"expect changed w", false, 2000},
      {"expect changed w 500", false, 500},
      {"expect changed w 1 2 3 4", true, 2000},
      {"expect changed w 1 2 3 4 700", true, 700},
  };
  for (const auto& c : cases) {
    script::Script s;
    std::string error;
    ASSERT_TRUE(Parse("snap w\n" + c.line + "\n", &s, &error)) << c.line << ": " << error;
    ASSERT_EQ(s.commands.size(), 2u);
    EXPECT_EQ(s.commands[1].op, Op::expect_changed);
    EXPECT_EQ(s.commands[1].has_rect, c.rect) << c.line;
    EXPECT_EQ(s.commands[1].ms, c.ms) << c.line;
    EXPECT_EQ(s.commands[1].line, 2);
    if (c.rect) {
      EXPECT_EQ(s.commands[1].rect.w, 3);
    }
  }
}

TEST(ScriptParse, BadLinesNameTheLineAndTheFault) {
  const struct {
    std::string text;
    std::string error;  // the start of the message
  } cases[] = {
      {"jump 1 2", "1: unknown command \"jump\""},
      {"wait", "1: usage: wait MS"},
      {"wait -1", "1: a time is whole milliseconds"},
      {"wait 10s", "1: a time is whole milliseconds"},
      {"wait 3600001", "1: a time is whole milliseconds"},
      {"tap 1", "1: usage: tap X Y"},
      {"tap 1 2 3", "1: usage: tap X Y"},
      {"tap -1 2", "1: a point is two whole numbers"},
      {"tap 8192 0", "1: a point is two whole numbers"},
      {"tap @", "1: usage: tap X Y"},
      {"tap @btn-Accept", "1: a control name is letters"},
      {"drag 1 2 3", "1: usage: drag X1 Y1 X2 Y2 [MS]"},
      {"wheel 1 2 0", "1: wheel steps are a whole number"},
      {"wheel 1 2 101", "1: wheel steps are a whole number"},
      {"key hyper", "1: no key is called \"hyper\""},
      {"key f25", "1: no key is called"},
      {"key f01", "1: no key is called"},
      {"gps", "1: usage: gps FILE [SPEED]"},
      {"gps a.nmea -1", "1: the speed is a number"},
      {"gps a.nmea fast", "1: the speed is a number"},
      {"snap ../x", "1: a snap name is"},
      {"snap .hidden", "1: a snap name is"},
      {"gl_animation a 0 45", "1: an animation has 1 to 250 frames"},
      {"gl_animation a 24 361", "1: the box turns by -360 to 360 degrees"},
      {"gl_animation ../a 24 45", "1: a snap name is"},
      {"map_state render_mode 4", "1: a render mode is 0 (software) to 3"},
      {"gl_host", "1: usage: gl_host OP"},
      {"gl_host swap", "1: no GL facade operation \"swap\""},
      {"gl_host reinit now", "1: usage: gl_host reinit"},
      {"gl_host lighting", "1: usage: gl_host lighting 0-3"},
      {"gl_host lighting 4", "1: the lighting option is 0 to 3"},
      {"gl_host host_images", "1: usage: gl_host host_images on|off"},
      {"gl_host host_images 1", "1: the UI textures' host images are on or off"},
      {"gl_host read_back_fail", "1: usage: gl_host read_back_fail on|off"},
      {"gl_host read_back_fail 2", "1: the map's read-back fails (on) or not (off)"},
      {"gl_host compose", "1: usage: gl_host compose on|off"},
      {"gl_host read_back", "1: usage: gl_host read_back FORMAT"},
      {"gl_host read_back 256", "1: a read-back format is 0 to 255"},
      {"gl_host buffer_objects", "1: usage: gl_host buffer_objects 0|1"},
      {"gl_host buffer_objects 256", "1: the buffer objects value is 0 to 255"},
      {"gl_host building_source", "1: usage: gl_host building_source 0-3"},
      {"gl_host building_source 4", "1: the building source is 0 to 3"},
      {"gl_host view_scale 1 30 1.5", "1: usage: gl_host view_scale MODE CAMERA SX SY"},
      {"gl_host view_scale 1 90 1 1", "1: the mode is -2 to 9 and the camera a pitch of -2 to 89 degrees"},
      {"gl_host view_scale 10 30 1 1", "1: the mode is -2 to 9"},
      {"gl_host view_scale 1 30 -1 1", "1: a scale is a number from 0 to 100"},
      {"gl_host view_scale 1 30 1 x", "1: a scale is a number from 0 to 100"},
      {"gl_host message_set 1500 80 90", "1: usage: gl_host message_set"},
      {"gl_host texture_update tex 300 200 64", "1: usage: gl_host texture_update"},
      {"gl_host message_set 1500 80 90 40000", "1: the preload distance is 0 to 1000000 m"},
      {"gl_host draw2d box 300 200 0 60 ff8000", "1: a rectangle is X Y W H"},
      {"gl_host draw2d box 300 200 120 60 orange", "1: a colour is six hexadecimal digits"},
      {"map_state scale 2", "1: map_state sets the render_mode field"},
      {"expect", "1: usage: expect page|prompt"},
      {"expect scale", "1: usage: expect scale LEVEL [MS]"},
      {"expect scale -1", "1: a scale level is a whole number"},
      {"expect view south", "1: a view is north, heading or 3d"},
      {"expect hue 1", "1: unknown check \"expect hue\""},
      {"expect colour 0 0 10 10", "1: usage: expect colour X Y W H RRGGBB [MS]"},
      {"expect colour 0 0 10 10 #34495e", "1: usage: expect colour X Y W H RRGGBB [MS]"},
      {"expect colour 0 0 10 10 34495", "1: a colour is six hexadecimal digits"},
      {"expect colour 0 0 10 10 34495g", "1: a colour is six hexadecimal digits"},
      {"expect colour 0 0 10 10 +34495", "1: a colour is six hexadecimal digits"},
      {"expect colour 0 0 0 10 34495e", "1: a rectangle is X Y W H"},
      {"expect colour 0 0 10 10 34495e soon", "1: a time is whole milliseconds"},
      {"expect page", "1: usage: expect page NAME [MS]"},
      {"expect page A1 soon", "1: a time is whole milliseconds"},
      {"expect prompt turn", "1: usage: expect prompt /REGEX/ [MS]"},
      {"expect prompt /turn", "1: the pattern has no closing '/'"},
      {"expect prompt //", "1: a pattern holds 1 to 256 characters"},
      {"expect prompt /(/", "1: not a regular expression: /(/"},
      {"expect prompt /a{99999999999}/", "1: a number in a pattern has at most 4 digits: /a{99999999999}/"},
      {"expect prompt /turn \\2222222222222/", "1: a number in a pattern has at most 4 digits: /turn \\2222222222222/"},
      {"expect prompt /a/ 1 2", "1: usage: expect prompt /REGEX/ [MS]"},
      {"expect journal", "1: usage: expect journal KIND /REGEX/ [MS]"},
      {"expect journal fix", "1: usage: expect journal KIND /REGEX/ [MS]"},
      {"expect journal /fix/", "1: a journal kind is letters, digits and '_'"},
      {"expect journal fix /(/", "1: not a regular expression: /(/"},
      {"expect journal fix /a/ soon", "1: a time is whole milliseconds"},
      {"expect changed never", "1: no snap \"never\" is taken before this line"},
      {"snap a\nexpect changed a 1 2 3", "2: usage: expect changed NAME [X Y W H] [MS]"},
      {"snap a\nexpect changed a 1 2 0 4", "2: a rectangle is X Y W H"},
      {"expect drawn 0 0 10", "1: usage: expect drawn X Y W H"},
      {"expect near 91 0 10", "1: a point is a latitude"},
      {"expect near 0 0 0", "1: the distance is metres above 0"},
      {"expect near 0 0 nan", "1: the distance is metres above 0"},
      {"expect route 500 100", "1: the route's length range"},
      {"plan 22 114 22", "1: usage: plan LAT LON LAT LON"},
      {"plan 22 114 95 114", "1: a point is a latitude"},
      {"plan 22 114 22 114 drive", "1: a plan ends with its points or \"walking\", not \"drive\""},
      {"plan 22 114 22 114 walking now", "1: usage: plan LAT LON LAT LON [walking]"},
      {"quit now", "1: usage: quit"},
      {"tool", "1: usage: tool NAME [ARGUMENT...]"},
      {"tool ../extcmd send 1", "1: a tool name is letters"},
      {"open", "1: usage: open PAGE"},
      {"type", "1: usage: type TEXT"},
      {"type # nothing", "1: usage: type TEXT"},
      {"open M0 M1", "1: usage: open PAGE"},
      {"open D4.lay", "1: a page name is letters"},
      {"night now", "1: usage: night"},
      {"traffic", "1: usage: traffic on|off"},
      {"traffic dim", "1: traffic is on or off, not \"dim\""},
      {"road_numbers", "1: usage: road_numbers on|off"},
      {"road_numbers 1", "1: road_numbers is on or off, not \"1\""},
      {"road_names yes", "1: road_names is on or off, not \"yes\""},
      {"poi_names", "1: usage: poi_names on|off"},
      {"gl_stand_in", "1: usage: gl_stand_in on|off"},
      {"day 1", "1: usage: day"},
      {"clock 2010-06-05", "1: usage: clock YYYY-MM-DD HH:MM"},
      {"clock 2010-6-5 07:30", "1: the time is a date YYYY-MM-DD and a time of day HH:MM"},
      {"clock 2010-06-05 24:00", "1: the time is a date YYYY-MM-DD and a time of day HH:MM"},
      {"clock 2010-13-05 07:30", "1: the time is a date YYYY-MM-DD and a time of day HH:MM"},
      {"expect controls", "1: usage: expect controls drawn [MS] [covering]"},
      {"expect controls shown", "1: usage: expect controls drawn [MS] [covering]"},
      {"expect controls drawn soon", "1: a time is whole milliseconds"},
      {"expect controls drawn covering 500", "1: usage: expect controls drawn [MS] [covering]"},
      {"expect controls drawn 500 600", "1: usage: expect controls drawn [MS] [covering]"},
      {"expect labels", "1: usage: expect labels apart [MS] [roads N]"},
      {"expect labels whole", "1: usage: expect labels apart [MS] [roads N]"},
      {"expect labels apart 1 2", "1: usage: expect labels apart [MS] [roads N]"},
      {"expect labels apart 1 roads", "1: usage: expect labels apart [MS] [roads N]"},
      {"expect labels apart roads many", "1: a count of road names is a whole number from 0 to 1000: \"many\""},
      {"expect text 加油站", "1: usage: expect text \"TEXT\" [MS]"},
      {"expect text \"加油站", "1: the text has no closing '\"'"},
      {"expect text \"\"", "1: a text holds 1 to 256 bytes"},
      {"expect text \"a\" 1 2", "1: usage: expect text \"TEXT\" [MS]"},
      {"expect text \"a\" soon", "1: a time is whole milliseconds"},
      {"wait 1\nsensors s.txt", "2: sensors must come before every command but gps"},
      {"sensors a\nsensors b", "2: one sensors file a run"},
      {"wait 1\nconfig gl_level 2", "2: config must come before every command but gps and sensors"},
      {"config gl_level", "1: usage: config gl_level N"},
      {"config screen_width 2", "1: a run may set only the configuration's gl_level"},
      {"config gl_level 256", "1: gl_level is 0 to 255"},
      {"config online 2", "1: online is 0 or 1"},
      {"config command_form 3", "1: command_form is 1 or 2"},
      {"config command_form 0", "1: command_form is 1 or 2"},
      {"config gl_level two", "1: gl_level is 0 to 255"},
      {"config upgrade_reminder 2", "1: upgrade_reminder is 0 or 1"},
      {"config gps_time 3", "1: gps_time is 0 to 2"},
      {"config passed_route 3", "1: passed_route is 0 to 2"},
      {"config gl_route_squares 2", "1: gl_route_squares is 0 or 1"},
      {"config itineraries 5,3,3", "1: itineraries are six capacities"},
      {"config itineraries 5,3,3,3,3,3,3", "1: itineraries are six capacities"},
      {"config itineraries 5,-3,3,3,3,3", "1: itineraries are six capacities"},
      {"config itineraries 5,3,3,3,3,1001", "1: itineraries are six capacities"},
      {"config itineraries 5,3,3,3,3,3x", "1: itineraries are six capacities"},
      {"# fine\n\nwait 1\r\ntap 1 2 3\n", "4: usage: tap X Y"},
      {std::string("wait 1\x01", 7), "1: the line holds a control character"},
      {std::string(1001, 'w'), "1: the line is longer than 1000 characters"},
  };
  for (const auto& c : cases) {
    script::Script s;
    std::string error;
    EXPECT_FALSE(Parse(c.text, &s, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
    EXPECT_TRUE(s.commands.empty()) << c.text;
  }
}

TEST(ScriptParse, CommentsBlankLinesAndLineEnds) {
  script::Script s;
  std::string error;
  ASSERT_TRUE(Parse("# start\n\n   \nsensors b.txt\nexpect page W 20000 # the notice\r\ntap 270 435\ngps a.nmea\nquit",
                    &s, &error))
      << error;
  ASSERT_EQ(s.commands.size(), 5u);
  EXPECT_EQ(s.commands[0].op, Op::sensors);
  EXPECT_EQ(s.commands[0].line, 4);
  EXPECT_EQ(s.commands[1].text, "expect page W 20000");
  EXPECT_EQ(s.commands[1].line, 5);
  EXPECT_EQ(s.commands[3].op, Op::gps);
  EXPECT_EQ(s.commands[4].op, Op::quit);
  EXPECT_EQ(s.commands[4].line, 8);
}

TEST(ScriptParse, APatternCheckIsNamedWithoutTheCommentAfterIt) {
  script::Script s;
  std::string error;
  ASSERT_TRUE(Parse("expect prompt /a\\/b #c/ 900 # after\nexpect journal fix /\"on_route\":true/ # on it\n", &s, &error))
      << error;
  ASSERT_EQ(s.commands.size(), 2u);
  EXPECT_EQ(s.commands[0].text, "expect prompt /a\\/b #c/ 900");
  EXPECT_EQ(s.commands[1].text, "expect journal fix /\"on_route\":true/");
}

TEST(ScriptParse, KeyNamesAreTheKeyboardsKeys) {
  const struct {
    const char* name;
    uint32_t vk;
  } cases[] = {
      {"enter", plat::VK_RETURN}, {"return", plat::VK_RETURN}, {"escape", plat::VK_ESCAPE},
      {"backspace", plat::VK_BACK}, {"tab", plat::VK_TAB}, {"space", plat::VK_SPACE},
      {"up", plat::VK_UP}, {"down", plat::VK_DOWN}, {"left", plat::VK_LEFT}, {"right", plat::VK_RIGHT},
      {"home", plat::VK_HOME}, {"end", plat::VK_END}, {"pageup", plat::VK_PRIOR}, {"pagedown", plat::VK_NEXT},
      {"insert", plat::VK_INSERT}, {"delete", plat::VK_DELETE}, {"shift", plat::VK_SHIFT},
      {"ctrl", plat::VK_CONTROL}, {"alt", plat::VK_MENU}, {"a", 'A'}, {"Z", 'Z'}, {"0", '0'},
      {"f1", plat::VK_F1}, {"F12", plat::VK_F12}, {"f13", plat::VK_F13}, {"", 0}, {"f0", 0}, {"ff", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(script::key_code(c.name), c.vk) << c.name;
}

}  // namespace
