// The thematic data. The block holds, in order: the header copy, the
// deciphered province table, the current province's projects, cities and
// point results, the description buffer, and the project and point row
// lists. Every count and offset from the file is bounded by the block's
// capacities and the file's size, and a province's tables are cleared before
// they are read, so a short file leaves zeros, never an earlier province's
// data.
#include "hmi/thematic/thematic_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/shell.h"
#include "core/startup.h"
#include "dal/aux_db.h"
#include "hmi/params/param_files.h"
#include "hmi/settings/settings_fields.h"
#include "poi/module.h"
#include "util/byte_io.h"
#include "util/des.h"
#include "util/textconv.h"
#include "util/zcode.h"

namespace F = thematic_file;

namespace {

constexpr size_t kTextUnits = 1024;
constexpr int32_t kDefaultDistrict = 10000;
constexpr int16_t kLevelProvince = 1, kLevelCity = 2;
constexpr uint64_t kBlockLimit = 64u << 20;  // capacities beyond this are a damaged header
constexpr size_t kResultSize = sizeof(TmqPoiResult);
static_assert(kResultSize == 108, "point results are 108-byte records");
constexpr uint64_t kBlockExtra = 2124;

// The size_t members are byte offsets from the start of the block, and end is the first byte after
// the last list. Loading compares end, not blockSize, with the size it is given.
struct Layout {
  int32_t projectCapacity = 0, pointCapacity = 0, cityCapacity = 0, provinceTableSize = 0, provinceCount = 0;
  int32_t provinceTable = 0;
  size_t provinces = 0, projects = 0, cities = 0, results = 0, text = 0, projectList = 0, pointList = 0, end = 0;
  uint32_t blockSize = 0;  // what the data blocks reserve for the file
};

// State of the loaded file, shared by the functions below. current is the province whose tables
// fill the block, or -1 when the next selection must read them. The counts tell how many records
// of each table are valid; the row lists hold indices into those tables.
struct State {
  void* file = nullptr;
  int64_t fileSize = 0;
  uint8_t* block = nullptr;
  Layout l;
  int32_t current = -1;  // province index
  int32_t projectCount = 0;
  int32_t cityCount = 0;
  int32_t resultCount = 0;
  int32_t projectRows = 0, pointRows = 0;
  int32_t pairs[F::kMaxPairs] = {};
  int32_t pairCount = 0;
  int32_t reads = 0;
} g;

int32_t poi_district_at_level(int32_t code, int32_t level) {
  int32_t out = -1;
  return tmq_poi_GetDistrictAtLevel(code, level, &out) == 0 ? out : -1;
}
bool poi_district_info(int32_t code, TmqDistrictInfo* out) { return tmq_poi_GetDistrictInfo(code, out, nullptr) == 0; }
bool zcode_place(const char* zcode, int32_t* x, int32_t* y) { return tmq_zcode_ToPlace(zcode, x, y) == 0; }

TmqThematicServices default_services() {
  TmqThematicServices s{};
  s.districtAtLevel = poi_district_at_level;
  s.districtInfo = poi_district_info;
  s.zcodeToPlace = zcode_place;
  s.regionMissing = nullptr;
  return s;
}

TmqThematicServices g_services = default_services();

uint8_t* settings_rw() { return tmq_hmi_Params().settings; }

// Reads all n bytes or returns false. The offset is checked before the subtraction, so the
// remaining size is not negative: in a file of 1000 bytes, 20 bytes at 990 are refused because
// only 10 remain. g.file and g.fileSize must be set first.
bool read_at(int64_t offset, void* to, size_t n) {
  if (!g.file || offset < 0 || offset > g.fileSize || static_cast<int64_t>(n) > g.fileSize - offset) return false;
  ++g.reads;
  return tmq_ui_FileSeek(g.file, static_cast<int32_t>(offset), SEEK_SET) == 0 && tmq_ui_FileRead(to, 1, n, g.file) == n;
}

// Whole records from offset, as many as the file holds up to count.
int32_t read_records(int64_t offset, int32_t count, size_t size, uint8_t* to) {
  // The header lies at offset 0, so a zero offset counts as no table.
  if (count <= 0 || offset <= 0 || offset >= g.fileSize) return 0;
  // A partial record at the end is dropped: 250 bytes left and 100-byte records give 2, even when
  // count is 5.
  const int64_t fit = (g.fileSize - offset) / static_cast<int64_t>(size);
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, fit));
  return n > 0 && read_at(offset, to, static_cast<size_t>(n) * size) ? n : 0;
}

