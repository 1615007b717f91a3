// Writes the seed corpora of the fuzz targets with the project's own writers:
// the fixture writers of tests/support, the map compiler on the synthetic town,
// the table store itself, and the fonts and pinyin table the build made in the
// device tree. Usage: make_seeds OUT_DIR DEVICE_DIR. Each target gets
// OUT_DIR/<target>/<seed>; multi-file seeds are bundles (fuzz_util.h).
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "dal/aux_db/extra_poi.h"
#include "dal/base/data_files.h"
#include "dal/dal.h"
#include "dal/engine_test_util.h"
#include "dal/table_store/table_store.h"
#include "fuzz_util.h"
#include "ud_fuzz.h"
#include "hml/hml.h"
#include "loc/module/loc_params.h"
#include "userdata/avoid_file_writer.h"
#include "userdata/camera/user_cameras.h"
#include "userdata/history/his_position_store.h"
#include "userdata/itinerary/itinerary_store.h"
#include "userdata/often/often_used.h"
#include "userdata/route/multi_routes.h"
#include "userdata/route/reference_route.h"
#include "userdata/scheme_file_writer.h"
#include "userdata/two_leg_route.h"
#include "userdata/track/his_track_store.h"
#include "userdata/userdata.h"
#include "userdata/addressbook/address_book.h"
#include "transitc/gtfs_feed.h"
#include "transitc/transit_writer.h"
#include "util/byte_io.h"
#include "util/md5.h"
#include "core/engine_creation.h"
#include "rp/module/params_file.h"
#include "rp/module/previous_route.h"
#include "support/event_block_builder.h"
#include "rp/module/snapshot.h"
#include "mapc/building_heights.h"
#include "mapc/city_model_writer.h"
#include "mapc/city_set_writer.h"
#include "mapc/dataset_writer.h"
#include "next_char_files.h"
#include "mapc/thematic_file_writer.h"
#include "support/category_file_writer.h"
#include "mapc/district_writer.h"
#include "mapc/label_writer.h"
#include "mapc/map_grid.h"
#include "mapc/sketch_map.h"
#include "mapc/synth_town.h"
#include "road_blocks/road_blocks.h"
#include "stylec/style_compiler.h"
#include "support/district_fixture.h"
#include "support/expansion_fixture.h"
#include "support/junction_fixture.h"
#include "support/link_map_fixture.h"
#include "support/hml_fixtures.h"
#include "support/picture_file_fixture.h"
#include "support/toll_fixture.h"
#include "support/trex_input_fixture.h"
#include "util/pinyin.h"
#include "util/textconv.h"
#include "uipack_writer.h"
#include "voicepack_writer.h"
#include "font_writer.h"

namespace fs = std::filesystem;

