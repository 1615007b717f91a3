#include "mapc/dataset_checker.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "formats/scramble.h"

namespace checker {

namespace {

struct Bytes {
  const std::vector<uint8_t>& v;
  bool ok(uint64_t at, uint64_t n) const { return at <= v.size() && n <= v.size() - at; }
  uint32_t u32(uint64_t at) const {
    return v[at] | (v[at + 1] << 8) | (v[at + 2] << 16) | (static_cast<uint32_t>(v[at + 3]) << 24);
  }
  int32_t i32(uint64_t at) const { return static_cast<int32_t>(u32(at)); }
  uint16_t u16(uint64_t at) const { return static_cast<uint16_t>(v[at] | (v[at + 1] << 8)); }
  int16_t i16(uint64_t at) const { return static_cast<int16_t>(u16(at)); }
};

// Cell sizes per level (map units) from the grid definition.
const int64_t kCellW[8] = {28125, 112500, 450000, 1800000, 7200000, 28800000, 144000000, 1296000000};
const int64_t kCellH[8] = {18750, 75000, 300000, 1200000, 4800000, 19200000, 96000000, 576000000};

void steps_of(int level, int64_t& xs, int64_t& ys, int& shift) {
  const int64_t w = kCellW[level], h = kCellH[level];
  double s = static_cast<double>(std::max(w, h)) / 65535.0;
  shift = 0;
  for (; s < 9000.0; s *= 2.0) ++shift;
  xs = (w << shift) / 65535;
  ys = (h << shift) / 65535;
}

int64_t decode(uint16_t u, int64_t lo, int64_t hi, int64_t step, int shift) {
  if (u == 0xFFFF) return hi;
  const int32_t prod = static_cast<int32_t>(static_cast<uint32_t>(step * u));
  return lo + (prod >> shift);
}

uint16_t check_value(const std::vector<uint8_t>& f, int64_t length) {
  unsigned sum = 0;
  auto block = [&](int64_t start) {
    for (int64_t i = 0; i < 64; ++i) sum += f.at(static_cast<std::size_t>(start + i));
  };
  block(0);
  for (int k = 6; k >= 0; --k) block(length - (k * length) / 7 - 64);
  return static_cast<uint16_t>(sum);
}

bool text_at(const std::vector<uint8_t>& b, uint64_t at, std::u16string& out) {
  out.clear();
  Bytes B{b};
  while (B.ok(at, 2)) {
    const char16_t c = static_cast<char16_t>(B.u16(at));
    if (c == 0) return true;
    out.push_back(c);
    at += 2;
  }
  return false;
}

struct Walker {
  DataSet& ds;
  std::string& problem;
  int scramble;
  int type = -1;  // sub-file type being walked

  bool fail(const std::string& p) {
    problem = p;
    return false;
  }

