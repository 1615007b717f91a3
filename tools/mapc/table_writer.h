// Writer of the system's two-file keyed tables (".CDX" index with the rows,
// ".CDT" blob data), written on its own from the file format so that the data
// engine's table store and this writer check each other.
//
// Use:
//   mapc::cdt::TableSpec spec;             // name, capacity, key length, columns
//   mapc::cdt::TableWriter w;
//   w.create(spec, err);                   // a new, empty table in memory
//   w.insert(row, blobs, err);             // once per row, in any key order
//   w.save("/folder/NAME", err);           // writes NAME.CDX and NAME.CDT
//
// A row is given as its full row bytes (the row width W of the columns, key at
// the key offset); the 8 bytes of a blob column are ignored and filled with the
// reference of the blob passed for that column (no blob, or an empty one: the
// row's zero bytes {0, 0}, which readers take as no value). The files
// are those the table store produces for the same insertions in the same order:
//   - the first insertion makes node 0 the root (flag 1) with group 0, page 1;
//   - an insertion that finds the key greater than every key raises the last
//     entry's key on its way down (index nodes and group directory);
//   - after each insertion: with fewer than K - 2 directory entries, a row page
//     holding more than K - 3 rows (or less than W bytes free) splits, c / 2
//     rows staying; with K - 2 entries or more the group splits (e / 2 entries
//     stay, the pages of the kept entries are packed downwards), and index
//     nodes reaching K - 1 entries split, the root growing a new root;
//   - blobs are appended at the end of the used part of the CDT file, in
//     column order, when their row is inserted; the free-space page stays empty;
//   - bytes are only cleared where a page is (re)initialised or the format says
//     so (moved and packed pages); rows and entries left beyond a count after a
//     split keep their old bytes.
// Inserting a key that is already present fails (the writer never overwrites).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mapc::cdt {

struct Column {
  uint8_t type = 0;     // 0 int32, 1 text, 2 byte, 3/4/8 8 bytes, 5/6 blob, 7 20 bytes, 9 raw
  int16_t width = 0;    // declared width, used by types 1 and 9
  std::string name;
};

struct TableSpec {
  std::string name;          // stored in the header (cut to 32 bytes)
  int32_t capacity = 50000;  // planned rows; picks the page plan
  int32_t row_size = 0;      // row size given at creation; 0 = the row width W
  int32_t key_length = 8;    // 1..256
  int32_t key_offset = 0;
  uint8_t compare_mode = 1;  // 1 bytewise, other values numeric by key length
  bool descending = false;
  std::vector<Column> columns;
};

// Width of a column type (declared width for types 1 and 9).
int column_width(const Column& c);
// Work-area size a table store handle needs for a table of this plan.
int32_t work_size(int32_t capacity, int32_t row_size, int32_t key_length);

class TableWriter {
 public:
  bool create(const TableSpec& spec, std::string& error);
  // Inserts one row; blobs maps a column index to its value.
  bool insert(const std::vector<uint8_t>& row, const std::map<int, std::vector<uint8_t>>& blobs,
              std::string& error);
  // Writes folder/NAME.CDX and folder/NAME.CDT (temporary files, fsync, rename).
  bool save(const std::string& path_without_ending, std::string& error) const;

  const std::vector<uint8_t>& cdx() const { return cdx_; }
  const std::vector<uint8_t>& cdt() const { return cdt_; }
  int32_t row_width() const { return W_; }
  int32_t rows() const;

 private:
  int compare(const uint8_t* a, const uint8_t* b) const;
  uint32_t rd32(std::size_t at) const;
  void wr32(std::size_t at, uint32_t v);
  int16_t rd16(std::size_t at) const;
  void wr16(std::size_t at, int16_t v);
  std::size_t entry_at(std::size_t node, int i) const { return node + 4 + static_cast<std::size_t>(i) * (4 + L_); }
  int node_count(std::size_t node) const { return rd16(node + 2); }
  void set_dir_count(std::size_t dir, int n);
  void init_directory(std::size_t dir);
  void init_row_page(std::size_t page);
  void append_group();
  int search_node(std::size_t node, const uint8_t* key) const;
  void insert_entry(std::size_t node, int pos, uint32_t child, const uint8_t* key);
  bool is_index_node(uint32_t off) const { return off < 4096u + static_cast<uint32_t>(h_); }
  void split_group(std::size_t dir, std::vector<std::pair<std::size_t, int>>& path);
  void split_nodes(std::vector<std::pair<std::size_t, int>>& path);

  TableSpec spec_;
  std::vector<int32_t> col_off_, col_w_;
  int32_t W_ = 0, L_ = 0, K_ = 0, g_ = 0, h_ = 0, G_ = 0, S_ = 0;
  std::vector<uint8_t> cdx_, cdt_;
  bool created_ = false;
};

}  // namespace mapc::cdt
