/*
 * Turns OpenStreetMap XML, plain or packed with gzip or bzip2, into libosmium buffers handed to a
 * sink. The decoders append bytes to a pending buffer, and the tokenizer reads whole tokens from
 * it; a token cut off at its end stays there and is read again from its '<' once more bytes have
 * come. A stack of element kinds decides which child may stand where and which builder takes the
 * attributes. Each finished object is committed at its end tag, and finish() must follow the last
 * feed() to pass on the final buffer. Errors travel as exceptions up to read_osm_xml, which
 * returns false with a message.
 */
#include "mapc/osm_xml_reader.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <osmium/builder/osm_object_builder.hpp>
#include <osmium/osm/location.hpp>
#include <osmium/osm/node.hpp>
#include <osmium/osm/timestamp.hpp>
#include <osmium/osm/types_from_string.hpp>
#include <stdexcept>
#include <string_view>

#include "mapc/bzip2_blocks.h"
#include "mapc/map_model.h"
#include "util/byte_io.h"

namespace mapc {

namespace {

// libosmium's XML input starts a buffer of this size and moves full ones out
// as nested buffers: the same split keeps the later walks identical.
constexpr std::size_t kBufferSize = 1024UL * 1024UL;
// Also caps the input of one decoder step, so the sizes always fit the 32-bit counts of zlib and
// bzip2.
constexpr std::size_t kReadPiece = 1 << 20;  // bytes read or decompressed at a time
// Threads decoding bzip2 blocks ahead of the tokenizer. Each keeps its 3.6 MB
// work area for its next block; with a thread for every block each would
// fault in a table of its own, for more CPU time and no shorter read.
constexpr unsigned kBzip2Threads = 2;

// Being noreturn, it can end a switch case or a branch without a break or a return value after it.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// Byte classes of the tokenizer, looked up by byte.
enum : uint8_t { kSpace = 1, kEndsName = 2, kSpecialInValue = 4, kSpecialInLatin1Value = 8 };
// A byte can carry several classes: a tab gets all four bits (15), while a plain space gets 3 and
// so passes through a value unchanged. Quotes have no class, because start_tag finds the closing
// quote before a value is decoded.
constexpr std::array<uint8_t, 256> kByteClass = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned c : {' ', '\t', '\n', '\r'}) t[c] |= kSpace | kEndsName;
  for (unsigned c : {'=', '/', '>', '<'}) t[c] |= kEndsName;
  for (unsigned c : {'&', '\t', '\n', '\r'}) t[c] |= kSpecialInValue | kSpecialInLatin1Value;
  for (unsigned c = 0x80; c < 256; ++c) t[c] |= kSpecialInLatin1Value;
  return t;
}();

// The value of a plain decimal number of 1 to 18 digits and nothing else
// (what nearly every id, version, changeset and user id is), or -1. Anything
// else (a sign, spaces, more digits) goes to libosmium's own conversion,
// which gives the same value or its error.
int64_t plain_number(const char* v) {
  // Eighteen nines stay below the int64_t limit of about 9.22e18, so the sum cannot overflow; a
  // 19th digit ends the loop with -1.
  int64_t n = 0;
  int digits = 0;
  for (; *v != '\0'; ++v, ++digits) {
    // The subtraction is unsigned, so a byte below '0' wraps to a huge number and the one test `d
    // > 9` rejects both sides: '-' (45) gives 4294967293.
    const unsigned d = static_cast<unsigned char>(*v) - static_cast<unsigned>('0');
    if (d > 9 || digits == 18) return -1;
    n = n * 10 + static_cast<int64_t>(d);
  }
  // An empty text must not pass for 0, so it also takes the slow path.
  return digits == 0 ? -1 : n;
}

// libosmium's conversions of an object id and of its unsigned 32-bit
// attributes (below 2^32 - 1), with the plain form read straight off.
int64_t object_id(const char* v) {
  const int64_t n = plain_number(v);
  return n >= 0 ? n : osmium::string_to_object_id(v);
}
uint32_t unsigned_attr(const char* v, uint32_t (*slow)(const char*)) {
  const int64_t n = plain_number(v);
  // 4294967294 is the largest value taken here; 4294967295 and above go to `slow`, which decides
  // on them.
  return n >= 0 && n < int64_t{0xFFFFFFFF} ? static_cast<uint32_t>(n) : slow(v);
}

bool is_space(uint8_t c) { return (kByteClass[c] & kSpace) != 0; }
bool ends_name(uint8_t c) { return (kByteClass[c] & kEndsName) != 0; }

// Where `what` next starts in [from, end) of the span, or npos.
std::size_t find(const ByteSpan& s, std::size_t from, std::string_view what) {
  // The first test guards the second: with `from` beyond the end, the unsigned `s.size - from`
  // would wrap round to a large number.
  if (from > s.size || what.size() > s.size - from) return std::string_view::npos;
  const std::string_view text(reinterpret_cast<const char*>(s.data) + from, s.size - from);
  const std::size_t at = text.find(what);
  return at == std::string_view::npos ? at : from + at;
}

// Appends one character (a code point XML allows) in UTF-8.
void put_utf8(std::string& out, uint32_t c) {
  // Goes by way of UTF-16, so a code point above 0xFFFF is first split into a surrogate pair:
  // U+1F600 less 0x10000 is 0xF600, which gives D83D and DE00.
  std::u16string unit;
  if (c >= 0x10000) {
    unit += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    unit += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    unit += static_cast<char16_t>(c);
  }
  out += utf16_to_utf8(unit);
}

