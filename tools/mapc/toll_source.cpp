#include "mapc/toll_source.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace mapc {
namespace {

constexpr int64_t kMaxId = std::numeric_limits<int32_t>::max();
// A charge or a bound larger than this is a typing error, not a tariff.
constexpr int64_t kMaxCharge = 100000000;  // in hundredths
constexpr int64_t kMaxBound = 30000;       // seats or tonnes (the table's 16-bit seat fields)

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The first word of s; s keeps the rest, trimmed.
std::string_view word(std::string_view& s) {
  s = trim(s);
  std::size_t n = 0;
  while (n < s.size() && s[n] != ' ' && s[n] != '\t') ++n;
  std::string_view w = s.substr(0, n);
  s = trim(s.substr(n));
  return w;
}

bool whole_number(std::string_view s, int64_t max, int64_t& out) {
  if (s.empty() || s.size() > 10) return false;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > max) return false;
  out = v;
  return true;
}

// "8.10", "8.1" or "8" in hundredths.
bool charge(std::string_view s, int64_t& out) {
  const std::size_t dot = s.find('.');
  int64_t units = 0, cents = 0;
  if (!whole_number(s.substr(0, dot), kMaxCharge / 100, units)) return false;
  if (dot != std::string_view::npos) {
    std::string_view frac = s.substr(dot + 1);
    if (frac.empty() || frac.size() > 2 || !whole_number(frac, 99, cents)) return false;
    if (frac.size() == 1) cents *= 10;
  }
  out = units * 100 + cents;
  return out <= kMaxCharge;
}

// "LO-HI", "LO-", "-HI" or "-".
bool range(std::string_view s, int32_t& low, int32_t& high) {
  const std::size_t dash = s.find('-');
  if (dash == std::string_view::npos) return false;
  int64_t lo = 0, hi = 0;
  std::string_view a = s.substr(0, dash), b = s.substr(dash + 1);
  if (!a.empty() && (!whole_number(a, kMaxBound, lo) || lo == 0)) return false;
  if (!b.empty() && (!whole_number(b, kMaxBound, hi) || hi == 0)) return false;
  if (lo != 0 && hi != 0 && lo > hi) return false;
  low = static_cast<int32_t>(lo);
  high = static_cast<int32_t>(hi);
  return true;
}

}  // namespace

bool parse_toll_source(std::string_view text, TollSource& out, std::string& error) {
  out = TollSource{};
  std::set<int32_t> ids;
  std::set<int32_t> class_ids;
  int line_no = 0;
  auto fail = [&](const std::string& msg) {
    error = "line " + std::to_string(line_no) + ": " + msg;
    return false;
  };
  while (!text.empty()) {
    ++line_no;
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = trim(line);
    if (line.empty()) continue;
    const std::string_view key = word(line);
    if (key == "toll") {
      int64_t id = 0;
      if (!whole_number(word(line), kMaxId, id) || id == 0) return fail("a toll needs a number 1..2147483647");
      if (!ids.insert(static_cast<int32_t>(id)).second) return fail("toll " + std::to_string(id) + " given twice");
      if (line.empty()) return fail("a toll needs a name");
      TollRoad t;
      t.id = static_cast<int32_t>(id);
      t.name = std::string(line);
      out.tolls.push_back(std::move(t));
      class_ids.clear();
      continue;
    }
    if (out.tolls.empty()) return fail("'" + std::string(key) + "' before the first toll");
    TollRoad& t = out.tolls.back();
    if (key == "ref") {
      if (line.empty()) return fail("ref needs a value");
      t.refs.emplace_back(line);
    } else if (key == "currency") {
      if (line.size() != 3) return fail("currency needs a three-letter code");
      t.currency = std::string(line);
    } else if (key == "source") {
      if (!t.source.empty()) t.source += ' ';
      t.source += std::string(line);
    } else if (key == "class") {
      TollClass c;
      int64_t id = 0, amount = 0;
      if (!whole_number(word(line), kMaxId, id) || id == 0) return fail("a class needs a number 1..2147483647");
      if (!class_ids.insert(static_cast<int32_t>(id)).second)
        return fail("class " + std::to_string(id) + " given twice");
      c.id = static_cast<int32_t>(id);
      const std::string_view kind = word(line);
      if (kind != "car" && kind != "truck") return fail("a class is a car or a truck");
      c.truck = kind == "truck";
      if (!range(word(line), c.low, c.high)) return fail("a class range is LO-HI, LO-, -HI or -");
      if (!charge(word(line), amount)) return fail("a charge is an amount with at most two decimals");
      c.charge = static_cast<int32_t>(amount);
      c.label = std::string(line);
      t.classes.push_back(std::move(c));
    } else {
      return fail("unknown statement '" + std::string(key) + "'");
    }
  }
  for (const TollRoad& t : out.tolls) {
    if (t.refs.empty()) return fail("toll " + std::to_string(t.id) + " names no ref");
    if (t.classes.empty()) return fail("toll " + std::to_string(t.id) + " has no class");
    if (t.source.empty()) return fail("toll " + std::to_string(t.id) + " names no source for its charges");
  }
  return true;
}

bool load_toll_source(const std::string& path, TollSource& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the toll source " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (!parse_toll_source(text.str(), out, error)) {
    error = path + ", " + error;
    return false;
  }
  return true;
}

}  // namespace mapc