// Checks the header and turns its capacities into offsets. l may be partly filled when the result
// is false, so use it only after true.
bool layout_of(const uint8_t* header, Layout* l) {
  const ByteSpan h{header, F::kHeaderSize};
  if (h.i32(F::kHdrMagic) != F::kMagic) return false;
  l->projectCapacity = h.i32(F::kHdrProjectCapacity);
  l->pointCapacity = h.i32(F::kHdrPointCapacity);
  l->cityCapacity = h.i32(F::kHdrCityCapacity);
  l->provinceTableSize = h.i32(F::kHdrProvinceTableSize);
  l->provinceCount = h.i32(F::kHdrProvinceCount);
  l->provinceTable = h.i32(F::kHdrProvinceTable);
  // Negative values must be refused before the sum below, where they would turn into huge unsigned
  // numbers. The province table must also have room for its records: 34 provinces need at least
  // 5168 bytes.
  if (l->projectCapacity < 0 || l->pointCapacity < 0 || l->cityCapacity < 0 || l->provinceCount < 0 ||
      l->provinceTableSize < 0 || static_cast<int64_t>(l->provinceTableSize) < int64_t{l->provinceCount} * 152)
    return false;
  // Summed in 64 bits so that large capacities cannot wrap round to a small size; a sum within the
  // limit also fits blockSize. Each point reserves 120 bytes, of which its result takes 108 and
  // its row entry 4.
  const uint64_t size = 204ull * l->projectCapacity + 120ull * l->pointCapacity + 136ull * l->cityCapacity +
                        static_cast<uint64_t>(l->provinceTableSize) + kBlockExtra;
  if (size > kBlockLimit) return false;
  l->blockSize = static_cast<uint32_t>(size);
  size_t at = F::kHeaderSize;
  l->provinces = at;
  at += F::kProvinceSize * static_cast<size_t>(l->provinceCount);
  l->projects = at;
  at += F::kProjectSize * static_cast<size_t>(l->projectCapacity);
  l->cities = at;
  at += F::kCitySize * static_cast<size_t>(l->cityCapacity);
  l->results = at;
  at += kResultSize * static_cast<size_t>(l->pointCapacity);
  l->text = at;
  at += kTextUnits * 2;
  l->projectList = at;
  at += 4 * static_cast<size_t>(l->projectCapacity);
  l->pointList = at;
  at += 4 * static_cast<size_t>(l->pointCapacity);
  l->end = at;
  return true;
}

void* open_file(const uint8_t* config, int64_t* size) {
  if (!config) return nullptr;
  // strnlen stops at the field's end, so a root that fills the field without a NUL does not run
  // into the next one.
  const std::string root(reinterpret_cast<const char*>(config + hmi_cfg::kProgramRoot),
                         strnlen(reinterpret_cast<const char*>(config + hmi_cfg::kProgramRoot), hmi_cfg::kRootSize));
  void* f = tmq_ui_FileOpen((root + "\\" + kThematicFileName).c_str(), "rb");
  if (f && size) {
    tmq_ui_FileSeek(f, 0, SEEK_END);
    *size = tmq_ui_FileTell(f);
    tmq_ui_FileSeek(f, 0, SEEK_SET);
  }
  return f;
}

ByteSpan province(int32_t i) {
  if (!g.block || i < 0 || i >= g.l.provinceCount) return ByteSpan();
  return ByteSpan{g.block + g.l.provinces + F::kProvinceSize * static_cast<size_t>(i), F::kProvinceSize};
}
// Bounded by the number of projects read, not by the capacity, so the cleared slots behind them
// are not handed out.
ByteSpan project(int32_t i) {
  if (!g.block || i < 0 || i >= g.projectCount) return ByteSpan();
  return ByteSpan{g.block + g.l.projects + F::kProjectSize * static_cast<size_t>(i), F::kProjectSize};
}
TmqPoiResult* results() { return g.block ? reinterpret_cast<TmqPoiResult*>(g.block + g.l.results) : nullptr; }
int32_t* project_list() { return g.block ? reinterpret_cast<int32_t*>(g.block + g.l.projectList) : nullptr; }
int32_t* point_list() { return g.block ? reinterpret_cast<int32_t*>(g.block + g.l.pointList) : nullptr; }