// Appends an attribute value as XML reads it: references replaced, and
// each white-space character (a CR LF pair once) turned into a space.
// A document in ISO-8859-1 has its bytes above 127 turned into UTF-8.
void decode_value(ByteSpan raw, bool latin1, std::string& out) {
  ByteReader r(raw);
  const uint8_t special = latin1 ? kSpecialInLatin1Value : kSpecialInValue;
  while (r.remaining() > 0) {
    // The bytes up to the next one that is not taken as it stands, at once.
    const uint8_t* run = r.here();
    // Most values have no special byte and are copied in one append. After a run the loop starts
    // over, so the end of the value is tested before the next byte is read.
    std::size_t plain = 0;
    while (plain < r.remaining() && (kByteClass[run[plain]] & special) == 0) ++plain;
    if (plain > 0) {
      out.append(reinterpret_cast<const char*>(run), plain);
      r.skip(plain);
      continue;
    }
    const uint8_t c = r.u8();
    // In ISO-8859-1 the byte is itself the code point, so 0xE9 becomes the two bytes C3 A9. In a
    // UTF-8 document such bytes have no special class and are copied with the run before.
    if (latin1 && c >= 0x80) {
      put_utf8(out, c);
    } else if (c == '\r') {
      if (r.remaining() > 0 && *r.here() == '\n') r.skip(1);
      out += ' ';
    } else if (c == '\t' || c == '\n') {
      out += ' ';
    } else if (c != '&') {
      out += static_cast<char>(c);
    } else {
      const ByteSpan rest(r.here(), r.remaining());
      const std::size_t semi = find(rest, 0, ";");
      // An empty reference "&;" is refused here as well, which is what makes reading `ref[0]`
      // further down valid.
      if (semi == std::string_view::npos || semi == 0) fail("a reference in an attribute value is not closed");
      const std::string_view ref(reinterpret_cast<const char*>(rest.data), semi);
      r.skip(semi + 1);
      if (ref == "amp") {
        out += '&';
      } else if (ref == "lt") {
        out += '<';
      } else if (ref == "gt") {
        out += '>';
      } else if (ref == "quot") {
        out += '"';
      } else if (ref == "apos") {
        out += '\'';
      } else if (ref[0] == '#') {
        const bool hex = ref.size() > 1 && ref[1] == 'x';
        const std::string_view digits = ref.substr(hex ? 2 : 1);
        // Eight digits are the most that cannot overflow `code`: FFFFFFFF just fits 32 bits.
        // Leading zeros count towards the eight.
        if (digits.empty() || digits.size() > 8) fail("a bad character reference: &" + std::string(ref) + ";");
        uint32_t code = 0;
        for (char d : digits) {
          // Stays -1 for a character that is no digit in the base at hand, so "&#1F;" fails at the
          // F while "&#x1F600;" is read to its end.
          int v = -1;
          if (d >= '0' && d <= '9') v = d - '0';
          if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
          if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
          if (v < 0) fail("a bad character reference: &" + std::string(ref) + ";");
          code = code * (hex ? 16 : 10) + static_cast<uint32_t>(v);
        }
        // The characters XML allows.
        const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                             (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
        // Code 0 is among those refused, so a reference cannot put a NUL into the arena and end a
        // value early. An allowed "&#10;" is appended as a real line feed, unlike a raw line feed,
        // which becomes a space.
        if (!allowed) fail("a reference to a character XML does not allow: &" + std::string(ref) + ";");
        put_utf8(out, code);
      } else {
        fail("an undefined entity: &" + std::string(ref) + ";");
      }
    }
  }
}

// Sets an object's timestamp as OSMObject::set_timestamp does, without
// timegm's time-zone machinery for the common form "yyyy-mm-ddThh:mm:ssZ":
// the same checks (February may have 29 days, a second may be 60) and the
// same seconds, counted day by day from 1970. Anything else goes to
// libosmium, which gives its error.
void set_timestamp(osmium::OSMObject& object, const char* v) {
  // Reads `n` digits from position `at`, or gives -1 at the first byte that is none. The
  // terminating NUL is such a byte, so the loop stops there on a short text.
  auto digits = [v](int at, int n) {
    int x = 0;
    for (int i = at; i < at + n; ++i) {
      if (v[i] < '0' || v[i] > '9') return -1;
      x = x * 10 + (v[i] - '0');
    }
    return x;
  };
  static constexpr std::array<int, 12> kMonthDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Each field is read only once the separator before it matched, so no
  // byte past a shorter text's end is touched.
  const int year = digits(0, 4);
  // A field that fails sets itself to -1, and every later condition then fails too, so one test of
  // `second` at the end covers the whole chain.
  const int month = year >= 1900 && v[4] == '-' ? digits(5, 2) : -1;
  const int day = month >= 1 && month <= 12 && v[7] == '-' ? digits(8, 2) : -1;
  const int hour =
      day >= 1 && day <= kMonthDays[static_cast<std::size_t>(month - 1)] && v[10] == 'T' ? digits(11, 2) : -1;
  const int minute = hour >= 0 && hour <= 23 && v[13] == ':' ? digits(14, 2) : -1;
  const int second = minute >= 0 && minute <= 59 && v[16] == ':' ? digits(17, 2) : -1;
  // The order of the tests matters: a valid `second` proves that position 19 is within the text,
  // and the 'Z' there proves the same for position 20.
  if (second < 0 || second > 60 || v[19] != 'Z' || v[20] != '\0') {
    object.set_timestamp(v);
    return;
  }
  // Days from 1970-01-01 to the date (the civil-calendar count of days from
  // a March-based year).
  const int y = month <= 2 ? year - 1 : year;
  const int era = y / 400;
  const int yoe = y - era * 400;
  // Days since 1 March. With March as month 0, (153 * m + 2) / 5 is the number of days in the
  // months before: April gives 155 / 5 = 31. The leap day falls at the end of such a year, so it
  // shifts no month. 29 February of a common year comes out as 1 March.
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days, and 719468 is the count for 1970-01-01. For that date y is
  // 1969, era 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 - 719468 = 0.
  const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
  // A second of 60 simply runs on into the first second of the next minute.
  const time_t t = static_cast<time_t>(days * 86400 + hour * 3600 + minute * 60 + second);
  object.set_timestamp(osmium::Timestamp{t});
}

// The kind of an open element, which fixes the children it may have. `del` is told apart from
// `create` and `modify` because objects inside it are marked as not visible. `other` stands for an
// unknown element below the root: it is passed over, but may have no child elements.
enum class Ctx {
  osm,
  change,
  create,
  modify,
  del,
  node,
  way,
  relation,
  tag,
  nd,
  member,
  changeset,
  discussion,
  comment,
  text,
  bounds,
  obj_bbox,
  other
};

}  // namespace