namespace {

// State shared by the seed writers. main sets the three paths before the first writer runs; Fail
// raises the counter, and main turns it into the exit status.
std::string g_out, g_device, g_work;
int g_failures = 0;

// Reports and counts but does not stop the program, so one bad seed does not keep the other
// writers from running. It returns void so that a void writer can leave with "return Fail(...)".
void Fail(const std::string& what) {
  std::fprintf(stderr, "make_seeds: %s\n", what.c_str());
  ++g_failures;
}

// A file that cannot be opened gives an empty vector and no message. Callers rely on that: they
// test for empty themselves or pass the bytes on to Seed, which reports an empty seed.
std::vector<uint8_t> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The way every seed reaches OUT_DIR. Empty bytes are refused and counted as a failure, which is
// how an absent device-tree file or a writer that produced nothing shows up.
void Seed(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return Fail(target + "/" + name + " is empty");
  if (!fuzz::WriteFile(g_out + "/" + target + "/" + name, bytes)) Fail("cannot write " + target + "/" + name);
}

// A fresh working folder for one seed's files.
std::string Work(const std::string& name) {
  const std::string dir = g_work + "/" + name;
  // Leftovers must go first, since BundleOf takes every file it finds below the folder. Asking
  // twice for the same name therefore empties the folder of the first call.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The files below a folder as a bundle, names relative to it.
std::vector<uint8_t> BundleOf(const std::string& dir, std::vector<uint8_t> bundle = {}) {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  // The order in which a directory is walked is unspecified. Sorting the paths gives the same
  // bundle for the same files on every machine.
  std::sort(files.begin(), files.end());
  // generic_string writes forward slashes, so the names in the bundle do not depend on the
  // platform. Entries the caller put into the bundle beforehand stay in front.
  for (const auto& p : files) fuzz::AddToBundle(bundle, fs::relative(p, dir).generic_string(), Read(p.string()));
  return bundle;
}

// The same for the targets that write their bundles with fuzz::WriteBundle:
// a file past 4 KB whose sparse form is under half its size goes in that form
// (the tables of zeros that index and update files hold).
std::vector<uint8_t> SparseBundleOf(const std::string& dir, std::vector<uint8_t> bundle = {}) {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& p : files) {
    const std::string name = fs::relative(p, dir).generic_string();
    const std::vector<uint8_t> bytes = Read(p.string());
    const std::vector<uint8_t> sparse = fuzz::SparseFile::Of(bytes);
    // Both conditions must hold. A file of 5,000 bytes with a sparse form of 2,000 goes in sparse
    // (4,000 < 5,000); with a sparse form of 2,500 it goes in whole. The ".sparse" suffix marks
    // which form an entry has.
    if (bytes.size() > 4096 && 2 * sparse.size() < bytes.size())
      fuzz::AddToBundle(bundle, name + ".sparse", sparse);
    else
      fuzz::AddToBundle(bundle, name, bytes);
  }
  return bundle;
}

// ---- table store ----

TmqCdtColumn Column(uint8_t type, int16_t width, const char* name) {
  TmqCdtColumn c;
  c.type = type;
  c.width = width;
  std::strncpy(c.name, name, sizeof c.name - 1);
  return c;
}

// Creates folder/name with the columns and fills it through `fill`.
template <class Fill>
bool MakeTable(const std::string& folder, const std::string& name, int32_t capacity, std::vector<TmqCdtColumn> cols,
               int32_t key_length, Fill fill) {
  TmqCdtCreateParams p;
  p.capacity = capacity;
  // The row size is derived from the columns, so a caller cannot give a size that disagrees with
  // them. It has to be complete before the work size is asked for below.
  for (const auto& c : cols) p.row_size += tmq_cdt_column_width(c.type, c.width);
  std::snprintf(p.folder, sizeof p.folder, "%s/", folder.c_str());
  std::snprintf(p.name, sizeof p.name, "%s", name.c_str());
  p.column_count = int16_t(cols.size());
  p.key_length = key_length;
  p.overwrite = 1;
  p.columns = cols.data();
  const int32_t size = tmq_cdt_get_work_size(capacity, p.row_size, key_length);
  // Words of 64 bits keep the area aligned for the table's structures. The division rounds down
  // and the extra word makes up for it: 20 bytes give 3 words, 16 bytes also give 3.
  std::vector<uint64_t> area(size_t(size) / 8 + 1);
  if (tmq_cdt_create_named(&p, area.data(), size) != 0) return false;
  // The handle refers into the area, so the table must be closed before the vector goes out of
  // scope at the end of this function.
  TmqCdtTable* t = tmq_cdt_handle(area.data());
  fill(t);
  // A failed close counts as a failed table. What goes wrong inside fill is not seen here, because
  // fill returns nothing; the fill functions skip rows they cannot insert.
  return tmq_cdt_close(t) == 0;
}

// Two seeds for the store's reader: a table with used and deleted rows, and one with columns but
// no row at all.
void TableStore() {
  {
    const std::string dir = Work("table_rows");
    const bool ok = MakeTable(dir, "T", 1000,
                              {Column(0, 4, "Id"), Column(1, 12, "Name"), Column(6, 8, "Blob"), Column(2, 1, "Flag")},
                              4, [](TmqCdtTable* t) {
                                for (int32_t i = 0; i < 300; ++i) {
                                  uint8_t key[4];
                                  // The keys run 3, 10, 17 up to 299 * 7 + 3 = 2096, so they have
                                  // gaps and a lookup can miss between two of them.
                                  wr_i32(key, i * 7 + 3);
                                  if (tmq_cdt_find_or_insert(t, key) == nullptr) continue;
                                  char name[12] = {};
                                  std::snprintf(name, sizeof name, "row%d", i % 1000);
                                  tmq_cdt_set_column(t, 1, name, sizeof name);
                                  // Blobs are 1 to 40 bytes long, often longer than the column's
                                  // width of 8. Rows whose number divides by 3 get none, so the
                                  // table also holds rows with that column unset.
                                  std::vector<uint8_t> blob(size_t(1 + i % 40), uint8_t(i));
                                  if (i % 3 != 0) tmq_cdt_set_column(t, 2, blob.data(), int32_t(blob.size()));
                                }
                                // Deleting after all inserts leaves freed rows between live ones.
                                // Rows 0, 11, 22 up to 297 go, which is 28 of the 300.
                                for (int32_t i = 0; i < 300; i += 11) {
                                  uint8_t key[4];
                                  wr_i32(key, i * 7 + 3);
                                  tmq_cdt_delete_key(t, key);
                                }
                              });
    if (!ok) Fail("table store rows");
    Seed("table_store", "rows.bundle", BundleOf(dir));
  }
  {
    const std::string dir = Work("table_empty");
    // The columns and the 8-byte key are the ones UpdateTable uses for map units, here without any
    // unit stored.
    if (!MakeTable(dir, "T", 50, {Column(8, 8, "KEY(8 bytes)"), Column(6, 8, "UnitData"), Column(0, 4, "UnzipSize")},
                   8, [](TmqCdtTable*) {}))
      Fail("table store empty");
    Seed("table_store", "empty.bundle", BundleOf(dir));
  }
}

// ---- zip archives ----

void Put16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
// Low half first, and Put16 writes the low byte first, so the value is little-endian whatever the
// host is.
void Put32(std::vector<uint8_t>& b, uint32_t v) { Put16(b, uint16_t(v)), Put16(b, uint16_t(v >> 16)); }

// A zip archive of stored members, as the unit's resource archives are.
std::vector<uint8_t> StoredZip(const std::vector<std::pair<std::string, std::string>>& members) {
  // Local headers with their bodies gather in zip while the matching central entries gather in
  // dir. The directory is appended when the members are done, because its place is not known
  // earlier.
  std::vector<uint8_t> zip, dir;
  for (const auto& [name, body] : members) {
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    // Taken before the member's header is appended, as the central entry must point at that
    // header. In ZipArchives the first member takes 30 header bytes, 7 of name and 23 of body, so
    // the second one starts at 60.
    const uint32_t at = uint32_t(zip.size());
    Put32(zip, 0x04034b50), Put16(zip, 10), Put16(zip, 0), Put16(zip, 0), Put16(zip, 0), Put16(zip, 0);
    // The compressed and the plain size are the same because the method written above is 0,
    // stored. A change to a real compression method would have to change the method field in both
    // headers and the first of the two sizes.
    Put32(zip, crc), Put32(zip, uint32_t(body.size())), Put32(zip, uint32_t(body.size()));
    Put16(zip, uint16_t(name.size())), Put16(zip, 0);
    zip.insert(zip.end(), name.begin(), name.end());
    zip.insert(zip.end(), body.begin(), body.end());
    Put32(dir, 0x02014b50), Put16(dir, 20), Put16(dir, 10), Put16(dir, 0), Put16(dir, 0), Put16(dir, 0);
    Put16(dir, 0), Put32(dir, crc), Put32(dir, uint32_t(body.size())), Put32(dir, uint32_t(body.size()));
    // The zeros after the name length are the lengths of the extra field and comment, the disk
    // number and the attributes. They keep the entry at the fixed 46 bytes before the name that
    // zip readers expect.
    Put16(dir, uint16_t(name.size())), Put16(dir, 0), Put16(dir, 0), Put16(dir, 0), Put16(dir, 0), Put32(dir, 0);
    Put32(dir, at);
    dir.insert(dir.end(), name.begin(), name.end());
  }
  // The directory's offset, needed by the end record; it has to be read before the insert below
  // makes the archive longer.
  const uint32_t dir_at = uint32_t(zip.size());
  zip.insert(zip.end(), dir.begin(), dir.end());
  Put32(zip, 0x06054b50), Put16(zip, 0), Put16(zip, 0), Put16(zip, uint16_t(members.size()));
  // The member count stands twice, for this disk and for the whole archive, as the format wants
  // it. The final zero says that no archive comment follows.
  Put16(zip, uint16_t(members.size())), Put32(zip, uint32_t(dir.size())), Put32(zip, dir_at), Put16(zip, 0);
  return zip;
}

// The members cover a top-level file, a subfolder, a mixed-case path with a 3,000-byte body, and
// an empty file. The same archive is seeded twice: alone, and beside an index built from it.
void ZipArchives() {
  const std::vector<std::pair<std::string, std::string>> members = {
      {"top.txt", "top level\r\nsecond line\n"},
      {"a/b.txt", "member b of folder a"},
      {"Res/Pic/Icon.BIN", std::string(3000, 'p')},
      {"empty.txt", ""},
  };
  const std::vector<uint8_t> zip = StoredZip(members);
  std::vector<uint8_t> plain;
  fuzz::AddToBundle(plain, "res.zip", zip);
  Seed("zip_archive", "plain.bundle", plain);
  const std::string dir = Work("zip");
  fuzz::WriteFile(dir + "/res.ndz", zip);
  // The index is built from the file just written, so the archive must be on disk first. If the
  // build fails the bundle is still written, and the run ends with a failure status.
  if (tmq_port_BuildArchiveIndex((dir + "/res.ndz").c_str(), (dir + "/res_ndz.idx").c_str()) != 0)
    Fail("companion index");
  Seed("zip_archive", "companion.bundle", BundleOf(dir));
}

// ---- picture service ----

std::vector<uint8_t> Pattern(size_t n, unsigned seed) {
  std::vector<uint8_t> v(n);
  // Plain arithmetic instead of random numbers, so that the seeds are the same on every run. For i
  // = 7 and seed 1 the byte is (259 + 11 + 1) & 0xFF = 15; the i / 7 term keeps the bytes from
  // simply repeating every 256.
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t((i * 37 + seed * 11 + i / 7) & 0xFF);
  return v;
}

void PicturePackages() {
  std::vector<hmlfix::PackagePicture> pictures;
  for (uint32_t id : {100u, 200u, 300u, 20100000u, 1234567u, 2302211u}) {
    hmlfix::PackagePicture p;
    p.id = id;
    p.width = int16_t(id % 100);
    p.height = 7;
    // Picture 300 is the large one with 5,000 bytes. The others follow their id: 100 gives 40 +
    // 100 = 140 bytes, 200 gives 240. Ids that are multiples of 100 also get a width of 0 from the
    // line above.
    p.data = Pattern(id == 300 ? 5000 : 40 + id % 300, id);
    p.f1 = 9;
    pictures.push_back(p);
  }
  // One more picture whose data is a zlib stream. It is also the one picture here with f0 set to
  // 1.
  hmlfix::PackagePicture z;
  z.id = 400;
  z.width = 20;
  z.height = 10;
  std::vector<uint8_t> raw(1000, 0x5A);
  // compressBound gives the worst case for the buffer. compress then replaces n with the length it
  // really used, and the second resize cuts the unused tail off; otherwise the stray zeros would
  // count as picture data.
  uLongf n = compressBound(uLong(raw.size()));
  z.data.resize(n);
  compress(z.data.data(), &n, raw.data(), uLong(raw.size()));
  z.data.resize(n);
  z.f0 = 1;
  pictures.push_back(z);
  const std::string dir = Work("package");
  if (!hmlfix::WritePicturePackage(dir + "/main.pkg", pictures)) Fail("picture package");
  Seed("picture_package", "main.pkg", Read(dir + "/main.pkg"));
}

// The data length also sets the width, and the code seeds the pattern, so pictures with different
// codes differ in content. Coded(9, 30) is 30 wide, 3 high and has 30 bytes.
hmlfix::CodedPicture Coded(int32_t code, size_t n) {
  hmlfix::CodedPicture p;
  p.code = code;
  p.width = int16_t(n % 50);
  p.height = 3;
  p.data = Pattern(n, unsigned(code));
  return p;
}

void CodedPictures() {
  // Pictures no larger than the 1,024-byte picture buffer of the target's screen.
  std::array<std::vector<hmlfix::CodedPicture>, 14> desc;
  desc[0] = {Coded(5, 20), Coded(9, 30)};
  desc[1] = {Coded(1500000, 40), Coded(1234, 41), Coded(99, 42)};
  desc[5] = {Coded(300, 50)};
  desc[6] = {Coded(10, 51), Coded(11, 52), Coded(20, 53), Coded(21, 54)};
  desc[12] = {Coded(1, 60), Coded(2, 61), Coded(3, 62), Coded(4, 63), Coded(5, 64)};
  desc[13] = {Coded(44, 600)};
  // The same pictures are written in each of the three file formats, so a difference between the
  // seeds comes from the format alone. The code-id file beside them maps two ids to codes 1234 and
  // 99, both present in the second list.
  for (int format : {1, 2, 3}) {
    const std::string dir = Work("coded" + std::to_string(format));
    if (!hmlfix::WriteCodedFile(dir + "/coded.qvd", format, desc) ||
        !hmlfix::WriteCodeIdFile(dir + "/codeid.qvd", {{12345678, 1234}, {23450000, 99}}))
      Fail("coded pictures");
    Seed("coded_picture", "format" + std::to_string(format) + ".bundle", BundleOf(dir));
  }
  // A picture under the slot size but over the target screen's picture buffer.
  desc[0] = {Coded(5, 20), Coded(9, 2000)};
  // Just the first list was replaced; the other lists are still those used above. This bundle has
  // no code-id file, which the three format seeds do have.
  const std::string dir = Work("coded_large");
  if (!hmlfix::WriteCodedFile(dir + "/coded.qvd", 3, desc)) Fail("coded pictures");
  Seed("coded_picture", "over_picture_buffer.bundle", BundleOf(dir));
  // The symbol pictures and the day library that the start-up shell's tool
  // wrote into the device tree.
  const std::string symbols = Work("coded_default");
  fuzz::WriteFile(symbols + "/coded.qvd", Read(g_device + "/quelvardpicsymbol.dll"));
  Seed("coded_picture", "default_symbols.bundle", BundleOf(symbols));
  Seed("picture_package", "default_library.pkg", Read(g_device + "/NaviResFile/QuelvardNaviMain.dll"));
}

// ---- fonts and the pinyin table ----

// A symbol font of the documented layout: a 16-byte header (+8 key table
// bytes, +10 record count 8), eight 16-byte size records (+4 glyph bytes),
// the key table, then the eight glyph tables.
std::vector<uint8_t> SymbolFont(const std::vector<uint16_t>& keys, const std::array<uint16_t, 8>& glyph_bytes) {
  // Starts with the header and the eight size records as zeros, then appends the variable parts.
  // The offsets written below need no storage moves in mind, since nothing grows until the keys
  // are added.
  std::vector<uint8_t> f(16 + 16 * 8, 0);
  // The key table's length is in bytes, two for each key: six keys give 12.
  wr_u16(f.data() + 8, uint16_t(2 * keys.size()));
  wr_u16(f.data() + 10, 8);
  for (size_t i = 0; i < 8; ++i) wr_u16(f.data() + 16 + 16 * i + 4, glyph_bytes[i]);
  for (uint16_t k : keys) Put16(f, k);
  for (size_t i = 0; i < 8; ++i) {
    // Each size has its own table with one glyph for every key, in key order. For the six keys and
    // sizes that Fonts passes, the first table is 6 * 24 = 144 bytes and the whole font 16 + 128 +
    // 12 + 3,936 = 4,092 bytes.
    const std::vector<uint8_t> glyphs = Pattern(keys.size() * glyph_bytes[i], unsigned(i));
    f.insert(f.end(), glyphs.begin(), glyphs.end());
  }
  return f;
}

void Fonts() {
  std::vector<uint8_t> text = Read(g_device + "/TMQFONT.BIN");
  // An absent text font is not counted as a failure. The patterned replacement has the summed size
  // of the three tables, so the offsets worked out below hold for it too.
  if (text.empty()) {
    std::fprintf(stderr, "make_seeds: no TMQFONT.BIN in the device tree; a patterned font of the same size instead\n");
    text = Pattern(tmq_port_TextFontBytes(12) + tmq_port_TextFontBytes(14) + tmq_port_TextFontBytes(16), 1);
  }
  // The target reads the font in its sparse form (fuzz_util.h): the file's
  // size with the half-width glyphs and the ideographs the target draws, the
  // rest of the 1.8 MB zeros.
  std::vector<uint8_t> drawn(text.size(), 0);
  // Start of the current size's table within the file. The tables for 12, 14 and 16 rows follow
  // each other, so the loop must go in that order.
  size_t table = 0;
  for (int32_t rows : {12, 14, 16}) {
    // A half-width glyph takes one byte a row and there are 128 of them; a full glyph takes two
    // bytes a row. At 12 rows that is 1,536 bytes of half-width glyphs and 24 bytes for each
    // ideograph.
    const size_t half = 128 * size_t(rows), glyph = 2 * size_t(rows);
    // Copies a range given relative to the current table. The check against the font's size keeps
    // a shorter file from being read past its end; what it lacks stays zero.
    auto keep = [&](size_t at, size_t n) {
      for (size_t i = table + at; i < table + at + n && i < text.size(); ++i) drawn[i] = text[i];
    };
    keep(0, half);
    // The ideographs follow the half-width block and count from U+4E00. U+4E2D is number 45, so at
    // 12 rows its glyph lies at 1,536 + 45 * 24 = 2,616 in the table.
    for (uint32_t code : {0x4E00u, 0x4E2Du, 0x9FA5u}) keep(half + (code - 0x4E00u) * glyph, glyph);
    table += tmq_port_TextFontBytes(rows);
  }
  Seed("text_font", "TMQFONT.sparse", fuzz::SparseFile::Of(drawn));
  // The 12-row table comes first in the file, so cutting the font to that size leaves a complete
  // font of one size.
  drawn.resize(tmq_port_TextFontBytes(12));
  Seed("text_font", "TMQFONT12.sparse", fuzz::SparseFile::Of(drawn));
  // Glyph sizes of the fontgen fonts: 12, 14 and 16 rows of two bytes, then
  // the 20- to 40-row bitmap sizes.
  const std::array<uint16_t, 8> sizes = {24, 28, 32, 60, 72, 112, 128, 200};
  Seed("symbol_font", "small.BIN", SymbolFont({0x00B0, 0x2460, 0x3000, 0xFF01, 0x00A7, 0x2605}, sizes));
  const std::vector<uint8_t> symbols = Read(g_device + "/TMQFNSYM.BIN");
  // The small made-up font above already gives this target a seed, so a device tree without the
  // symbol font passes silently.
  if (!symbols.empty()) Seed("symbol_font", "TMQFNSYM.BIN", symbols);
}

// Small bitmap fonts of 32 ideographs and their cache files, with and without
// the code and half-width tables.
void BitmapFonts() {
  // A system font is needed as the source of the glyphs. Where it is not installed the target
  // simply gets no seeds from here, and the run still counts as good.
  const char* face = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  if (!fs::exists(face)) return;
  TmqFontcOptions o;
  o.first = 0x4E00;
  o.last = 0x4E1F;
  std::string error;
  const std::string full = Work("bitmap_font_full");
  o.size = 20;
  if (!tmq_fontc_WriteFiles(full, face, o, 16, &error)) return Fail(error);
  Seed("bitmap_font", "size20.bundle", BundleOf(full));
  const std::string bare = Work("bitmap_font_bare");
  o.size = 24;
  // The options object is reused: the range of 32 characters stays, and the size changes together
  // with the two tables being switched off.
  o.halfWidth = o.codeTable = false;
  if (!tmq_fontc_WriteFiles(bare, face, o, 0, &error)) return Fail(error);
  Seed("bitmap_font", "size24_bare.bundle", BundleOf(bare));
}

void PinyinTable() {
  const std::vector<uint8_t> file = Read(g_device + "/NaviData/NAVIPY.QVD");
  // A file with nothing behind its header is as useless as none at all, and an unreadable file
  // comes back empty, so one test covers both.
  if (file.size() <= kTmqPinyinHeaderSize) return Fail("no NAVIPY.QVD in the device tree");
  // The target's form: the header, then the body unpacked.
  const uint32_t unpacked = rd_u32(file.data() + 48);
  std::vector<uint8_t> seed(file.begin(), file.begin() + kTmqPinyinHeaderSize);
  seed.resize(kTmqPinyinHeaderSize + unpacked);
  uLongf n = unpacked;
  if (uncompress(seed.data() + kTmqPinyinHeaderSize, &n, file.data() + kTmqPinyinHeaderSize,
                 uLong(file.size() - kTmqPinyinHeaderSize)) != Z_OK || n != unpacked)
    return Fail("NAVIPY.QVD does not unpack");
  Seed("pinyin_table", "NAVIPY.unpacked", seed);
}

// ---- map data sets ----

// The plan file of the map target: the town's box, then each unit's cell and layer.
std::vector<uint8_t> CellPlan(const std::map<mapc::CellKey, mapc::CellBlocks>& cells) {
  // The box starts inside out, so the first cell sets both corners without a special case. It
  // grows with each cell, also those that add no unit to the list any more.
  int64_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  std::vector<uint8_t> units;
  for (const auto& [key, blocks] : cells) {
    const mapc::CellRect r = mapc::cell_rect(key.level, key.col, key.row);
    x0 = std::min<int64_t>(x0, r.x0), y0 = std::min<int64_t>(y0, r.y0);
    x1 = std::max<int64_t>(x1, r.x1), y1 = std::max<int64_t>(y1, r.y1);
    for (const auto& [layer, raw] : blocks.layers) {
      // A unit takes 8 bytes, so 8 * 64 limits the list to 64 units. Empty layers are passed over,
      // as there would be nothing to read for them.
      if (raw.empty() || units.size() >= 8 * 64) continue;
      Put32(units, uint32_t(engine_test::Town::id_of(key))), Put32(units, uint32_t(layer));
    }
  }
  std::vector<uint8_t> plan;
  // The box always takes the first 16 bytes, as four 32-bit values with both minima first. The
  // units begin at byte 16.
  for (int64_t v : {x0, y0, x1, y1}) Put32(plan, uint32_t(int32_t(v)));
  plan.insert(plan.end(), units.begin(), units.end());
  return plan;
}

// An update table "NN_<letter><number>" with a newer copy of one unit.
bool UpdateTable(const engine_test::Town& town, int number, char letter) {
  // Without a break the last fitting cell in key order is used, not the first. A town without any
  // level 2 cell whose layer 2 exceeds 72 bytes makes the function return false.
  const mapc::CellKey* target = nullptr;
  for (const auto& [key, blocks] : town.cells)
    if (key.level == 2 && blocks.layers.count(2) && blocks.layers.at(2).size() > 72) target = &key;
  if (target == nullptr) return false;
  std::vector<uint8_t> newer = town.cells.at(*target).layers.at(2);
  // Flipping one byte makes the update's copy differ from the one in the data set, so that it can
  // be told which of the two was read.
  newer[20] ^= 0xFF;
  uLongf n = compressBound(uLong(newer.size()));
  std::vector<uint8_t> packed(n);
  if (compress2(packed.data(), &n, newer.data(), uLong(newer.size()), 9) != Z_OK) return false;
  packed.resize(n);
  fs::create_directories(town.dir + "/PATCHES");
  char version[32] = {};
  // At most 31 characters are copied into a zeroed buffer of 32, so the version text always ends
  // with a zero byte.
  std::memcpy(version, town.model.version.data(), std::min<size_t>(31, town.model.version.size()));
  char name[512];
  tmq_dal_make_patch_table_name(town.dir.c_str(), '/', version, number, letter, name, sizeof name, "", 1);
  const std::string full = name;
  const int32_t id = engine_test::Town::id_of(*target);
  // The path is split at its last slash because MakeTable takes folder and name apart and puts a
  // slash between them again.
  return MakeTable(full.substr(0, full.rfind('/')), full.substr(full.rfind('/') + 1), 1000,
                   {Column(8, 8, "KEY(8 bytes)"), Column(6, 8, "UnitData"), Column(0, 4, "UnzipSize")}, 8,
                   [&](TmqCdtTable* t) {
                     uint8_t k[8];
                     // The key is the cell's identifier followed by the layer number, 4 bytes
                     // each, which fills the 8-byte key column.
                     wr_i32(k, id);
                     wr_i32(k + 4, 2);
                     if (tmq_cdt_find_or_insert(t, k) == nullptr) return;
                     tmq_cdt_set_column(t, 1, packed.data(), int32_t(packed.size()));
                     // The uncompressed length goes in a column of its own, since the packed data
                     // alone does not tell a reader how large a buffer to provide.
                     const int32_t size = int32_t(newer.size());
                     tmq_cdt_set_column(t, 2, &size, 4);
                   });
}

void MapDataSets() {
  // The switches say which steps a variant takes below: rewriting the town as partitions, adding
  // an update table, and adding an update folder as a partition or as map files.
  struct Form {
    const char* name;
    bool partition, updates, extra, map_folder;
  } forms[] = {
      {"mapfile", false, false, false, false},
      {"mapfile_updates", false, true, false, false},
      {"partition_updates", true, true, false, false},
      {"partition_extra", true, false, true, false},
      {"mapfile_map_folder", false, false, false, true},
  };
  for (const Form& f : forms) {
    engine_test::Town town;
    if (!town.write(Work(std::string("map_") + f.name), 1, f.partition ? 6 : 16000)) {
      Fail(std::string("town ") + f.name);
      continue;
    }
    // The rewrite into partitions comes before the update table and update folder are added, so
    // these lie on top of the final form of the set. The table's number and letter also depend on
    // the form: 1 and C for partitions, 0 and A otherwise.
    if (f.partition) engine_test::write_partition_form(town, mapc::kDefaultScrambleType, town.model.version);
    if (f.updates && !UpdateTable(town, f.partition ? 1 : 0, f.partition ? 'C' : 'A')) Fail("update table");
    // A copy of the coarser cells for an update folder.
    std::map<mapc::CellKey, mapc::CellBlocks> part;
    // The cells are taken in key order until six are copied, which keeps the update folder small
    // beside the full set.
    for (const auto& [key, blocks] : town.cells)
      if (key.level >= 2 && part.size() < 6) part[key] = blocks;
    if (f.extra) {
      // As partition 7.
      const std::string folder = town.dir + "/nvdd_01";
      fs::create_directories(folder);
      engine_test::write_partition_set(part, folder, mapc::kDefaultScrambleType, town.model.version, 7);
    }
    if (f.map_folder) {
      // As map files without a partition list: read ahead of the data set's own.
      mapc::WriteOptions opt;
      opt.version = town.model.version;
      std::map<std::string, std::vector<uint8_t>> files;
      std::string err;
      if (!mapc::assemble_dataset(part, opt, files, err) || !mapc::install_files(files, town.dir + "/nvdd_02", err))
        Fail("map-file update folder: " + err);
    }
    std::vector<uint8_t> bundle;
    // The plan is put into the bundle ahead of the folder's files. It is made from the town's own
    // cells, so it also holds when an update folder lies beside them.
    fuzz::AddToBundle(bundle, "FUZZCELLS.BIN", CellPlan(town.cells));
    Seed("map_dataset", std::string(f.name) + ".bundle", SparseBundleOf(town.dir, bundle));
  }
}

// The town with its road network and routing levels 3-5: the cells that hold
// expansion tables (layer 4), with all their layers, are the units read.
void MapDataSetWithLevels() {
  const std::string dir = Work("map_levels");
  const mapc::MapModel model = mapc::make_synthetic_town(1);
  mapc::WriteOptions opt;
  opt.version = model.version;
  const auto dense = mapc::network_dense_cells(model);
  // The dense cells have to be known before build_cells runs, because it works with these limits;
  // adding them later would leave the cells already built unchanged.
  opt.limits.dense_cells.insert(dense.begin(), dense.end());
  std::map<mapc::CellKey, mapc::CellBlocks> cells;
  mapc::BuildStats bs;
  mapc::NetworkStats ns;
  mapc::RoutingLevelStats ls;
  std::vector<mapc::NetworkLink> links;
  std::map<std::string, std::vector<uint8_t>> files;
  std::string err;
  // Each step needs the results of the one before: cells, road network with its links, routing
  // levels, files, then the install. The chain stops at the first step that fails, so err holds
  // that step's message.
  if (!mapc::build_cells(model, cells, bs, err, {}, opt.limits) ||
      !mapc::build_road_network(model, cells, ns, err, &bs, &links) ||
      !mapc::build_routing_levels(model, links, cells, ls, err) || !mapc::assemble_dataset(cells, opt, files, err) ||
      !mapc::install_files(files, dir, err)) {
    Fail("town with routing levels: " + err);
    return;
  }
  // The plan names just the cells with an expansion table, but the bundle carries the whole data
  // set. This spends the plan's 64 places on the layers this seed is for.
  std::map<mapc::CellKey, mapc::CellBlocks> coarse;
  for (const auto& [key, blocks] : cells)
    if (blocks.layers.count(mapc::kLayerExpansion)) coarse[key] = blocks;
  std::vector<uint8_t> bundle;
  fuzz::AddToBundle(bundle, "FUZZCELLS.BIN", CellPlan(coarse));
  Seed("map_dataset", "mapfile_levels.bundle", SparseBundleOf(dir, bundle));
}

// The POI search files of the synthetic town: the directory, the letter and
// character indexes, the detail file and the province file under its county name.
void PoiSearchFiles() {
  const mapc::MapModel model = mapc::make_synthetic_town(1);

  mapc::DistrictStats ds;
  // The district file is the input for the search files rather than a seed here; it is passed on
  // for the POIs to be placed in their districts, both now and for the update table below.
  const std::vector<uint8_t> districts = mapc::write_district_file(model, ds);
  std::map<std::string, std::vector<uint8_t>> files;
  mapc::PoiSearchStats stats;
  std::string err;
  if (!mapc::write_poi_search_files(model, districts, {}, mapc::kDefaultScrambleType, files, stats, err) ||
      files.empty()) {
    Fail("POI search files: " + (err.empty() ? std::string("the town has no named POI") : err));
    return;
  }
  // The character index is a table of megabytes, mostly zeros: it has a seed
  // of its own, and files past 16 KB go in their sparse form (fuzz_util.h).
  auto add = [](std::vector<uint8_t>& bundle, const std::string& name, const std::vector<uint8_t>& bytes) {
    // The limit is on the plain size alone, unlike in SparseBundleOf: 16,384 bytes still go in
    // whole, and anything larger goes in sparse form even where that saves little.
    if (bytes.size() <= 16384) return fuzz::AddToBundle(bundle, name, bytes);
    fuzz::AddToBundle(bundle, name + ".sparse", fuzz::SparseFile::Of(bytes));
  };
  std::vector<uint8_t> bundle, char_index;
  for (const char* name : {mapc::kPoiDirectoryFileName, mapc::kPoiLetterIndexFileName, mapc::kPoiDetailFileName})
    add(bundle, name, files[name]);
  for (const auto& [name, bytes] : files)
    if (name.size() == 9 && name.rfind("POI", 0) == 0) add(bundle, "POI110001.QVD", bytes);
  Seed("poi_files", "town.bundle", bundle);
  // The directory goes with the character index again, so that this bundle can be opened without
  // the town bundle.
  for (const char* name : {mapc::kPoiDirectoryFileName, mapc::kPoiCharIndexFileName})
    add(char_index, name, files[name]);
  Seed("poi_files", "char_index.bundle", char_index);
  // The town bundle with the update table of a newer town: its first named
  // POI renamed, its second gone. The fuzzed set has no data version: the
  // table is "patches/_00U".
  mapc::MapModel newer = model;
  int named = 0;
  for (auto it = newer.pois.begin(); it != newer.pois.end() && named < 2; ++it) {
    if (it->name.empty()) continue;
    // named counts the POIs that have a name and are passed on the way. The first one gets a
    // longer name; the second is erased and the loop left at once, since the erase makes the
    // iterator unusable.
    if (named++ == 0) {
      it->name += u" Neu";
    } else {
      newer.pois.erase(it);
      break;
    }
  }
  std::map<std::string, std::vector<uint8_t>> update;
  mapc::PoiUpdateStats ust;
  // An empty result counts as a failure as well: the two changes above must show up in the table,
  // or the seed would have no update to read.
  if (!mapc::write_poi_update_table(model, newer, districts, "", {}, update, ust, err) || update.empty()) {
    Fail("POI update table: " + (err.empty() ? std::string("nothing differs") : err));
    return;
  }
  // Works on a copy, so the plain town bundle seeded above and this one differ by the update files
  // alone.
  std::vector<uint8_t> updated = bundle;
  for (const auto& [name, bytes] : update) add(updated, "patches/" + name, bytes);
  Seed("poi_files", "update.bundle", updated);
}

// The road-crossing file of the synthetic town.
void CrossingFiles() {
  const mapc::MapModel model = mapc::make_synthetic_town(1);
  mapc::DistrictStats ds;
  const std::vector<uint8_t> districts = mapc::write_district_file(model, ds);
  std::map<std::string, std::vector<uint8_t>> files;
  mapc::CrossingStats stats;
  std::string err;
  if (!mapc::write_crossing_files(model, districts, {}, mapc::kDefaultScrambleType, files, stats, err) ||
      files.empty()) {
    Fail("crossing files: " + (err.empty() ? std::string("the town has no crossing roads") : err));
    return;
  }
  // The map of files is ordered by name, and the first one is the seed. The check above makes sure
  // that there is one.
  Seed("crossing_files", "town.qvd", files.begin()->second);
}

// The extra POI index of the synthetic town's POIs taken as extra places.
void ExtraPoiIndex() {
  mapc::MapModel model = mapc::make_synthetic_town(1);
  // The synthetic town's ordinary POIs serve as the extra ones, so the writer has named places to
  // index without a second source.
  model.extra_pois = model.pois;
  mapc::DistrictStats ds;
  const std::vector<uint8_t> districts = mapc::write_district_file(model, ds);
  std::map<std::string, std::vector<uint8_t>> files;
  std::size_t written = 0;
  std::string err;
  if (!mapc::write_extra_poi_index(model, districts, mapc::kDefaultScrambleType, files, written, err) ||
      files.empty()) {
    Fail("extra POI index: " + (err.empty() ? std::string("the town has no named POI") : err));
    return;
  }
  Seed("extra_poi_index", "town.sparse", fuzz::SparseFile::Of(files.begin()->second));
  // The same file stored plain, as a caller's POI file.
  std::map<std::string, std::vector<uint8_t>> plain;
  // The scramble type 0 is the one difference from the index above; the model and the districts
  // are the same.
  if (!mapc::write_extra_poi_index(model, districts, 0, plain, written, err) || plain.empty()) {
    Fail("plain POI file: " + err);
    return;
  }
  Seed("poi_caller_file", "town.sparse", fuzz::SparseFile::Of(plain.begin()->second));
}

// A drawn map with a tolled road and roads with lorry limits, access rules
// and a turn restriction: the road cells with their toll (layer 48) and road
// rule (layer 39) blocks, the toll tables and the road-policy table.
void MapDataSetWithSideTables() {
  const std::string dir = Work("map_side");
  // A drawn map in text form: letters are nodes, lines are roads. A-B carries the toll, B-C the
  // height, weight and lorry rules, B-D the access rule, and the last line forbids the turn from
  // A-B into B-D.
  const std::string sketch =
      "origin 7.42 43.73\nscale 20 20\nmap:\nA-----B-----C\n      |\n      D\nroads:\n"
      "A-B name=Toll toll=yes ref=T1\nB-C name=Low maxheight=3.5 maxweight=7.5 hgv=no\n"
      "B-D name=Private access=private\nno_left_turn A-B-D\n";
  mapc::SketchMap sm;
  mapc::WriteOptions opt;
  opt.version = "SIDE";
  opt.road_network = true;
  mapc::CompileStats stats;
  std::string err;
  // The toll source fills opt.tolls, which compile_model reads, so it has to be parsed first. Its
  // reference T1 is the one given to road A-B in the sketch.
  if (!mapc::parse_toll_source("toll 1 T\nref T1\nsource drawn\nclass 1 car 1-9 2.50 cars\nclass 2 truck 4- 9 lorries\n",
                               opt.tolls, err) ||
      !mapc::parse_sketch(sketch, sm, err) || !mapc::compile_model(sm.model, dir, opt, stats, err)) {
    Fail("map with side tables: " + err);
    return;
  }
  std::map<mapc::CellKey, mapc::CellBlocks> cells;
  for (const auto& [name, p] : sm.nodes) {
    mapc::CellBlocks& b = cells[{2, mapc::cell_column(2, p.x), mapc::cell_row(2, p.y)}];
    // These cells are made up for CellPlan, not taken from the compiled set. One byte in a layer
    // is enough, since CellPlan drops empty layers and writes the number, not the content. Nodes
    // in the same cell share one entry.
    for (int layer : {2, 3, 39, 48}) b.layers[layer] = {1};
  }
  std::vector<uint8_t> bundle;
  fuzz::AddToBundle(bundle, "FUZZCELLS.BIN", CellPlan(cells));
  Seed("map_dataset", "mapfile_side.bundle", SparseBundleOf(dir, bundle));
}

// The town with the junction views of its motorway exits: the road cells
// with junction-view items (layer 7), with all their layers, are the units
// read; the picture file and its directory come with the folder.
void MapDataSetWithJunctionViews() {
  const std::string dir = Work("map_junctions");
  const mapc::MapModel model = mapc::make_synthetic_town(1);
  mapc::WriteOptions opt;
  opt.version = model.version;
  std::map<mapc::CellKey, mapc::CellBlocks> cells;
  mapc::BuildStats bs;
  mapc::NetworkStats ns;
  mapc::NetworkLinks compiled;
  mapc::JunctionViewSet views;
  mapc::JunctionViewStats js;
  std::map<std::string, std::vector<uint8_t>> files;
  std::string err;
  if (!mapc::build_cells(model, cells, bs, err, {}, opt.limits) ||
      !mapc::build_road_network(model, cells, ns, err, &bs, nullptr, &compiled)) {
    Fail("town with junction views: " + err);
    return;
  }
  // The views are made from the compiled network and add their items to the cells, so this stands
  // after the network and before the files are assembled. The picture data in views is handed to
  // assemble_dataset separately.
  mapc::produce_junction_views(model, compiled, cells, views, js);
  // A town without any view is a failure, even though err may then be empty: the seed would have
  // nothing of what it is meant to cover.
  if (views.empty() || !mapc::assemble_dataset(cells, opt, files, err, &views) || !mapc::install_files(files, dir, err)) {
    Fail("town with junction views: " + err);
    return;
  }
  std::map<mapc::CellKey, mapc::CellBlocks> with_views;
  for (const auto& [key, blocks] : cells)
    if (blocks.layers.count(mapc::kLayerJunctionViews)) with_views[key] = blocks;
  std::vector<uint8_t> bundle;
  fuzz::AddToBundle(bundle, "FUZZCELLS.BIN", CellPlan(with_views));
  Seed("map_dataset", "mapfile_junctions.bundle", SparseBundleOf(dir, bundle));
}

// ---- other files of the data engine ----

void DistrictFiles() {
  // The same districts twice: once with the order of the boxes given, once without one, so that a
  // reader meets both kinds of file.
  Seed("district_file", "sample.QVD",
       distfix::write_district_file(distfix::sample_districts(), distfix::sample_box_order()));
  Seed("district_file", "unordered.QVD", distfix::write_district_file(distfix::sample_districts()));
}

// The next-character prediction files of the search pages, from a few names.
void PredictionFiles() {
  // One set of regions feeds both writers, so the corpus seed and the table seed hold the same
  // names in two formats.
  const std::vector<textdata::PredictRegion> regions = {
      {852001, {u"沙田圍", u"沙田頭", u"沙角邨", u"沙田第一城", u"大圍站"}}, {810000, {u"九龍城"}}};
  Seed("next_char_corpus", "written.nlx", textdata::WriteCorpusFile(regions));
  Seed("next_char_table", "written.pak", textdata::WritePredictTableFile(regions));
}

// The thematic data file: two provinces, one with a project of two points.
void ThematicFiles() {
  using namespace mapc::thematic;
  const std::vector<Province> provinces = {
      {110000, u"北京", u"BJ", {{110100, u"北京城区", u"BJCQ", 2}},
       {{501, u"胡同游", {110100}, {{u"南锣鼓巷", 11, 110100}, {u"烟袋斜街", 12, 110100}}}}},
      {440000, u"广东", u"GD", {{440100, u"广州", u"GZ", 0}}, {}}};
  Seed("thematic_file", "sample.QVD", ThematicFile(provinces));
}

// The POI category add-on files: base categories of every type with their
// flag words, extra categories below one of them, and code pairs.
void PoiCategoryFiles() {
  using namespace category_fixture;
  const std::vector<Category> base = {{20000000, u"餐饮", 1, 1, 2, 1},     {20160000, u"购物", 1, 1, 0, 1},
                                      {20010000, u"中餐", 20000000, 2, 0, 2}, {20170000, u"品牌", 20160000, 2, 0, 3},
                                      {20170100, u"连锁", 20170000, 3, 0, 4}};
  // The first extra category repeats the identifier of a base category with an empty name; the
  // second is new and refers to that identifier. The file thus has an entry that exists on both
  // sides and one that does not.
  const std::vector<Category> extra = {{20000000, u"", 0, 0, 0, 0}, {20000100, u"小吃", 20000000, 0, 0, 0}};
  std::vector<uint8_t> bundle;
  fuzz::AddToBundle(bundle, kCategoryBaseFile, CategoryFile(base));
  fuzz::AddToBundle(bundle, kCategoryExtraFile, CategoryFile(extra));
  fuzz::AddToBundle(bundle, kCategoryLogicFile, LogicFile({{20160000, 0x30000000u | 5u << 18, 7}}));
  fuzz::AddToBundle(bundle, kCategoryPairFile, PairFile({{20170000, 0, 1}, {20160000, 20169999, 1}, {20000000, 0, 4}}));
  Seed("poi_category_files", "sample.bundle", bundle);
  std::vector<uint8_t> short_base;
  fuzz::AddToBundle(short_base, kCategoryBaseFile, CategoryFile(base, -1, category_file::kCategoryMagic, 9));
  Seed("poi_category_files", "short_base.bundle", short_base);
}

void TollTables() {
  namespace tf = toll_fixture;
  tf::Table t;
  // The simple class: a flat toll with a price, a minimum and no lists. The truck class below
  // fills the lists for stairs, records and overload rules, so the two cover a short and a long
  // record.
  tf::Class car;
  car.id = 11, car.seat_lo = 1, car.seat_hi = 7;
  car.rule.toll = 500, car.rule.price = 60, car.rule.min_toll = 300, car.rule.miles = 10;
  tf::Class truck;
  truck.id = 21, truck.truck = 1, truck.weight_lo = 10, truck.weight_hi = 40, truck.axle_lo = 2, truck.axle_hi = 6;
  truck.rule.type = 2, truck.rule.weight_type = 1, truck.rule.price = 90, truck.rule.min_weight = 5;
  truck.rule.stairs = {{80, 100, 0, 10, 0}, {100, 140, 10, 40, 2}};
  truck.rule.recs = {{2, 18}, {3, 27}, {6, 49}};
  // Completed before it goes into the truck, and the truck before it goes into the table: a braced
  // list takes copies, so later changes to these variables would not reach the table.
  tf::OverloadRule o;
  o.lo_price = 10, o.hi_price = 20, o.lo_pct = 0, o.hi_pct = 30, o.num_splits = 2;
  o.splits[0] = {10, 20, 0, 10, 1};
  o.splits[1] = {20, 40, 10, 30, 0};
  truck.rule.overloads = {o};
  t.classes = {car, truck};
  Seed("toll_table", "classes.block", tf::write_table(t));
}

// Coarse road blocks: an expansion table whose links name each other's
// cells, so that the expansions go down the levels, and a link mapping.
void RoadBlocks() {
  namespace ef = expansion_fixture;
  namespace lm = link_map_fixture;
  using road_blocks::cell;
  // The last link list is empty, so the table has a link at which no further expansion starts.
  const std::vector<ef::Link> links = {{{{1, 0, cell(4)}, {2, 1, cell(4)}}},
                                       {{{1, 0, cell(3)}, {3, 1, cell(3)}}},
                                       {{{2, 0, cell(2)}, {4, 1, cell(2)}}},
                                       {}};
  // The leading byte tells the target which kind of block follows. Assigning a new one-element
  // list below also drops the previous block, so the same vector can serve for three seeds.
  std::vector<uint8_t> seed = {road_blocks::kExpansion};
  const std::vector<uint8_t> table = ef::table_block(links);
  seed.insert(seed.end(), table.begin(), table.end());
  Seed("road_blocks", "expansion.bin", seed);
  seed = {road_blocks::kMapping};
  const std::vector<uint8_t> mapping =
      lm::mapping_block({{{{7, 0, cell(2)}, {9, 1, cell(2)}}}, {}, {{{1, 0, cell(1)}}}});
  seed.insert(seed.end(), mapping.begin(), mapping.end());
  Seed("road_blocks", "mapping.bin", seed);
  namespace jf = junction_fixture;
  seed = {road_blocks::kJunction};
  const std::vector<uint8_t> junctions = jf::junction_block({{3, 1, {{71, 1}, {72, 2}}}, {4, 0, {}}, {5, 0, {{9, 0}}}});
  seed.insert(seed.end(), junctions.begin(), junctions.end());
  Seed("road_blocks", "junctions.bin", seed);
}

// Converts a UTF-16 text for the extra POI records, whose text fields hold GBK bytes. The buffer
// of 512 bytes is ample for the short names used here.
std::string Gbk(const char16_t* text) {
  char out[512];
  tmq_port_WcsToGbk(text, out, sizeof out);
  return out;
}

void ExtraPois() {
  const std::string dir = Work("extra_poi");
  TmqExtraPoiTableDesc d{};
  std::snprintf(d.folder, sizeof d.folder, "%s", dir.c_str());
  std::snprintf(d.name, sizeof d.name, "extrapoi");
  d.flags = 7;
  d.capacity = 1000;
  int32_t names = 0;
  // Called twice: without an area it gives the size needed and, through names, the length of the
  // second table's part. The second call creates the tables in the area.
  const int32_t size = tmq_dal_extra_poi_tables(&d, nullptr, 0, &names);
  if (size <= 0) return Fail("extra POI sizes");
  std::vector<uint64_t> area(size_t(size) / 8 + 1);
  if (tmq_dal_extra_poi_tables(&d, area.data(), size, &names) != 0) return Fail("extra POI tables");
  TmqCdtTable* t = tmq_cdt_handle(area.data());
  const char16_t* texts[] = {u"\u6DF1\u5733\u7AD9", u"\u798F\u7530\u53E3\u5CB8", u"sz bay", u"\u5357\u5C71"};
  for (uint32_t i = 0; i < 4; ++i) {
    uint8_t key[12];
    // The key is three 32-bit numbers, of which the last one alone changes: 100 to 103.
    wr_u32(key, 7), wr_u32(key + 4, 0), wr_u32(key + 8, 100 + i);
    if (tmq_cdt_find_or_insert(t, key) == nullptr) continue;
    uint8_t base[kTmqExtraPoiBaseAttrBytes] = {};
    wr_i16(base + 6, 1);
    // Two kinds and two district codes take turns, so that the table holds more than one value in
    // each of these fields.
    wr_i32(base + 12, i % 2 ? 5001 : 6002);
    wr_i32(base + 16, i % 2 ? 440304 : 440300);
    wr_i32(base + 20, 407700000 + int32_t(i) * 1000);
    wr_i32(base + 24, 83100000 - int32_t(i) * 1000);
    // The name is UTF-16 from byte 36. With at most 57 characters it ends at 36 + 114 = 150, short
    // of the value at 152. The record was zeroed, so a shorter name is followed by zeros.
    for (size_t k = 0; texts[i][k] && k < 57; ++k) wr_u16(base + 36 + 2 * k, texts[i][k]);
    wr_i32(base + 152, int32_t(i) * 10);
    tmq_cdt_set_column(t, 1, base, sizeof base);
    const std::string name = Gbk(texts[i]), other = Gbk(texts[(i + 1) % 4]);
    std::vector<std::pair<int, std::string>> fields = {{1, name}, {5, other}, {6, name}};
    // An 8-byte head with the field count in its second byte, then 8 bytes for each field, then
    // the texts. With three fields the first text begins at 8 + 24 = 32.
    std::vector<uint8_t> user(8 + 8 * fields.size(), 0);
    user[1] = uint8_t(fields.size());
    for (size_t k = 0; k < fields.size(); ++k) {
      user[8 + 8 * k] = uint8_t(fields[k].first);
      // The offset is the length before the text is added. The pointer is fetched anew for each
      // field because the insert below can move the vector's storage.
      wr_i32(user.data() + 8 + 8 * k + 4, int32_t(user.size()));
      user.insert(user.end(), fields[k].second.begin(), fields[k].second.end());
      user.push_back(0);
    }
    tmq_cdt_set_column(t, 3, user.data(), int32_t(user.size()));
  }
  tmq_cdt_close(t);
  // The second table occupies the last "names" bytes of the same area, so its handle is found from
  // the end. Both tables are closed before the folder is bundled, as the bundle reads the files
  // from disk.
  if (names > 0) tmq_cdt_close(tmq_cdt_handle(reinterpret_cast<uint8_t*>(area.data()) + (size - names)));
  Seed("extra_poi", "tables.bundle", BundleOf(dir));
}

void PictureFiles() {
  std::vector<picfix::Picture> pictures(5);
  pictures[0] = {64, 48, 0x112233, 3, Pattern(300, 1), 7, -7, false};
  pictures[1] = {32, 20, 0x445566, 0, Pattern(900, 2), 1, 2, false};
  pictures[2] = {40, 30, 0x778899, 1, Pattern(200, 3), 3, 4, false};
  pictures[3] = {10, 10, 0, 3, std::vector<uint8_t>(16, 1), 0, 0, true};
  pictures[4] = {20, 16, 0x0000FF, 3, Pattern(100, 5), 5, 6, false};
  picfix::Directory d;
  d.sets = {{7, 200, 150}, {3, 400, 300}};
  d.kinds = {10, 20};
  d.display_default = 77;
  picfix::View v1;
  v1.picture_id = 1001;
  v1.pairs = {{1, 10}, {2, 20}};
  picfix::View v2;
  v2.picture_id = 1002;
  v2.pairs = {{3, 10}, {5, 20}};
  for (int s = 1; s <= 3; ++s) {
    picfix::SubEntry e;
    // The low half numbers the entry and the high half is the same for all three: the first code
    // is 0x12340001.
    e.code = s | (0x1234 << 16);
    e.pairs = {{3, 10}, {2, 20}};
    v2.subs.push_back(e);
  }
  picfix::View v3;
  v3.picture_id = 1003;
  v3.pairs = {{4, 10}, {1, 20}};
  d.views = {v1, v2, v3};
  const std::string dir = Work("picture_file");
  fuzz::WriteFile(dir + "/NAVIIMG07S.QVD", picfix::write_picture_file(pictures, 0x5EED1234u));
  fuzz::WriteFile(dir + "/NAVIMAP.QVD", picfix::write_container(d, 2048, "PICTEST-2026-V1"));
  // Bundled here, before the changes below. The second bundle reuses the same folder: the picture
  // file stays, the container is overwritten, and a block of junction items is added.
  Seed("picture_file", "set7.bundle", BundleOf(dir));
  // With junction-view items and arrow names: views 2 to 4 (1001 to 1003).
  d.views[1].type = 1;
  d.views[1].subs[0].arrow = 5;
  d.views[1].alternate = 4;
  d.names = {{u"one", 1}, {}, {}, {}, {u"Exit 5", 5}};
  fuzz::WriteFile(dir + "/NAVIMAP.QVD", picfix::write_container(d, 2048, "PICTEST-2026-V1"));
  namespace jf = junction_fixture;
  fuzz::WriteFile(dir + "/FUZZJV.BIN",
                  jf::junction_block({{3, 0, {{71, 1}, {72, 2}, {73, 9}}}, {2, 1, {{81, 1}}}, {0, 0, {{9, 1}}}}));
  Seed("picture_file", "junctions.bundle", BundleOf(dir));
}

void RoadEventInput() {
  const mapc::MapModel model = mapc::make_synthetic_town(1);
  const std::string dir = Work("road_events");
  mapc::WriteOptions opt;
  opt.version = model.version;
  opt.road_network = true;
  mapc::CompileStats stats;
  std::string err;
  if (!mapc::compile_model(model, dir, opt, stats, err)) return Fail("road network: " + err);
  // Events on cells of the town's road network (their link words are the
  // engine's business; unknown ones are dropped by the build).
  engine_test::Town town;
  // The cells go into a folder of their own. Written into the first one, their files would end up
  // in the bundle made from it.
  if (!town.write(Work("road_events_cells"))) return Fail("town cells");
  std::vector<trex_input::Record> records;
  for (const auto& [key, blocks] : town.cells) {
    // The limit is tested once for each cell and a cell adds three records, so four cells give the
    // 12 records. Links 1, 2 and 3 get the lengths 111, 222 and 333.
    if (key.level != 2 || records.size() >= 12) continue;
    const int32_t id = engine_test::Town::id_of(key);
    for (int32_t link : {1, 2, 3})
      records.push_back({id, link, 2016, 3, 1, 2016, 6, 30, 111 * link, {1, 2, 3, 4}, 222});
  }
  std::vector<uint8_t> alone;
  fuzz::AddToBundle(alone, "events.bin", trex_input::encode(records));
  // The events alone, without a map beside them; the second seed has the same events together with
  // the town's files.
  Seed("road_event_input", "alone.bundle", alone);
  // The build reads the map and road files only: the search indexes, POI,
  // camera and picture files would make each run write megabytes.
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    // Everything not named here is deleted from the work folder. If the build comes to read
    // another file, its name must be added, or the seed will lack it.
    static const char* const kRead[] = {"NAVIMAP.QVD", "MAPROAD.QVD", "MAPAREA.QVD", "NAVIPART.QVD",
                                        "NAVISTS.QVD", "NaviDistr3.QVD", "NAVIPOLY.QVD", "NAVINOTI.QVD"};
    if (std::none_of(std::begin(kRead), std::end(kRead), [&](const char* k) { return name == k; }))
      fs::remove_all(e.path());
  }
  std::vector<uint8_t> with_set;
  fuzz::AddToBundle(with_set, "events.bin", trex_input::encode(records));
  Seed("road_event_input", "with_town.bundle", SparseBundleOf(dir, with_set));
}

}  // namespace