  bool decode_block(const std::vector<uint8_t>& b, int level, int64_t x0, int64_t y0, int want_layer) {
    Bytes B{b};
    if (!B.ok(0, 52)) return fail("block shorter than its header");
    const int64_t x1 = x0 + kCellW[level], y1 = y0 + kCellH[level];
    if (B.i32(4) != x0 || B.i32(8) != y0 || B.i32(12) != x1 || B.i32(16) != y1)
      return fail("block rectangle differs from its cell");
    const int layer = b[44];
    if (layer != want_layer && !(want_layer == 4 && layer == 5)) return fail("block of another layer");
    const int groups = B.i16(40);
    const int gt = B.i16(46);
    const uint32_t pts = B.u32(32), text = B.u32(36);
    if (groups < 0 || gt < 52 || !B.ok(static_cast<uint64_t>(gt), static_cast<uint64_t>(groups) * 20))
      return fail("group table outside the block");
    int64_t xs, ys;
    int shift;
    steps_of(level, xs, ys, shift);
    auto pt = [&](uint16_t u, uint16_t v) {
      return Pt{decode(u, x0, x1, xs, shift), decode(v, y0, y1, ys, shift)};
    };
    for (int g = 0; g < groups; ++g) {
      const uint64_t e = static_cast<uint64_t>(gt) + g * 20u;
      const int cls = B.i32(e);
      const int16_t kind = B.i16(e + 4);
      const uint32_t count = B.u32(e + 8);
      if (B.i32(e + 12) != cls) return fail("group value differs from the group word");
      uint64_t rec = B.u32(e + 16);
      for (uint32_t i = 0; i < count; ++i) {
        if (layer == 2) {
          if (kind != 5 || !B.ok(rec, 24)) return fail("bad road group");
          RoadRec r{level, x0, y0, cls, B.i16(rec), B.u32(rec + 12), {}, {}, {}};
          const int n = B.i16(rec + 2);
          const int64_t first = B.i32(rec + 16);
          if (n < 2 || first < 0 || !B.ok(pts + static_cast<uint64_t>(first) * 4, static_cast<uint64_t>(n) * 4))
            return fail("road points outside the block");
          for (int k = 0; k < n; ++k) {
            const uint64_t p = pts + static_cast<uint64_t>(first + k) * 4;
            r.pts.push_back(pt(B.u16(p), B.u16(p + 2)));
          }
          const uint16_t no = B.u16(rec + 20), ao = B.u16(rec + 22);
          if (no != 0xFFFF && (!text || !text_at(b, text + no, r.name))) return fail("road name outside the block");
          if (ao != 0xFFFF && (!text || !text_at(b, text + ao, r.attr))) return fail("attribute text outside the block");
          if ((r.flags >> 24) != std::min<std::size_t>(r.name.size() * 2, 254)) return fail("name length byte wrong");
          ds.roads.push_back(std::move(r));
          rec += 24;
        } else if (layer == 0) {
          if ((kind != 1 && kind != 2) || !B.ok(rec, 12)) return fail("bad area group");
          const uint32_t n = B.u32(rec) & 0xFFFF;
          if (!B.ok(rec + 12, n * 4ull)) return fail("area points outside the block");
          // Bits 16-21 of the count word: 8 bytes (a building's height first) behind the points.
          const uint64_t trailer = (B.u32(rec) & 0x3F0000u) != 0 ? 8 : 0;
          if (!B.ok(rec + 12 + n * 4ull, trailer)) return fail("area trailer outside the block");
          ShapeRec s{level, cls, kind, {}};
          for (uint32_t k = 0; k < n; ++k) s.pts.push_back(pt(B.u16(rec + 12 + 4 * k), B.u16(rec + 14 + 4 * k)));
          ds.shapes.push_back(std::move(s));
          rec += (n + 3) * 4ull + trailer;
        } else if (layer == 1) {
          if (kind != 4 || !B.ok(rec, 12)) return fail("bad POI group");
          const int nb = B.i16(rec + 8);
          if (nb < 2 || b[rec + 10] != 0 || !B.ok(rec + 12, static_cast<uint64_t>(nb))) return fail("bad POI record");
          PoiRec p{cls, B.i32(rec), pt(B.u16(rec + 4), B.u16(rec + 6)), {}};
          if (!text_at(b, rec + 12, p.name) || p.name.size() * 2 + 2 > static_cast<std::size_t>(nb))
            return fail("POI name not terminated inside its record");
          ds.pois.push_back(std::move(p));
          rec += 12 + static_cast<uint64_t>(nb);
        } else if (layer == 3) {
          if (kind != 11 || !B.ok(rec, 40)) return fail("bad place group");
          PlaceRec p{level, B.i32(rec), {B.i32(rec + 4), B.i32(rec + 8)}, {}};
          const int32_t off = B.i32(rec + 16);
          if (off >= 0 && (!text || !text_at(b, text + static_cast<uint64_t>(off) + B.i16(rec + 24), p.name)))
            return fail("place name outside the block");
          ds.places.push_back(std::move(p));
          rec += 40;
        }
      }
    }
    return true;
  }

  bool unit(const std::vector<uint8_t>& f, const std::string& name, int level, int64_t x0, int64_t y0,
            int s, uint64_t data, uint32_t stored, uint32_t value, const std::vector<int>& layers) {
    Bytes F{f};
    if (!F.ok(data, stored)) return fail("unit outside " + name);
    std::vector<uint8_t> in(f.begin() + static_cast<std::ptrdiff_t>(data),
                            f.begin() + static_cast<std::ptrdiff_t>(data + stored));
    tmq_fmt_descramble_unit(in.data(), in.size(), scramble);
    std::vector<uint8_t> out(value);
    uLongf outlen = value;
    if (stored == value || uncompress(out.data(), &outlen, in.data(), stored) != Z_OK || outlen != value)
      return fail("unit does not inflate to its size in " + name);
    ds.units.push_back({name, level, x0, y0, s, stored, value});
    return decode_block(out, level, x0, y0, layers[s]);
  }