// Everything the tokenizer keeps between two pieces of input. `stack` and `open` grow and shrink
// together, one entry for each open element: the first drives the grammar, the second checks the
// end tags. Every accepted start tag must therefore push exactly one Ctx, or the two drift apart.
struct OsmXmlTokenizer::State {
  explicit State(BufferSink& o) : out(o) {}

  BufferSink& out;
  osmium::memory::Buffer buffer{kBufferSize, osmium::memory::Buffer::auto_grow::internal};
  std::vector<Ctx> stack;
  std::vector<std::string> open;  // names of the open elements, for their end tags
  bool root_seen = false;         // the document element has started
  bool root_done = false;         // ... and ended
  bool started = false;           // past a byte-order mark
  bool latin1 = false;            // declared in ISO-8859-1

  // The builders of the object being read, null while none is open. They all write at the end of
  // `buffer`, so just one list can be open at a time, and a list must be closed before its object.
  // The lists are declared after the objects because members are destroyed in reverse order: a
  // State dropped in the middle of an object by an exception still closes the lists first.
  std::unique_ptr<osmium::builder::NodeBuilder> node;
  std::unique_ptr<osmium::builder::WayBuilder> way;
  std::unique_ptr<osmium::builder::RelationBuilder> relation;
  std::unique_ptr<osmium::builder::TagListBuilder> tags;
  std::unique_ptr<osmium::builder::WayNodeListBuilder> nodes;
  std::unique_ptr<osmium::builder::RelationMemberListBuilder> members;

  // The current tag's name and attributes, NUL-terminated in one arena.
  std::string name;
  std::string arena;
  // Offsets rather than pointers, because the arena may move in memory while later attributes are
  // appended to it.
  std::vector<std::pair<std::size_t, std::size_t>> attrs;  // (name, value) offsets into the arena

  std::size_t attr_count() const { return attrs.size(); }
  const char* attr_name(std::size_t i) const { return arena.c_str() + attrs[i].first; }
  const char* attr_value(std::size_t i) const { return arena.c_str() + attrs[i].second; }
  // Gives the first attribute of that name, or null. The pointer stays good until the next start
  // tag clears the arena.
  const char* find_attr(const char* key) const {
    for (std::size_t i = 0; i < attrs.size(); ++i)
      if (std::strcmp(attr_name(i), key) == 0) return attr_value(i);
    return nullptr;
  }

  // Sets the attributes of an object as libosmium's XML input does; returns the user.
  const char* init_object(osmium::OSMObject& object) {
    // The caller has already pushed the object's own kind, so the section around it is the second
    // entry from the top. This comes before the attributes are read, so an explicit `visible`
    // attribute overrides it.
    if (stack.size() > 1 && stack[stack.size() - 2] == Ctx::del) object.set_visible(false);
    // Longitude and latitude may come in either order, so both are gathered here and set once
    // after the loop.
    osmium::Location location;
    const char* user = "";
    // The attributes OSMObject::set_attribute takes, each compared once
    // (by its first letter first); it ignores any other.
    for (std::size_t i = 0; i < attrs.size(); ++i) {
      const char* n = attr_name(i);
      const char* v = attr_value(i);
      switch (n[0]) {
        case 'l':
          if (std::strcmp(n, "lon") == 0)
            location.set_lon(v);
          else if (std::strcmp(n, "lat") == 0)
            location.set_lat(v);
          break;
        case 'u':
          if (std::strcmp(n, "user") == 0)
            user = v;
          else if (std::strcmp(n, "uid") == 0)
            object.set_uid(unsigned_attr(v, osmium::string_to_uid));
          break;
        case 'i':
          if (std::strcmp(n, "id") == 0) object.set_id(object_id(v));
          break;
        case 'v':
          if (std::strcmp(n, "version") == 0)
            object.set_version(unsigned_attr(v, osmium::string_to_object_version));
          else if (std::strcmp(n, "visible") == 0)
            object.set_visible(v);
          break;
        case 'c':
          if (std::strcmp(n, "changeset") == 0) object.set_changeset(unsigned_attr(v, osmium::string_to_changeset_id));
          break;
        case 't':
          if (std::strcmp(n, "timestamp") == 0) set_timestamp(object, v);
          break;
        default:
          break;
      }
    }
    // An object without coordinates keeps its undefined location, as deleted nodes often do;
    // coordinates on a way or relation are parsed but dropped.
    if (location && object.type() == osmium::item_type::node) static_cast<osmium::Node&>(object).set_location(location);
    // The user name is returned rather than stored, because it has a variable length and is
    // written by the builder, not through the object. That must happen before any list is added
    // behind it.
    return user;
  }

  void add_tag(osmium::builder::Builder& parent) {
    const char* k = "";
    const char* v = "";
    for (std::size_t i = 0; i < attrs.size(); ++i) {
      const char* n = attr_name(i);
      if (n[0] == 'k' && n[1] == '\0')
        k = attr_value(i);
      else if (n[0] == 'v' && n[1] == '\0')
        v = attr_value(i);
    }
    // The tag list stays open over consecutive <tag> elements, so they all land in one list; it is
    // closed by a node ref or member, or by the end of the object. A missing `k` or `v` is added
    // as an empty string.
    if (!tags) tags = std::make_unique<osmium::builder::TagListBuilder>(parent);
    tags->add_tag(k, v);
  }