// The two byte areas get different patterns, so a reader that mixes them up gives visibly wrong
// values. The times are fixed texts instead of the clock, which keeps the seed the same on each
// run.
void LocParams() {
  TmqLocParams params = {};
  for (size_t i = 0; i < sizeof params.output; ++i) params.output[i] = uint8_t(i * 7);
  for (size_t i = 0; i < sizeof params.locate; ++i) params.locate[i] = uint8_t(i * 13 + 1);
  Seed("loc_params", "saved", tmq_hc_loc_EncodeParams(params, "2026-12-18 0100", "2026-12-18 0230"));
}

// ---- user-data files ----

// A store file of each kind (header, kind fields, a small body), one of the
// file table's files, and an old-form file; each behind its selector byte.
void UdFiles() {
  for (int kind = 0; kind < kUdKindCount; ++kind) {
    const TmqUdKindInfo& k = tmq_ud_KindInfo(static_cast<TmqUdKind>(kind));
    // Header lengths differ between the kinds, so the file is sized by the kind's own length plus
    // a body of 48 bytes.
    std::vector<uint8_t> file(k.headerLength + 48, 0);
    for (size_t i = k.headerLength; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 11);
    tmq_ud_WriteKindFields(file.data(), 2, 8, k.headerLength, file.data() + k.headerLength, 48);
    // The header is built after the kind's fields, because its digest covers what they wrote. A
    // field changed after this call would make the digest wrong.
    tmq_ud_BuildHeader(file.data(), k.name, k.headerLength, k.versionA, k.catalogVersionB);
    // The selector goes in front when the file is finished. Offsets and digests count from the
    // start of the file proper, so inserting it earlier would shift them by one. The other writers
    // do the same.
    file.insert(file.begin(), static_cast<uint8_t>(kind));
    Seed("ud_files", std::string("store_") + std::to_string(kind), file);
  }
  std::vector<uint8_t> table(kUdFileHeaderSize + 12, 0);
  wr_u32(table.data() + kUdFileHeaderCovered, static_cast<uint32_t>(table.size() - kUdFileHeaderDigestFrom));
  wr_u32(table.data() + kUdHeaderMagic, kUdMagic);
  std::memcpy(table.data() + kUdHeaderKindName, "NaviParams", 10);
  wr_u32(table.data() + kUdHeaderVersionA, 201306);
  // The digest is computed last and stored at the very start, ahead of the bytes it covers. The
  // covered length written above counts the same bytes, from kUdFileHeaderDigestFrom to the end.
  tmq_util_Md5(table.data() + kUdFileHeaderDigestFrom, static_cast<int32_t>(table.size() - kUdFileHeaderDigestFrom),
               table.data());
  table.insert(table.begin(), uint8_t{0});
  Seed("ud_files", "file_table", table);
  std::vector<uint8_t> old(kUdOldHeaderSize + 40, 3);
  wr_u32(old.data() + kUdOldHeaderCovered, static_cast<uint32_t>(old.size()));
  wr_u32(old.data() + kUdOldHeaderMagic, kUdOldMagic);
  // The vector is filled with 3 rather than 0, so the name field has to be cleared first. The 19
  // characters are copied without a terminator, and the cleared bytes behind them end the text.
  std::memset(old.data() + kUdOldHeaderKindName, 0, kUdOldHeaderKindNameSize);
  std::memcpy(old.data() + kUdOldHeaderKindName, "Quelvard AddrParams", 19);
  wr_u32(old.data() + kUdOldHeaderVersion, 1);
  // The first 16 bytes take the digest of all that follows, so every other field must be in place
  // by now.
  tmq_util_Md5(old.data() + 16, static_cast<int32_t>(old.size() - 16), old.data());
  old.insert(old.begin(), uint8_t{0x80});
  Seed("ud_files", "old_form", old);
}

