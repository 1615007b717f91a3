// The script parser: lines are cut from the bytes through the bounds-checked
// reader, then split into words and checked command by command.
#include "launcher/script_parse.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>

#include "platform/message.h"

namespace script {
namespace {

constexpr int kMaxCoordinate = 8191;  // the largest screen the display layer opens, less one
// The error messages for wheel steps, GPS speed and typed text write these three limits out as
// digits, so a changed limit needs its message changed too.
constexpr int kMaxNotches = 100;
constexpr double kMaxGpsSpeed = 1000;
constexpr size_t kMaxTypedBytes = 120;
// Holds for the regular expressions of prompt and journal checks, counted after "\/" has become
// "/", and for the plain text of expect text.
constexpr size_t kMaxPattern = 256;
constexpr size_t kMaxName = 64;

std::string lower(std::string s) {
  // tolower is undefined for negative values other than EOF, so a byte above 127 goes through
  // unsigned char first.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// CR and LF need no place here: next_line takes the line end off, and parse refuses the control
// characters left in a line, tab excepted.
bool is_space(char c) { return c == ' ' || c == '\t'; }

// Runs of blanks count as one separator and blanks at either end give nothing, so no word is
// empty. There is no quoting; checks whose pattern or text may hold blanks work on the raw line
// instead.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_space(s[i])) ++i;
    size_t b = i;
    while (i < s.size() && !is_space(s[i])) ++i;
    if (i > b) out.push_back(s.substr(b, i - b));
  }
  return out;
}

// For a line of blanks alone both ends meet and the result is empty, which parse takes as a line
// to skip.
std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && is_space(s[b])) ++b;
  while (e > b && is_space(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Reads the whole word as a decimal number within lo and hi, both included. *out is written only
// on success, so a caller's default survives a refusal. "7.5" stops at the point and is refused,
// and "010" is ten, since the base is fixed.
bool to_int(const std::string& w, int lo, int hi, int* out) {
  if (w.empty() || w.size() > 12) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(w.c_str(), &end, 10);
  // The range is tested on the long, before the cast to int, so a number too large for int is
  // refused and not cut down.
  if (errno != 0 || !end || *end != '\0' || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

// The same contract as to_int for a decimal number; exponents such as "1e3" are taken.
bool to_double(const std::string& w, double lo, double hi, double* out) {
  if (w.empty() || w.size() > 32) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(w.c_str(), &end);
  // "nan" would pass both range comparisons, as each is false for it, so isfinite has to refuse
  // it.
  if (errno != 0 || !end || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// A snap name becomes a file name in the output folder: plain characters only.
bool plain_name(const std::string& n) {
  // Refusing a leading '.' rules out "." and "..", and the character set has no path separator, so
  // the name can't lead out of the output folder.
  if (n.empty() || n.size() > kMaxName || n[0] == '.') return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
  return true;
}

// A layout or page name: letters, digits and '_'.
bool layout_name(const std::string& n) {
  if (n.empty() || n.size() > kMaxName) return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// Parses one line into c. The caller fills w, then calls run, which picks the command and checks
// its words. The checks return bool and are chained with &&, so the first one that fails leaves
// its message in error and stops the rest. One object serves one line: fields not named by the
// line keep their starting values.
struct LineParser {
  Command c;
  std::vector<std::string> w;  // the words
  std::string error;

  // Returns false in every case, so a check can end with "return fail(...)" or "test ||
  // fail(...)".
  bool fail(const std::string& what) {
    error = what;
    return false;
  }
  // lo and hi count the command word too: "wait 500" is two words. Run this before any helper that
  // takes an index, because those read w[at] without testing the size.
  bool count(size_t lo, size_t hi, const char* usage) {
    if (w.size() < lo || w.size() > hi) return fail(std::string("usage: ") + usage);
    return true;
  }
  // Reads w[at] and w[at + 1]. On failure *x may already be written, which does no harm because
  // parse drops the whole script on an error.
  bool point(size_t at, int* x, int* y) {
    if (!to_int(w[at], 0, kMaxCoordinate, x) || !to_int(w[at + 1], 0, kMaxCoordinate, y))
      return fail("a point is two whole numbers from 0 to " + std::to_string(kMaxCoordinate) + ": \"" + w[at] +
                  " " + w[at + 1] + "\"");
    return true;
  }
  // Leaves *out alone on failure. Callers with an optional time set the default first and call
  // this only when the word is there.
  bool ms(size_t at, int* out, int lo = 0) {
    if (!to_int(w[at], lo, kMaxMs, out))
      return fail("a time is whole milliseconds from " + std::to_string(lo) + " to " + std::to_string(kMaxMs) +
                  ": \"" + w[at] + "\"");
    return true;
  }
  bool rect(size_t at) {
    Rect& r = c.rect;
    // X and Y start at 0 and end at 8191, while W and H are sizes from 1 to 8192: "0 0 8192 8192"
    // covers the largest screen, and an empty rectangle can't be written.
    if (!to_int(w[at], 0, kMaxCoordinate, &r.x) || !to_int(w[at + 1], 0, kMaxCoordinate, &r.y) ||
        !to_int(w[at + 2], 1, kMaxCoordinate + 1, &r.w) || !to_int(w[at + 3], 1, kMaxCoordinate + 1, &r.h))
      return fail("a rectangle is X Y W H, whole numbers, W and H at least 1");
    // Marks a rectangle as given, for commands such as expect changed where it is optional.
    c.has_rect = true;
    return true;
  }

  // The word at `at` as a colour, six hexadecimal digits (no '#', which
  // starts a comment).
  bool colour(size_t at) {
    const std::string& hex = w[at];
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return fail("a colour is six hexadecimal digits, red, green and blue: \"" + hex + "\"");
    // The first pair of digits lands in the highest of the three bytes: "ff8000" becomes 0xff8000,
    // red 255, green 128, blue 0. The test above has allowed only six hexadecimal digits, so
    // strtoul needs no error check.
    c.rgb = static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
    return true;
  }

  // gl_host OP ...: one operation of the GL facade, its numbers in c.args.
  bool gl_host() {
    c.op = Op::gl_host;
    if (w.size() < 2) return fail("usage: gl_host OP ... (docs/scripting.md lists the operations)");
    const std::string& op = w[1];
    // The operation's name travels in c.pattern, because c.name is kept for the snap name.
    c.pattern = op;
    // This and the next two operations are the ones that fill c.name. parse takes a gl_host
    // command with a name as one that makes a snap, so a later expect changed may refer to it. An
    // operation that makes no snap must leave c.name empty.
    if (op == "draw2d")
      return count(8, 8, "gl_host draw2d NAME X Y W H RRGGBB") && snap_name(2) && rect(3) && colour(7);
    if (op == "draw2d_picture") return count(7, 7, "gl_host draw2d_picture NAME X Y W H") && snap_name(2) && rect(3);
    if (op == "texture_update") return count(7, 7, "gl_host texture_update NAME X Y W H") && snap_name(2) && rect(3);
    if (op == "message_set") {
      if (!count(6, 6, "gl_host message_set PRELOAD APPROACH LEAVE GAP")) return false;
      // The four distances are tested as numbers but stored as the words were written, in the
      // order of the usage line. Only the first, the preload distance, has the wider range.
      for (size_t i = 2; i < 6; ++i) {
        int v = 0;
        if (!to_int(w[i], 0, i == 2 ? 1000000 : 32767, &v))
          return fail("the preload distance is 0 to 1000000 m, the others 0 to 32767 m");
        c.args.push_back(w[i]);
      }
      return true;
    }
    // The control parameters a host sets with one number.
    static const struct {
      const char* op;
      int most;
      const char* usage;
      const char* range;
    } kControls[] = {
        {"lighting", 3, "gl_host lighting 0-3", "the lighting option is 0 to 3 (1 lights the models)"},
        {"read_back", 255, "gl_host read_back FORMAT", "a read-back format is 0 to 255 (1 RGBA8, 2 RGB565)"},
        {"buffer_objects", 255, "gl_host buffer_objects 0|1", "the buffer objects value is 0 to 255 (1 on)"},
        {"building_source", 3, "gl_host building_source 0-3", "the building source is 0 to 3"},
    };
    // A new operation with one number needs only a row in the table: its name, its highest value,
    // its usage and its range message. The lowest value is 0 for each row.
    for (const auto& control : kControls) {
      if (op != control.op) continue;
      int v = 0;
      if (!count(3, 3, control.usage)) return false;
      if (!to_int(w[2], 0, control.most, &v)) return fail(control.range);
      c.args.push_back(w[2]);
      return true;
    }
    // The switches a host or the harness turns on or off.
    static const struct {
      const char* op;
      const char* usage;
      const char* values;
    } kSwitches[] = {
        {"host_images", "gl_host host_images on|off", "the UI textures' host images are on or off"},
        {"read_back_fail", "gl_host read_back_fail on|off", "the map's read-back fails (on) or not (off)"},
        {"compose", "gl_host compose on|off", "the software frame composes GL's map (on) or not (off)"},
    };
    for (const auto& sw : kSwitches) {
      if (op != sw.op) continue;
      if (!count(3, 3, sw.usage)) return false;
      if (w[2] != "on" && w[2] != "off") return fail(sw.values);
      // Stored as "1" or "0", so the argument is a number here as it is for the control
      // parameters.
      c.args.push_back(w[2] == "on" ? "1" : "0");
      return true;
    }
    if (op == "view_scale") {
      // The map module's GL view of the map window as a host asks for it at
      // the GL frame's host drawing step: mode, camera (a pitch in degrees; -2
      // with mode -2 the flat projection) and the two scales, in thousandths.
      int mode = 0, camera = 0;
      double sx = 0, sy = 0;
      if (!count(6, 6, "gl_host view_scale MODE CAMERA SX SY")) return false;
      if (!to_int(w[2], -2, 9, &mode) || !to_int(w[3], -2, 89, &camera))
        return fail("the mode is -2 to 9 and the camera a pitch of -2 to 89 degrees");
      if (!to_double(w[4], 0, 100, &sx) || !to_double(w[5], 0, 100, &sy))
        return fail("a scale is a number from 0 to 100 (0 is refused by the map module)");
      // Puts four whole numbers in c.args: mode, camera, then the scales times 1000, rounded.
      // "gl_host view_scale 2 45 1.25 0.5" gives 2, 45, 1250 and 500. The casts to long give the
      // list one element type, that of lround.
      for (long v : {static_cast<long>(mode), static_cast<long>(camera), std::lround(sx * 1000), std::lround(sy * 1000)})
        c.args.push_back(std::to_string(v));
      return true;
    }
    if (op == "clear") {
      if (!count(2, 3, "gl_host clear [VALUE]")) return false;
      int v = 0;
      if (w.size() == 3 && !to_int(w[2], 0, 255, &v)) return fail("a clear value is 0 to 255");
      // Without a value c.args stays empty, which keeps "no value given" apart from an explicit 0.
      if (w.size() == 3) c.args.push_back(w[2]);
      return true;
    }
    // Operations that take no argument. They need no case of their own, since c.pattern already
    // holds the name.
    static const char* const kPlain[] = {"error",  "profile", "info",      "flush",   "release",
                                         "reinit", "hooks",   "hooks_off", "message", "message_clear",
                                         "message_no_overlay",    "texture_update_hook", "view_scale_off"};
    for (const char* plain : kPlain)
      if (op == plain) return count(2, 2, ("gl_host " + op).c_str());
    return fail("no GL facade operation \"" + op + "\"");
  }

  // The word at `at` as the command's snap name (a file of the output
  // folder) or page name.
  bool snap_name(size_t at) {
    // The name is stored before it is tested, so the message can quote it; a refused name goes no
    // further, because parse then drops the script.
    c.name = w[at];
    return plain_name(c.name) || fail("a snap name is letters, digits, '_', '-' and '.': \"" + c.name + "\"");
  }
  // Stricter than snap_name: '-' and '.' are refused, as this names a page and not a file.
  bool page_name(size_t at) {
    c.name = w[at];
    return layout_name(c.name) || fail("a page name is letters, digits and '_': \"" + c.name + "\"");
  }

  // The optional time after a pattern or text that ends at raw[close]; a
  // comment after it is cut here.
  bool time_after(const std::string& raw, size_t close, const char* usage) {
    // close is the index of a character in raw, so close + 1 is at most its length and substr
    // gives empty text when nothing follows.
    std::string rest = raw.substr(close + 1);
    const size_t hash = rest.find('#');
    if (hash != std::string::npos) rest.resize(hash);
    // Replaces the line's words with those after the pattern, so the time, if there is one, is
    // word 0. For "/x/ 500 # note" w becomes {"500"}. With no word left, c.ms keeps the default
    // that expect set.
    w = words(rest);
    if (w.size() > 1) return fail(std::string("usage: ") + usage);
    return w.empty() || ms(0, &c.ms);
  }

  // A check whose regular expression stands between slashes after the
  // words lead ("\/" for a slash in it), then an optional time.
  bool slashed(const std::string& raw, const std::vector<std::string>& lead, const char* usage) {
    // The words before the first '/' must equal lead exactly. This also catches a line with extra
    // words or no pattern, and a '/' that stands too early.
    const size_t open = raw.find('/');
    if (open == std::string::npos || words(raw.substr(0, open)) != lead) return fail(std::string("usage: ") + usage);
    size_t close = std::string::npos;
    std::string pattern;
    for (size_t i = open + 1; i < raw.size(); ++i) {
      // Only "\/" loses its backslash: "a\/b" becomes "a/b", while "\d" keeps both characters for
      // the regex. Without this step the escaped slash would end the pattern.
      if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '/') {
        pattern += '/';
        ++i;
      } else if (raw[i] == '/') {
        close = i;
        break;
      } else {
        pattern += raw[i];
      }
    }
    if (close == std::string::npos) return fail("the pattern has no closing '/'");
    if (pattern.empty() || pattern.size() > kMaxPattern)
      return fail("a pattern holds 1 to " + std::to_string(kMaxPattern) + " characters");
    // The library's regex compiler overflows on long repetition counts.
    for (size_t i = 0, digits = 0; i < pattern.size(); ++i) {
      // Counts digits in a row and starts again at any other character. "x{2000}" passes and
      // "x{10000}" is refused. The count looks at all digits, so a literal "12345" is refused as
      // well.
      digits = std::isdigit(static_cast<unsigned char>(pattern[i])) ? digits + 1 : 0;
      if (digits > 4) return fail("a number in a pattern has at most 4 digits: /" + pattern + "/");
    }
    // The regex is built only to see whether the library takes it; what is kept is the pattern's
    // text. A bad pattern so fails with its line number before the run starts.
    try {
      std::regex check(pattern, std::regex::ECMAScript);
    } catch (const std::regex_error&) {
      return fail("not a regular expression: /" + pattern + "/");
    }
    c.pattern = pattern;
    return time_after(raw, close, usage);
  }

  // Checks the words of the pointer, key and wait commands. run has already set c.op from its
  // table; a word that is no command at all also ends up here and is refused at the end.
  bool input() {
    const std::string& cmd = w[0];
    if (cmd == "wait") return count(2, 2, "wait MS") && ms(1, &c.ms);
    if (cmd == "tap") {
      // A lone "@" has size 1, so it falls through to the point form and is refused there with the
      // usage text.
      if (w.size() == 2 && w[1].size() > 1 && w[1][0] == '@') {
        // Replaces the plain tap that run had set, so the two forms of one command word arrive as
        // two operations.
        c.op = Op::tap_control;
        c.name = w[1].substr(1);
        if (!layout_name(c.name)) return fail("a control name is letters, digits and '_': \"" + c.name + "\"");
        return true;
      }
      return count(3, 3, "tap X Y | tap @NAME") && point(1, &c.x, &c.y);
    }
    if (cmd == "press" || cmd == "move" || cmd == "release") return count(3, 3, "press|move|release X Y") && point(1, &c.x, &c.y);
    if (cmd == "drag") {
      if (!count(5, 6, "drag X1 Y1 X2 Y2 [MS]") || !point(1, &c.x, &c.y) || !point(3, &c.x2, &c.y2)) return false;
      // Set before the optional word is read, so a drag of five words keeps the default and one of
      // six overwrites it.
      c.ms = kDefaultDragMs;
      return w.size() < 6 || ms(5, &c.ms);
    }
    if (cmd == "longpress") {
      if (!count(3, 4, "longpress X Y [MS]") || !point(1, &c.x, &c.y)) return false;
      c.ms = kDefaultLongPressMs;
      return w.size() < 4 || ms(3, &c.ms);
    }
    if (cmd == "wheel") {
      if (!count(4, 4, "wheel X Y N") || !point(1, &c.x, &c.y)) return false;
      // A count of 0 lies within to_int's range but would turn nothing, so it is refused
      // separately. The sign gives the direction.
      if (!to_int(w[3], -kMaxNotches, kMaxNotches, &c.notches) || c.notches == 0)
        return fail("wheel steps are a whole number from -100 to 100, not 0: \"" + w[3] + "\"");
      return true;
    }
    if (cmd == "key") {
      if (!count(2, 2, "key NAME")) return false;
      c.name = lower(w[1]);
      // 0 is key_code's answer for an unknown name. c.name holds the lower-case form, while the
      // message quotes the word as it was written.
      c.vk = key_code(c.name);
      if (c.vk == 0) return fail("no key is called \"" + w[1] + "\" (docs/scripting.md lists the names)");
      return true;
    }
    return fail("unknown command \"" + cmd + "\"");
  }

  // raw is the line's body as parse prepared it, and w holds its words. Prompt, journal and text
  // checks cut their pattern from raw, since splitting into words would lose the blanks inside it;
  // the others read w alone.
  bool expect(const std::string& raw) {
    if (w.size() < 2) return fail("usage: expect page|prompt|journal|changed|drawn|controls|colour|labels|near|route|scale|text|view ...");
    const std::string& what = w[1];
    // The default waiting time for each check. It must be set before the branches, which overwrite
    // it only when the line gives a time.
    c.ms = kDefaultExpectMs;
    if (what == "page") {
      c.op = Op::expect_page;
      if (!count(3, 4, "expect page NAME [MS]") || !page_name(2)) return false;
      return w.size() < 4 || ms(3, &c.ms);
    }
    if (what == "prompt") {
      c.op = Op::expect_prompt;
      return slashed(raw, {"expect", "prompt"}, "expect prompt /REGEX/ [MS]");
    }
    if (what == "journal") {
      c.op = Op::expect_journal;
      const char* usage = "expect journal KIND /REGEX/ [MS]";
      if (w.size() < 3) return fail(std::string("usage: ") + usage);
      // The kind is tested before it goes into lead. A line such as "expect journal /x/" has "/x/"
      // as its kind and is refused for its name.
      c.name = w[2];
      if (!layout_name(c.name)) return fail("a journal kind is letters, digits and '_': \"" + c.name + "\"");
      return slashed(raw, {"expect", "journal", c.name}, usage);
    }
    if (what == "changed") {
      c.op = Op::expect_changed;
      const char* usage = "expect changed NAME [X Y W H] [MS]";
      if (!count(3, 8, usage) || !snap_name(2)) return false;
      // The number of words after the name tells the forms apart: 0 neither, 1 a time, 4 a
      // rectangle, 5 a rectangle and a time. 2 and 3 fit no form and get the usage message.
      const size_t extra = w.size() - 3;
      if (extra == 1) return ms(3, &c.ms);
      if (extra == 4) return rect(3);
      if (extra == 5) return rect(3) && ms(7, &c.ms);
      if (extra != 0) return fail(std::string("usage: ") + usage);
      return true;
    }
    if (what == "drawn") {
      c.op = Op::expect_drawn;
      c.ms = 0;  // the frame of the moment
      return count(6, 6, "expect drawn X Y W H") && rect(2);
    }
    if (what == "controls") {
      c.op = Op::expect_controls;
      if (!count(3, 5, "expect controls drawn [MS] [covering]")) return false;
      if (w[2] != "drawn") return fail("usage: expect controls drawn [MS] [covering]");
      // "covering": the page is meant to cover the map left under it.
      size_t end = w.size();
      // The word is taken off the end first, so that the time stands at index 3 either way.
      // "controls drawn 500 covering" shrinks end from 5 to 4 and reads 500; "controls drawn
      // covering" shrinks it from 4 to 3 and reads no time.
      if (end > 3 && w[end - 1] == "covering") {
        c.covering = true;
        --end;
      }
      if (end > 4) return fail("usage: expect controls drawn [MS] [covering]");
      return end < 4 || ms(3, &c.ms);
    }
    if (what == "labels") {
      c.op = Op::expect_labels;
      constexpr const char* kUsage = "expect labels apart [MS] [roads N]";
      if (!count(3, 6, kUsage)) return false;
      if (w[2] != "apart") return fail(std::string("usage: ") + kUsage);
      // "roads N" is cut off the end before the time is looked for. "expect labels apart 2000
      // roads 3" has six words; end becomes 4 and word 3 is the time. With "apart roads 3" end
      // becomes 3 and the default time stays.
      size_t end = w.size();
      // "roads N": at least N of the labels are road names (in notches).
      if (end >= 5 && w[end - 2] == "roads") {
        if (!to_int(w[end - 1], 0, kMaxLabelRoads, &c.notches))
          return fail("a count of road names is a whole number from 0 to " + std::to_string(kMaxLabelRoads) +
                      ": \"" + w[end - 1] + "\"");
        end -= 2;
      }
      if (end > 4) return fail(std::string("usage: ") + kUsage);
      return end < 4 || ms(3, &c.ms);
    }
    if (what == "colour") {
      c.op = Op::expect_colour;
      // The colour is written without '#', which starts a comment.
      if (!count(7, 8, "expect colour X Y W H RRGGBB [MS]") || !rect(2) || !colour(6)) return false;
      return w.size() < 8 || ms(7, &c.ms);
    }
    if (what == "near") {
      c.op = Op::expect_near;
      if (!count(5, 6, "expect near LAT LON METRES [MS]")) return false;
      if (!to_double(w[2], -90, 90, &c.lat) || !to_double(w[3], -180, 180, &c.lon))
        return fail("a point is a latitude (-90..90) and a longitude (-180..180) in degrees");
      // to_double's lower bound lets 0 through, so the second test refuses it.
      if (!to_double(w[4], 0, 1e7, &c.metres) || c.metres <= 0) return fail("the distance is metres above 0");
      return w.size() < 6 || ms(5, &c.ms);
    }
    if (what == "scale") {
      c.op = Op::expect_scale;
      if (!count(3, 4, "expect scale LEVEL [MS]")) return false;
      if (!to_int(w[2], 0, 100, &c.notches)) return fail("a scale level is a whole number from 0 to 100");
      return w.size() < 4 || ms(3, &c.ms);
    }
    if (what == "view") {
      c.op = Op::expect_view;
      if (!count(3, 4, "expect view north|heading|3d [MS]")) return false;
      static const char* const kKinds[] = {"north", "heading", "3d"};
      // -1 marks "no match". A known kind becomes its place in kKinds: north 0, heading 1, 3d 2.
      // The order of that table is therefore part of what the command means to its reader.
      c.notches = -1;
      for (int i = 0; i < 3; ++i)
        if (w[2] == kKinds[i]) c.notches = i;
      if (c.notches < 0) return fail("a view is north, heading or 3d, not \"" + w[2] + "\"");
      return w.size() < 4 || ms(3, &c.ms);
    }
    if (what == "text") {
      c.op = Op::expect_text;
      // The text runs from the first '"' to the next one; it holds no '#'
      // (which starts a comment) and no '"'.
      const char* usage = "expect text \"TEXT\" [MS]";
      const size_t open = raw.find('"');
      if (open == std::string::npos || words(raw.substr(0, open)) != std::vector<std::string>{"expect", "text"})
        return fail(std::string("usage: ") + usage);
      // The search starts behind the opening quote. parse has already cut the line at its first
      // '#', so a '#' inside the text would take the closing quote with it and end in the message
      // below.
      const size_t close = raw.find('"', open + 1);
      if (close == std::string::npos) return fail("the text has no closing '\"'");
      // Shares c.pattern with the regex checks but isn't compiled here: characters such as '.' or
      // '*' need no escaping to be accepted.
      c.pattern = raw.substr(open + 1, close - open - 1);
      if (c.pattern.empty() || c.pattern.size() > kMaxPattern)
        return fail("a text holds 1 to " + std::to_string(kMaxPattern) + " bytes");
      return time_after(raw, close, usage);
    }
    if (what == "route") {
      c.op = Op::expect_route;
      if (!count(4, 5, "expect route MIN_M MAX_M [MS]")) return false;
      // Equal ends are allowed, so a range may ask for one exact length.
      if (!to_double(w[2], 0, 1e8, &c.min_m) || !to_double(w[3], 0, 1e8, &c.max_m) || c.min_m > c.max_m)
        return fail("the route's length range is two metre values, the first not above the second");
      return w.size() < 5 || ms(4, &c.ms);
    }
    return fail("unknown check \"expect " + what + "\"");
  }

  // Picks the command by its first word, sets c.op and checks the rest. w must hold at least one
  // word, which parse ensures by skipping empty bodies. raw is passed on for the checks that read
  // the text itself.
  bool run(const std::string& raw) {
    const std::string& cmd = w[0];
    if (cmd == "expect") return expect(raw);
    if (cmd == "quit") {
      c.op = Op::quit;
      return count(1, 1, "quit");
    }
    if (cmd == "snap") {
      c.op = Op::snap;
      return count(2, 2, "snap NAME") && snap_name(1);
    }
    if (cmd == "gl_animation") {
      c.op = Op::gl_animation;
      if (!count(4, 4, "gl_animation NAME FRAMES DEGREES") || !snap_name(1)) return false;
      // For this command c.x is the number of frames and c.y the degrees turned; neither is a
      // screen point.
      if (!to_int(w[2], 1, 250, &c.x)) return fail("an animation has 1 to 250 frames");
      if (!to_int(w[3], -360, 360, &c.y)) return fail("the box turns by -360 to 360 degrees");
      return true;
    }
    if (cmd == "gl_host") return gl_host();
    if (cmd == "route_window") {
      c.op = Op::route_window;
      if (!count(5, 5, "route_window NAME ahead|map flat|3d SCALE") || !snap_name(1)) return false;
      if (w[2] != "ahead" && w[2] != "map") return fail("a route window shows the route ahead or the route map: \"" + w[2] + "\"");
      if (w[3] != "flat" && w[3] != "3d") return fail("a route window is flat or 3d: \"" + w[3] + "\"");
      if (!to_int(w[4], 100, 10000000, &c.notches)) return fail("a route window's scale is 1:100 to 1:10000000");
      // c.x is 1 for the route map and 0 for the route ahead, c.y is 1 for 3d and 0 for flat, and
      // the scale's second number is in c.notches. The words were tested above, so the other value
      // is the only one left.
      c.x = w[2] == "map" ? 1 : 0;
      c.y = w[3] == "3d" ? 1 : 0;
      return true;
    }
    if (cmd == "map_state") {
      c.op = Op::map_state;
      if (!count(3, 3, "map_state render_mode N")) return false;
      if (w[1] != "render_mode") return fail("map_state sets the render_mode field: \"" + w[1] + "\"");
      if (!to_int(w[2], 0, 3, &c.x)) return fail("a render mode is 0 (software) to 3");
      return true;
    }
    if (cmd == "open") {
      c.op = Op::open_page;
      return count(2, 2, "open PAGE") && page_name(1);
    }
    if (cmd == "night" || cmd == "day") {
      c.op = Op::night;
      // Both words give the one operation night: x is 1 for "night" and 0 for "day".
      c.x = cmd == "night" ? 1 : 0;
      return count(1, 1, cmd == "night" ? "night" : "day");
    }
    if (cmd == "traffic" || cmd == "road_numbers" || cmd == "road_names" || cmd == "poi_names" ||
        cmd == "gl_stand_in") {
      // The last branch stands for gl_stand_in without a test, so a switch added to the condition
      // above needs its own branch here, or it would become gl_stand_in.
      c.op = cmd == "traffic"        ? Op::traffic
             : cmd == "road_numbers" ? Op::road_numbers
             : cmd == "road_names"   ? Op::road_names
             : cmd == "poi_names"    ? Op::poi_names
                                     : Op::gl_stand_in;
      if (!count(2, 2, (cmd + " on|off").c_str())) return false;
      if (w[1] != "on" && w[1] != "off") return fail(cmd + " is on or off, not \"" + w[1] + "\"");
      c.x = w[1] == "on" ? 1 : 0;
      return true;
    }
    if (cmd == "plan") {
      c.op = Op::plan;
      if (!count(5, 6, "plan LAT LON LAT LON [walking]")) return false;
      if (!to_double(w[1], -90, 90, &c.lat) || !to_double(w[2], -180, 180, &c.lon) ||
          !to_double(w[3], -90, 90, &c.lat2) || !to_double(w[4], -180, 180, &c.lon2))
        return fail("a point is a latitude (-90..90) and a longitude (-180..180) in degrees");
      if (w.size() == 6 && w[5] != "walking") return fail("a plan ends with its points or \"walking\", not \"" + w[5] + "\"");
      // The optional sixth word is known to be "walking" by now, so the word count alone decides.
      c.x = w.size() == 6 ? 1 : 0;
      return true;
    }
    if (cmd == "clock") {
      c.op = Op::clock;
      if (!count(3, 3, "clock YYYY-MM-DD HH:MM")) return false;
      int y = 0, m = 0, d = 0, hh = 0, mm = 0;
      char tail = 0;
      // %c catches anything left behind the last number: a third item in the date or, in the time,
      // one beyond the second makes the count wrong. The length tests demand leading zeros, so
      // "2024-5-7" is refused.
      if (std::sscanf(w[1].c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 || w[1].size() != 10 ||
          std::sscanf(w[2].c_str(), "%2d:%2d%c", &hh, &mm, &tail) != 2 || w[2].size() != 5 || y < 1601 || m < 1 ||
          m > 12 || d < 1 || d > 31 || hh > 23 || mm > 59 || hh < 0 || mm < 0)
        return fail("the time is a date YYYY-MM-DD and a time of day HH:MM");
      // The date is packed in decimal and the time becomes minutes of the day: "2024-05-17 08:30"
      // gives x 20240517 and y 510.
      c.x = y * 10000 + m * 100 + d;
      c.y = hh * 60 + mm;
      return true;
    }
    if (cmd == "type") {
      c.op = Op::type_text;
      if (w.size() < 2) return fail("usage: type TEXT");
      // The text is put together again from its words, so blanks between two of them shrink to one
      // space: "type a   b" types "a b". The size limit applies to this joined text.
      for (size_t i = 1; i < w.size(); ++i) c.name += (i > 1 ? " " : "") + w[i];
      if (c.name.size() > kMaxTypedBytes) return fail("a typed text is at most 120 bytes");
      return true;
    }
    if (cmd == "gps") {
      c.op = Op::gps;
      if (!count(2, 3, "gps FILE [SPEED]")) return false;
      // The file name is one word, so it can't hold blanks. A missing speed leaves c.speed at its
      // starting value.
      c.name = w[1];
      if (w.size() == 3 && !to_double(w[2], 0, kMaxGpsSpeed, &c.speed))
        return fail("the speed is a number from 0 (as fast as the port takes it) to 1000");
      return true;
    }
    if (cmd == "tool") {
      c.op = Op::tool;
      if (w.size() < 2) return fail("usage: tool NAME [ARGUMENT...]");
      c.name = w[1];
      if (!plain_name(c.name)) return fail("a tool name is letters, digits, '_', '-' and '.': \"" + c.name + "\"");
      // The arguments are handed on as they stand, with no check of their number or content; only
      // the tool's name is restricted.
      c.args.assign(w.begin() + 2, w.end());
      return true;
    }
    if (cmd == "config") {
      // The configuration values a run may choose: the renderer's GL level,
      // and online search (1: the POI module asks the local online server).
      c.op = Op::config;
      if (!count(3, 3, "config gl_level N")) return false;
      // A new value needs its name in the list below and a range test further down. Itineraries
      // keep their text in c.args; the other values end as a number in c.notches.
      c.name = w[1];
      // Traffic routing (0 or 1): plans weigh the traffic provider's link levels.
      // The FM transmitter (0 off, 1 the panel only, 2 full control): the map's radio panel.
      // The forms of external navigation requests (1-32767): the requests are on.
      // The plug-in's silence around prompts (0-9999).
      // Resuming the stored route at start-up (0 or 1): the question whether to go on with it.
      // The plug-in's watch of the storage card (-1 off, else its setting word's digits, 0-999999).
      // The service tools' lane screenshot run over the saved routes (0 or 1).
      // The satellite page's frozen fix time, its clock run by the HMI timer (0 or 1).
      // The form of the external command records (1 short, 2 long).
      // The map page's upgrade reminder (0 or 1).
      // The receiver's time (0 not used, 1 the system time, 2 the local time follow it).
      // The itinerary kinds of the user-data catalogue mode: six capacities.
      // The GL map's building source (0 the 3-D city, 1-3 the building blocks or footprints).
      // The GL renderer's tile workers (0 none, 1 or 2).
      // The GL map's square loading (0 off, 1 on).
      // The GL map's building labels (0 off, 1 on).
      // The GL map's route on the road structures' squares (0 undrawn, 1 drawn).
      // The GL map's plus-block layers (the scale of their meshes, 0 off).
      // The thematic data of the topics pages (0 or 1).
      // The add-on category's mode (0-99: units 2 its points on the map, tens 1 its file's searches).
      // The map's passed-route mode (0 the whole route, 1 none behind the vehicle, 2 that part in its style).
      if (c.name != "gl_level" && c.name != "gl_buildings" && c.name != "gl_workers" && c.name != "gl_squares" && c.name != "gl_building_labels" && c.name != "gl_route_squares" && c.name != "gl_plus_layers" && c.name != "online" && c.name != "traffic_route" && c.name != "fm_module" &&
          c.name != "request_protocol" && c.name != "voice_padding" && c.name != "route_resume" &&
          c.name != "card_watch" && c.name != "lane_run" && c.name != "frozen_time" && c.name != "command_form" &&
          c.name != "upgrade_reminder" && c.name != "gps_time" && c.name != "itineraries" &&
          c.name != "thematic_data" && c.name != "addon_mode" && c.name != "passed_route")
        return fail(
            "a run may set only the configuration's gl_level, gl_buildings, gl_workers, gl_squares, gl_building_labels, gl_route_squares, gl_plus_layers, online, traffic_route, fm_module, request_protocol, "
            "voice_padding, route_resume, card_watch, lane_run, frozen_time, command_form, upgrade_reminder, "
            "gps_time, itineraries, thematic_data, addon_mode or passed_route: \"" +
            c.name + "\"");
      if (c.name == "itineraries") {
        // Six capacities of 0 to 1000, comma-separated, kept as written.
        int kinds = 0;
        const char* p = w[2].c_str();
        for (;;) {
          char* end = nullptr;
          const long v = std::strtol(p, &end, 10);
          // strtol would take a sign, so a sign is refused by looking at the first character; a
          // missing number is seen by end not moving. Either way the count stops short of where it
          // was heading.
          if (end == p || *p == '-' || *p == '+' || v > 1000) break;
          ++kinds;
          if (*end != ',') {
            // Any text other than a comma right after a number spoils the whole list:
            // "0,0,0,0,0,5x" reaches six and is set back to 0, so the test below refuses it.
            if (*end != '\0') kinds = 0;
            break;
          }
          p = end + 1;
        }
        if (kinds != 6) return fail("itineraries are six capacities of 0 to 1000: C0,C1,C2,C3,C4,C5");
        c.args = {w[2]};
        return true;
      }
      char* end = nullptr;
      // Parsed once for the values below. strtol gives the largest or smallest long when a number
      // overflows, and the range tests refuse that too.
      const long v = std::strtol(w[2].c_str(), &end, 10);
      // This and the next three names have ranges that don't fit the common test of 0 to 255
      // further down, so each is checked and returned before it. A value with a wider range must
      // be handled up here as well.
      if (c.name == "card_watch") {
        if (end == w[2].c_str() || *end != '\0' || v < -1 || v > 999999) return fail("card_watch is -1 to 999999");
        c.notches = static_cast<int>(v);
        return true;
      }
      if (c.name == "gl_plus_layers") {
        if (end == w[2].c_str() || *end != '\0' || v < 0 || v > 1000000) return fail("gl_plus_layers is 0 to 1000000");
        c.notches = static_cast<int>(v);
        return true;
      }
      if (c.name == "voice_padding") {
        if (end == w[2].c_str() || *end != '\0' || v < 0 || v > 9999) return fail("voice_padding is 0 to 9999");
        c.notches = static_cast<int>(v);
        return true;
      }
      if (c.name == "request_protocol") {
        if (end == w[2].c_str() || *end != '\0' || v < 1 || v > 32767) return fail("request_protocol is 1 to 32767");
        c.notches = static_cast<int>(v);
        return true;
      }
      if (c.name == "online" && (end == w[2].c_str() || *end != '\0' || v < 0 || v > 1))
        return fail("online is 0 or 1");
      // The common test for the names still left: a whole number from 0 to 255. The lines after it
      // only narrow the range for one name each, and can leave out the tests for a malformed or
      // negative number.
      if (end == w[2].c_str() || *end != '\0' || v < 0 || v > 255) return fail("gl_level is 0 to 255");
      if (c.name == "gl_buildings" && v > 3) return fail("gl_buildings is 0 to 3");
      if (c.name == "gl_workers" && v > 2) return fail("gl_workers is 0 to 2");
      if (c.name == "gl_squares" && v > 1) return fail("gl_squares is 0 or 1");
      if (c.name == "gl_building_labels" && v > 1) return fail("gl_building_labels is 0 or 1");
      if (c.name == "gl_route_squares" && v > 1) return fail("gl_route_squares is 0 or 1");
      if (c.name == "traffic_route" && v > 1) return fail("traffic_route is 0 or 1");
      if (c.name == "route_resume" && v > 1) return fail("route_resume is 0 or 1");
      if (c.name == "lane_run" && v > 1) return fail("lane_run is 0 or 1");
      if (c.name == "frozen_time" && v > 1) return fail("frozen_time is 0 or 1");
      if (c.name == "upgrade_reminder" && v > 1) return fail("upgrade_reminder is 0 or 1");
      if (c.name == "gps_time" && v > 2) return fail("gps_time is 0 to 2");
      // The only one of these narrower ranges that starts at 1, so it tests the lower end too.
      if (c.name == "command_form" && (v < 1 || v > 2)) return fail("command_form is 1 or 2");
      if (c.name == "fm_module" && v > 2) return fail("fm_module is 0 to 2");
      if (c.name == "thematic_data" && v > 1) return fail("thematic_data is 0 or 1");
      if (c.name == "addon_mode" && v > 99) return fail("addon_mode is 0 to 99");
      if (c.name == "passed_route" && v > 2) return fail("passed_route is 0 to 2");
      c.notches = static_cast<int>(v);
      return true;
    }
    if (cmd == "sensors") {
      c.op = Op::sensors;
      if (!count(2, 2, "sensors FILE")) return false;
      // Only the form is checked here. Where the line may stand, and that there is just one, is
      // checked in parse, which knows the lines before it.
      c.name = w[1];
      return true;
    }
    // Maps the simple input words to their operations. A word not in the table leaves c.op as it
    // was, and input then refuses it, so a new input command needs a row here and a branch there.
    static const struct {
      const char* name;
      Op op;
    } kInput[] = {{"wait", Op::wait},   {"tap", Op::tap},   {"press", Op::press},         {"move", Op::move},
                  {"release", Op::release}, {"drag", Op::drag}, {"longpress", Op::longpress}, {"wheel", Op::wheel},
                  {"key", Op::key}};
    for (const auto& k : kInput)
      if (cmd == k.name) c.op = k.op;
    return input();
  }
};

// The next line of the reader, without its end (LF or CR LF). False at the end.
bool next_line(ByteReader& r, std::string* line, bool* too_long) {
  // A last line without a line end is still returned, since the loop below stops at the end of the
  // bytes as well. A final LF doesn't add an empty line.
  if (r.remaining() == 0) return false;
  line->clear();
  *too_long = false;
  while (r.remaining() > 0) {
    const char ch = static_cast<char>(r.u8());
    if (ch == '\n') break;
    // Keeps at most one character over the limit and reads on to the line end, so memory stays
    // bounded and the next call starts on the next line. The extra place leaves room for the CR of
    // a line of exactly the longest length, which is taken off before the size is tested.
    if (line->size() < kMaxLineLength + 1) *line += ch;
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  *too_long = line->size() > kMaxLineLength;
  return true;
}

}  // namespace

// Returns the virtual key code, or 0 for a name it doesn't know. Upper and lower case are the
// same. Letters and digits come first, so a lone "f" is the letter F and not the start of a
// function key.
uint32_t key_code(const std::string& given) {
  const std::string n = lower(given);
  // The codes of letter keys are the capital letters' character codes, and those of digit keys the
  // digits' own: "c" gives 'C', 0x43.
  if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') return static_cast<uint32_t>('A' + (n[0] - 'a'));
  if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') return static_cast<uint32_t>(n[0]);
  if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f') {
    int f = 0;
    // The code is counted up from F1: "f5" gives VK_F1 + 4. The extra tests refuse "f05" and
    // "f+5", which to_int alone would take as 5.
    if (to_int(n.substr(1), 1, 24, &f) && n[1] != '0' && n[1] != '+' && n[1] != '-') return plat::VK_F1 + static_cast<uint32_t>(f - 1);
  }
  static const struct {
    const char* name;
    uint32_t vk;
  } kNames[] = {
      {"enter", plat::VK_RETURN},   {"return", plat::VK_RETURN}, {"escape", plat::VK_ESCAPE},
      {"backspace", plat::VK_BACK}, {"tab", plat::VK_TAB},       {"space", plat::VK_SPACE},
      {"up", plat::VK_UP},          {"down", plat::VK_DOWN},     {"left", plat::VK_LEFT},
      {"right", plat::VK_RIGHT},    {"home", plat::VK_HOME},     {"end", plat::VK_END},
      {"pageup", plat::VK_PRIOR},   {"pagedown", plat::VK_NEXT}, {"insert", plat::VK_INSERT},
      {"delete", plat::VK_DELETE},  {"shift", plat::VK_SHIFT},   {"ctrl", plat::VK_CONTROL},
      {"alt", plat::VK_MENU},       {"plus", plat::VK_ADD},      {"minus", plat::VK_SUBTRACT},
  };
  for (const auto& k : kNames)
    if (n == k.name) return k.vk;
  return 0;
}

// Goes through the lines once and stops at the first error. Then *error is "LINE: message", and
// *out holds no commands, so a caller never gets part of a script. On success *error isn't
// touched. Rules that span lines, such as the order of config and sensors or a snap named before
// it is taken, are kept here, as a LineParser sees one line only.
bool parse(ByteSpan text, Script* out, std::string* error) {
  out->commands.clear();
  ByteReader r(text);
  std::string raw;
  bool too_long = false;
  int number = 0;
  bool timed = false;  // a command other than gps and sensors came before
  bool sensors = false;
  // The snap names made by the lines read so far. Because it grows with the loop, expect changed
  // can only name a snap from an earlier line.
  std::set<std::string> snaps;
  while (next_line(r, &raw, &too_long)) {
    // Counted before anything is skipped, so blank and comment lines count and the number agrees
    // with a text editor's.
    ++number;
    auto bad = [&](const std::string& what) {
      *error = std::to_string(number) + ": " + what;
      out->commands.clear();
      return false;
    };
    if (too_long) return bad("the line is longer than " + std::to_string(kMaxLineLength) + " characters");
    // The loop variable is unsigned so that bytes of 0x80 and above, as in UTF-8 text, don't turn
    // negative and get refused as control characters.
    for (unsigned char ch : raw)
      if (ch < 0x20 && ch != '\t') return bad("the line holds a control character");
    // A new parser for each line, so no name, time or argument carries over from the line before.
    LineParser p;
    p.c.line = number;
    // A comment runs from '#' to the end, except inside a prompt or journal
    // pattern, whose own parser cuts the comment after it.
    const std::vector<std::string> head = words(raw.substr(0, raw.find('#')));
    // rfind from position 0 tests whether the word starts with "prompt". Index 6 is the character
    // after it, so "prompt/x/" counts and "prompter" doesn't. head was cut at '#', so a
    // commented-out check isn't taken for one.
    const bool prompt = head.size() >= 2 && head[0] == "expect" && head[1].rfind("prompt", 0) == 0 &&
                        (head[1] == "prompt" || head[1][6] == '/');
    const bool journal = head.size() >= 2 && head[0] == "expect" && head[1] == "journal";
    // A prompt or journal line keeps its '#', which may belong to the pattern; time_after cuts the
    // comment once the closing slash is known. Other lines are cut at the first '#'.
    std::string body = prompt || journal ? trim(raw) : trim(raw.substr(0, raw.find('#')));
    if (body.empty()) continue;
    if (prompt) {
      // "expect prompt/x/" with no space is read the same as with one.
      const size_t at = body.find("prompt") + 6;
      // Puts in the blank that makes "prompt" a word of its own: "expect prompt/x/" becomes
      // "expect prompt /x/". Otherwise the second word would be "prompt/x/", which expect doesn't
      // know.
      if (at < body.size() && body[at] == '/') body.insert(at, " ");
    }
    p.w = words(body);
    if (!p.run(body)) return bad(p.error);
    Command& c = p.c;
    c.text = body;
    if (c.op == Op::expect_prompt || c.op == Op::expect_journal) {
      // The text without the comment after the pattern.
      std::string written;
      // Reverses slashed's unescaping: the pattern a/b is written a\/b again, so the text reads as
      // a valid line of a script.
      for (char ch : c.pattern) written += ch == '/' ? std::string("\\/") : std::string(1, ch);
      // The time appears only when it differs from the default, so a line that spells out the
      // default gets the same text as one without it.
      c.text = std::string(c.op == Op::expect_prompt ? "expect prompt /" : "expect journal " + c.name + " /") +
               written + "/" + (c.ms != kDefaultExpectMs ? " " + std::to_string(c.ms) : "");
    }
    if (c.op == Op::snap || c.op == Op::gl_animation || c.op == Op::route_window ||
        (c.op == Op::gl_host && !c.name.empty()))
      snaps.insert(c.name);
    if (c.op == Op::expect_changed && !snaps.count(c.name))
      return bad("no snap \"" + c.name + "\" is taken before this line");
    if (c.op == Op::sensors) {
      // The engine starts a sensor replay when its location module starts.
      if (timed) return bad("sensors must come before every command but gps: it plays from the start of the run");
      if (sensors) return bad("one sensors file a run");
      // Sets sensors but not timed, so config lines may still follow a sensors line.
      sensors = true;
    } else if (c.op == Op::config) {
      if (timed) return bad("config must come before every command but gps and sensors: the engine reads it as it starts");
    } else if (c.op != Op::gps) {
      // gps, config and sensors lines don't get here, so they may stand in any order among
      // themselves. Any other command, a check or a snap included, closes the part where config
      // and sensors are allowed.
      timed = true;
    }
    // c refers to the parser's own command. Moving from it is the last use, as p ends with this
    // turn of the loop.
    out->commands.push_back(std::move(c));
  }
  return true;
}

}  // namespace script