  // A <tag> or <bbox>/<bounds> inside a way or relation (the list of node
  // refs or members being built ends there); anything else is refused.
  template <typename List>
  void list_child(osmium::builder::Builder& object, std::unique_ptr<List>& list, const char* parent) {
    if (name == "tag") {
      stack.push_back(Ctx::tag);
      // The node refs or members have to be closed before add_tag opens the tag list, since both
      // lists are written to the end of the same buffer.
      list.reset();
      add_tag(object);
    } else if (name == "bbox" || name == "bounds") {
      stack.push_back(Ctx::obj_bbox);
    } else {
      fail(std::string("Unknown element in <") + parent + ">: " + name);
    }
  }

  // Makes the object just finished a permanent part of the buffer. Its builders must all be reset
  // first, as their destructors still write padding and sizes. When the buffer had to grow,
  // libosmium moved the earlier objects into a nested buffer, and that one goes to the sink here,
  // so a long document does not pile up in the tokenizer.
  void commit() {
    buffer.commit();
    if (buffer.has_nested_buffers()) {
      std::unique_ptr<osmium::memory::Buffer> full{buffer.get_last_nested()};
      out.add(std::move(*full));
    }
  }

  void top_level() {
    if (name == "osm") {
      stack.push_back(Ctx::osm);
    } else if (name == "osmChange") {
      stack.push_back(Ctx::change);
    } else {
      fail("not an OpenStreetMap document: its top element is <" + name + ">");
    }
    const char* version = find_attr("version");
    if (version == nullptr || *version == '\0') fail("the document states no OpenStreetMap format version");
    // Compared as text, so "0.60" is refused too.
    if (std::strcmp(version, "0.6") != 0) fail(std::string("OpenStreetMap format version ") + version + " is not read");
  }

  void data_level(bool in_change) {
    if (name == "node") {
      // The kind is pushed before init_object runs, because that looks one entry below the top for
      // a delete section. Ways and relations follow the same order.
      stack.push_back(Ctx::node);
      node = std::make_unique<osmium::builder::NodeBuilder>(buffer);
      node->set_user(init_object(node->object()));
    } else if (name == "way") {
      stack.push_back(Ctx::way);
      way = std::make_unique<osmium::builder::WayBuilder>(buffer);
      way->set_user(init_object(way->object()));
    } else if (name == "relation") {
      stack.push_back(Ctx::relation);
      relation = std::make_unique<osmium::builder::RelationBuilder>(buffer);
      relation->set_user(init_object(relation->object()));
    } else if (in_change) {
      // Unknown elements are an error inside a section, whereas directly below the root they are
      // passed over as `other`.
      fail("create/modify/delete sections can only contain nodes, ways, and relations");
    } else if (name == "changeset") {
      stack.push_back(Ctx::changeset);
    } else if (name == "create" || name == "modify" || name == "delete") {
      // Both root kinds arrive with `in_change` false, so the top of the stack, still the parent
      // at this point, tells <osmChange> from <osm>.
      if (stack.back() != Ctx::change) fail("<" + name + "> only allowed in OSM change files");
      stack.push_back(name == "create" ? Ctx::create : name == "modify" ? Ctx::modify : Ctx::del);
    } else if (name == "bounds") {
      // Read (as libosmium checks the corners) but not kept: a compile takes
      // its extent from the objects.
      osmium::Location min, max;
      for (std::size_t i = 0; i < attrs.size(); ++i) {
        const char* n = attr_name(i);
        if (std::strcmp(n, "minlon") == 0)
          min.set_lon(attr_value(i));
        else if (std::strcmp(n, "minlat") == 0)
          min.set_lat(attr_value(i));
        else if (std::strcmp(n, "maxlon") == 0)
          max.set_lon(attr_value(i));
        else if (std::strcmp(n, "maxlat") == 0)
          max.set_lat(attr_value(i));
      }
      stack.push_back(Ctx::bounds);
    } else {
      stack.push_back(Ctx::other);
    }
  }

