#include "support/picture_file_fixture.h"

#include <zlib.h>

#include <stdexcept>

namespace picfix {
namespace {

void put16(std::vector<uint8_t>& b, size_t at, int32_t v) {
  if (b.size() < at + 2) b.resize(at + 2, 0);
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4, 0);
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

void append(std::vector<uint8_t>& b, const std::vector<uint8_t>& more) { b.insert(b.end(), more.begin(), more.end()); }

std::vector<uint8_t> deflate_all(const std::vector<uint8_t>& raw) {
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> out(n);
  if (compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(n);
  return out;
}

}  // namespace

void scramble(uint32_t key, std::vector<uint8_t>& bytes) {
  if (key == 0) return;
  uint32_t s = key;
  for (uint8_t& b : bytes) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    b = static_cast<uint8_t>(b ^ (s & 0xFF));
  }
}

std::vector<uint8_t> stored_bytes(const Picture& p, uint32_t key) {
  if (p.kind == 0) return deflate_all(p.data);
  std::vector<uint8_t> s = p.data;
  scramble(key, s);
  return s;
}

std::vector<uint8_t> write_picture_file(const std::vector<Picture>& pictures, uint32_t key) {
  std::vector<uint8_t> file((pictures.size() + 1) * 24, 0);
  put32(file, 16, key);
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Picture& p = pictures[i];
    size_t e = (i + 1) * 24;
    put16(file, e, p.width);
    put16(file, e + 2, p.height);
    put32(file, e + 4, static_cast<uint32_t>(p.colour));
    put16(file, e + 20, p.display1);
    put16(file, e + 22, p.display2);
    if (p.empty) {
      put32(file, e + 12, p.kind);
      put32(file, e + 16, static_cast<uint32_t>(p.data.size()));
      continue;
    }
    std::vector<uint8_t> s = stored_bytes(p, key);
    put32(file, e + 8, static_cast<uint32_t>(file.size()));
    put32(file, e + 12, static_cast<uint32_t>(p.kind) | static_cast<uint32_t>(s.size() << 8));
    put32(file, e + 16, static_cast<uint32_t>(p.data.size()));
    append(file, s);
  }
  return file;
}

std::vector<uint8_t> write_container(const Directory& dir, size_t base, const std::string& version) {
  std::vector<uint8_t> c(base, 0);
  for (size_t i = 0; i < version.size() && i < 31 && 192 + i < base; ++i) c[192 + i] = static_cast<uint8_t>(version[i]);
  // Picture sets.
  if (!dir.sets.empty()) {
    put32(c, 64 + 8, static_cast<uint32_t>(c.size()));
    put32(c, 64 + 12, static_cast<uint32_t>(dir.sets.size()));
    for (const PictureSet& s : dir.sets) {
      size_t at = c.size();
      put32(c, at, static_cast<uint32_t>(s.id));
      put32(c, at + 4, static_cast<uint32_t>(s.width));
      put32(c, at + 8, static_cast<uint32_t>(s.height));
    }
  }
  // Picture kinds.
  if (!dir.kinds.empty()) {
    put32(c, 64 + 16, static_cast<uint32_t>(c.size()));
    put32(c, 64 + 20, static_cast<uint32_t>(dir.kinds.size()));
    for (int32_t k : dir.kinds) {
      size_t at = c.size();
      put32(c, at, static_cast<uint32_t>(k));
      put32(c, at + 8, 0);
    }
  }
  if (!dir.with_views) return c;
  // View table: two head records, then the views; their sub-entries and kind
  // pairs follow the table.
  size_t table = c.size();
  size_t records = dir.views.size() + 2;
  c.resize(table + records * 20, 0);
  put32(c, 64 + 24, static_cast<uint32_t>(table));
  put32(c, table, static_cast<uint32_t>(dir.display_default));
  put32(c, table + 20 + 12, static_cast<uint32_t>(records * 20));
  auto write_pairs = [&c](const std::vector<std::pair<int32_t, int32_t>>& pairs) {
    size_t at = c.size();
    for (const auto& [index, kind] : pairs) {
      size_t p = c.size();
      put32(c, p, static_cast<uint32_t>(index));
      put32(c, p + 4, static_cast<uint32_t>(kind));
    }
    return at;
  };
  for (size_t v = 0; v < dir.views.size(); ++v) {
    const View& view = dir.views[v];
    size_t rec = table + (v + 2) * 20;
    put32(c, rec, static_cast<uint32_t>(view.picture_id));
    c[rec + 4] = static_cast<uint8_t>(view.type);
    c[rec + 5] = static_cast<uint8_t>(view.pair_count >= 0 ? view.pair_count : static_cast<int8_t>(view.pairs.size()));
    put16(c, rec + 6, static_cast<int32_t>(view.subs.size()));
    put32(c, rec + 8, static_cast<uint32_t>(write_pairs(view.pairs)));
    put32(c, rec + 16, static_cast<uint32_t>(view.alternate));
    if (!view.subs.empty()) {
      std::vector<size_t> pair_at;
      for (const SubEntry& s : view.subs) pair_at.push_back(write_pairs(s.pairs));
      size_t subs = c.size();
      put32(c, rec + 12, static_cast<uint32_t>(subs));
      for (size_t i = 0; i < view.subs.size(); ++i) {
        size_t at = c.size();
        put32(c, at, static_cast<uint32_t>(view.subs[i].code));
        put32(c, at + 4, static_cast<uint32_t>(view.subs[i].arrow));
        put32(c, at + 8, static_cast<uint32_t>(pair_at[i]));
      }
    }
  }
  return c;
}

std::vector<uint8_t> picture_row_key(int32_t picture, int selector, int kind) {
  std::vector<uint8_t> k;
  put32(k, 0, static_cast<uint32_t>(picture));
  put32(k, 4, (static_cast<uint32_t>(selector & 0xFF) << 24) | (static_cast<uint32_t>(kind & 0xFF) << 16) | 1u);
  return k;
}

PictureRow picture_row(int32_t picture, int selector, int kind_id, const Picture& p, uint32_t key) {
  PictureRow r;
  r.key = picture_row_key(picture, selector, kind_id);
  r.fixed.assign(12, 0);
  put32(r.fixed, 0, static_cast<uint32_t>(p.data.size()));  // row offset 8
  r.fixed[7] = p.kind;                                       // row offset 15
  put16(r.fixed, 8, p.width);                                // row offset 16
  put16(r.fixed, 10, p.height);                              // row offset 18
  if (!p.empty) r.stored = stored_bytes(p, key);
  return r;
}

PictureRow head_row(uint32_t key, int32_t display_default, const std::vector<uint8_t>& blob) {
  PictureRow r;
  r.key = picture_row_key(1, 0, 0);
  r.fixed.assign(12, 0);
  put32(r.fixed, 0, key);
  put32(r.fixed, 8, static_cast<uint32_t>(display_default));
  r.stored = blob;
  return r;
}

}  // namespace picfix