// A route-scheme file with two schemes and a deletion list, a version 1/0
// file, and the older route-parameter file; capacity 4 (selector 3 << 1).
void RouteSchemes() {
  udtest::SchemeSpec a, b;
  a.name = u"home--work";
  a.list1 = {{410010000, 80010000, u"via"}};
  b.name = u"second";
  b.kind = 2;
  b.cloudId = 77;
  b.list2 = {{410020000, 80020000, u"p"}, {410030000, 80030000, u"q"}};
  std::vector<uint8_t> file = udtest::SchemeFile({a, b}, 4, {5, 6});
  // The route scheme target takes bit 0 as "older file" and bits 1 to 3 as the capacity less one:
  // 3 << 1 means a current file and capacity 4. The second file uses 1 << 1, capacity 2, and the
  // third sets bit 0 as well.
  file.insert(file.begin(), uint8_t{3 << 1});
  Seed("route_schemes", "current", file);
  file = udtest::SchemeFile({b}, 2, {}, 0);
  file.insert(file.begin(), uint8_t{1 << 1});
  Seed("route_schemes", "version0", file);
  file = udtest::OldRpParamsV2(3, 3, {1});
  file.insert(file.begin(), uint8_t{(3 << 1) | 1});
  Seed("route_schemes", "older", file);
}