  void start_element() {
    // The stack is also empty after the document element has ended, but open_element refuses any
    // further element before it gets here.
    if (stack.empty()) {
      top_level();
      return;
    }
    switch (stack.back()) {
      case Ctx::osm:
      case Ctx::change:
        data_level(false);
        return;
      case Ctx::create:
      case Ctx::modify:
      case Ctx::del:
        data_level(true);
        return;
      case Ctx::node:
        if (name != "tag") fail("Unknown element in <node>: " + name);
        stack.push_back(Ctx::tag);
        add_tag(*node);
        return;
      case Ctx::way:
        if (name == "nd") {
          stack.push_back(Ctx::nd);
          // Closes a tag list before node refs are written. In the usual order, refs first and
          // tags after, there is nothing to close, and `nodes` then serves all the refs of the
          // way.
          tags.reset();
          if (!nodes) nodes = std::make_unique<osmium::builder::WayNodeListBuilder>(*way);
          osmium::NodeRef nr;
          for (std::size_t i = 0; i < attrs.size(); ++i) {
            const char* n = attr_name(i);
            if (std::strcmp(n, "ref") == 0)
              nr.set_ref(object_id(attr_value(i)));
            else if (std::strcmp(n, "lon") == 0)
              nr.location().set_lon(attr_value(i));
            else if (std::strcmp(n, "lat") == 0)
              nr.location().set_lat(attr_value(i));
          }
          nodes->add_node_ref(nr);
        } else {
          list_child(*way, nodes, "way");
        }
        return;
      case Ctx::relation:
        if (name == "member") {
          stack.push_back(Ctx::member);
          tags.reset();
          if (!members) members = std::make_unique<osmium::builder::RelationMemberListBuilder>(*relation);
          osmium::item_type type = osmium::item_type::undefined;
          osmium::object_id_type ref = 0;
          bool ref_is_set = false;
          const char* role = "";
          for (std::size_t i = 0; i < attrs.size(); ++i) {
            const char* n = attr_name(i);
            if (std::strcmp(n, "type") == 0) {
              // The first letter decides: 'n', 'w' or 'r'. An empty value passes its NUL, which
              // gives no valid type, and the test after the loop then refuses the member.
              type = osmium::char_to_item_type(attr_value(i)[0]);
            } else if (std::strcmp(n, "ref") == 0) {
              ref = object_id(attr_value(i));
              // A flag of its own, so that an explicit ref of 0 is not mistaken for a missing one.
              ref_is_set = true;
            } else if (std::strcmp(n, "role") == 0) {
              role = attr_value(i);
            }
          }
          if (type != osmium::item_type::node && type != osmium::item_type::way && type != osmium::item_type::relation)
            fail("Unknown type on relation <member>");
          if (!ref_is_set) fail("Missing ref on relation <member>");
          members->add_member(type, ref, role);
        } else {
          list_child(*relation, members, "relation");
        }
        return;
      case Ctx::tag:
        fail("No element inside <tag> allowed");
      case Ctx::nd:
        fail("No element inside <nd> allowed");
      case Ctx::member:
        fail("No element inside <member> allowed");
      case Ctx::changeset:
        // Changesets are checked for their structure but nothing of them is kept: a <tag> here
        // pushes its kind without calling add_tag.
        if (name == "discussion")
          stack.push_back(Ctx::discussion);
        else if (name == "tag")
          stack.push_back(Ctx::tag);
        else
          fail("Unknown element in <changeset>: " + name);
        return;
      case Ctx::discussion:
        if (name != "comment") fail("Unknown element in <discussion>: " + name);
        stack.push_back(Ctx::comment);
        return;
      case Ctx::comment:
        if (name != "text") fail("Unknown element in <comment>: " + name);
        stack.push_back(Ctx::text);
        return;
      case Ctx::text:
        fail("No element in <text> allowed");
      case Ctx::bounds:
        fail("No element in <bounds> allowed");
      case Ctx::obj_bbox:
        fail("No element in <bbox>/<bounds> allowed");
      case Ctx::other:
        fail("xml file nested too deep");
    }
  }

  // Closes an object from the inside out: lists first, then the object's builder, then the commit.
  // Other elements leave nothing to close, since what they carry was stored at their start tag.
  void end_element() {
    switch (stack.back()) {
      case Ctx::node:
        tags.reset();
        node.reset();
        commit();
        break;
      case Ctx::way:
        tags.reset();
        nodes.reset();
        way.reset();
        commit();
        break;
      case Ctx::relation:
        tags.reset();
        members.reset();
        relation.reset();
        commit();
        break;
      default:
        break;
    }
    stack.pop_back();
  }

  void open_element(bool empty) {
    if (root_done) fail("junk after the document element: <" + name + ">");
    // Runs before the name goes on `open`, so a refused element is never recorded as open.
    start_element();
    root_seen = true;
    open.push_back(name);
    // <node .../> thus takes the same path as a node with an end tag, and its object is committed
    // at once.
    if (empty) close_element();
  }

  void close_element() {
    end_element();
    open.pop_back();
    // From here on just white space, comments and processing instructions or the like may follow;
    // another element is refused.
    if (open.empty()) root_done = true;
  }

  // One start tag at the reader (just past '<'): false when it runs past the
  // end of the piece.
  bool start_tag(ByteReader& r) {
    const ByteSpan s(r.here(), r.remaining());
    std::size_t at = 0;
    while (at < s.size && !ends_name(s.data[at])) ++at;
    if (at == s.size) return false;
    if (at == 0) fail("not well-formed: a tag without a name");
    name.assign(reinterpret_cast<const char*>(s.data), at);
    // Name, arena and attributes are rebuilt from nothing on every try, and open_element is called
    // once the closing '>' has been seen. That is why a tag cut off by the end of a piece can be
    // read again from its start without any trace of the first try.
    arena.clear();
    attrs.clear();
    for (;;) {
      // Remembers where the last name or value ended. If no white space follows, `at` is still
      // there and the next attribute is refused, as in a="1"b="2".
      const std::size_t before = at;
      while (at < s.size && is_space(s.data[at])) ++at;
      if (at == s.size) return false;
      const uint8_t c = s.data[at];
      if (c == '>' || c == '/') {
        if (c == '/') {
          // A '/' as the last byte of the piece cannot be judged until the byte after it is there.
          if (at + 1 >= s.size) return false;
          if (s.data[at + 1] != '>') fail("not well-formed: '/' inside <" + name + ">");
        }
        r.skip(at + (c == '/' ? 2 : 1));
        open_element(c == '/');
        return true;
      }
      if (at == before) fail("not well-formed: attributes of <" + name + "> run together");
      const std::size_t name_at = at;
      while (at < s.size && !ends_name(s.data[at])) ++at;
      if (at == s.size) return false;
      if (at == name_at) fail("not well-formed: a bad attribute in <" + name + ">");
      const std::size_t name_end = at;
      while (at < s.size && is_space(s.data[at])) ++at;
      if (at == s.size) return false;
      if (s.data[at] != '=') fail("not well-formed: an attribute of <" + name + "> without a value");
      ++at;
      while (at < s.size && is_space(s.data[at])) ++at;
      if (at == s.size) return false;
      const uint8_t quote = s.data[at];
      if (quote != '"' && quote != '\'') fail("not well-formed: an unquoted attribute value in <" + name + ">");
      // Searches for the same kind of quote that opened the value, so the other kind and a '>' may
      // stand inside it, as in v="a>b".
      const void* close = std::memchr(s.data + at + 1, quote, s.size - at - 1);
      if (close == nullptr) return false;
      const std::size_t value_at = at + 1;
      const std::size_t value_end = static_cast<std::size_t>(static_cast<const uint8_t*>(close) - s.data);
      const ByteSpan value = s.sub(static_cast<int64_t>(value_at), static_cast<int64_t>(value_end - value_at));
      // XML forbids a raw '<' in a value. The test also stops a forgotten closing quote from
      // swallowing the tags up to the next quote.
      if (std::memchr(value.data, '<', value.size) != nullptr)
        fail("not well-formed: '<' in an attribute value of <" + name + ">");
      const std::size_t n_off = arena.size();
      arena.append(reinterpret_cast<const char*>(s.data) + name_at, name_end - name_at);
      arena += '\0';
      const std::size_t v_off = arena.size();
      decode_value(value, latin1, arena);
      arena += '\0';
      attrs.emplace_back(n_off, v_off);
      at = value_end + 1;
    }
  }