// Binary search: the province table has to be in ascending order of code, or codes it holds may
// not be found.
int32_t find_province(int32_t code) {
  int32_t lo = 0, hi = g.l.provinceCount - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t c = province(mid).i32(F::kProvCode);
    if (c == code) return mid;
    if (c < code)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

int16_t level_of(int32_t code) {
  TmqDistrictInfo info{};
  return g_services.districtInfo && g_services.districtInfo(code, &info) ? info.level : 0;
}

// A code without a province, or a missing service, makes the code count as its own province.
int32_t province_of(int32_t code) {
  const int32_t p = g_services.districtAtLevel ? g_services.districtAtLevel(code, kLevelProvince) : -1;
  return p == -1 || p == 0 ? code : p;
}

// Appends one point; the caller must have checked that resultCount is below the point capacity.
// class_code takes the project id, by which tmq_hmi_FilterProjectPoints picks points, and handle
// keeps the record's file offset.
void add_result(const TmqThematicPoint& pt, int32_t projectId, int64_t recordOffset) {
  TmqPoiResult r{};
  r.class_code = static_cast<uint32_t>(projectId);
  char gbk[F::kPtZcodeUnits * 2 + 2] = {};
  tmq_port_WcsToGbk(pt.zcode, gbk, sizeof gbk);
  if (g_services.zcodeToPlace) g_services.zcodeToPlace(gbk, &r.x, &r.y);
  r.district = pt.district;
  std::memcpy(r.name, pt.name, sizeof r.name);
  r.name[F::kNameUnits - 1] = 0;
  r.score = -1;  // not measured yet
  r.handle = static_cast<int32_t>(recordOffset);
  // The point id sits above the low four bits: id 5 becomes 80. tmq_hmi_FindThematicPoint shifts
  // it back to compare.
  r.kind = static_cast<uint32_t>(pt.id) << 4;
  std::memcpy(&results()[g.resultCount++], &r, sizeof r);
}

// units must be at least 1. The NUL replaces the last unit, so a field filled to its end loses its
// last character.
void copy_units(char16_t* to, const uint8_t* from, size_t units) {
  for (size_t i = 0; i < units; ++i) to[i] = static_cast<char16_t>(rd_u16(from + 2 * i));
  to[units - 1] = 0;
}

}  // namespace

TmqThematicServices& tmq_hmi_ThematicServices() { return g_services; }
void tmq_hmi_ResetThematicServices() { g_services = default_services(); }

TmqThematicPoint tmq_hmi_ParseThematicPoint(const uint8_t* r) {
  TmqThematicPoint p;
  copy_units(p.name, r + F::kPtName, F::kNameUnits);
  p.id = rd_i32(r + F::kPtId);
  copy_units(p.address, r + F::kPtAddress, F::kPtAddressUnits);
  copy_units(p.zcode, r + F::kPtZcode, F::kPtZcodeUnits);
  p.district = rd_i32(r + F::kPtDistrict);
  copy_units(p.phones, r + F::kPtPhones, F::kPtPhoneUnits);
  p.textOffset = rd_i32(r + F::kPtText);
  p.textBytes = rd_i32(r + F::kPtTextBytes);
  p.pictureOffset = rd_i32(r + F::kPtPicture);
  p.pictureBytes = rd_i32(r + F::kPtPictureBytes);
  return p;
}

void* tmq_hmi_OpenThematicFile(const uint8_t* config) { return open_file(config, nullptr); }

// Uses a file handle of its own and leaves the loaded state alone, so it can be called before the
// block exists.
uint32_t tmq_hmi_GetThematicDataSize(const uint8_t* config) {
  int64_t size = 0;
  void* f = open_file(config, &size);
  if (!f) return 0;
  uint8_t header[F::kHeaderSize] = {};
  const bool read = size >= static_cast<int64_t>(F::kHeaderSize) && tmq_ui_FileRead(header, 1, sizeof header, f) == sizeof header;
  tmq_ui_FileClose(f);
  Layout l;
  return read && layout_of(header, &l) ? l.blockSize : 0;
}

// Closes the file and forgets the block without releasing it; that memory stays the caller's. The
// read counter starts again at 0.
int tmq_hmi_FreeThematicData() {
  if (g.file) tmq_ui_FileClose(g.file);
  g = State{};
  return 0;
}

bool tmq_hmi_ThematicLoaded() { return g.file != nullptr && g.block != nullptr; }