// A multi-route file holding one route of two legs (identifier 77).
void MultiRoutes() {
  TmqRouteStore st;
  tmq_rp_InitRouteStore(&st, 2);
  udtest::FillTwoLegRoute(&st);
  std::vector<uint8_t> file(kMultiRouteHeaderLength + kMultiRouteSlot, 0);
  uint8_t* h = file.data();
  TmqRoute head;
  // The route is exported straight into the slot behind the header, and head receives its counts
  // and flags, which the header fields below repeat.
  if (tmq_rp_ExportRoute(&st, &head, h + kMultiRouteHeaderLength, kMultiRouteArea) != 0) Fail("multi-route export");
  // The digest sits directly behind the route area within the same slot, so a slot must be at
  // least 16 bytes longer than the area.
  tmq_util_Md5(h + kMultiRouteHeaderLength, static_cast<int32_t>(kMultiRouteArea),
               h + kMultiRouteHeaderLength + kMultiRouteArea);
  wr_u32(h + multi_route_file::kRequestId, 77);
  wr_u32(h + multi_route_file::kEntries + multi_route_file::kEntryFlags, 1);
  wr_i16(h + multi_route_file::kHeads, head.segmentCount);
  wr_u32(h + multi_route_file::kHeads + 4, head.planFlags);
  wr_i16(h + multi_route_file::kRouteCount, 1);
  wr_i16(h + multi_route_file::kStoredCount, 1);
  wr_u32(h + multi_route_file::kFirstSlot, kMultiRouteHeaderLength);
  wr_u32(h + multi_route_file::kSlotSize, kMultiRouteSlot);
  // Comes after the fields above because it sets the header's digest over them.
  tmq_ud_BuildHeader(h, "Quelvard@Rp TmpMR", kMultiRouteHeaderLength, 1, 0);
  Seed("multi_routes", "one_route", file);

  // A backup of one route in slot 0.
  TmqHcRpState rp;
  TmqCreateParams params;
  tmq_hc_InitCreateParams(&params);
  tmq_hc_rp_InitState(&rp, &params);
  rp.schemes.assign(kSchemeCount, TmqMultiRouteItem{});
  // The backup takes its copy of the route from the file built above, so it holds the same two
  // legs, and head serves again as its description.
  rp.schemes[0].buffer.assign(h + kMultiRouteHeaderLength, h + kMultiRouteHeaderLength + kMultiRouteArea);
  rp.schemes[0].route = head;
  rp.schemes[0].attributes = kSchemeValid | 1u;
  // The user folder is made before the backup is saved, because the module writes into it and the
  // file is read back from there.
  const std::string folder = udfuzz::UserFolder("seed_backup");
  if (tmq_ud_mr_SaveBackup(&rp) != 0) Fail("multi-route backup");
  // Only the header is read back; the slot's first kilobytes stand for the rest.
  std::vector<uint8_t> kept = Read(folder + "/" + kMultiRouteBackupFileName);
  if (kept.size() > kMultiRouteBackupHeaderLength + 4096) kept.resize(kMultiRouteBackupHeaderLength + 4096);
  Seed("multi_route_backup", "one_slot", kept);
}

// Reference-route files for the map in use (no name), laid out as documented:
// one 68-byte entry, two points, one 28-byte entry, no point lists, a 32-byte
// route export; and the same as a catalogue route without an export.
void ReferenceRoutes() {
  for (bool catalog : {false, true}) {
    std::vector<uint8_t> file(724, 0);
    uint8_t* h = file.data();
    // The numbers are places in the header. Nothing may be written through this pointer once the
    // loop below appends sections, since the vector can move its storage then.
    wr_i32(h + 228, 2100);                       // distance
    wr_i32(h + 232, 190);                        // time
    wr_u32(h + 244, 0x01u | (catalog ? 1u << 24 : 0u));
    const std::vector<uint8_t> entries(68, 5), points(16, 7), none, items(28, 9), route(32, 11);
    const std::vector<uint8_t>* sections[] = {&entries, &points, &none, &items, &none, catalog ? nullptr : &route};
    const int16_t counts[] = {1, 2, 0, 1, 0, 1};
    const size_t records[] = {396, 424, 452, 480, 508, 552};
    // The sections follow the 724-byte head in order: the entry at 724, points at 792, the item at
    // 808, the route at 836. Empty lists get a record with length 0 and the offset where the next
    // section begins.
    for (int k = 0; k < 6; ++k) {
      // The catalogue form has no export: its record stays all zero, which is not the same as a
      // list that is present but empty.
      if (sections[k] == nullptr) continue;
      // Found anew on each pass because the insert at the end of the last pass may have moved the
      // file in memory. The header call after the loop fetches data() again for the same reason.
      uint8_t* r = file.data() + records[k];
      wr_i16(r, counts[k]);
      wr_i16(r + 2, counts[k]);
      wr_u32(r + 4, static_cast<uint32_t>(file.size()));
      wr_u32(r + 8, static_cast<uint32_t>(sections[k]->size()));
      tmq_util_Md5(sections[k]->data(), static_cast<int32_t>(sections[k]->size()), r + 12);
      file.insert(file.end(), sections[k]->begin(), sections[k]->end());
    }
    tmq_ud_BuildHeader(file.data(), "ORoute Rp", 580, 1, 0);
    Seed("reference_route", catalog ? "catalogue_route" : "route", file);
  }
}

// Avoided-roads files for the map in use (no name): three entries with link
// runs, and more entries than the capacity byte allows.
void AvoidedRoads() {
  // The flag word shared by the entries; the second entry of the first file sets one more bit, so
  // its flags differ from its neighbours'.
  const uint32_t avoided = 0x80000004u;
  std::vector<uint8_t> f = udtest::AvoidFile({{u"a", avoided, 2}, {u"b", avoided | 2, 3}, {u"c", avoided, 1}}, 4, "");
  f.insert(f.begin(), uint8_t{3});
  Seed("avoided_roads", "three", f);
  // The same three names with one link each. The selector byte is lower than in the first seed,
  // which is what puts the entries over the capacity.
  f = udtest::AvoidFile({{u"a", avoided, 1}, {u"b", avoided, 1}, {u"c", avoided, 1}}, 3, "");
  f.insert(f.begin(), uint8_t{1});
  Seed("avoided_roads", "over_capacity", f);
}