  // One end tag at the reader (just past "</").
  bool end_tag(ByteReader& r) {
    const ByteSpan s(r.here(), r.remaining());
    std::size_t at = 0;
    while (at < s.size && !ends_name(s.data[at])) ++at;
    const std::string_view tag(reinterpret_cast<const char*>(s.data), at);
    while (at < s.size && is_space(s.data[at])) ++at;
    if (at == s.size) return false;
    if (s.data[at] != '>') fail("not well-formed: a bad end tag </" + std::string(tag) + ">");
    // Names are compared before anything is consumed. With nothing open, the message says so
    // instead of reading `open.back()` of an empty vector.
    if (open.empty() || tag != open.back())
      fail("mismatched tag: </" + std::string(tag) + "> closes " +
           (open.empty() ? "nothing" : "<" + open.back() + ">"));
    r.skip(at + 1);
    close_element();
    return true;
  }

  // The XML declaration or another processing instruction (just past "<?").
  bool instruction(ByteReader& r) {
    const ByteSpan s(r.here(), r.remaining());
    const std::size_t end = find(s, 0, "?>");
    if (end == std::string_view::npos) return false;
    const std::string_view body(reinterpret_cast<const char*>(s.data), end);
    // The white space after the name keeps instructions such as "xml-stylesheet" from being taken
    // for the declaration.
    if (body.substr(0, 3) == "xml" && (body.size() == 3 || is_space(static_cast<uint8_t>(body[3])))) {
      const std::size_t enc = body.find("encoding");
      if (enc != std::string_view::npos) {
        const std::size_t q = body.find_first_of("\"'", enc);
        const std::size_t q2 = q == std::string_view::npos ? q : body.find(body[q], q + 1);
        if (q2 == std::string_view::npos) fail("a bad XML declaration");
        std::string e(body.substr(q + 1, q2 - q - 1));
        for (char& ch : e) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
        // Takes effect on the values decoded after it, which are all of them when the declaration
        // opens the document. Without a stated encoding the flag stays as it was, false at first.
        latin1 = e == "ISO-8859-1";
        if (e != "UTF-8" && e != "US-ASCII" && !latin1)
          fail("documents in " + e + " are not read: OpenStreetMap XML is UTF-8");
      }
    }
    r.skip(end + 2);
    return true;
  }

  // A document type (just past "<!DOCTYPE"): entity declarations are refused.
  bool doctype(ByteReader& r) {
    const ByteSpan s(r.here(), r.remaining());
    const std::size_t gt = find(s, 0, ">");
    const std::size_t bracket = find(s, 0, "[");
    std::size_t end = gt;
    // A '[' ahead of the first '>' opens an internal subset, whose own declarations contain '>'.
    // In <!DOCTYPE osm [<!ELEMENT osm ANY>]> the first '>' must not end the token, so the search
    // goes on from the ']'.
    if (bracket != std::string_view::npos && (gt == std::string_view::npos || bracket < gt)) {
      const std::size_t close = find(s, bracket, "]");
      if (close == std::string_view::npos) return false;
      const std::string_view subset(reinterpret_cast<const char*>(s.data) + bracket, close - bracket);
      if (subset.find("<!ENTITY") != std::string_view::npos) fail("XML entities are not supported");
      end = find(s, close, ">");
    }
    if (end == std::string_view::npos) return false;
    r.skip(end + 1);
    return true;
  }