  bool cell_table(const std::vector<uint8_t>& f, const std::string& name, int level, const uint8_t* entry,
                  const std::vector<int>& layers) {
    const std::vector<uint8_t> ev(entry, entry + 36);
    Bytes E{ev};
    const int64_t ox = E.i32(4), oy = E.i32(8);
    const int cols = E.i16(20), rows = E.i16(22), slots = static_cast<int8_t>(ev[24]);
    const uint32_t off = E.u32(28), size = E.u32(32);
    if (off == 0 || size == 0) return true;
    if (slots < 1 || slots > 3 || slots != static_cast<int>(layers.size())) return fail("bad slot count");
    if (size > 24832 || size != static_cast<uint32_t>(rows) * (8u + cols * slots * 8u)) return fail("bad cell table size");
    Bytes F{f};
    if (!F.ok(off, size)) return fail("cell table outside " + name);
    uint64_t at = off;
    for (int r = 0; r < rows; ++r) {
      uint64_t data = F.u32(at + 4);
      at += 8;
      for (int c = 0; c < cols; ++c) {
        for (int s = 0; s < slots; ++s, at += 8) {
          const uint32_t word = F.u32(at), value = F.u32(at + 4);
          const uint32_t stored = word & 0x7FFFFFFFu;
          const int64_t x0 = ox + c * kCellW[level], y0 = oy + r * kCellH[level];
          if (s == slots - 1) ds.index_cells.push_back({name, type, level, x0, y0, (word & 0x80000000u) != 0});
          if (word & 0x80000000u) {
            // Sub-level part: a 4 x 4 table of the level-1 cells inside this
            // level-2 cell, its sizes running on from its own base offset.
            const uint32_t want = 8u + 16u * static_cast<uint32_t>(slots) * 8u;
            if (level != 2 || s != slots - 1 || stored != want || value != want || !F.ok(data, stored))
              return fail("bad sub-level part in " + name);
            uint64_t run = F.u32(data + 4);
            for (int sr = 0; sr < 4; ++sr)
              for (int sc = 0; sc < 4; ++sc)
                for (int s2 = 0; s2 < slots; ++s2) {
                  const uint64_t it = data + 8 + ((sr * 4 + sc) * slots + s2) * 8ull;
                  const int32_t sz = F.i32(it);
                  if (sz <= 0) continue;
                  if (!unit(f, name, 1, x0 + sc * kCellW[1], y0 + sr * kCellH[1], s2, run,
                            static_cast<uint32_t>(sz), F.u32(it + 4), layers))
                    return false;
                  run += static_cast<uint32_t>(sz);
                }
            data += stored;
            continue;
          }
          if (stored == 0) continue;
          if (!unit(f, name, level, x0, y0, s, data, stored, value, layers)) return false;
          data += stored;
        }
      }
    }
    return true;
  }