// An itinerary file of capacity 4 with two records (one with lists, numbers
// and attached data) and one deleted identifier.
void Itineraries() {
  TmqItineraryPoint pts[2];
  pts[0].x = 410000000;
  uint8_t blob[3] = {1, 2, 3};
  pts[1].data = blob;
  pts[1].length = 3;
  uint16_t nums[2] = {7, 8};
  TmqItinerary a;
  a.name[0] = u'a';
  a.list1 = pts;
  a.count1 = 2;
  a.numbers1 = nums;
  a.length1 = 2;
  TmqItinerary b;
  b.name[0] = u'b';
  b.cloudId = 42;
  // Pack follows the pointers to the points, the numbers and the attached bytes. These arrays must
  // therefore still be alive here, which they are as locals of this function.
  const std::vector<uint8_t> records[2] = {tmq_ud_it_Pack(a), tmq_ud_it_Pack(b)};
  // The header ends at 156. Four deleted identifiers of 4 bytes put the index at 172, and four
  // index entries of 12 bytes put the data at 220.
  const size_t cap = 4, indexAt = 156 + cap * 4, dataAt = 156 + cap * 16;
  std::vector<uint8_t> f(dataAt, 0);
  uint8_t* h = f.data();
  wr_i16(h + 100, 1);
  wr_i16(h + 102, 4);
  wr_u32(h + 104, 156);
  wr_u32(h + 108, cap * 4);
  wr_u32(h + 156, 5);
  // The digest covers the one identifier in use, 4 bytes, although the section's stated length is
  // that of the full capacity, 16. The index digest below goes the same way: two entries, 24
  // bytes.
  tmq_util_Md5(h + 156, 4, h + 112);
  wr_i16(h + 128, 2);
  wr_i16(h + 130, 4);
  wr_u32(h + 132, static_cast<uint32_t>(indexAt));
  wr_u32(h + 136, cap * 12);
  uint32_t offset = 0;
  for (int i = 0; i < 2; ++i) {
    // Offsets count from the start of the data, not of the file: the first record is at 0 and the
    // second at the first one's length. Length and checksum complete the 12 bytes.
    wr_u32(h + indexAt + 12 * i, offset);
    wr_u32(h + indexAt + 12 * i + 4, static_cast<uint32_t>(records[i].size()));
    wr_u32(h + indexAt + 12 * i + 8, static_cast<uint32_t>(crc32(0, records[i].data(), static_cast<uInt>(records[i].size()))));
    offset += static_cast<uint32_t>(records[i].size());
  }
  tmq_util_Md5(h + indexAt, 24, h + 140);
  // The records are appended once everything written through h is done; growing the vector can
  // leave h pointing at freed storage, so the header call below uses data() again.
  for (const auto& r : records) f.insert(f.end(), r.begin(), r.end());
  tmq_ud_BuildHeader(f.data(), "Quelvard@ZCloud Itineray", 156, 1, 6);
  f.insert(f.begin(), uint8_t{3});
  Seed("itineraries", "two_records", f);
}

// ---- address book: a current file with one category and one entry, and a dated older file ----
void AddressBookFiles() {
  TmqAddressCategory c{};
  tmq_ud_addr_CopyName(c.name, u"Friends");
  TmqAddressEntry e{};
  tmq_ud_addr_CopyName(e.name, u"Home");
  addr_flags::set_category_count(e, 1);
  // A 212-byte header, one category, then one entry. The file has its full size from the start, so
  // the pointers taken below stay valid.
  std::vector<uint8_t> file(212 + kAddrCategorySize + kAddrEntrySize, 0);
  tmq_ud_addr_EncodeCategory(c, file.data() + 212);
  tmq_ud_addr_EncodeEntry(e, file.data() + 212 + kAddrCategorySize);
  // Fills one section descriptor. Count and capacity are the same, so the sections are full, and
  // an empty section keeps a digest of zeros. The section's bytes must be encoded before this is
  // called, as they are digested here.
  auto descr = [&](addr_file::Section s, int16_t n, uint32_t offset, size_t bytes) {
    uint8_t* d = file.data() + addr_file::descriptor(s);
    wr_i16(d + addr_file::kCount, n);
    wr_i16(d + addr_file::kCapacity, n);
    wr_u32(d + addr_file::kOffset, offset);
    wr_u32(d + addr_file::kBytes, static_cast<uint32_t>(bytes));
    if (bytes) tmq_util_Md5(file.data() + offset, static_cast<int32_t>(bytes), d + addr_file::kDigest);
  };
  // Both lists of deleted identifiers are empty and give as their offset the place where the next
  // section starts.
  descr(addr_file::kDeletedCategories, 0, 212, 0);
  descr(addr_file::kCategories, 1, 212, kAddrCategorySize);
  descr(addr_file::kDeletedEntries, 0, 212 + kAddrCategorySize, 0);
  descr(addr_file::kEntries, 1, 212 + kAddrCategorySize, kAddrEntrySize);
  tmq_ud_BuildHeader(file.data(), "ZCloud AddressBook", 212, 1, 2);
  // Unlike most user-data seeds, the address book ones carry no selector byte: the target's input
  // is the file itself.
  Seed("address_book", "current", file);
  std::vector<uint8_t> dated(84 + kAddrOldEntrySize + kAddrOldCategorySize, 0);
  std::memcpy(dated.data(), "Quelvard AddressBook parameter file", 35);
  wr_i32(dated.data() + 44, 20081009);
  wr_i32(dated.data() + 52, 1);
  wr_i32(dated.data() + 60, 84);
  wr_i32(dated.data() + 68, 1);
  // In this older form the entries come first, directly behind the 84-byte header, and the
  // categories after them.
  wr_i32(dated.data() + 76, 84 + static_cast<int32_t>(kAddrOldEntrySize));
  wr_i32(dated.data() + 80, static_cast<int32_t>(kAddrOldCategorySize));
  wr_i16(dated.data() + 84 + addr_old_entry_field::kType, 15);
  Seed("address_book", "dated", dated);
  // The older import form with a name and a magic: two entries.
  std::vector<uint8_t> named(100 + 2 * kAddrOldEntrySize, 0);
  std::memcpy(named.data(), "Quelvard Navi Address", 21);
  wr_u32(named.data() + 44, 0xBF4EE53u);
  wr_i32(named.data() + 56, 2);
  wr_u32(named.data() + 60, 100);
  // The two entries have a one-letter name and are otherwise zero, so each remaining field is read
  // in its empty state.
  wr_u16(named.data() + 100 + addr_old_entry_field::kName, u'A');
  wr_u16(named.data() + 100 + kAddrOldEntrySize + addr_old_entry_field::kName, u'B');
  Seed("address_book", "named_import", named);
}

// The transit files of a small feed: a station with two platforms, two
// lines, one of them circular, and a weekday calendar with its exceptions.
void TransitFiles() {
  const fs::path dir = Work("transit");
  // The feed's text files and the compiled files are kept apart, because the bundle is to hold the
  // compiled ones alone.
  fs::create_directories(dir / "feed");
  fs::create_directories(dir / "out");
  // The stream is a temporary that is closed at the end of the statement, so each file is complete
  // on disk before read_feed opens it.
  auto text = [&](const char* name, const char* body) {
    std::ofstream(dir / "feed" / name, std::ios::binary) << body;
  };
  text("stops.txt",
       "stop_id,stop_name,stop_lat,stop_lon,location_type,parent_station\n"
       "ST,Central,22.38,114.19,1,\nP1,Central 1,22.3801,114.19,0,ST\nP2,Central 2,22.3802,114.19,0,ST\n"
       "A,Market,22.39,114.20,0,\nB,Harbour,22.40,114.21,0,\n");
  text("routes.txt", "route_id,route_short_name,route_long_name,route_type\nR1,1,,3\nM,,Metro,1\n");
  text("trips.txt", "route_id,service_id,trip_id,trip_headsign,direction_id\nR1,S,T1,Harbour,0\nM,S,T2,Loop,0\n");
  // Trip T2 starts and ends at platform P2, which makes its line circular. T1 stops at the other
  // platform of the same station, so the station is shared by both lines.
  text("stop_times.txt",
       "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n"
       "T1,7:00:00,7:00:00,P1,1\nT1,7:10:00,7:10:00,A,2\nT1,7:20:00,7:20:00,B,3\n"
       "T2,6:00:00,6:00:00,P2,1\nT2,6:05:00,6:05:00,B,2\nT2,6:10:00,6:10:00,P2,3\n");
  // Weekdays of 2024 without 3 June, and Saturday 8 June added: the timetable's calendars.
  text("calendar.txt",
       "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\n"
       "S,1,1,1,1,1,0,0,20240101,20241231\n");
  text("calendar_dates.txt", "service_id,date,exception_type\nS,20240603,2\nS,20240608,1\n");
  transitc::Feed feed;
  std::string error;
  transitc::CompileStats stats;
  // If reading or compiling fails, the output folder may be empty; Seed then reports a second
  // failure for the same cause.
  if (!transitc::read_feed((dir / "feed").string(), &feed, &error) ||
      !transitc::compile_transit(feed, {}, (dir / "out").string(), &stats, &error))
    Fail("transit: " + error);
  Seed("transit_files", "small.bundle", BundleOf((dir / "out").string()));
}

// User-camera files of the current and the oldest version (two cameras, one
// deleted identifier; the selector asks the target to set the digests), and
// the parameters form.
void UserCamera() {
  constexpr int kCapacity = 4;
  for (uint32_t versionB : {1u, 0u}) {
    // The versions differ in the length of a camera record. Offsets of the fields set below are
    // the same for both, so one loop can fill either.
    const size_t unit = versionB == 0 ? user_camera::kSizeV0 : user_camera::kSize;
    const uint32_t cams = tmq_ud_cam_CameraOffset(kCapacity);
    std::vector<uint8_t> file(cams + 2 * unit, 0);
    uint8_t* h = file.data();
    for (size_t r = 0; r < 2; ++r) {
      uint8_t* c = h + cams + r * unit;
      wr_i32(c + user_camera::kKind, 2);
      wr_i32(c + user_camera::kX, 411084000 + static_cast<int32_t>(r) * 3000);
      wr_i32(c + user_camera::kY, 80568000);
      // The cameras are named K and L and lie 3,000 units apart in x, so the two can be told from
      // each other when read back.
      wr_u16(c + user_camera::kName, u'K' + r);
      wr_u32(c + user_camera::kFlags, kUserCameraDefaultDistance);
    }
    wr_u32(h + kUserCameraIdOffset, 31);
    wr_u16(h + kUserCameraIdSection + ud_section::kCount, 1);
    wr_u16(h + kUserCameraIdSection + ud_section::kCapacity, kCapacity);
    wr_u32(h + kUserCameraIdSection + ud_section::kOffset, kUserCameraIdOffset);
    wr_u16(h + kUserCameraCameraSection + ud_section::kCount, 2);
    wr_u16(h + kUserCameraCameraSection + ud_section::kCapacity, kCapacity);
    wr_u32(h + kUserCameraCameraSection + ud_section::kOffset, cams);
    // The section digests are left at zero here. The selector's top bit has the target fill them
    // in, which lets it do so again after the fuzzer has changed the contents.
    tmq_ud_BuildHeader(h, "ZCloud cCamera", kUserCameraHeaderLength, 1, versionB);
    // 0x80 | 3 = 0x83: the request for digests, and the capacity less one in the low bits.
    file.insert(file.begin(), static_cast<uint8_t>(0x80 | (kCapacity - 1)));
    Seed("user_camera", "version_" + std::to_string(versionB), file);
  }
  // The parameters form: a 48-byte header, 20 more bytes, one 100-byte camera.
  constexpr size_t kSizeWord = 40, kMagic = 44, kCount = 56, kOffset = 60, kCameras = 68;
  std::vector<uint8_t> params(kCameras + user_camera::kOldSize, 0);
  wr_u32(params.data() + kSizeWord, 100068);
  wr_u32(params.data() + kMagic, 0x1326905u);
  wr_u32(params.data() + kCount, 1);
  wr_u32(params.data() + kOffset, kCameras);
  wr_i32(params.data() + kCameras + user_camera::kX, 411084000);
  // No top bit here, so the target is not asked to set digests for this form.
  params.insert(params.begin(), static_cast<uint8_t>(kCapacity - 1));
  Seed("user_camera", "params_form", params);
}

// History position files of the current and the oldest version (two places,
// one deleted identifier; the selector asks the target to set the digests),
// and both forms of the old destinations.
void HisPosition() {
  constexpr int kCapacity = 4;
  for (uint32_t versionB : {1u, 0u}) {
    // The item's length depends on the version, while the fields below are written at the current
    // item's offsets in both cases.
    const size_t unit = versionB == 0 ? his_pos_item_v0::kSize : his_pos_item::kSize;
    const uint32_t entries = tmq_ud_hispos_EntryOffset(kCapacity);
    std::vector<uint8_t> file(entries + 2 * unit, 0);
    uint8_t* h = file.data();
    for (size_t r = 0; r < 2; ++r) {
      uint8_t* e = h + entries + r * unit;
      wr_u32(e + his_pos_item::kFlags, kHisPosDestination);
      wr_i32(e + his_pos_item::kX, 400000000 + static_cast<int32_t>(r) * 1000);
      wr_i32(e + his_pos_item::kY, 150000000);
      wr_u16(e + his_pos_item::kName, u'A' + r);
    }
    // A single deleted identifier, though the block's capacity is four. The entries start behind
    // the full capacity, at the offset asked for above.
    wr_u32(h + kHisPosDeletionOffset, 91);
    wr_u16(h + kHisPosDeletionBlock + kHisPosBlockCount, 1);
    wr_u16(h + kHisPosDeletionBlock + kHisPosBlockCapacity, kCapacity);
    wr_u32(h + kHisPosDeletionBlock + kHisPosBlockOffset, kHisPosDeletionOffset);
    wr_u16(h + kHisPosEntryBlock + kHisPosBlockCount, 2);
    wr_u16(h + kHisPosEntryBlock + kHisPosBlockCapacity, kCapacity);
    wr_u32(h + kHisPosEntryBlock + kHisPosBlockOffset, entries);
    tmq_ud_BuildHeader(h, "ZCloud HisPosition", kHisPosHeaderLength, 1, versionB);
    file.insert(file.begin(), static_cast<uint8_t>(0x80 | (kCapacity - 1)));
    Seed("his_position", "version_" + std::to_string(versionB), file);
  }
  // Old destinations: the short form and the header form, two records each.
  for (bool header : {false, true}) {
    // The two old forms differ in what stands before the records; the records themselves are the
    // same and start right behind it.
    const size_t at = header ? old_dest::kHeaderSize : old_dest::kShortSize;
    std::vector<uint8_t> old(at + 2 * old_dest::kRecordSize, 0);
    for (size_t r = 0; r < 2; ++r) {
      uint8_t* rec = old.data() + at + r * old_dest::kRecordSize;
      wr_u32(rec + old_dest::kType, r == 0 ? 3 : 4);
      wr_i32(rec + old_dest::kX, 400000000);
      wr_u16(rec + old_dest::kName, u'O' + r);
    }
    if (header) {
      wr_u32(old.data() + kUdOldHeaderCovered, old_dest::kHeaderSize);
      wr_u32(old.data() + kUdOldHeaderMagic, kUdOldMagic);
      std::memcpy(old.data() + kUdOldHeaderKindName, old_dest::kHeaderName, std::strlen(old_dest::kHeaderName));
      wr_u32(old.data() + kUdOldHeaderVersion, old_dest::kHeaderVersion);
      wr_u16(old.data() + old_dest::kHeaderCount, 2);
      // The records' digest goes into the header first, and the header's own digest is computed
      // after it. In the other order the header would change after it was digested.
      tmq_util_Md5(old.data() + at, static_cast<int32_t>(2 * old_dest::kRecordSize), old.data() + old_dest::kHeaderDigest);
      tmq_util_Md5(old.data() + kUdOldHeaderCovered, static_cast<int32_t>(at - kUdOldHeaderCovered),
                   old.data() + kUdOldHeaderDigest);
    } else {
      wr_u32(old.data() + old_dest::kShortMagic, old_dest::kShortMagicValue);
      wr_u16(old.data() + old_dest::kShortCount, 2);
    }
    // Bit 6 tells these old forms from the current files, which set bit 7; the low bits hold the
    // capacity less one as before.
    old.insert(old.begin(), static_cast<uint8_t>(0x40 | (kCapacity - 1)));
    Seed("his_position", header ? "old_dest_header" : "old_dest_short", old);
  }
}

