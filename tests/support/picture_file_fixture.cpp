/*
 * Builds picture files, directory containers and table rows as byte vectors that grow while they
 * are written. The usual pattern is to take the current size as the next table's offset, store it
 * in an earlier field, then write the table there. Picture files and picture rows share
 * stored_bytes, which deflates storage kind 0 and scrambles the other kinds. Since growth can move
 * the buffer, positions are kept as offsets, not pointers.
 */
#include "support/picture_file_fixture.h"

#include <zlib.h>

#include <stdexcept>

namespace picfix {
namespace {

// Writes little-endian and grows the vector with zeros when the field ends past its size, so
// writing at b.size() appends.
void put16(std::vector<uint8_t>& b, size_t at, int32_t v) {
  if (b.size() < at + 2) b.resize(at + 2, 0);
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4, 0);
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Row key {picture id, code}; the fixed row bytes from row offset 8 on.
namespace row {
constexpr size_t kKeyPicture = 0, kKeyCode = 4;
constexpr size_t kFixedAt = 8, kFixedSize = 12;
constexpr size_t kUnpacked = 8 - kFixedAt, kKind = 15 - kFixedAt, kWidth = 16 - kFixedAt, kHeight = 18 - kFixedAt;
// The head row lays other fields over the same twelve bytes: kHeadKey shares its place with
// kUnpacked, kHeadDisplay with kWidth and kHeight.
constexpr size_t kHeadKey = 8 - kFixedAt, kHeadDisplay = 16 - kFixedAt;
}  // namespace row

void append(std::vector<uint8_t>& b, const std::vector<uint8_t>& more) { b.insert(b.end(), more.begin(), more.end()); }

std::vector<uint8_t> deflate_all(const std::vector<uint8_t>& raw) {
  // Starts as the worst-case size; compress2 replaces it with the real length, to which the buffer
  // is then cut.
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> out(n);
  if (compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(n);
  return out;
}

}  // namespace

void scramble(uint32_t key, std::vector<uint8_t>& bytes) {
  // A zero state stays zero under the shifts, so the loop would change nothing.
  if (key == 0) return;
  uint32_t s = key;
  for (uint8_t& b : bytes) {
    // The state steps before its first use: key 1 becomes 0x42021, so the first byte is XORed with
    // 0x21.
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
  // The whole entry table is reserved first, so picture bytes land behind it: with two pictures
  // the first data starts at 72.
  std::vector<uint8_t> file((pictures.size() + 1) * entry::kSize, 0);
  put32(file, entry::kScrambleKey, key);
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Picture& p = pictures[i];
    size_t e = (i + 1) * entry::kSize;
    put16(file, e + entry::kWidth, p.width);
    put16(file, e + entry::kHeight, p.height);
    put32(file, e + entry::kColour, static_cast<uint32_t>(p.colour));
    put16(file, e + entry::kDisplay1, p.display1);
    put16(file, e + entry::kDisplay2, p.display2);
    // An empty entry keeps offset 0 and stored length 0 but still states its unpacked size.
    if (p.empty) {
      put32(file, e + entry::kStorage, p.kind);
      put32(file, e + entry::kUnpacked, static_cast<uint32_t>(p.data.size()));
      continue;
    }
    std::vector<uint8_t> s = stored_bytes(p, key);
    // Must be read before the append below, while the file's end is still this picture's start.
    put32(file, e + entry::kOffset, static_cast<uint32_t>(file.size()));
    // Kind 1 with 5 stored bytes gives 0x501; the length has 24 bits.
    put32(file, e + entry::kStorage, static_cast<uint32_t>(p.kind) | static_cast<uint32_t>(s.size() << 8));
    put32(file, e + entry::kUnpacked, static_cast<uint32_t>(p.data.size()));
    append(file, s);
  }
  return file;
}

std::vector<uint8_t> write_container(const Directory& dir, size_t base, const std::string& version) {
  // `base` has to reach past the directory fields, or writing them would grow the container after
  // a table offset was already taken.
  std::vector<uint8_t> c(base, 0);
  using namespace dir_fields;
  // The text is cut at `base` as well, so it cannot run into the tables; a base of 192 or less
  // gets none.
  for (size_t i = 0; i < version.size() && i < kVersionMax && kVersionAt + i < base; ++i)
    c[kVersionAt + i] = static_cast<uint8_t>(version[i]);
  // Picture sets.
  if (!dir.sets.empty()) {
    put32(c, kAt + kSetTable, static_cast<uint32_t>(c.size()));
    put32(c, kAt + kSetCount, static_cast<uint32_t>(dir.sets.size()));
    for (const PictureSet& s : dir.sets) {
      size_t at = c.size();
      put32(c, at + set_entry::kId, static_cast<uint32_t>(s.id));
      put32(c, at + set_entry::kWidth, static_cast<uint32_t>(s.width));
      put32(c, at + set_entry::kHeight, static_cast<uint32_t>(s.height));
    }
  }
  // Picture kinds.
  if (!dir.kinds.empty()) {
    put32(c, kAt + kKindTable, static_cast<uint32_t>(c.size()));
    put32(c, kAt + kKindCount, static_cast<uint32_t>(dir.kinds.size()));
    for (int32_t k : dir.kinds) {
      size_t at = c.size();
      put32(c, at + kind_entry::kId, static_cast<uint32_t>(k));
      // This zero stretches the entry to its 12 bytes; without it the next kind would start 8
      // bytes early.
      put32(c, at + kind_entry::kLast, 0);
    }
  }
  // Leaves out the name table too, even when dir.names is filled.
  if (!dir.with_views) return c;
  // View table: two head records, then the views; their sub-entries and kind
  // pairs follow the table.
  size_t table = c.size();
  size_t records = dir.views.size() + 2;
  // Reserved in one piece because pairs and sub-entries are appended while the records are being
  // filled. Three views take 5 records, 100 bytes.
  c.resize(table + records * view::kSize, 0);
  put32(c, kAt + kViewTable, static_cast<uint32_t>(table));
  put32(c, table + view::kDisplayDefault, static_cast<uint32_t>(dir.display_default));
  put32(c, table + view::kSize + view::kTableSize, static_cast<uint32_t>(records * view::kSize));
  // Returns the offset where the list starts; an empty list writes nothing and still returns the
  // current end.
  auto write_pairs = [&c](const std::vector<std::pair<int32_t, int32_t>>& pairs) {
    size_t at = c.size();
    for (const auto& [index, kind] : pairs) {
      size_t p = c.size();
      put32(c, p + pair_entry::kIndex, static_cast<uint32_t>(index));
      put32(c, p + pair_entry::kKind, static_cast<uint32_t>(kind));
    }
    return at;
  };
  for (size_t v = 0; v < dir.views.size(); ++v) {
    const View& vw = dir.views[v];
    size_t rec = table + (v + 2) * view::kSize;
    put32(c, rec + view::kPicture, static_cast<uint32_t>(vw.picture_id));
    c[rec + view::kType] = static_cast<uint8_t>(vw.type);
    // A pair_count of 0 or more is stored as given, even if it differs from the number of pairs
    // written.
    c[rec + view::kPairCount] =
        static_cast<uint8_t>(vw.pair_count >= 0 ? vw.pair_count : static_cast<int8_t>(vw.pairs.size()));
    put16(c, rec + view::kSubCount, static_cast<int32_t>(vw.subs.size()));
    put32(c, rec + view::kPairs, static_cast<uint32_t>(write_pairs(vw.pairs)));
    put32(c, rec + view::kAlternate, static_cast<uint32_t>(vw.alternate));
    if (!vw.subs.empty()) {
      std::vector<size_t> pair_at;
      // All pair lists go out before the first sub-entry, otherwise they would split the
      // sub-entries, which have to lie back to back.
      for (const SubEntry& s : vw.subs) pair_at.push_back(write_pairs(s.pairs));
      size_t subs = c.size();
      put32(c, rec + view::kSubs, static_cast<uint32_t>(subs));
      for (size_t i = 0; i < vw.subs.size(); ++i) {
        size_t at = c.size();
        put32(c, at + sub_entry::kCode, static_cast<uint32_t>(vw.subs[i].code));
        put32(c, at + sub_entry::kArrow, static_cast<uint32_t>(vw.subs[i].arrow));
        put32(c, at + sub_entry::kPairs, static_cast<uint32_t>(pair_at[i]));
      }
    }
  }
  if (!dir.names.empty()) {
    constexpr size_t kNameSize = 24, kNameTableField = 32, kText = 4, kLength = 8, kValue = 10;
    const size_t names = c.size();
    put32(c, kAt + kNameTableField, static_cast<uint32_t>(names));
    c.resize(names + (dir.names.size() + 1) * kNameSize, 0);
    for (size_t i = 0; i < dir.names.size(); ++i) {
      // Record 0 stays zero, so that names[i] sits at index i + 1.
      const size_t rec = names + (i + 1) * kNameSize, text = c.size();
      // Relative to the name table, unlike the other table offsets, which count from the
      // container's start: with two names the first text is at 72.
      put32(c, rec + kText, static_cast<uint32_t>(text - names));
      // Bytes, not characters: "ab" gives 4. No terminator is written after the text.
      put16(c, rec + kLength, static_cast<int32_t>(dir.names[i].text.size() * 2));
      put16(c, rec + kValue, dir.names[i].value);
      for (char16_t ch : dir.names[i].text) {
        c.push_back(static_cast<uint8_t>(ch));
        c.push_back(static_cast<uint8_t>(ch >> 8));
      }
    }
  }
  return c;
}

std::vector<uint8_t> picture_block(int16_t width, int16_t height, int32_t value, int32_t data_size, int32_t id,
                                   int16_t kind, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b(block_header::kSize, 0);
  put16(b, block_header::kWidth, width);
  put16(b, block_header::kHeight, height);
  put32(b, block_header::kValue, static_cast<uint32_t>(value));
  // Taken from the caller and not from data.size(), so a block can state a size that differs from
  // its data.
  put32(b, block_header::kDataSize, static_cast<uint32_t>(data_size));
  put32(b, block_header::kId, static_cast<uint32_t>(id));
  put16(b, block_header::kKind, kind);
  append(b, data);
  return b;
}

std::vector<uint8_t> picture_row_key(int32_t picture, int selector, int kind) {
  std::vector<uint8_t> k;
  put32(k, row::kKeyPicture, static_cast<uint32_t>(picture));
  // Selector 2 and kind 3 give 0x02030001; both are cut to 8 bits, so 256 becomes 0.
  put32(k, row::kKeyCode,
        (static_cast<uint32_t>(selector & 0xFF) << 24) | (static_cast<uint32_t>(kind & 0xFF) << 16) | 1u);
  return k;
}

PictureRow picture_row(int32_t picture, int selector, int kind_id, const Picture& p, uint32_t key) {
  PictureRow r;
  r.key = picture_row_key(picture, selector, kind_id);
  r.fixed.assign(row::kFixedSize, 0);
  put32(r.fixed, row::kUnpacked, static_cast<uint32_t>(p.data.size()));
  r.fixed[row::kKind] = p.kind;
  put16(r.fixed, row::kWidth, p.width);
  put16(r.fixed, row::kHeight, p.height);
  // An empty picture leaves `stored` without bytes, while the fixed part still holds its size,
  // kind and dimensions.
  if (!p.empty) r.stored = stored_bytes(p, key);
  return r;
}

PictureRow head_row(uint32_t key, int32_t display_default, const std::vector<uint8_t>& blob) {
  PictureRow r;
  // Yields {1, 1}, the same key a picture row gets for picture 1 with selector 0 and kind id 0.
  r.key = picture_row_key(1, 0, 0);
  r.fixed.assign(row::kFixedSize, 0);
  put32(r.fixed, row::kHeadKey, key);
  put32(r.fixed, row::kHeadDisplay, static_cast<uint32_t>(display_default));
  r.stored = blob;
  return r;
}

}  // namespace picfix
