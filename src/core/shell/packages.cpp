// Data packages mounted at start-up and the data-file checks.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "core/shell/shell.h"
#include "hml/hml_context.h"
#include "hml/hml_file.h"
#include "hml/hml_zip.h"
#include "hml/porting.h"
#include "core/startup/startup.h"
#include "dal/data_path.h"
#include "platform/file.h"

namespace {

// Adds a file's size to the version record's totalKb, rounded down for each file on its own: 2,500
// bytes add 2, and 1,000 bytes add nothing. Sizes of zero or below are skipped, and without a
// version record nothing is counted.
void AddSizeKb(const char* path) {
  TmqHmiVersionRecord* v = tmq_hmi_Version();
  if (!v) return;
  const int64_t size = plat::file_size(path);
  if (size > 0) v->totalKb += static_cast<uint32_t>(size / 1024);
}

// "<folder>\<name>.ndz" and its companion "<folder>\<name>_ndz.idx".
int MountNamed(const char* folder, const char* stem, bool addSize, int repair) {
  char package[512], companion[512];
  std::snprintf(package, sizeof(package), "%s%s%s.ndz", folder, "\\", stem);
  std::snprintf(companion, sizeof(companion), "%s%s%s_ndz.idx", folder, "\\", stem);
  // The size is counted before the mount is tried, so a package that then fails to mount is still
  // in the total.
  if (addSize) AddSizeKb(package);
  return tmq_hmi_MountPackage(package, companion, repair);
}

int Repair() { return tmq_hmi_CfgU8(hmi_cfg::kRepairIndexes); }

}  // namespace

// Tries the package with its companion first. Without repair, any failure falls back to mounting
// the package alone, and that status is the answer. With repair, only a stale companion is rebuilt
// and mounted again; other failures are returned as they came.
int tmq_hmi_MountPackage(const char* package, const char* companion, int repair) {
  int status = tmq_hml_MountArchiveWithCompanion(package, companion);
  if (status == 0) return 0;
  if (!repair) return tmq_hml_MountArchiveFile(package);
  if (status != TQHML_ERR_COMPANION_STALE) return status;
  if (int r = tmq_port_BuildArchiveIndex(package, companion); r != 0) return r;
  // Only a failure after a rebuild becomes TMQ_HMI_MOUNT_FAILED here, the one status on which the
  // package loops below stop.
  return tmq_hml_MountArchiveWithCompanion(package, companion) == 0 ? 0 : TMQ_HMI_MOUNT_FAILED;
}

// With nvddMode, mounts the nvdd_ packages of the folder and stops at the first failure. Without
// it nothing is mounted: the pass only builds missing companions, and only when repair is set. The
// answer stays -1 when no entry was handled.
int tmq_hmi_MountNdzPackages(const char* folder, int nvddMode, int repair) {
  // The total restarts here, so this scan has to run before the mounts that add to it; sizes
  // counted earlier are lost.
  if (TmqHmiVersionRecord* v = tmq_hmi_Version()) v->totalKb = 0;
  int result = -1;
  char pattern[512];
  std::snprintf(pattern, sizeof(pattern), "%s%s%s", folder ? folder : "", "\\", nvddMode ? "nvdd_*.ndz" : "*.ndz");
  const std::vector<plat::FindData> entries = plat::list_directory(pattern);
  if (entries.empty()) return -1;
  for (const plat::FindData& e : entries) {
    if (e.name == "." || e.name == "..") continue;
    if (e.attributes == 0x10) continue;  // a folder
    char package[512];
    std::snprintf(package, sizeof(package), "%s%s%s", folder, "\\", e.name.c_str());
    std::string companion = package;
    // The extension gives way to the companion's ending: "nvdd_1.ndz" becomes "nvdd_1_ndz.idx",
    // the same form MountNamed builds.
    const size_t dot = companion.find_last_of('.');
    if (dot != std::string::npos) companion.resize(dot);
    companion += "_ndz.idx";
    const bool present = plat::file_exists(companion.c_str());
    if (!present && repair) {
      if (nvddMode) return result;
      result = tmq_port_BuildArchiveIndex(package, companion.c_str());
      continue;
    }
    if (nvddMode) {
      AddSizeKb(package);
      result = tmq_hmi_MountPackage(package, companion.c_str(), repair);
      if (result != 0) return result;
    }
  }
  return result;
}

// This package's size is not added to totalKb.
int tmq_hmi_MountCustomPackage() {
  const char* root = tmq_hmi_CfgText(hmi_cfg::kProgramRoot);
  char package[512], companion[512];
  std::snprintf(package, sizeof(package), "%s%scustom1.npz", root, "\\");
  std::snprintf(companion, sizeof(companion), "%s%scustom1_npz.idx", root, "\\");
  return tmq_hmi_MountPackage(package, companion, Repair());
}

int tmq_hmi_MountProPackages() {
  const char* root = tmq_hmi_CfgText(hmi_cfg::kDataRoot);
  // Runs first because it zeroes totalKb. Other non-zero answers, such as -1 for a folder without
  // nvdd packages, do not stop the sequence.
  if (tmq_hmi_MountNdzPackages(root, 1, Repair()) == TMQ_HMI_MOUNT_FAILED) return TMQ_HMI_MOUNT_FAILED;
  int status = 0;
  for (const char* stem : {"pro", "pro1", "pro3", "pro2"}) {
    // Passing false keeps these packages out of totalKb, unlike the group that follows.
    status = MountNamed(root, stem, false, Repair());
    if (status == TMQ_HMI_MOUNT_FAILED) return status;
  }
  for (const char* stem : {"data1", "copoi", "poiex", "data4", "data5"}) {
    status = MountNamed(root, stem, true, Repair());
    if (status == TMQ_HMI_MOUNT_FAILED) return status;
  }
  return status;
}

