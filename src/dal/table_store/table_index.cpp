// Searching the index of a table and changing it on insertion and deletion:
// descent through index nodes and group directories to a row page, the first
// row of an empty table, row-page, group and index-node splits, and deletion.
#include <cstring>

#include "dal/table_store/table_internal.h"
#include "dal/table_store/table_layout.h"

using namespace cdt;

namespace {

uint8_t* node_at(TmqCdtTable* t, int32_t off) { return t->index + (off - kTmqCdtHeaderSize); }

// First entry whose key is not less than key (e when greater than all).
int lower_bound(TmqCdtTable* t, uint8_t* n, int e, const uint8_t* key) {
  int lo = 0, hi = e;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (compare(t, entry_key(t, n, mid), key) < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

bool valid_node(const TmqCdtTable* t, const uint8_t* n) {
  int c = node_count(n);
  return c >= 0 && c <= t->K && 4 + static_cast<int64_t>(c) * (t->L + 4) <= t->S;
}

// Whether any row page below the child holds a row. The budget bounds the walk
// in a damaged index whose nodes point at each other; running out answers yes.
bool subtree_has_rows(TmqCdtTable* t, int32_t off, int depth, int* budget) {
  if (depth > kTmqCdtMaxDepth) return false;
  if (--*budget < 0) return true;
  if (is_node_offset(t, off)) {
    uint8_t* n = node_at(t, off);
    if (!valid_node(t, n)) return false;
    int e = node_count(n);
    for (int i = 0; i < e; ++i)
      if (subtree_has_rows(t, entry_child(t, n, i), depth + 1, budget)) return true;
    return false;
  }
  if (!is_group_offset(t, off)) return false;
  uint8_t* d = t->dir;
  if (off != t->dir_off) {
    if (!read_cdx(t, off, t->scratch, t->g) || !valid_dir(t, t->scratch)) return false;
    d = t->scratch;
  }
  int e = node_count(d);
  for (int i = 0; i < e; ++i) {
    int32_t page = entry_child(t, d, i);
    if (!is_page_of_group(t, off, page)) continue;
    if (page_row_count_at(t, page) > 0) return true;
  }
  return false;
}

// The first row of an empty table.
int first_row(TmqCdtTable* t, const uint8_t* key) {
  if (hget(t, kNodesFit) < 1) return kTmqCdtNotFound;
  uint8_t* n = t->index;
  std::memset(n, 0, static_cast<size_t>(t->S));
  n[kNodeInUse] = 1;
  set_node_count(n, 1);
  wr_i32(entry(t, n, 0), t->GB);
  std::memcpy(entry_key(t, n, 0), key, static_cast<size_t>(t->L));
  t->ch_index = 1;
  hset(t, kRoot, kTmqCdtHeaderSize);
  hset(t, kFirstGroup, t->GB);
  hset(t, kNodesUsed, 1);
  // Group 0's directory and page 1.
  if (t->dir_off != t->GB) {
    int rc = write_back(t);
    if (rc != 0) return rc;
  }
  init_dir(t, t->dir, t->GB);
  wr_i32(entry(t, t->dir, 0), t->GB + t->g);
  std::memcpy(entry_key(t, t->dir, 0), key, static_cast<size_t>(t->L));
  set_dir_count(t, t->dir, 1);
  t->dir_off = t->GB;
  t->ch_dir = 1;
  if (t->row_off != t->GB + t->g && t->ch_row && t->row_off > t->GB) write_cdx(t, t->row_off, t->row, t->g);
  init_empty_page(t, t->row);
  std::memcpy(t->row + t->key_off, key, static_cast<size_t>(t->L));
  set_page_rows(t, t->row, 1);
  t->row_off = t->GB + t->g;
  t->ch_row = 1;
  hset(t, kRows, 1);
  t->path_node[0] = kTmqCdtHeaderSize;
  t->path_pos[0] = 0;
  t->path_len = 1;
  t->cur_dir_pos = 0;
  t->cur_row = 0;
  return write_back(t);
}

// Nodes that an insertion under the current path may add (group split cascading upward).
int nodes_needed(TmqCdtTable* t) {
  int needed = 0;
  int grow = 1;  // the group split adds one entry to the last node
  for (int i = t->path_len - 1; i >= 0 && grow; --i) {
    uint8_t* n = node_at(t, t->path_node[i]);
    if (node_count(n) + grow >= t->K - 1) {
      ++needed;
      if (i == 0) ++needed;  // a new root as well
      grow = 1;
    } else {
      grow = 0;
    }
  }
  return needed;
}

// Duplicates entry q of node n: entry q becomes {left, left_key}, entry q + 1 {right, former key}.
void split_entry(TmqCdtTable* t, uint8_t* n, int q, int32_t left, const uint8_t* left_key, int32_t right) {
  int e = node_count(n);
  size_t es = static_cast<size_t>(t->L) + 4;
  std::memmove(entry(t, n, q + 1), entry(t, n, q), (e - q) * es);
  wr_i32(entry(t, n, q), left);
  std::memcpy(entry_key(t, n, q), left_key, static_cast<size_t>(t->L));
  wr_i32(entry(t, n, q + 1), right);
  set_node_count(n, e + 1);
}

int split_page(TmqCdtTable* t, int p) {
  int rc = write_back(t);
  if (rc != 0) return rc;
  int c = page_rows(t, t->row), v = c / 2, e = node_count(t->dir);
  int32_t new_off = t->dir_off + t->g * (e + 1);
  init_empty_page(t, t->scratch);
  std::memcpy(t->scratch, t->row + static_cast<size_t>(v) * t->W, static_cast<size_t>(c - v) * t->W);
  set_page_rows(t, t->scratch, c - v);
  if (!write_cdx(t, new_off, t->scratch, t->g)) return kTmqCdtNotFound;
  set_page_rows(t, t->row, v);
  t->ch_row = 1;
  int q = t->cur_dir_pos;
  uint8_t former[256];
  std::memcpy(former, entry_key(t, t->dir, q), static_cast<size_t>(t->L));
  size_t es = static_cast<size_t>(t->L) + 4;
  std::memmove(entry(t, t->dir, q + 1), entry(t, t->dir, q), (e - q) * es);
  std::memcpy(entry_key(t, t->dir, q), row_key(t, t->row + static_cast<size_t>(v - 1) * t->W), static_cast<size_t>(t->L));
  wr_i32(entry(t, t->dir, q + 1), new_off);
  std::memcpy(entry_key(t, t->dir, q + 1), former, static_cast<size_t>(t->L));
  set_dir_count(t, t->dir, e + 1);
  t->ch_dir = 1;
  rc = write_back(t);
  if (rc != 0) return rc;
  if (p >= v) {
    rc = load_row(t, new_off);
    if (rc != 0) return rc;
    t->cur_row = p - v;
    t->cur_dir_pos = q + 1;
  } else {
    t->cur_row = p;
  }
  return 0;
}

int split_group(TmqCdtTable* t) {
  int rc = write_back(t);
  if (rc != 0) return rc;
  int32_t old_dir = t->dir_off;
  int32_t groups = hget(t, kGroups);
  int32_t ng = t->GB + groups * t->G;
  hset(t, kGroups, groups + 1);
  // The new group: directory and K - 1 empty row pages, then the moved pages.
  if (!write_empty_pages(t, static_cast<int64_t>(ng) + t->g, t->K - 1)) return kTmqCdtNotFound;
  int e = node_count(t->dir), keep = e / 2;
  // Move the upper entries' pages into pages 1.. of the new group (through the row buffer).
  t->row_off = -2;
  t->cur_row = -1;
  for (int i = 0; keep + i < e; ++i) {
    int32_t src = entry_child(t, t->dir, keep + i);
    if (!is_page_of_group(t, old_dir, src) || !read_cdx(t, src, t->row, t->g)) return kTmqCdtNotFound;
    if (!write_cdx(t, static_cast<int64_t>(ng) + static_cast<int64_t>(t->g) * (i + 1), t->row, t->g)) return kTmqCdtNotFound;
  }
  // New directory built in the scratch page.
  init_dir(t, t->scratch, ng);
  for (int i = 0; keep + i < e; ++i) {
    wr_i32(entry(t, t->scratch, i), ng + t->g * (i + 1));
    std::memcpy(entry_key(t, t->scratch, i), entry_key(t, t->dir, keep + i), static_cast<size_t>(t->L));
  }
  set_dir_count(t, t->scratch, e - keep);
  set_dir_next(t, t->scratch, dir_next(t, t->dir));
  if (!write_cdx(t, ng, t->scratch, t->g)) return kTmqCdtNotFound;
  set_dir_next(t, t->dir, ng);
  // Clear the moved pages in the old group.
  init_empty_page(t, t->scratch);
  for (int i = keep; i < e; ++i)
    if (!write_cdx(t, entry_child(t, t->dir, i), t->scratch, t->g)) return kTmqCdtNotFound;
  // Pack the kept entries' pages into slots 1..keep.
  for (int slot = 1; slot <= keep; ++slot) {
    int32_t slot_off = old_dir + t->g * slot;
    bool used = false;
    for (int i = 0; i < keep && !used; ++i) used = entry_child(t, t->dir, i) == slot_off;
    if (used) continue;
    int best = -1;
    int32_t best_off = 0;
    for (int i = 0; i < keep; ++i) {
      int32_t off = entry_child(t, t->dir, i);
      if (off > slot_off && off > best_off) {
        best = i;
        best_off = off;
      }
    }
    if (best < 0) continue;
    if (!read_cdx(t, best_off, t->row, t->g) || !write_cdx(t, slot_off, t->row, t->g)) return kTmqCdtNotFound;
    init_empty_page(t, t->scratch);
    if (!write_cdx(t, best_off, t->scratch, t->g)) return kTmqCdtNotFound;
    wr_i32(entry(t, t->dir, best), slot_off);
  }
  set_dir_count(t, t->dir, keep);
  t->ch_dir = 1;
  // The parent node gets the new group.
  int level = t->path_len - 1;
  uint8_t* parent = node_at(t, t->path_node[level]);
  split_entry(t, parent, t->path_pos[level], old_dir, entry_key(t, t->dir, keep - 1), ng);
  t->ch_index = 1;
  // Nodes that reached K - 1 entries split, from the parent upward.
  for (int i = level; i >= 0; --i) {
    uint8_t* n = node_at(t, t->path_node[i]);
    int c = node_count(n);
    if (c < t->K - 1) break;
    int32_t used = hget(t, kNodesUsed);
    int32_t sib_off = kTmqCdtHeaderSize + used * t->S;
    hset(t, kNodesUsed, used + 1);
    uint8_t* sib = node_at(t, sib_off);
    std::memset(sib, 0, static_cast<size_t>(t->S));
    int kept = c / 2;
    size_t es = static_cast<size_t>(t->L) + 4;
    std::memcpy(entry(t, sib, 0), entry(t, n, kept), (c - kept) * es);
    set_node_count(sib, c - kept);
    set_node_count(n, kept);
    if (i == 0) {
      int32_t root_off = kTmqCdtHeaderSize + (used + 1) * t->S;
      hset(t, kNodesUsed, used + 2);
      uint8_t* root = node_at(t, root_off);
      std::memset(root, 0, static_cast<size_t>(t->S));
      set_node_count(root, 2);
      wr_i32(entry(t, root, 0), t->path_node[0]);
      std::memcpy(entry_key(t, root, 0), entry_key(t, n, kept - 1), static_cast<size_t>(t->L));
      wr_i32(entry(t, root, 1), sib_off);
      std::memcpy(entry_key(t, root, 1), entry_key(t, sib, c - kept - 1), static_cast<size_t>(t->L));
      hset(t, kRoot, root_off);
    } else {
      uint8_t* up = node_at(t, t->path_node[i - 1]);
      split_entry(t, up, t->path_pos[i - 1], t->path_node[i], entry_key(t, n, kept - 1), sib_off);
    }
  }
  return write_back(t);
}

int insert_in_page(TmqCdtTable* t, int p, const uint8_t* key) {
  int rows = page_rows(t, t->row);
  if (page_free(t, t->row) < t->W || static_cast<int64_t>(rows + 1) * t->W > t->g - 12) return kTmqCdtNotFound;
  int e = node_count(t->dir);
  bool group_split = e >= t->K - 2;
  if (group_split) {
    if (hget(t, kNodesUsed) + nodes_needed(t) > hget(t, kNodesFit)) return kTmqCdtNotFound;
    if (t->GB + static_cast<int64_t>(hget(t, kGroups) + 1) * t->G > INT32_MAX) return kTmqCdtNotFound;
  }
  uint8_t* at = t->row + static_cast<size_t>(p) * t->W;
  std::memmove(at + t->W, at, static_cast<size_t>(rows - p) * t->W);
  std::memset(at, 0, static_cast<size_t>(t->W));
  std::memcpy(at + t->key_off, key, static_cast<size_t>(t->L));
  set_page_rows(t, t->row, rows + 1);
  t->ch_row = 1;
  hset(t, kRows, hget(t, kRows) + 1);
  t->cur_row = p;
  int rc = 0;
  if (!group_split) {
    if (rows + 1 > t->K - 3 || page_free(t, t->row) < t->W) rc = split_page(t, p);
    return rc;
  }
  rc = split_group(t);
  if (rc != 0) return rc;
  // Put the cursor back on the new row.
  uint8_t k[256];
  std::memcpy(k, key, static_cast<size_t>(t->L));
  return tmq_cdt_search(t, k, false);
}

}  // namespace

int tmq_cdt_search(TmqCdtTable* t, const uint8_t* key, bool insert) {
  return tmq_cdt_search_mode(t, key, insert ? 1 : 0);
}

int tmq_cdt_search_mode(TmqCdtTable* t, const uint8_t* key, int mode) {
  const bool insert = mode == 1;
  // Prefix searches must land on the first subtree that still holds rows.
  const bool skip_empty = mode == 2;
  t->cur_row = -1;
  t->cur_dir_pos = -1;
  t->path_len = 0;
  int32_t off = hget(t, kRoot);
  if (off == -1) return insert ? first_row(t, key) : kTmqCdtNotFound;
  // Index nodes.
  while (!is_group_offset(t, off)) {
    if (!is_node_offset(t, off) || t->path_len >= kTmqCdtMaxDepth) return kTmqCdtNotFound;
    uint8_t* n = node_at(t, off);
    if (!valid_node(t, n)) return kTmqCdtNotFound;
    int e = node_count(n);
    if (e < 1) return kTmqCdtNotFound;
    int p = lower_bound(t, n, e, key);
    if (p == e) {
      if (!insert) return kTmqCdtNotFound;
      p = e - 1;
      std::memcpy(entry_key(t, n, p), key, static_cast<size_t>(t->L));
      t->ch_index = 1;
    } else if (skip_empty) {
      int q = p;
      int budget = 4096;
      while (q < e && !subtree_has_rows(t, entry_child(t, n, q), 0, &budget)) ++q;
      if (q < e) p = q;
    }
    t->path_node[t->path_len] = off;
    t->path_pos[t->path_len] = static_cast<int16_t>(p);
    ++t->path_len;
    off = entry_child(t, n, p);
  }
  // Group directory.
  int rc = load_dir(t, off);
  if (rc != 0) return rc;
  int e = node_count(t->dir);
  if (e < 1) return kTmqCdtNotFound;
  int p = lower_bound(t, t->dir, e, key);
  if (p == e) {
    if (!insert) return kTmqCdtNotFound;
    p = e - 1;
    std::memcpy(entry_key(t, t->dir, p), key, static_cast<size_t>(t->L));
    t->ch_dir = 1;
  }
  int32_t page = entry_child(t, t->dir, p);
  if (!is_page_of_group(t, t->dir_off, page)) return kTmqCdtNotFound;
  rc = load_row(t, page);
  if (rc != 0) return rc;
  if (skip_empty && page_rows(t, t->row) == 0) {
    for (int q = p + 1; q < e; ++q) {
      int32_t next = entry_child(t, t->dir, q);
      if (!is_page_of_group(t, t->dir_off, next)) return kTmqCdtNotFound;
      int32_t rows = page_row_count_at(t, next);
      if (rows > 0) {
        rc = load_row(t, next);
        if (rc != 0) return rc;
        p = q;
        break;
      }
    }
  }
  t->cur_dir_pos = p;
  // Row page.
  int rows = page_rows(t, t->row);
  int lo = 0, hi = rows;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (compare(t, row_key(t, t->row + static_cast<size_t>(mid) * t->W), key) < 0) lo = mid + 1;
    else hi = mid;
  }
  if (lo < rows && compare(t, row_key(t, t->row + static_cast<size_t>(lo) * t->W), key) == 0) {
    t->cur_row = lo;
    return 0;
  }
  if (!insert) {
    // Leave the position for prefix searches, but no cursor.
    return kTmqCdtNotFound;
  }
  return insert_in_page(t, lo, key);
}

int tmq_cdt_delete_current(TmqCdtTable* t) {
  int rows = page_rows(t, t->row);
  int r = t->cur_row;
  if (r < 0 || r >= rows) return kTmqCdtNotFound;
  uint8_t* at = t->row + static_cast<size_t>(r) * t->W;
  free_row_blobs(t, at);
  std::memmove(at, at + t->W, static_cast<size_t>(rows - r - 1) * t->W);
  set_page_rows(t, t->row, rows - 1);
  t->ch_row = 1;
  hset(t, kRows, hget(t, kRows) - 1);
  if (r < rows - 1) return 0;
  // The last row of its page: the cursor moves to the next page holding rows.
  t->cur_row = -1;
  int32_t groups_left = hget(t, kGroups) + 1;
  int pos = t->cur_dir_pos + 1;
  while (groups_left-- > 0) {
    int e = node_count(t->dir);
    for (int i = pos; i < e; ++i) {
      int32_t page = entry_child(t, t->dir, i);
      if (!is_page_of_group(t, t->dir_off, page)) return 0;
      if (page_row_count_at(t, page) > 0) {
        if (load_row(t, page) != 0) return 0;
        t->cur_dir_pos = i;
        t->cur_row = 0;
        return 0;
      }
    }
    int32_t next = dir_next(t, t->dir);
    if (next == -1 || !is_group_offset(t, next) || load_dir(t, next) != 0) return 0;
    pos = 0;
  }
  return 0;
}