// History track files of the current and the oldest version: a recording of
// three points, two deleted identifiers and two tracks; the selector asks the
// target to set the digests.
void HisTrack() {
  constexpr int kCapacity = 4;
  for (uint32_t versionB : {1u, 0u}) {
    const size_t rs = versionB == 0 ? kHisTrackRecordSizeV0 : kHisTrackRecordSize;
    // The file is laid out as the recording, room for four deleted identifiers, then the tracks.
    // The record length, which depends on the version, moves both offsets.
    const uint32_t del = static_cast<uint32_t>(kHisTrackRecordingOffset + rs), trk = del + 4 * kCapacity;
    std::vector<uint8_t> file(trk + 2 * rs, 0);
    uint8_t* h = file.data();
    // Number 0 is the recording and gets flags of its own; the other two are stored tracks. The
    // six words written for each are three points of two coordinates.
    const size_t records[] = {kHisTrackRecordingOffset, trk, trk + rs};
    for (size_t r = 0; r < 3; ++r) {
      uint8_t* t = h + records[r];
      wr_u16(t + kHisTrackName, u'A' + r);
      wr_u16(t + kHisTrackFlags, r == 0 ? kHisTrackVisibleFlags : kHisTrackShown);
      wr_u16(t + kHisTrackCount, 3);
      for (int i = 0; i < 6; ++i) wr_u32(t + kHisTrackPoints + 4 * i, 400000000 + i * 100000);
    }
    wr_u32(h + del, 77);
    wr_u32(h + del + 4, 78);
    const struct {
      size_t at;
      uint16_t count;
      uint32_t offset;
    } blocks[] = {{kHisTrackRecordingBlock, 0, kHisTrackRecordingOffset}, {kHisTrackDeletionBlock, 2, del},
                  {kHisTrackTrackBlock, 2, trk}};
    // The recording's block has count and capacity 0 although a recording lies at its offset; the
    // other two blocks state two elements out of four.
    for (const auto& b : blocks) {
      wr_u16(h + b.at + kHisTrackBlockCount, b.count);
      wr_u16(h + b.at + kHisTrackBlockCapacity, b.at == kHisTrackRecordingBlock ? 0 : kCapacity);
      wr_u32(h + b.at + kHisTrackBlockOffset, b.offset);
    }
    tmq_ud_BuildHeader(h, "ZCloud HistoryTrack", kHisTrackHeaderLength, 1, versionB);
    file.insert(file.begin(), static_cast<uint8_t>(0x80 | (kCapacity - 1)));
    Seed("his_track", "version_" + std::to_string(versionB), file);
  }
  // The old header form with one track and a recording, its two digests set.
  constexpr size_t kOldRecord = 8044, kOldHeader = 96;
  std::vector<uint8_t> old(kOldHeader + 2 * kOldRecord, 0);
  for (size_t r = 0; r < 2; ++r) {
    uint8_t* t = old.data() + kOldHeader + r * kOldRecord;
    // Each record states two points, which are the four words from byte 44 on. The rest of the
    // 8,044 bytes stays zero.
    wr_u16(t, 2);      // points
    wr_u16(t + 2, 1);  // shown
    wr_u16(t + 4, u'O');
    for (int i = 0; i < 4; ++i) wr_u32(t + 44 + 4 * i, 400000000 + i * 100000);
  }
  wr_u32(old.data() + kUdOldHeaderCovered, kOldHeader);
  wr_u32(old.data() + kUdOldHeaderMagic, kUdOldMagic);
  std::memcpy(old.data() + kUdOldHeaderKindName, "Quelvard HisTrackParams", 23);
  wr_u32(old.data() + kUdOldHeaderVersion, 1);
  wr_u32(old.data() + 68, 1);  // tracks
  // The records' digest is stored at 80, the last 16 bytes of the 96-byte header, so it must be
  // there before the header's digest is taken on the next line.
  tmq_util_Md5(old.data() + kOldHeader, static_cast<int32_t>(old.size() - kOldHeader), old.data() + 80);
  tmq_util_Md5(old.data() + kUdOldHeaderCovered, static_cast<int32_t>(kOldHeader - kUdOldHeaderCovered), old.data());
  old.insert(old.begin(), uint8_t{3});
  Seed("his_track", "old_header", old);
  // The parameters form of 5 places holding one track (at 88) and a recording.
  std::vector<uint8_t> params(108 + 6 * kOldRecord, 0);
  std::memcpy(params.data(), "Quelvard Parameters HistoryTrack", 33);
  wr_u32(params.data() + 40, 48352);
  wr_u32(params.data() + 44, 0x13241F5u);
  wr_u32(params.data() + 56, 1);
  wr_u32(params.data() + 60, 88);
  wr_u16(params.data() + 88, 2);
  // The recording comes behind the five track places, so its offset counts all five, although one
  // track is stated.
  wr_u16(params.data() + 108 + 5 * kOldRecord, 1);
  params.insert(params.begin(), uint8_t{3});
  Seed("his_track", "params_form", params);
}

// A frequently-used-places file of capacity 8 with home set, and the same
// places in the older 112-byte form.
void OftenUsed() {
  // Both forms come out of one loop. The item length tells them apart, and with it the change
  // stamp, the header version and the seed's name.
  for (const size_t itemSize : {kOftenUsedItemSize, kOftenUsedOldItemSize}) {
    const int16_t cap = 8;
    std::vector<uint8_t> f(kOftenUsedHeaderLength + cap * itemSize, 0);
    uint8_t* h = f.data();
    for (int i = 0; i < cap; ++i) {
      uint8_t* p = h + kOftenUsedHeaderLength + i * itemSize;
      // Place 0 is the home that is set; the other seven keep their number and title and are
      // marked unset, with no position.
      wr_u32(p + often_item::kFlags, i == 0 ? 0 : often_item::kUnset);
      wr_u32(p + often_item::kNumber, static_cast<uint32_t>(i + 1));
      wr_u16(p + often_item::kTitle, u'T');
      if (i == 0) {
        wr_i32(p + often_item::kX, 26200000);
        wr_i32(p + often_item::kY, 156000000);
        wr_u16(p + often_item::kName, u'H');
        std::memcpy(p + often_item::kModified, "20260101120000", 14);
      }
      // The change stamp belongs to the current item alone, so the older form is left without it.
      if (itemSize == kOftenUsedItemSize) wr_u32(p + often_item::kChangeStamp, 1);
    }
    const uint32_t size = static_cast<uint32_t>(cap * itemSize);
    wr_i16(h + kUdFieldCount, cap);
    wr_i16(h + kUdFieldCapacity, cap);
    wr_u32(h + kUdFieldOffset, kOftenUsedHeaderLength);
    wr_u32(h + kUdFieldSize, size);
    // The digest covers all eight places, including the unset ones, and has to wait until the loop
    // has filled them.
    tmq_util_Md5(h + kOftenUsedHeaderLength, static_cast<int32_t>(size), h + kUdFieldDigest);
    const bool current = itemSize == kOftenUsedItemSize;
    tmq_ud_BuildHeader(h, "Quelvard@ZCloud OffenUsed", kOftenUsedHeaderLength, 1, current ? 1 : 0);
    f.insert(f.begin(), uint8_t{7});
    Seed("often_used", current ? "home_set" : "older_form", f);
  }
}

// ---- route-planning module: parameters file and snapshot ----