  bool subfile(const std::vector<uint8_t>& f, const std::string& name, uint32_t hdr, const std::vector<int>& layers) {
    Bytes F{f};
    if (hdr % 4 || !F.ok(hdr, 256)) return fail("unit-index header outside " + name);
    const uint32_t nlev = F.u32(hdr);
    if (nlev > 7) return fail("level count above 7");
    for (uint32_t i = 0; i < nlev; ++i) {
      const uint64_t le = hdr + 4 + i * 32;
      const int level = F.i16(le), count = F.i16(le + 4);
      const uint32_t off = F.u32(le + 8), size = F.u32(le + 12);
      if (level < 0 || level > 7 || size > 13824 || !F.ok(off, size) || size < count * 36u)
        return fail("bad level entry in " + name);
      for (int k = 0; k < count; ++k) {
        const uint8_t* e = f.data() + off + k * 36;
        if (level >= 3) {
          if (!cell_table(f, name, level, e, layers)) return false;
          continue;
        }
        // Coarse entry: its data is a grid table of cols x rows entries of
        // the first coarse entry.
        const std::vector<uint8_t> first(f.data() + off, f.data() + off + 36);
        Bytes FE{first};
        const int n = FE.i16(20) * FE.i16(22);
        const std::vector<uint8_t> ce(e, e + 36);
        Bytes C{ce};
        const uint32_t goff = C.u32(28), gsize = C.u32(32);
        if (C.u32(0) == 0 || !F.ok(goff, gsize) || gsize < n * 36u) return fail("bad coarse entry in " + name);
        for (int j = 0; j < n; ++j)
          if (!cell_table(f, name, level, f.data() + goff + j * 36, layers)) return false;
      }
    }
    return true;
  }
};

}  // namespace

bool read_file(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool check_dataset(const std::string& folder, DataSet& ds, std::string& problem) {
  std::vector<uint8_t> main;
  if (!read_file(folder + "/NAVIMAP.QVD", main) || main.size() < 2048) {
    problem = "NAVIMAP.QVD missing or shorter than its header";
    return false;
  }
  Bytes M{main};
  ds.version.assign(reinterpret_cast<const char*>(main.data() + 192), strnlen(reinterpret_cast<const char*>(main.data() + 192), 32));
  ds.scramble = main[322];
  if (ds.scramble < 5 || ds.scramble > 8) return problem = "scramble type outside 5..8", false;
  if (main[328] != 3 && main[328] != 4) return problem = "header format not 3 or 4", false;
  const uint32_t cb_size = M.u32(2040), cb_off = M.u32(2044);
  if (cb_size < 1 || cb_size > 1024 || cb_off < 2048 || !M.ok(cb_off, cb_size)) return problem = "bad check block place", false;
  std::vector<uint8_t> cb(main.begin() + cb_off, main.begin() + cb_off + cb_size);
  tmq_fmt_descramble_unit(cb.data(), cb.size(), ds.scramble);
  std::vector<uint8_t> raw(1024);
  uLongf rawlen = 1024;
  if (uncompress(raw.data(), &rawlen, cb.data(), cb.size()) != Z_OK || rawlen < 4) return problem = "check block does not inflate", false;
  uint8_t c[4];
  tmq_fmt_header_checks(main.data(), c);
  if (std::memcmp(c, raw.data(), 4) != 0) return problem = "header check bytes do not match", false;

  // NAVISTS.QVD carries the same version text.
  std::vector<uint8_t> sts;
  if (!read_file(folder + "/NAVISTS.QVD", sts) || sts.size() < 2048 + 256 ||
      std::memcmp(sts.data() + 192, main.data() + 192, 32) != 0)
    return problem = "NAVISTS.QVD missing or of another version", false;

  const int n = M.u16(366);
  if (n > 48) return problem = "too many sub-file entries", false;
  std::map<uint32_t, std::pair<std::string, std::vector<uint8_t>>> files;
  for (int i = 0; i < n; ++i) {
    const uint64_t e = 384 + i * 32;
    const uint16_t id = M.u16(e), check = M.u16(e + 2);
    const int64_t length = M.i32(e + 8);
    const char* nm = reinterpret_cast<const char*>(main.data() + e + 12);
    if (strnlen(nm, 20) == 20) return problem = "sub-file name not terminated", false;
    std::vector<uint8_t> f;
    if (!read_file(folder + "/" + nm, f)) return problem = std::string("sub-file missing: ") + nm, false;
    if (length < 512 || length > static_cast<int64_t>(f.size())) return problem = "bad sub-file length", false;
    if (check_value(f, length) != check) return problem = std::string("check value mismatch: ") + nm, false;
    files[id] = {nm, std::move(f)};
  }
  Walker w{ds, problem, ds.scramble};
  const std::map<int, std::vector<int>> layers = {{0, {0, 1}}, {1, {2, 3, 4}}, {2, {6}}, {3, {7}}, {9, {20, 40}}};
  // Types 14 and 15 of the 16-entry table share their bytes with the header
  // words at 2032..2047 (update list and check block), so only the types the
  // engine reads are looked at.
  for (int t : {0, 1, 2, 3, 4, 9, 10, 12, 13}) {
    const uint32_t id = M.u32(1920 + t * 8), off = M.u32(1924 + t * 8);
    if (id == 0) continue;
    auto it = files.find(id);
    if (it == files.end()) return problem = "type table names a missing sub-file", false;
    auto lt = layers.find(t);
    if (lt == layers.end()) return problem = "unexpected sub-file type", false;
    w.type = t;
    if (!w.subfile(it->second.second, it->second.first, off, lt->second)) return false;
  }
  // Level-2 cells of the road file and of the type-2 file, with their split
  // flags.
  std::map<std::pair<int64_t, int64_t>, bool> road, extra;
  for (const IndexCell& c : ds.index_cells) {
    if (c.level != 2) continue;
    if (c.type == 1) road[{c.x0, c.y0}] = c.split;
    if (c.type == 2) extra[{c.x0, c.y0}] = c.split;
  }
  const bool has_extra = M.u32(1920 + 2 * 8) != 0;
  bool any_split = false;
  for (const auto& [cell, split] : road) any_split = any_split || split;
  if (any_split && !has_extra) return problem = "split road cells but no type-2 file", false;
  if (has_extra) {
    for (const auto& [cell, split] : road) {
      auto it = extra.find(cell);
      if (it == extra.end()) return problem = "a level-2 road cell has no entry in the type-2 index", false;
      if (it->second != split) return problem = "the type-2 index splits another set of level-2 cells", false;
    }
    for (const auto& [cell, split] : extra)
      if (split && !road.count(cell)) return problem = "the type-2 index splits a cell the road file lacks", false;
  }
  return true;
}

}  // namespace checker