  // Returns how many bytes are used up. The caller must pass the rest again, from that point and
  // with more bytes behind it; `last` says that no more will come, which turns an unfinished token
  // into an error.
  std::size_t feed(const uint8_t* data, std::size_t size, bool last) {
    ByteReader r(data, size);
    if (!started) {
      // A byte-order mark may open a UTF-8 document.
      static constexpr uint8_t kBom[] = {0xEF, 0xBB, 0xBF};
      // One or two bytes that match the start of the mark are not enough to decide, so nothing is
      // consumed yet; an empty piece takes this way out too.
      if (size < sizeof kBom && !last && std::memcmp(data, kBom, size) == 0) return 0;
      started = true;
      if (size >= sizeof kBom && std::memcmp(data, kBom, sizeof kBom) == 0) r.skip(sizeof kBom);
    }
    while (r.remaining() > 0) {
      const std::size_t token_at = r.pos();
      const ByteSpan rest(r.here(), r.remaining());
      if (rest.data[0] != '<') {
        // Character data between the elements: libosmium keeps only
        // changeset comments, which a compile does not read.
        const void* lt = std::memchr(rest.data, '<', rest.size);
        const std::size_t n =
            lt == nullptr ? rest.size : static_cast<std::size_t>(static_cast<const uint8_t*>(lt) - rest.data);
        if (open.empty())
          for (std::size_t i = 0; i < n; ++i)
            if (!is_space(rest.data[i])) fail("not well-formed: text outside the document element");
        // Text may be consumed in parts, because nothing depends on seeing it whole. Only tags and
        // the other markup must be complete.
        r.skip(n);
        continue;
      }
      bool whole = false;
      // Nine bytes are the length of both "<![CDATA[" and "<!DOCTYPE", enough to tell every kind
      // of token apart.
      const std::string_view head(reinterpret_cast<const char*>(rest.data), std::min<std::size_t>(rest.size, 9));
      if (head.size() < 2) {
        whole = false;
      } else if (head[1] == '/') {
        r.skip(2);
        whole = end_tag(r);
      } else if (head[1] == '?') {
        r.skip(2);
        whole = instruction(r);
      } else if (head[1] == '!') {
        if (head.size() >= 4 && head.substr(0, 4) == "<!--") {
          // The search starts behind the opening "<!--", so its own dashes cannot serve as the end
          // in "<!-->".
          const std::size_t end = find(rest, 4, "-->");
          whole = end != std::string_view::npos;
          if (whole) r.skip(end + 3);
        } else if (head.size() >= 9 && head == "<![CDATA[") {
          const std::size_t end = find(rest, 9, "]]>");
          whole = end != std::string_view::npos;
          if (whole) r.skip(end + 3);
        } else if (head.size() >= 9 && head == "<!DOCTYPE") {
          r.skip(9);
          whole = doctype(r);
        } else if (head.size() == 9 || last) {
          // A head shorter than nine bytes might still grow into one of the known forms, so it
          // counts as incomplete unless this is the last piece.
          fail("not well-formed: an unknown declaration");
        }
      } else {
        r.skip(1);
        whole = start_tag(r);
      }
      if (!whole) {
        if (last) fail("the document ends inside a tag");
        // The helpers may have moved the reader, so the position saved at the '<' is returned and
        // not the current one.
        return token_at;
      }
    }
    return size;
  }

  // Call once, after the feed with `last` set. The final buffer is moved out here, and it is
  // passed on just when it holds a committed object.
  void finish() {
    if (!root_seen) fail("no OpenStreetMap data: the document has no element");
    if (!root_done) fail("the document ends before <" + open.front() + "> is closed");
    if (buffer.committed() > 0) out.add(std::move(buffer));
  }
};

OsmXmlTokenizer::OsmXmlTokenizer(BufferSink& out) : s_(std::make_unique<State>(out)) {}
// The State keeps a reference to the sink, so `vector_sink_` has to be initialised before `s_` and
// outlive it; both follow from the order in which the class declares them.
OsmXmlTokenizer::OsmXmlTokenizer(std::vector<osmium::memory::Buffer>& out)
    : vector_sink_(std::make_unique<VectorSink>(out)), s_(std::make_unique<State>(*vector_sink_)) {}
// Defined here, where State is a complete type, as the unique_ptr needs in order to delete it.
OsmXmlTokenizer::~OsmXmlTokenizer() = default;
std::size_t OsmXmlTokenizer::feed(const uint8_t* data, std::size_t size, bool last) {
  return s_->feed(data, size, last);
}
void OsmXmlTokenizer::finish() { s_->finish(); }

namespace {

// Feeds the tokenizer from `more` (which appends bytes and returns false at
// the end of the source), keeping an unfinished token for the next piece.
template <typename More>
void tokenize(OsmXmlTokenizer& t, More&& more) {
  // Holds the unread tail followed by the new bytes. A token longer than one piece makes it grow
  // until the token is whole, since feed() then returns the token's start and nothing after it is
  // erased.
  std::vector<uint8_t> pending;
  bool at_end = false;
  while (!at_end) {
    at_end = !more(pending);
    // The last call goes out even when `more` added nothing, so that a token left over is
    // reported.
    const std::size_t used = t.feed(pending.data(), pending.size(), at_end);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
  }
  t.finish();
}

// What one step of a decoder did: its input consumed, its output written, and
// whether a stream (member) ended with it.
struct DecodeStep {
  std::size_t consumed = 0;
  std::size_t produced = 0;
  bool streamEnd = false;
};

// Compressed streams one after another read as one, in order, through the
// decoder's step (input, its size, output, its room); `kind` names the
// format in the messages.
template <typename Step>
void read_streams_in_order(ByteSpan source, BufferSink& out, const char* kind, Step&& step) {
  OsmXmlTokenizer t(out);
  ByteReader in(source);
  bool in_stream = false;
  std::vector<uint8_t> piece(kReadPiece);
  tokenize(t, [&](std::vector<uint8_t>& pending) {
    for (;;) {
      // Running out of input between two streams is the normal end; within a stream it means the
      // rest is lost. An empty source ends at once, and finish() then reports a document without
      // an element.
      if (in.remaining() == 0) {
        if (in_stream) fail(std::string("the ") + kind + " data is cut short");
        return false;
      }
      in_stream = true;
      const DecodeStep d =
          step(in.here(), std::min<std::size_t>(in.remaining(), kReadPiece), piece.data(), piece.size());
      in.skip(d.consumed);
      pending.insert(pending.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(d.produced));
      if (d.streamEnd) in_stream = false;
      // A step may take input and give no output yet, for instance while bzip2 is still gathering
      // a block. The loop then goes on, so the tokenizer is not called without new bytes.
      if (d.produced > 0) return true;
    }
  });
}

// Several bzip2 streams one after another (as parallel compressors write
// them) read as one, in order.
void read_bzip2_in_order(ByteSpan source, BufferSink& out) {
  bz_stream z{};
  if (BZ2_bzDecompressInit(&z, 0, 0) != BZ_OK) fail("bzip2 cannot start");
  // Frees the decoder on every way out, including an exception from the tokenizer.
  struct End {
    bz_stream& z;
    ~End() { BZ2_bzDecompressEnd(&z); }
  } end{z};
  read_streams_in_order(source, out, "bzip2",
                        [&](const uint8_t* input, std::size_t size, uint8_t* output, std::size_t room) {
                          z.next_in = const_cast<char*>(reinterpret_cast<const char*>(input));
                          z.avail_in = static_cast<unsigned>(size);
                          z.next_out = reinterpret_cast<char*>(output);
                          z.avail_out = static_cast<unsigned>(room);
                          const int rc = BZ2_bzDecompress(&z);
                          // The counts must be taken before the stream is started afresh below,
                          // because clearing `z` also clears avail_in and avail_out. With 1000
                          // bytes offered and 200 left over, 800 were consumed, and the next
                          // stream starts at the 801st.
                          DecodeStep d{size - z.avail_in, room - z.avail_out, rc == BZ_STREAM_END};
                          if (rc == BZ_STREAM_END) {
                            // A bzip2 decoder cannot go on after the end of a stream, so it is
                            // closed and opened anew. If that fails, the guard meets a cleared
                            // struct, which the library answers with an error code.
                            BZ2_bzDecompressEnd(&z);
                            z = bz_stream{};
                            if (BZ2_bzDecompressInit(&z, 0, 0) != BZ_OK) fail("bzip2 cannot start");
                          } else if (rc != BZ_OK) {
                            fail("the bzip2 data is damaged");
                          }
                          return d;
                        });
}

// gzip members one after another (as `cat a.gz b.gz` makes) read as one, in order.
void read_gzip_in_order(ByteSpan source, BufferSink& out) {
  z_stream z{};
  // Adding 16 makes zlib expect a gzip header and trailer instead of its own format; MAX_WBITS
  // allows the largest window of 32 KB.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) fail("gzip cannot start");
  struct End {
    z_stream& z;
    ~End() { inflateEnd(&z); }
  } end{z};
  read_streams_in_order(source, out, "gzip",
                        [&](const uint8_t* input, std::size_t size, uint8_t* output, std::size_t room) {
                          z.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(input));
                          z.avail_in = static_cast<uInt>(size);
                          z.next_out = output;
                          z.avail_out = static_cast<uInt>(room);
                          const int rc = inflate(&z, Z_NO_FLUSH);
                          DecodeStep d{size - z.avail_in, room - z.avail_out, rc == Z_STREAM_END};
                          if (rc == Z_STREAM_END) {
                            // Keeps the allocated memory and the gzip setting, and makes the
                            // decoder expect the header of the next member.
                            if (inflateReset(&z) != Z_OK) fail("gzip cannot start");
                          } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && (d.consumed > 0 || d.produced > 0))) {
                            // Z_BUF_ERROR is no damage as long as the step moved something.
                            // Without any progress it is treated as an error, since the same call
                            // would otherwise repeat for ever.
                            fail("the gzip data is damaged");
                          }
                          return d;
                        });
}