// A module state with points, items, a penalty and a hand-drawn route of two legs.
void RpParamsAndSnapshot() {
  TmqCreateParams params;
  tmq_hc_InitCreateParams(&params);
  params.countG = 20;
  params.countH = 20;
  params.countI = 74;
  TmqHcRpState s;
  tmq_hc_rp_InitState(&s, &params);
  s.dataSetName = "SEED";
  s.start = TmqPlanPoint{410800000, 80400000, {u'A'}};
  s.destination = TmqPlanPoint{410900000, 80500000, {u'B'}};
  s.waypoints[0] = TmqPlanPoint{-410850000, 80450000, {u'W'}, kWaypointPassed};
  s.waypointCount = 1;
  s.avoidPoints[0] = TmqPlanPoint{410820000, 80420000, {u'X'}};
  s.avoidCount = 1;
  // The request repeats the waypoint and the destination set above, with the same negative x for
  // the waypoint, so state and request describe one and the same plan.
  s.request.points = {{-410850000, 80450000, 1}, {410900000, 80500000, 0}};
  s.request.items[0].kind = kAvoidLink;
  s.request.items[0].filled = kAvoidFilled;
  s.request.items[0].cells[1] = 4242;
  s.request.items[0].links[1] = 3;
  s.request.avoidCount = 1;
  s.request.penalties.push_back(TmqLinkPenalty{{0, 4242}, {0, 5}, 7});
  TmqRouteStore& st = s.store;
  // The two legs are put into the state's own store, so the parameters file, the snapshot and the
  // kept route below are all made from the same route.
  udtest::FillTwoLegRoute(&st);
  s.planType = 1;
  Seed("rp_params", "saved", tmq_hc_rp_EncodeParams(s, "2026-12-18 0100", "2026-12-18 0230"));
  // The catalogue form: no route block, the online data set's name.
  TmqRpParamsForm catalogue{true, "ONLINE-SET"};
  Seed("rp_params", "catalogue", tmq_hc_rp_EncodeParams(s, "2026-12-18 0100", "2026-12-18 0230", &catalogue));
  // The snapshot and kept-route calls work on the module's current state, which now is a local
  // variable. It has to be detached again before this function returns, as the last line does.
  tmq_hc_rp_SetState(&s);
  std::vector<uint8_t> snapshot(static_cast<size_t>(tmq_hc_rp_GetSnapshotSize()));
  if (tmq_hc_rp_WriteSnapshot(snapshot.data(), static_cast<int32_t>(snapshot.size())) != 0) Fail("rp snapshot");
  Seed("rp_snapshot", "saved", snapshot);
  // The kept route goes to the reference-route file of a user folder.
  const std::string folder = udfuzz::UserFolder("seed_previous");
  if (tmq_hc_rp_SavePreviousRoute() != 0) Fail("rp previous route");
  std::ifstream kept(folder + "/" + kReferenceRouteFileName, std::ios::binary);
  const std::vector<uint8_t> previous((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  if (previous.empty()) Fail("rp previous route file");
  Seed("rp_previous", "saved", previous);
  // The kept route is cleared while the module still has its state, so that the state set here
  // leaves nothing behind for later writers.
  tmq_hc_rp_ResetPrevious();
  tmq_hc_rp_SetState(nullptr);
}

// The online service's route event block, with and without extra records.
void RpEventItems() {
  const uint8_t header[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The second event has an empty text, so a block with a text of length zero is covered along
  // with an ordinary one.
  const std::vector<event_block_test::Event> events = {{{1, 2, 3, 4, 5}, "Tolo Highway"}, {{6, 7, 8, 9, 10}, ""}};
  Seed("rp_event_items", "plain", event_block_test::build(events, header, false));
  Seed("rp_event_items", "extra", event_block_test::build(events, header, true));
}

// ---- style files ----

// The default style the build wrote into the device tree, and the same
// description compiled under the two older version stamps.
void StyleFiles() {
  Seed("style_symbol", "default", Read(g_device + "/NaviData/quelvardnavisymbol.dll"));
  Seed("style_render", "default", Read(g_device + "/NaviData/quelvardnavirender.dll"));
  const std::vector<uint8_t> bytes = Read(std::string(NAVI_SOURCE_DIR) + "/data/style/default.style");
  const std::string text(bytes.begin(), bytes.end());
  const std::string stamp_line = "stamp 201211131";
  // The place of the stamp line is looked up once in the original text. It holds for both variants
  // because each starts from a fresh copy.
  const size_t at = text.find(stamp_line);
  if (at == std::string::npos) return Fail("default.style has no stamp line");
  for (const char* stamp : {"201012221", "201106131"}) {
    std::string variant = text;
    variant.replace(at, stamp_line.size(), std::string("stamp ") + stamp);
    stylec::CompiledStyle style;
    std::string error;
    // A variant that does not compile ends the function, so the seeds of a later stamp are not
    // written either.
    if (!stylec::compile_style(variant, &style, &error)) return Fail("style " + std::string(stamp) + ": " + error);
    Seed("style_symbol", std::string("stamp_") + stamp, style.symbol_file);
    Seed("style_render", std::string("stamp_") + stamp, style.render_file);
  }
}

// Style tables of a coded-picture file: the seven section entries at the
// offsets the picture service hands, and small tables behind them.
void StyleReload() {
  // The last section entry is at 300 and takes 12 bytes, hence 312 bytes before the first table.
  std::vector<uint8_t> f(312, 0);
  const int32_t places[7] = {216, 228, 240, 252, 264, 276, 300};
  const int record_sizes[7] = {28, 320, 16, 72, 16, 332, 48};
  const int counts[7] = {3, 1, 2, 1, 1, 2, 2};
  for (int p = 0; p < 7; ++p) {
    // The table starts at the current end of the file. The first is at 312 and holds 3 * 28 = 84
    // bytes, so the second starts at 396.
    const size_t at = f.size();
    f.resize(at + size_t(record_sizes[p]) * counts[p], 0);
    for (int i = 0; i < counts[p]; ++i) {
      uint8_t* r = &f[at + size_t(i) * record_sizes[p]];
      for (int b = 0; b < record_sizes[p]; ++b) r[b] = uint8_t(b * 3 + i + p);
      // Two tables get a chosen first word in place of the pattern: the first has the ascending
      // numbers 1101 to 1103, the sixth has 0 and then 0x8000.
      if (p == 0) wr_u32(r, 1101 + i);
      if (p == 5) wr_u32(r, i == 1 ? 0x8000u : 0u);
    }
    // Each entry is three words: a 1, the record count and the table's offset. It is written after
    // the resize, which may have moved the storage.
    wr_i32(&f[places[p]], 1);
    wr_i32(&f[places[p] + 4], counts[p]);
    wr_i32(&f[places[p] + 8], int32_t(at));
  }
  Seed("style_reload", "tables", f);
}

// Label blocks of map layer 22: the synthetic town's, as the compiler writes
// them, read in both layout families and two scales; and one small block whose
// labels list labels of every neighbouring cell.
void LabelBlocks() {
  const mapc::MapModel model = mapc::make_synthetic_town(1);
  std::map<mapc::CellKey, mapc::CellBlocks> cells;
  std::string err;
  if (!mapc::produce_label_layer(model, cells, err)) return Fail("label layer: " + err);
  int n = 0;
  for (const auto& kv : cells) {
    auto it = kv.second.layers.find(mapc::kLayerLabels);
    // The first two cells that have labels are enough. Each is written under three selector bytes,
    // which makes at most six seeds with the same block behind different first bytes.
    if (it == kv.second.layers.end() || n >= 2) continue;
    for (uint8_t selector : {uint8_t{0}, uint8_t{1}, uint8_t{6}}) {
      std::vector<uint8_t> input{selector};
      input.insert(input.end(), it->second.begin(), it->second.end());
      Seed("label_block", "town_" + std::to_string(n) + "_" + std::to_string(selector), input);
    }
    ++n;
  }
  mapc::LabelBlockInput in;
  in.rect = mapc::cell_rect(2, 4160, 1536);
  for (int k = 0; k < 3; ++k) {
    mapc::LabelEntry l;
    l.table = static_cast<mapc::LabelTable>(k);
    l.u = l.v = static_cast<uint16_t>(30000 + 100 * k);
    l.text = u"Label\n" + std::u16string(1, static_cast<char16_t>(u'A' + k));
    if (k == 1)
      for (int i = 0; i < 7; ++i) l.path.push_back({static_cast<uint16_t>(30000 + 300 * i), 30000, 10});
    // Nine references, one for each value of d from 0 to 8, with d from bit 19 on and d % 3 from
    // bit 15 on. For d = 4 that is 4 << 19 | 1 << 15 = 2,129,920.
    for (int d = 0; d < 9; ++d) l.refs.push_back((static_cast<uint32_t>(d) << 19) | (static_cast<uint32_t>(d % 3) << 15));
    in.labels.push_back(l);
  }
  std::vector<uint8_t> input{0};
  const std::vector<uint8_t> block = mapc::write_label_block(in);
  input.insert(input.end(), block.begin(), block.end());
  Seed("label_block", "neighbours", input);
}

// POI layer cells: the synthetic town's, as the compiler writes them.
void PoiCells() {
  const mapc::MapModel model = mapc::make_synthetic_town(1);
  std::map<mapc::CellKey, mapc::CellBlocks> cells;
  mapc::BuildStats stats;
  std::string err;
  if (!mapc::build_cells(model, cells, stats, err)) return Fail("POI cells: " + err);
  int n = 0;
  for (const auto& kv : cells) {
    auto it = kv.second.layers.find(mapc::kLayerPois);
    // n counts the seeds written, not the cells visited, so cells without POIs neither use up one
    // of the three places nor leave a gap in the names.
    if (it == kv.second.layers.end() || it->second.empty() || n >= 3) continue;
    Seed("dyna_poi_cell", "town_" + std::to_string(n++), it->second);
  }
}

// Cells of the 3-D city's model layers: a building, a single tree, a wood set
// out with trees, a pedestrian square, a station (a fetched landmark model) and
// a tower of tagged height (the 3-D city set's layer) in one cell, as the
// compiler writes them.
void CityCells() {
  mapc::MapModel model;
  // Degrees times 3,600,000 give the map's units: 114.19 becomes 411,084,000. The shapes below are
  // all placed relative to this one point.
  const int32_t x = static_cast<int32_t>(114.19 * 3600000), y = static_cast<int32_t>(22.38 * 3600000);
  auto ring = [&](int32_t dx, int32_t dy, int32_t w, int32_t h) {
    // A rectangle as four corners, without repeating the first one at the end. The offsets keep
    // the shapes apart from each other.
    return std::vector<mapc::MapPoint>{{x + dx, y + dy}, {x + dx + w, y + dy}, {x + dx + w, y + dy + h}, {x + dx, y + dy + h}};
  };
  mapc::Area building;
  building.ring = ring(0, 0, 648, 648);
  building.display_class = mapc::kBuildingAreaClass;
  building.height = 20;
  building.name = u"Tower";
  model.areas.push_back(building);
  // The same variable is changed and added again. The model already holds its own copy of the
  // first building, so that one keeps its name and size.
  building.ring = ring(1000, 0, 400, 300);
  building.roof = mapc::kRoofPointed;
  building.name.clear();
  model.areas.push_back(building);
  mapc::Area wood;
  wood.ring = ring(2000, 0, 3000, 2000);
  wood.display_class = 103;
  model.areas.push_back(wood);
  mapc::Area square;
  square.ring = ring(0, 1200, 800, 600);
  square.display_class = mapc::kCitySquareClass;
  square.name = u"Plaza";
  square.source_id = 448900882;
  model.areas.push_back(square);
  model.trees.push_back({x + 1500, y + 900});
  mapc::Area station = model.areas[0];  // a landmark by its kind: a fetched model in the block's landmark table
  station.ring = ring(0, 2000, 900, 400);
  station.name = u"Station";
  station.landmark = station.notable_kind = true;
  station.source_id = 223848687;
  model.areas.push_back(station);
  // Copied from the first building, not from the station, so it does not inherit the landmark
  // marks. Class and height come along with the copy.
  mapc::Area tower = model.areas[0];  // of tagged height: a record of the 3-D city set's layer
  tower.ring = ring(0, 2600, 300, 300);
  tower.name = u"Tower";
  tower.height_tagged = true;
  model.areas.push_back(tower);
  std::map<mapc::CellKey, mapc::CellBlocks> cells;
  mapc::CityStats stats;
  mapc::build_city_models(model, cells, stats);
  std::map<std::string, std::vector<uint8_t>> setFiles;
  mapc::CitySetStats setStats;
  std::string error;
  // Works on the cells that build_city_models has filled, so it must run second. Both layers are
  // then seeded from the same map.
  if (!mapc::build_city_set(model, cells, 5, 9, setFiles, setStats, error)) Fail("city cells: " + error);
  int n = 0;
  for (const auto& kv : cells)
    for (int layer : {mapc::kLayerCityModels, mapc::kLayerCitySet}) {
      auto it = kv.second.layers.find(layer);
      if (it != kv.second.layers.end()) Seed("gl_city_cells", "cell_" + std::to_string(n++), it->second);
    }
  // Without a block Seed would never be called, and the target would be left without seeds
  // unnoticed.
  if (n == 0) Fail("city cells: no block");
}

// Voice packages: one set with texts and clips, and three sets.
void VoicePackages() {
  voicepack::Phrase text;
  text.id = 325;
  text.text = u"前方";
  voicepack::Phrase clip;
  clip.id = 3;
  clip.kind = voicepack::kClipOnly;
  clip.pcm = voicepack::chime_samples();
  // The chime is cut to 400 samples to keep the seed small; a short input leaves the fuzzer more
  // runs for the same time.
  clip.pcm.resize(400);
  // Copied after the clip is cut, so it shares the short sound and adds a text. With the other two
  // this gives a phrase with text, one with a clip and one with both.
  voicepack::Phrase both = clip;
  both.id = 10;
  both.kind = voicepack::kTextAndClip;
  both.text = u"十";
  Seed("voice_package", "one_set", voicepack::package_bytes({voicepack::VoiceSet{1, {text, clip, both}}}));
  // The sets are numbered 4, 2, 1, so a reader cannot take a set's place in the package for its
  // number.
  Seed("voice_package", "three_sets",
       voicepack::package_bytes({voicepack::VoiceSet{4, {text}}, voicepack::VoiceSet{2, {both}},
                                 voicepack::VoiceSet{1, {clip}}}));
}

// UI packages: one with a page of every control class and a day/night table,
// and a loose-file package with its blob beside it.
void UiPackages() {
  // A layout description in the package writer's own text form. It nests elements two levels deep
  // in the list control, has a layer marked as owned, and a second layout, so that more than a
  // flat page is covered.
  const char* every_control = R"(
theme 1000 1001 1002
theme 2000 2001 2002
layout A1
page 16689 A1 800 480 widgets 24
layer 2013001 layMain 0 0 800 480
control button 2012001 btnBack 10 10 100 40
  text_area 14 12 106 48
  style 0 0 24 0
  colours 1 2 3 4
  pressed_image 2 0 1201
  bind 5
control label 2012002 lblTitle 120 10 300 40
  themed
  colours 1000 2000 0 0
  bind 5
control radio 2012003 rbDay 10 60 100 40
  group 3
  check_rect 2 2 16 16
control check 2012004 cbVoice 120 60 100 40
control edit 2012005 edtName 230 60 200 40
control image 2012006 imgLogo 440 60 80 80
  image 2 0 4501
control progress 2012007 pgbLoad 10 150 300 20
  bar_rect 2 2 296 16
control slider 2012008 slVolume 10 180 300 30
control label25 2012009 lblInfo 10 220 300 30
control imagelabel 2012010 lblPic 10 260 300 30
control strip 2012011 strItems 10 300 300 30
  count 3
control custom 2012012 mpvArea 400 300 200 100
control dialog 2012013 dlgTip 200 100 400 200
  element title label 0 lblTip 210 110 380 30
  end
  element button1 button 0 btnYes 220 250 100 40
  end
  mask 3
control list 2012014 lstResults 0 340 700 130
  count 2
  element view itemview 0 vlbResults 0 340 680 130
    element up button 0 btnUp 680 340 20 20
    end
    element thumb label 0 lblThumb 680 360 20 30
    end
  end
layer 2013002 layOverlay 0 0 800 480 owned
control blank 2012015 blkArea 0 0 800 480
layout B02
page 16944 B02 800 480
layer 2013003 layTop 0 0 800 480
control runlist 2012016 lstRun 0 0 800 480
  count 1
control button 2012017 btnOk 0 0 10 10
)";
  uipack::Package p;
  std::string error;
  // The parsed package serves two targets: written to disk with its files for ui_package, and one
  // layout at a time for ui_page.
  if (!uipack::ParseDescription(every_control, &p, &error)) return Fail("ui_package: " + error);
  std::string dir = Work("ui_package");
  if (!uipack::WritePackage(p, dir + "/NaviLayer.lay", &error)) return Fail("ui_package: " + error);
  Seed("ui_package", "every_control.bundle", BundleOf(dir));
  // The page target reads one layout blob.
  for (const uipack::Layout& layout : p.layouts)
    Seed("ui_page", layout.entry + ".blob", uipack::WriteLayoutBlob(layout, &error));
  uipack::Package loose;
  // The first line, "package loose", asks for the form with the layout in a file beside the
  // package. It has a folder of its own, so that the bundle does not pick up files of the first
  // package.
  if (!uipack::ParseDescription("package loose\nlayout M7\npage 19767 M7 800 480\nlayer 2013001 layMain 0 0 800 480\n"
                                "control label 2012001 lblHelp 0 0 100 20\n",
                                &loose, &error))
    return Fail("ui_package: " + error);
  dir = Work("ui_package_loose");
  if (!uipack::WritePackage(loose, dir + "/NaviLayer.lay", &error)) return Fail("ui_package: " + error);
  Seed("ui_package", "loose.bundle", BundleOf(dir));
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_seeds OUT_DIR DEVICE_DIR\n");
    return 2;
  }
  g_out = argv[1];
  g_device = argv[2];
  // The work folder lies inside OUT_DIR, and making it also makes OUT_DIR itself. It is removed at
  // the end so that it is not taken for a target's corpus.
  g_work = g_out + "/.work";
  fs::create_directories(g_work);
  tmq_hml_ResetForTests();
  // The writers report through Fail and return nothing, so each one runs whether or not those
  // before it succeeded.
  TableStore();
  ZipArchives();
  PicturePackages();
  CodedPictures();
  Fonts();
  BitmapFonts();
  PinyinTable();
  MapDataSets();
  MapDataSetWithLevels();
  PoiSearchFiles();
  CrossingFiles();
  ExtraPoiIndex();
  MapDataSetWithSideTables();
  MapDataSetWithJunctionViews();
  DistrictFiles();
  TollTables();
  PredictionFiles();
  ThematicFiles();
  PoiCategoryFiles();
  ExtraPois();
  PictureFiles();
  RoadEventInput();
  RoadBlocks();
  LocParams();
  UdFiles();
  RouteSchemes();
  MultiRoutes();
  ReferenceRoutes();
  AvoidedRoads();
  Itineraries();
  AddressBookFiles();
  TransitFiles();
  HisTrack();
  HisPosition();
  UserCamera();
  OftenUsed();
  RpParamsAndSnapshot();
  RpEventItems();
  StyleFiles();
  StyleReload();
  LabelBlocks();
  PoiCells();
  CityCells();
  VoicePackages();
  UiPackages();
  fs::remove_all(g_work);
  // One failure of any kind is enough for status 1, so a build step notices it; the seeds that
  // could be written are still in place.
  return g_failures == 0 ? 0 : 1;
}