int tmq_hmi_LoadThematicData(uint8_t* block, uint32_t size) {
  const uint8_t* config = tmq_hmi_Params().config;
  // These checks come before the old data is dropped, so a call refused here leaves an earlier
  // load in place.
  if (!config || config[hmi_cfg::kThematicData] == 0 || !block) return 0;
  tmq_hmi_FreeThematicData();
  g.file = open_file(config, &g.fileSize);
  uint8_t header[F::kHeaderSize] = {};
  Layout l;
  // The test of end against size keeps the areas inside the caller's block, and nothing is written
  // to the block before it. read_at needs the handle and size that were just stored in g.
  if (!g.file || !read_at(0, header, sizeof header) || !layout_of(header, &l) || l.end > size) {
    tmq_hmi_FreeThematicData();
    return 0;
  }
  std::memset(block, 0, l.end);
  g.block = block;
  g.l = l;
  std::memcpy(block, header, sizeof header);
  uint8_t sealed[F::kProvinceSize];
  for (int32_t i = 0; i < l.provinceCount; ++i) {
    uint8_t* to = block + l.provinces + F::kProvinceSize * static_cast<size_t>(i);
    // Each record is deciphered separately, straight into the block; one that cannot be read stays
    // zero from the memset above.
    if (read_at(int64_t{l.provinceTable} + int64_t{152} * i, sealed, sizeof sealed))
      tmq_des_Cipher(to, sealed, static_cast<int32_t>(sizeof sealed));
  }
  // An unset thematic district becomes the first province that has projects. This must run before
  // tmq_hmi_GetThematicCode, which would otherwise fill the field from the search district or with
  // 10000.
  if (uint8_t* s = settings_rw(); s && rd_i32(s + hmi_settings::kDistrict2) <= 0) {
    for (int32_t i = 0; i < l.provinceCount; ++i)
      if (province(i).i32(F::kProvProjectCount) > 0) {
        wr_i32(s + hmi_settings::kDistrict2, province(i).i32(F::kProvCode));
        break;
      }
  }
  // The result is not checked: loading succeeds even when the province table lacks the code, and
  // then no province is current.
  tmq_hmi_SelectThematicProvince(tmq_hmi_GetThematicProvinceCode());
  return 1;
}

int32_t tmq_hmi_GetThematicCode() {
  uint8_t* s = settings_rw();
  if (!s) return kDefaultDistrict;
  // The fallback is written to the settings, so later changes of the search district no longer
  // affect the thematic one.
  if (rd_i32(s + hmi_settings::kDistrict2) <= 0) {
    const int32_t search = rd_i32(s + hmi_settings::kDistrict);
    wr_i32(s + hmi_settings::kDistrict2, search > 0 ? search : kDefaultDistrict);
  }
  return rd_i32(s + hmi_settings::kDistrict2);
}

void tmq_hmi_SetThematicCode(int32_t code) {
  if (uint8_t* s = settings_rw()) wr_i32(s + hmi_settings::kDistrict2, code);
}

int32_t tmq_hmi_GetThematicProvinceCode() { return province_of(tmq_hmi_GetThematicCode()); }

// Replaces the block's tables with one province's: projects and cities in one read each, then the
// points record by record, project after project. Rows and pointers taken for the earlier province
// no longer apply.
int32_t tmq_hmi_SelectThematicProvince(int32_t code) {
  if (!tmq_hmi_ThematicLoaded()) return -1;
  if (g.current >= 0 && province(g.current).i32(F::kProvCode) == code) return g.projectCount;
  // Forgotten before the lookup, so after an unknown code even the former province is read anew.
  g.current = -1;
  const int32_t index = find_province(code);
  if (index < 0) return -1;
  g.current = index;
  const ByteSpan p = province(index);
  // The tables are cleared first: a short read leaves zeros.
  std::memset(g.block + g.l.projects, 0, F::kProjectSize * static_cast<size_t>(g.l.projectCapacity));
  std::memset(g.block + g.l.cities, 0, F::kCitySize * static_cast<size_t>(g.l.cityCapacity));
  // The rows are indices into the tables being replaced, so the filters have to run again.
  g.projectRows = g.pointRows = 0;
  g.projectCount = read_records(p.i32(F::kProvProjects), std::min(g.l.projectCapacity, p.i32(F::kProvProjectCount)),
                                F::kProjectSize, g.block + g.l.projects);
  g.cityCount = read_records(p.i32(F::kProvCities), std::min(g.l.cityCapacity, p.i32(F::kProvCityCount)), F::kCitySize,
                             g.block + g.l.cities);
  // The old results are not cleared; readers stop at this count instead.
  g.resultCount = 0;
  uint8_t record[F::kPointSize];
  for (int32_t j = 0; j < g.projectCount && g.resultCount < g.l.pointCapacity; ++j) {
    const ByteSpan pr = project(j);
    const int32_t points = pr.i32(F::kProjPointCount);
    const int64_t first = pr.i32(F::kProjPoints);
    for (int32_t k = 0; k < points && g.resultCount < g.l.pointCapacity; ++k) {
      const int64_t at = first + int64_t{F::kPointSize} * k;
      // A point that cannot be read ends this project's points, and the outer loop goes on with
      // the next project.
      if (first <= 0 || !read_at(at, record, sizeof record)) break;
      add_result(tmq_hmi_ParseThematicPoint(record), pr.i32(F::kProjId), at);
    }
  }
  return g.projectCount;
}