// unique_ptr does not call its deleter on null, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// `error` is written just when the result is false. Buffers go to `out` as they fill, so after a
// failure it may already hold part of the objects.
bool read_osm_xml(const std::string& path, XmlPacking packing, BufferSink& out, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> raw(kReadPiece);
  bool read_error = false;
  // Returns 0 at the end of the file and on a failed read alike; `read_error` tells the two apart.
  const auto read_raw = [&]() -> std::size_t {
    const std::size_t n = std::fread(raw.data(), 1, raw.size(), f.get());
    if (n == 0 && std::ferror(f.get())) read_error = true;
    return n;
  };
  try {
    if (packing == XmlPacking::gzip) {
      std::vector<uint8_t> compressed;
      for (std::size_t n; (n = read_raw()) > 0;)
        compressed.insert(compressed.end(), raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(n));
      // Skipped after a failed read, so that the read error is reported rather than a complaint
      // about data cut short.
      if (!read_error) read_gzip_in_order(ByteSpan(compressed.data(), compressed.size()), out);
    } else if (packing == XmlPacking::none) {
      OsmXmlTokenizer t(out);
      tokenize(t, [&](std::vector<uint8_t>& pending) {
        const std::size_t n = read_raw();
        pending.insert(pending.end(), raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(n));
        return n > 0;
      });
    } else {
      // The compressed file is held whole: its blocks decode on two
      // threads while the tokenizer reads the ones before.
      std::vector<uint8_t> compressed;
      for (std::size_t n; (n = read_raw()) > 0;)
        compressed.insert(compressed.end(), raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(n));
      const ByteSpan source(compressed.data(), compressed.size());
      Bzip2Layout layout;
      bool done = false;
      // With a single block there is nothing to decode ahead, so such a file goes to the in-order
      // reader, as does one whose blocks cannot be located.
      if (!read_error && find_bzip2_blocks(source, layout) && layout.blocks.size() > 1) {
        // A Bzip2BlockError gives up this attempt alone: the tokenizer and the decoder are
        // destroyed on leaving the block, the sink is cleared so that no object arrives twice, and
        // the source is read again from its start. Other exceptions, such as malformed XML, go on
        // to the outer handler.
        try {
          OsmXmlTokenizer t(out);
          Bzip2BlockDecoder blocks(source, std::move(layout), kBzip2Threads);
          tokenize(t, [&](std::vector<uint8_t>& pending) { return blocks.next(pending); });
          done = true;
        } catch (const Bzip2BlockError&) {
          // A magic number inside a block's data split it: read in order.
          out.clear();
        }
      }
      if (!done) read_bzip2_in_order(source, out);
    }
  } catch (const std::exception& e) {
    error = "cannot read " + path + ": " + e.what();
    return false;
  }
  if (read_error) {
    error = "cannot read " + path + ": a read error";
    return false;
  }
  return true;
}

bool read_osm_xml(const std::string& path, XmlPacking packing, std::vector<osmium::memory::Buffer>& out,
                  std::string& error) {
  // The sink is needed just for the duration of the call; the buffers end up in the caller's
  // vector.
  VectorSink sink(out);
  return read_osm_xml(path, packing, sink, error);
}

}  // namespace mapc