int tmq_hmi_MountDataPackages() {
  const char* root = tmq_hmi_CfgText(hmi_cfg::kDataRoot);
  static const char* const kStems[] = {"data2", "data3", "3d_a0", "3d_a1", "3d_a0e", "rjv", "dynmap", "patches"};
  int status = 0;
  for (const char* stem : kStems) {
    status = MountNamed(root, stem, true, Repair());
    if (status == TMQ_HMI_MOUNT_FAILED && std::strcmp(stem, "patches") != 0) return status;
  }
  return status;
}

// Opens the file through tmq_hmi_OpenResource, so a member of a mounted package counts as present
// too. The result can therefore depend on which packages are mounted by then.
int tmq_hmi_CheckFilePresent(const char* folder, const char* name) {
  char path[512];
  std::snprintf(path, sizeof(path), "%s%s%s", folder ? folder : "", "\\", name ? name : "");
  TmqHmlFile* f = tmq_hmi_OpenResource(path);
  if (!f) return 0;
  tmq_hml_CloseLocked(f);
  return 1;
}

// Compares the first seven characters, case included: "navimapb.qvd" matches, "NAVIMAP.QVD" does
// not, and null gives false.
bool tmq_hmi_IsMapFileName(const char* name) {
  return name && std::strncmp(name, "navimap", 7) == 0;
}

int tmq_hmi_CheckMapFiles(char* text, int capacity, const char** missing, bool voiceData) {
  const char* root = tmq_hmi_CfgText(hmi_cfg::kDataRoot);
  static const char* const kMaps[] = {"navimap.qvd", "navimapa.qvd", "navimapb.qvd", "navimape.qvd"};
  // Editions 0 to 3 pick the map file by index, so 2 gives "navimapb.qvd"; any higher value falls
  // back to "navimap.qvd".
  const uint8_t edition = tmq_hmi_CfgU8(hmi_cfg::kMapEdition);
  // The map entry must stay last, because the map-set check after the loop takes the final
  // element.
  const struct {
    const char* file;
    const char* message;
  } kChecks[] = {
      {"vavidede.qvd", "缺少电子眼数据文件，系统不能正常运行！"},
      {"VOICEWAVE.VPK", "缺少声音文件，系统不能正常运行！"},
      {"dic1.irf", "缺少字体文件，系统不能正常运行！"},
      {kMaps[edition <= 3 ? edition : 0], "地图文件不匹配,系统不能正常运行！"},
  };
  for (const auto& c : kChecks) {
    if (!voiceData && !tmq_hmi_IsMapFileName(c.file)) {
      if (!tmq_hmi_CheckFilePresent(root, c.file)) tmq_sys_Log("map-file check: %s is missing", c.file);
      continue;
    }
    if (!tmq_hmi_CheckFilePresent(root, c.file)) {
      tmq_sys_Log("map-file check: %s is missing", c.file);
      if (text && capacity > 0) tmq_hmi_ToGbk(c.message, text, capacity);
      // The pointer stays valid after the return, since it refers to a string literal and not to
      // the local table.
      if (missing) *missing = c.file;
      return TMQ_HMI_MAP_FILES_MISSING;
    }
  }
  // A map set that is there but damaged, cut short or installed only in part
  // would show an empty map: it stops the start-up as a missing one does.
  const auto& map = kChecks[std::size(kChecks) - 1];
  TmqDalSetFault fault;
  if (tmq_dal_check_map_set(root, map.file, &fault) != 0) {
    // Static because the caller reads the name after fault has gone out of scope. The next damaged
    // set overwrites it, so a caller that keeps the name must copy it.
    static char faulty[sizeof fault.file];
    std::snprintf(faulty, sizeof(faulty), "%s", fault.file);
    tmq_sys_Log("map-file check: %s: %s", faulty, fault.problem);
    if (text && capacity > 0) tmq_hmi_ToGbk(map.message, text, capacity);
    if (missing) *missing = faulty;
    return TMQ_HMI_MAP_FILES_MISSING;
  }
  return 0;
}

// Returns the summed size in KB of the listed data files; a missing one adds nothing and raises no
// error. The sum is separate from totalKb.
uint32_t tmq_hmi_CheckDataPaths() {
  const char* root = tmq_hmi_CfgText(hmi_cfg::kDataRoot);
  uint32_t kb = 0;
  auto add = [&kb](const std::string& path) {
    const int64_t size = plat::file_size(path.c_str());
    if (size > 0) kb += static_cast<uint32_t>(size / 1024);
  };
  const std::string base = std::string(root) + "\\";
  for (const char* name : {"navibg.qvd", "navidist.qvd", "navigdc.qvd", "naviimg21.qvd", "navilane.qvd", "navilid.qvd",
                           "navinoti.qvd", "navipoi1.qvd", "navipoi.qvd", "navirdex.qvd", "naviroad.qvd",
                           "NAVISUB.QVD", "newtato.nlx"})
    add(base + name);
  // The listing gives bare names, so the folder is put in front again before the size is read.
  for (const plat::FindData& e : plat::list_directory((base + "poi_data\\*.qvd").c_str()))
    add(base + "poi_data\\" + e.name);
  add(base + "extrapoi.cdt");
  add(base + "extrapoi.cdx");
  for (const plat::FindData& e : plat::list_directory((base + "patches\\*.*").c_str())) add(base + "patches\\" + e.name);
  return kb;
}