// Reads the file at each call into one shared list, keeping the first integer of each pair. The
// pointer from tmq_hmi_ProjectDistricts therefore shows the project read last.
int32_t tmq_hmi_ReadProjectDistricts(int32_t index) {
  g.pairCount = 0;
  const ByteSpan pr = project(index);
  if (!g.file || pr.size == 0) return 0;
  const int32_t count = pr.i32(F::kProjPairCount);
  const int32_t offset = pr.i32(F::kProjPairs);
  if (count <= 0 || offset <= 0) return 0;
  uint8_t bytes[F::kMaxPairs * F::kPairSize];
  const int32_t n = read_records(offset, std::min<int32_t>(count, F::kMaxPairs), F::kPairSize, bytes);
  for (int32_t i = 0; i < n; ++i) g.pairs[i] = rd_i32(bytes + F::kPairSize * static_cast<size_t>(i));
  g.pairCount = n;
  return n;
}

const int32_t* tmq_hmi_ProjectDistricts() { return g.pairs; }

// Lists a province's projects, or for a city those whose district list holds its code, which takes
// a file read per project. It selects the province on the way, so the point results change too.
int32_t tmq_hmi_FilterThematicProjects(int32_t code, bool skipHidden) {
  g.projectRows = 0;
  if (!tmq_hmi_ThematicLoaded()) return 0;
  const int16_t level = level_of(code);
  const int32_t provinceCode = level == kLevelProvince ? code : province_of(code);
  if (tmq_hmi_SelectThematicProvince(provinceCode) <= 0) return 0;
  // Tested after the selection, so a code of another level can still switch the province but lists
  // no projects.
  if (level != kLevelProvince && level != kLevelCity) return 0;
  int32_t* rows = project_list();
  for (int32_t j = 0; j < g.projectCount && g.projectRows < g.l.projectCapacity; ++j) {
    if (skipHidden && project(j).i32(F::kProjId) == F::kHiddenProjectId) continue;
    if (level == kLevelCity) {
      const int32_t n = tmq_hmi_ReadProjectDistricts(j);
      if (std::find(g.pairs, g.pairs + n, code) == g.pairs + n) continue;
    }
    rows[g.projectRows++] = j;
  }
  return g.projectRows;
}

int32_t tmq_hmi_GetFilteredProject(int32_t row) {
  return row >= 0 && row < g.projectRows ? project_list()[row] : -1;
}

// Searches the current province's results and selects nothing, so the province must be selected
// first. -1 means there was nothing to search, 0 that no point matched.
int32_t tmq_hmi_FilterProjectPoints(int32_t projectId, int32_t code, int32_t* count) {
  g.pointRows = 0;
  if (count) *count = 0;
  if (projectId <= 0 || !tmq_hmi_ThematicLoaded() || g.resultCount <= 0) return -1;
  const int16_t level = level_of(code);
  int32_t* rows = point_list();
  const TmqPoiResult* r = results();
  for (int32_t i = 0; i < g.resultCount; ++i) {
    if (static_cast<int32_t>(r[i].class_code) != projectId) continue;
    // A province-level code keeps all the project's points; any other level needs the exact
    // district, so code 440300 drops a point whose district is 440305.
    if (level != kLevelProvince && r[i].district != code) continue;
    rows[g.pointRows++] = i;
  }
  if (count) *count = g.pointRows;
  return g.pointRows;
}

// The pointer leads into the block, where the next province selection may overwrite the record.
const TmqPoiResult* tmq_hmi_GetThematicPoint(int32_t row) {
  if (row < 0) row = row == -1 ? 0 : -row;
  if (!tmq_hmi_ThematicLoaded() || row >= g.pointRows) return nullptr;
  return &results()[point_list()[row]];
}

