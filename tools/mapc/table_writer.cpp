/*
 * Builds a keyed table as two byte buffers in memory, cdx_ for the header, index and rows and cdt_
 * for the blobs, and writes both to disk on request. The CDX buffer holds a 4096-byte header page,
 * then h_ bytes of index nodes, then groups of K_ pages of g_ bytes: one directory page followed
 * by row pages. An insertion walks from the root through index nodes to a directory and on to a
 * row page, where rows lie sorted by key. Splits then pass upwards along the path recorded on the
 * way down. Links are byte offsets into cdx_, so they stay valid when the buffer grows. create()
 * must succeed before insert() or save() will work.
 */
#include "mapc/table_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mapc::cdt {

namespace {

constexpr std::size_t kHeaderPage = 4096;
// Column descriptors start at byte 128 and take 32 bytes each, so 124 of them end exactly at 128 +
// 124 * 32 = 4096, the end of the header page.
constexpr int kMaxColumns = 124;

// Writes the bytes to a sibling ".tmp" file and renames it over the target, so a failed write
// leaves a former file at path as it was.
bool write_sync(const std::string& path, const std::vector<uint8_t>& data, std::string& error) {
  const std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot create " + tmp + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    // A signal may interrupt the call before any byte is written; the same range is then tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The error text is built before close and unlink, since both may change errno.
      error = "cannot write " + tmp + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    // write may take fewer bytes than asked for, so the loop goes on from the first byte not yet
    // written.
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the final name
  // on a file with incomplete content.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    error = "cannot flush " + tmp;
    ::unlink(tmp.c_str());
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    error = "cannot rename " + tmp + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

// Picks the pages per group K, the index area size h and the page size g. K rises with the
// capacity, and g is K rows rounded up to a multiple of 2048 or 4096. Capacity 50000 with 64-byte
// rows gives K = 64, h = 32768, raw = 4096 and g = 4096; capacity 1000 with 16-byte rows gives raw
// = 512 and g = 2048.
void plan(int32_t capacity, int32_t row_size, int32_t& K, int32_t& h, int32_t& g) {
  if (capacity <= 30000) {
    K = 32;
    h = 16384;
  } else if (capacity <= 200000) {
    K = 64;
    h = 32768;
  } else if (capacity <= 1000000) {
    K = 128;
    h = 65536;
  } else {
    K = 256;
    h = 131072;
  }
  const int64_t raw = static_cast<int64_t>(K) * row_size;
  const int64_t unit = raw < 2048 ? 2048 : 4096;
  g = static_cast<int32_t>((raw + unit - 1) / unit * unit);
  // A row size of 0 rounds to 0 bytes, so the smallest page is used instead.
  if (g == 0) g = 2048;
}

}  // namespace

int column_width(const Column& c) {
  switch (c.type) {
    case 0: return 4;
    case 1:
    case 9: return c.width > 0 ? c.width : 0;
    case 2: return 1;
    case 3:
    case 4:
    // Types 5 and 6 keep a reference in the row: a 4-byte offset into the CDT data and a 4-byte
    // length.
    case 5:
    case 6:
    case 8: return 8;
    case 7: return 20;
    default: return 0;
  }
}

// Adds the key, four pages, the index area and a fixed 5812 bytes, then rounds up to whole
// 4096-byte blocks. For capacity 50000, row size 64 and key length 8 this is 8 + 16384 + 32768 +
// 5812 = 54972, rounded to 57344. Arguments of zero or less take these same defaults.
int32_t work_size(int32_t capacity, int32_t row_size, int32_t key_length) {
  if (capacity <= 0) capacity = 50000;
  if (row_size <= 0) row_size = 64;
  if (key_length <= 0) key_length = 8;
  int32_t K, h, g;
  plan(capacity, row_size, K, h, g);
  const int64_t size = static_cast<int64_t>(key_length) + 4LL * g + h + 5812;
  return static_cast<int32_t>((size + 4095) / 4096 * 4096);
}

// Numbers are put together byte by byte, low byte first, so the result depends on neither the
// host's byte order nor the alignment of the offset. The caller keeps the offset inside cdx_;
// nothing is checked here.
uint32_t TableWriter::rd32(std::size_t at) const {
  return static_cast<uint32_t>(cdx_[at]) | (static_cast<uint32_t>(cdx_[at + 1]) << 8) |
         (static_cast<uint32_t>(cdx_[at + 2]) << 16) | (static_cast<uint32_t>(cdx_[at + 3]) << 24);
}
void TableWriter::wr32(std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) cdx_[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
int16_t TableWriter::rd16(std::size_t at) const {
  return static_cast<int16_t>(cdx_[at] | (cdx_[at + 1] << 8));
}
void TableWriter::wr16(std::size_t at, int16_t v) {
  cdx_[at] = static_cast<uint8_t>(v);
  cdx_[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

// The row count lives in the header at byte 96, where insert() raises it, so no second counter can
// drift from it.
int32_t TableWriter::rows() const { return created_ ? static_cast<int32_t>(rd32(96)) : 0; }

// Returns a negative, zero or positive value in table order. In the numeric modes, keys of 2, 4, 8
// or 12 bytes compare as unsigned low-byte-first words, the first word weighing most; other
// lengths fall back to bytes. The keys {0, 1} and {1, 0} show the difference: bytewise the first
// is smaller, but as numbers they are 256 and 1.
int TableWriter::compare(const uint8_t* a, const uint8_t* b) const {
  int r = 0;
  auto word = [](const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
  };
  if (spec_.compare_mode != 1 && (L_ == 2 || L_ == 4 || L_ == 8 || L_ == 12)) {
    const int wlen = L_ == 2 ? 2 : 4;
    for (int i = 0; i < L_ && r == 0; i += wlen) {
      const uint32_t x = word(a + i, wlen), y = word(b + i, wlen);
      r = x < y ? -1 : x > y ? 1 : 0;
    }
  } else {
    for (int i = 0; i < L_ && r == 0; ++i) r = a[i] < b[i] ? -1 : a[i] > b[i] ? 1 : 0;
  }
  // Reversing the sign here is enough for descending tables, because each search and position
  // check goes through this method.
  return spec_.descending ? -r : r;
}

// A directory stores its entry count twice, after its first two bytes and again 8 bytes before the
// page end. Both copies must agree.
void TableWriter::set_dir_count(std::size_t dir, int n) {
  wr16(dir + 2, static_cast<int16_t>(n));
  wr32(dir + static_cast<std::size_t>(g_) - 8, static_cast<uint32_t>(n));
}

// Clears the page and points entry i at page i + 1 of the same group, with keys of 0xFF bytes. The
// last 4 bytes link to the next group's directory; 0xFFFFFFFF ends the chain.
void TableWriter::init_directory(std::size_t dir) {
  std::fill(cdx_.begin() + static_cast<std::ptrdiff_t>(dir),
            cdx_.begin() + static_cast<std::ptrdiff_t>(dir + g_), 0);
  for (int i = 0; i < K_; ++i) {
    const std::size_t e = entry_at(dir, i);
    wr32(e, static_cast<uint32_t>(dir + static_cast<std::size_t>(g_) * (i + 1)));
    std::fill(cdx_.begin() + static_cast<std::ptrdiff_t>(e + 4),
              cdx_.begin() + static_cast<std::ptrdiff_t>(e + 4 + L_), 0xFF);
  }
  set_dir_count(dir, 0);
  wr32(dir + static_cast<std::size_t>(g_) - 4, 0xFFFFFFFFu);
}

// A row page ends in a 12-byte trailer: used bytes, free bytes, then a 16-bit row count. An empty
// page has g_ - 12 bytes free and zeros elsewhere.
void TableWriter::init_row_page(std::size_t page) {
  std::fill(cdx_.begin() + static_cast<std::ptrdiff_t>(page),
            cdx_.begin() + static_cast<std::ptrdiff_t>(page + g_), 0);
  wr32(page + static_cast<std::size_t>(g_) - 8, static_cast<uint32_t>(g_ - 12));
}

// Adds a zeroed group after the last one and counts it at header byte 108. The buffer may be
// reallocated here, so pointers into cdx_ must not be held across the call.
void TableWriter::append_group() {
  const uint32_t n = rd32(108);
  const std::size_t dir = kHeaderPage + static_cast<std::size_t>(h_) + static_cast<std::size_t>(n) * G_;
  if (cdx_.size() < dir + G_) cdx_.resize(dir + G_, 0);
  init_directory(dir);
  for (int p = 1; p < K_; ++p) init_row_page(dir + static_cast<std::size_t>(g_) * p);
  wr32(108, n + 1);
}

bool TableWriter::create(const TableSpec& spec, std::string& error) {
  // Cleared first, so that after a failed create() both insert() and save() refuse to work, even
  // if an earlier table was complete.
  created_ = false;
  spec_ = spec;
  if (spec.columns.empty() || static_cast<int>(spec.columns.size()) > kMaxColumns) {
    error = "a table has 1 to 124 columns";
    return false;
  }
  if (spec.key_length < 1 || spec.key_length > 256) {
    error = "the key length must be 1 to 256";
    return false;
  }
  col_off_.clear();
  col_w_.clear();
  W_ = 0;
  // Columns are packed without padding: an int32, a blob and a byte column get offsets 0, 4 and
  // 12, and the row width is 13.
  for (const Column& c : spec.columns) {
    col_off_.push_back(W_);
    col_w_.push_back(column_width(c));
    W_ += column_width(c);
  }
  L_ = spec.key_length;
  if (spec.key_offset < 0 || spec.key_offset + L_ > W_) {
    error = "the key lies outside the row";
    return false;
  }
  // The given row size affects the page plan and the header field, while rows are still stored W_
  // bytes apart.
  const int32_t R = spec.row_size > 0 ? spec.row_size : W_;
  plan(spec.capacity, R, K_, h_, g_);
  G_ = K_ * g_;
  // An index node is a 4-byte head followed by room for K_ entries, each a 4-byte offset and a
  // key.
  S_ = K_ * (L_ + 4) + 4;
  // A page must hold at least one row beside its trailer, and a directory must hold K_ entries
  // before its last 8 bytes. A 256-byte row that is all key, with capacity 30000, gives K_ = 32
  // and g_ = 8192 and fails, since 4 + 32 * 260 = 8324 exceeds 8184.
  if (W_ + 12 > g_ || 4 + K_ * (4 + L_) > g_ - 8) {
    error = "the row or key is too wide for the page plan";
    return false;
  }

  cdx_.assign(kHeaderPage + static_cast<std::size_t>(h_), 0);
  wr32(0, 1);
  wr32(12, static_cast<uint32_t>(R));
  wr32(16, static_cast<uint32_t>(spec.capacity));
  wr32(20, static_cast<uint32_t>(spec.columns.size()));
  wr32(24, static_cast<uint32_t>(L_));
  wr32(28, static_cast<uint32_t>(spec.key_offset));
  // A name of 32 bytes or more fills the field without a terminating zero; a shorter one is
  // followed by the zeros already there.
  std::memcpy(cdx_.data() + 32, spec.name.data(), std::min<std::size_t>(spec.name.size(), 32));
  wr32(64, static_cast<uint32_t>(G_));
  wr32(68, static_cast<uint32_t>(g_ / 8));
  wr32(72, static_cast<uint32_t>(work_size(spec.capacity, R, L_)));
  wr32(76, 1);
  wr32(80, static_cast<uint32_t>(K_));
  // Bytes 84 and 88 hold the offsets of the root node and the first directory. 0xFFFFFFFF means no
  // row yet, which is how insert() recognises the first insertion.
  wr32(84, 0xFFFFFFFFu);
  wr32(88, 0xFFFFFFFFu);
  cdx_[94] = spec.descending ? 1 : 0;
  cdx_[95] = spec.compare_mode;
  wr32(96, 0);
  wr32(100, static_cast<uint32_t>(g_));
  wr32(104, static_cast<uint32_t>(h_));
  wr32(108, 0);
  // Number of nodes the index area can hold. With K_ = 64 and 8-byte keys a node takes 772 bytes,
  // so 32768 bytes hold 42; byte 116 counts those in use.
  wr32(112, static_cast<uint32_t>(h_ / S_));
  wr32(116, 0);
  // The end of the used CDT data starts after its first page, so no stored blob has offset 0 and
  // the pair {0, 0} is free to mean no value.
  wr32(120, static_cast<uint32_t>(g_));
  for (std::size_t i = 0; i < spec.columns.size(); ++i) {
    const std::size_t at = 128 + i * 32;
    const Column& c = spec.columns[i];
    cdx_[at] = c.type;
    wr16(at + 2, static_cast<int16_t>(col_w_[i]));
    wr16(at + 8, static_cast<int16_t>(col_off_[i]));
    std::memcpy(cdx_.data() + at + 12, c.name.data(), std::min<std::size_t>(c.name.size(), 20));
  }
  append_group();  // group 0; the groups-allocated field becomes 1

  cdt_.assign(static_cast<std::size_t>(g_), 0);
  const uint32_t cap = static_cast<uint32_t>((g_ - 16) / 8);
  auto put = [&](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) cdt_[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(0, 0);
  put(4, cap);
  put(8, 0);
  put(12, 0xFFFFFFFFu);
  created_ = true;
  return true;
}

// Binary search for the first entry whose key is not less than the given one; returns the entry
// count if there is none. An entry's key is the greatest key below it, so this is the child where
// the key belongs.
int TableWriter::search_node(std::size_t node, const uint8_t* key) const {
  int lo = 0, hi = node_count(node);
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (compare(cdx_.data() + entry_at(node, mid) + 4, key) < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// Opens a gap at pos and fills it. The node must have a free slot, and key must not point into the
// entries being shifted. It updates only the count at the head, so a caller working on a directory
// must also renew the copy at the page end.
void TableWriter::insert_entry(std::size_t node, int pos, uint32_t child, const uint8_t* key) {
  const int n = node_count(node);
  const std::size_t es = 4 + static_cast<std::size_t>(L_);
  std::memmove(cdx_.data() + entry_at(node, pos + 1), cdx_.data() + entry_at(node, pos),
               static_cast<std::size_t>(n - pos) * es);
  wr32(entry_at(node, pos), child);
  std::memcpy(cdx_.data() + entry_at(node, pos) + 4, key, static_cast<std::size_t>(L_));
  wr16(node + 2, static_cast<int16_t>(n + 1));
}

bool TableWriter::insert(const std::vector<uint8_t>& row_in,
                         const std::map<int, std::vector<uint8_t>>& blobs, std::string& error) {
  if (!created_) {
    error = "the table is not created";
    return false;
  }
  if (static_cast<int32_t>(row_in.size()) != W_) {
    error = "a row has " + std::to_string(W_) + " bytes";
    return false;
  }
  for (const auto& kv : blobs) {
    if (kv.first < 0 || kv.first >= static_cast<int>(spec_.columns.size()) ||
        (spec_.columns[kv.first].type != 5 && spec_.columns[kv.first].type != 6)) {
      error = "blob for a column that is not a blob column";
      return false;
    }
  }
  // Works on a copy because blob references are written into the row, and because key has to stay
  // valid while cdx_ changes.
  std::vector<uint8_t> row = row_in;
  const uint8_t* key = row.data() + spec_.key_offset;
  const std::size_t trailer = static_cast<std::size_t>(g_) - 12;

  std::size_t dir = 0, page = 0;
  int dir_pos = 0;
  std::vector<std::pair<std::size_t, int>> path;
  bool first = rd32(84) == 0xFFFFFFFFu;
  if (first) {
    // The first row builds the whole path at once: node 0 with one entry for group 0, whose
    // directory has one entry for page 1. Both entries carry the new key, as it is the greatest so
    // far.
    const std::size_t root = kHeaderPage;
    const std::size_t g0 = kHeaderPage + static_cast<std::size_t>(h_);
    cdx_[root] = 1;
    cdx_[root + 1] = 0;
    wr16(root + 2, 1);
    wr32(entry_at(root, 0), static_cast<uint32_t>(g0));
    std::memcpy(cdx_.data() + entry_at(root, 0) + 4, key, static_cast<std::size_t>(L_));
    wr32(84, static_cast<uint32_t>(root));
    wr32(88, static_cast<uint32_t>(g0));
    wr32(116, 1);
    init_directory(g0);
    page = g0 + static_cast<std::size_t>(g_);
    wr32(entry_at(g0, 0), static_cast<uint32_t>(page));
    std::memcpy(cdx_.data() + entry_at(g0, 0) + 4, key, static_cast<std::size_t>(L_));
    set_dir_count(g0, 1);
    init_row_page(page);
    dir = g0;
  } else {
    std::size_t node = rd32(84);
    while (is_index_node(static_cast<uint32_t>(node))) {
      const int e = node_count(node);
      int pos = search_node(node, key);
      if (pos == e) {
        pos = e - 1;
        // Raising the last key keeps the rule that an entry's key bounds everything below it. Such
        // a key is greater than all stored ones, so it cannot turn out to be a duplicate later.
        std::memcpy(cdx_.data() + entry_at(node, pos) + 4, key, static_cast<std::size_t>(L_));
      }
      // Remembers the node and the entry taken, so that a split can update the parents without
      // searching again. The last element is the parent of the directory.
      path.push_back({node, pos});
      node = rd32(entry_at(node, pos));
    }
    dir = node;
    const int e = node_count(dir);
    dir_pos = search_node(dir, key);
    if (dir_pos == e) {
      dir_pos = e - 1;
      std::memcpy(cdx_.data() + entry_at(dir, dir_pos) + 4, key, static_cast<std::size_t>(L_));
    }
    page = rd32(entry_at(dir, dir_pos));
  }

  // Row position in the page.
  const int count = static_cast<int>(static_cast<uint16_t>(rd16(page + trailer + 8)));
  // The duplicate and room checks come before the blobs are stored, so an insertion they reject
  // adds nothing to the CDT data.
  int lo = 0, hi = count;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const int c = compare(cdx_.data() + page + static_cast<std::size_t>(mid) * W_ + spec_.key_offset, key);
    if (c == 0) {
      error = "the key is already in the table";
      return false;
    }
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  const int p = lo;
  const uint32_t free_bytes = rd32(page + trailer + 4);
  if (free_bytes < static_cast<uint32_t>(W_)) {
    error = "row page without room (289)";
    return false;
  }
  // Blobs are appended at the end of the CDT file in column order.
  for (const auto& [col, data] : blobs) {
    const std::size_t at = static_cast<std::size_t>(col_off_[col]);
    if (data.empty()) {
      std::memset(row.data() + at, 0, 8);
      continue;
    }
    // Each blob starts where the last one ended: with g_ = 4096, a first blob of 10 bytes lies at
    // 4096 and the next at 4106.
    uint32_t end = rd32(120);
    if (cdt_.size() < end + data.size()) cdt_.resize(end + data.size(), 0);
    std::memcpy(cdt_.data() + end, data.data(), data.size());
    for (int i = 0; i < 4; ++i) row[at + i] = static_cast<uint8_t>(end >> (8 * i));
    const uint32_t len = static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) row[at + 4 + i] = static_cast<uint8_t>(len >> (8 * i));
    wr32(120, end + len);
  }
  // Blob columns without a passed value are zeroed too, so bytes the caller left there cannot be
  // read as a reference.
  for (std::size_t c = 0; c < spec_.columns.size(); ++c) {
    const uint8_t t = spec_.columns[c].type;
    if ((t == 5 || t == 6) && !blobs.count(static_cast<int>(c)))
      std::memset(row.data() + col_off_[c], 0, 8);
  }
  // Moves the rows from position p on up by one row width. The ranges overlap, which is why
  // memmove is needed.
  std::memmove(cdx_.data() + page + static_cast<std::size_t>(p + 1) * W_,
               cdx_.data() + page + static_cast<std::size_t>(p) * W_,
               static_cast<std::size_t>(count - p) * W_);
  std::memcpy(cdx_.data() + page + static_cast<std::size_t>(p) * W_, row.data(), static_cast<std::size_t>(W_));
  const int c_now = count + 1;
  wr32(page + trailer, static_cast<uint32_t>(c_now * W_));
  wr32(page + trailer + 4, static_cast<uint32_t>(g_ - 12 - c_now * W_));
  wr16(page + trailer + 8, static_cast<int16_t>(c_now));
  wr32(96, rd32(96) + 1);

  // Here path is empty and the directory has a single entry, so the split steps below are skipped.
  if (first) return true;
  const int e = node_count(dir);
  // Below K_ - 2 entries the group can still take a page, so just a full row page is split.
  // Otherwise the group itself is split, whatever the fill of the row page, which is left whole in
  // this insertion.
  if (e < K_ - 2) {
    const uint32_t free_now = rd32(page + trailer + 4);
    if (c_now > K_ - 3 || free_now < static_cast<uint32_t>(W_)) {
      // With K_ = 64 a page splits on reaching 62 rows: 31 stay and 31 move.
      const int v = c_now / 2;
      // A group with e entries uses its pages 1 to e, so page e + 1 is free. split_group() packs
      // its pages to keep this true.
      const std::size_t np = dir + static_cast<std::size_t>(g_) * (e + 1);
      std::memcpy(cdx_.data() + np, cdx_.data() + page + static_cast<std::size_t>(v) * W_,
                  static_cast<std::size_t>(c_now - v) * W_);
      wr32(np + trailer, static_cast<uint32_t>((c_now - v) * W_));
      wr32(np + trailer + 4, static_cast<uint32_t>(g_ - 12 - (c_now - v) * W_));
      wr16(np + trailer + 8, static_cast<int16_t>(c_now - v));
      wr32(page + trailer, static_cast<uint32_t>(v * W_));
      wr32(page + trailer + 4, static_cast<uint32_t>(g_ - 12 - v * W_));
      wr16(page + trailer + 8, static_cast<int16_t>(v));
      // The page's old greatest key now belongs to the new page, so it is saved before the entry
      // is lowered to the last row that stays.
      std::vector<uint8_t> former(cdx_.begin() + static_cast<std::ptrdiff_t>(entry_at(dir, dir_pos) + 4),
                                  cdx_.begin() + static_cast<std::ptrdiff_t>(entry_at(dir, dir_pos) + 4 + L_));
      std::memcpy(cdx_.data() + entry_at(dir, dir_pos) + 4,
                  cdx_.data() + page + static_cast<std::size_t>(v - 1) * W_ + spec_.key_offset,
                  static_cast<std::size_t>(L_));
      insert_entry(dir, dir_pos + 1, static_cast<uint32_t>(np), former.data());
      // insert_entry() changed only the count at the head of the directory, so the copy near the
      // page end is brought level here.
      wr32(dir + static_cast<std::size_t>(g_) - 8, static_cast<uint32_t>(node_count(dir)));
    }
  } else {
    split_group(dir, path);
    if (rd32(116) > rd32(112)) {
      error = "the index area is full";
      return false;
    }
  }
  return true;
}

// Moves the upper half of a directory's entries, with their row pages, to a new group at the end
// of the file, then enters that group in the parent. The path must not be empty, as its last
// element is that parent.
void TableWriter::split_group(std::size_t dir, std::vector<std::pair<std::size_t, int>>& path) {
  const int e = node_count(dir);
  const int keep = e / 2;
  // The new group's offset comes from the group count, so it must be read before append_group()
  // raises it.
  const std::size_t newdir = kHeaderPage + static_cast<std::size_t>(h_) +
                             static_cast<std::size_t>(rd32(108)) * G_;
  append_group();
  // Copied pages land in the new group in key order, entry i on page i + 1, wherever they lay in
  // the old group.
  for (int i = 0; i < e - keep; ++i) {
    const std::size_t src = rd32(entry_at(dir, keep + i));
    const std::size_t dst = newdir + static_cast<std::size_t>(g_) * (i + 1);
    std::memcpy(cdx_.data() + dst, cdx_.data() + src, static_cast<std::size_t>(g_));
    wr32(entry_at(newdir, i), static_cast<uint32_t>(dst));
    std::memcpy(cdx_.data() + entry_at(newdir, i) + 4, cdx_.data() + entry_at(dir, keep + i) + 4,
                static_cast<std::size_t>(L_));
  }
  set_dir_count(newdir, e - keep);
  // The new directory takes over the old one's link and the old one then points to it, so the
  // chain still follows key order. Swapping the two writes would lose the rest of the chain.
  wr32(newdir + static_cast<std::size_t>(g_) - 4, rd32(dir + static_cast<std::size_t>(g_) - 4));
  wr32(dir + static_cast<std::size_t>(g_) - 4, static_cast<uint32_t>(newdir));
  // The moved entries still hold their old page offsets at this point, which is how the pages to
  // clear are found. This must happen before packing, which may reuse those pages.
  for (int i = keep; i < e; ++i) init_row_page(rd32(entry_at(dir, i)));
  // Pack the pages of the kept entries into pages 1 .. keep.
  for (int s = 1; s <= keep; ++s) {
    // If no kept entry uses this page, the kept page with the highest offset is moved into it.
    // With kept pages 1, 4 and 6, page 6 moves to 2 and then page 4 to 3. The entries stay in key
    // order, though their pages need not.
    const std::size_t slot = dir + static_cast<std::size_t>(g_) * s;
    bool used = false;
    for (int i = 0; i < keep; ++i) used = used || rd32(entry_at(dir, i)) == slot;
    if (used) continue;
    int best = -1;
    std::size_t best_page = 0;
    for (int i = 0; i < keep; ++i) {
      const std::size_t pg = rd32(entry_at(dir, i));
      if (pg > slot && pg > best_page) {
        best_page = pg;
        best = i;
      }
    }
    if (best < 0) continue;
    std::memcpy(cdx_.data() + slot, cdx_.data() + best_page, static_cast<std::size_t>(g_));
    init_row_page(best_page);
    wr32(entry_at(dir, best), static_cast<uint32_t>(slot));
  }
  set_dir_count(dir, keep);
  // The parent's entry for the group is duplicated for the new group.
  auto [parent, q] = path.back();
  // The parent's key was the greatest of the whole group and now belongs to the new one; the old
  // entry drops to its last kept key.
  std::vector<uint8_t> former(cdx_.begin() + static_cast<std::ptrdiff_t>(entry_at(parent, q) + 4),
                              cdx_.begin() + static_cast<std::ptrdiff_t>(entry_at(parent, q) + 4 + L_));
  std::memcpy(cdx_.data() + entry_at(parent, q) + 4, cdx_.data() + entry_at(dir, keep - 1) + 4,
              static_cast<std::size_t>(L_));
  insert_entry(parent, q + 1, static_cast<uint32_t>(newdir), former.data());
  split_nodes(path);
}

// Goes from the directory's parent towards the root, splitting each node that has reached K_ - 1
// entries. A split adds an entry to the node above, so that one is checked next.
void TableWriter::split_nodes(std::vector<std::pair<std::size_t, int>>& path) {
  const std::size_t es = 4 + static_cast<std::size_t>(L_);
  for (int level = static_cast<int>(path.size()) - 1; level >= 0; --level) {
    const std::size_t node = path[level].first;
    const int c = node_count(node);
    // A node with room ends the walk, because nothing above it has changed.
    if (c < K_ - 1) break;
    const uint32_t used = rd32(116);
    const std::size_t nn = kHeaderPage + static_cast<std::size_t>(used) * S_;
    wr32(116, used + 1);
    // With K_ = 64 a node splits at 63 entries: 31 stay and 32 move to the new node.
    const int keep = c / 2;
    cdx_[nn] = 0;
    cdx_[nn + 1] = 0;
    wr16(nn + 2, static_cast<int16_t>(c - keep));
    std::memcpy(cdx_.data() + entry_at(nn, 0), cdx_.data() + entry_at(node, keep),
                static_cast<std::size_t>(c - keep) * es);
    wr16(node + 2, static_cast<int16_t>(keep));
    if (level > 0) {
      const auto [parent, q] = path[level - 1];
      std::vector<uint8_t> former(cdx_.begin() + static_cast<std::ptrdiff_t>(entry_at(parent, q) + 4),
                                  cdx_.begin() + static_cast<std::ptrdiff_t>(entry_at(parent, q) + 4 + L_));
      std::memcpy(cdx_.data() + entry_at(parent, q) + 4, cdx_.data() + entry_at(node, keep - 1) + 4,
                  static_cast<std::size_t>(L_));
      insert_entry(parent, q + 1, static_cast<uint32_t>(nn), former.data());
    } else {
      // The root has no parent to take the new entry, so a further node becomes the root above
      // both halves and the tree grows by one level. The count is read again because the new half
      // has already taken a node.
      const uint32_t used2 = rd32(116);
      const std::size_t root = kHeaderPage + static_cast<std::size_t>(used2) * S_;
      wr32(116, used2 + 1);
      cdx_[root] = 0;
      cdx_[root + 1] = 0;
      wr16(root + 2, 2);
      wr32(entry_at(root, 0), static_cast<uint32_t>(node));
      std::memcpy(cdx_.data() + entry_at(root, 0) + 4, cdx_.data() + entry_at(node, keep - 1) + 4,
                  static_cast<std::size_t>(L_));
      wr32(entry_at(root, 1), static_cast<uint32_t>(nn));
      // The second entry gets the greatest key of the upper half, which is the greatest key in the
      // table.
      std::memcpy(cdx_.data() + entry_at(root, 1) + 4, cdx_.data() + entry_at(nn, c - keep - 1) + 4,
                  static_cast<std::size_t>(L_));
      wr32(84, static_cast<uint32_t>(root));
    }
  }
}

bool TableWriter::save(const std::string& path, std::string& error) const {
  if (!created_) {
    error = "the table is not created";
    return false;
  }
  // The CDT file goes first; if writing it fails, the CDX file is not touched.
  return write_sync(path + ".CDT", cdt_, error) && write_sync(path + ".CDX", cdx_, error);
}

}  // namespace mapc::cdt