// Climbs to the top district and selects it, which empties the row lists when its tables have to
// be read. The first match is copied to out; count only has to be positive.
int tmq_hmi_FindThematicPoint(const int32_t* detail, int32_t code, int32_t* found, TmqPoiResult* out, int32_t count) {
  constexpr int kPointIdWord = 8;
  if (found) *found = 0;
  if (!detail || code <= 0 || !out || count <= 0 || !tmq_hmi_ThematicLoaded()) return 0;
  // Up to the top district; the walk is bounded in case the tree loops.
  for (int depth = 0; depth < 8; ++depth) {
    TmqDistrictInfo info{};
    if (!g_services.districtInfo || !g_services.districtInfo(code, &info) || info.parent < 1) break;
    code = info.parent;
  }
  tmq_hmi_SelectThematicProvince(code);
  const uint32_t id = static_cast<uint32_t>(detail[kPointIdWord]);
  // The id is masked to 28 bits because the shift by four in kind drops its top four.
  for (int32_t i = 0; i < g.resultCount; ++i)
    if ((results()[i].kind >> 4) == (id & 0x0FFFFFFFu)) {
      *out = results()[i];
      if (found) *found = 1;
      return 1;
    }
  return 0;
}

// Parses records straight from the file and leaves the block's tables alone. A short file is not
// an error: the result is 0 and read tells how many records arrived.
int tmq_hmi_ReadThematicRecords(int32_t offset, int32_t count, TmqThematicPoint* out, int32_t max, int32_t* read) {
  if (read) *read = 0;
  if (!g.file || !out || count <= 0) return -1;
  const int32_t n = std::min({count, g.l.pointCapacity, max});
  uint8_t record[F::kPointSize];
  int32_t done = 0;
  while (done < n && read_at(int64_t{offset} + int64_t{F::kPointSize} * done, record, sizeof record))
    out[done++] = tmq_hmi_ParseThematicPoint(record);
  if (read) *read = done;
  return 0;
}

// Lengths are in bytes and no NUL is added. A request past the end is shortened: 500 bytes wanted
// at 200 before the end give 200.
int32_t tmq_hmi_ReadThematicText(int32_t offset, int32_t length, void* buffer, int32_t max) {
  if (!g.file || !buffer || length <= 0 || max <= 0 || offset <= 0 || offset >= g.fileSize) return 0;
  const int64_t n = std::min<int64_t>({length, max, g.fileSize - offset});
  return read_at(offset, buffer, static_cast<size_t>(n)) ? static_cast<int32_t>(n) : 0;
}

int32_t tmq_hmi_ThematicProvinceCount() { return g.block ? g.l.provinceCount : 0; }
const uint8_t* tmq_hmi_ThematicProvince(int32_t index) { return province(index).data; }
int32_t tmq_hmi_ThematicProjectCount() { return g.projectCount; }
const uint8_t* tmq_hmi_ThematicProject(int32_t index) { return project(index).data; }
int32_t tmq_hmi_ThematicCityCount() { return g.cityCount; }
const uint8_t* tmq_hmi_ThematicCity(int32_t index) {
  if (!g.block || index < 0 || index >= g.cityCount) return nullptr;
  return g.block + g.l.cities + F::kCitySize * static_cast<size_t>(index);
}
int32_t tmq_hmi_ThematicResultCount() { return g.resultCount; }

// Changes the city table alone; the projects and point results stay those of the earlier
// selection.
int32_t tmq_hmi_ReadThematicCities(int32_t index) {
  const ByteSpan p = province(index);
  if (p.size == 0) return 0;
  // The city table now holds this province's cities, not the current one's.
  std::memset(g.block + g.l.cities, 0, F::kCitySize * static_cast<size_t>(g.l.cityCapacity));
  g.cityCount = read_records(p.i32(F::kProvCities), std::min(g.l.cityCapacity, p.i32(F::kProvCityCount)), F::kCitySize,
                             g.block + g.l.cities);
  if (index != g.current) g.current = -1;  // the next selection reads its own cities again
  return g.cityCount;
}

// Zeroed at load and left alone by province selections.
char16_t* tmq_hmi_ThematicText() { return g.block ? reinterpret_cast<char16_t*>(g.block + g.l.text) : nullptr; }
int32_t tmq_hmi_ThematicReads() { return g.reads; }
