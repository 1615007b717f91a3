// Writes a map data set in map-file form from the blocks of its cells:
//
//   NAVIMAP.QVD   package header (2048 bytes: data version, scramble type,
//                 header format 3, grid flag, sub-file entries, sub-file type
//                 table, check block place), the scrambled check block behind
//                 it and an empty update list;
//   MAPAREA.QVD   sub-file of type 0: layers 0 (areas, lines) and 1 (POIs);
//   MAPROAD.QVD   sub-file of type 1: layers 2 (display roads; at levels 1
//                 and 2 one record per road-network link), 3 (place points;
//                 at levels 1 and 2 also the network tables) and a third slot
//                 for layer 4 or 5 (layer 5: the road network's topology);
//   MAPEXTRA.QVD  sub-file of type 2: layer 6 (no units yet), written when
//                 some level-2 cell is split (below). Its level index repeats
//                 the road file's level-2 cells and their sub-level flags: the
//                 engine lists display-road cells from this index (without
//                 one it lists the level-2 cells), so it must name the level-1
//                 cells wherever the road file keeps the detail there;
//   NaviDistr3.QVD the district file (district_writer.h), from the
//                 model's administrative boundaries;
//   NAVIPART.QVD  the part table (part_table_writer.h): the provinces of the
//                 district file;
//   NAVINOTI.QVD  the road notices (notice_writer.h), when there are any;
//   NAVITLT.QVD   layer 38, the lanes of the links (lanes_writer.h), and
//                 layer 47, the toll points on the links (toll_point_writer.h),
//                 when any road has lanes or a toll booth;
//   NAVITOLL.QVD, P-1T.CDX/.CDT  the toll ids of the tolled links and the
//                 toll tables (toll_writer.h), when a toll of the toll
//                 source names some road;
//   NAVITOLL.QVD layer 39, TRPOLYCY.CDX/.CDT  the lorry limits, access
//                 rules and turn restrictions of the links and the road
//                 policies (side_table_writer.h), when some road has any;
//   DEVEVADE.CDX/.CDT  the road-event table of the dated closures of the
//                 links (closure_table_writer.h), when some road has one;
//   MAPJVIEW.QVD  sub-file of type 3: layer 7, the junction views of the
//                 road cells with motorway exits (junction_views.h), and
//   NAVIIMG01.QVD their pictures, whose directory lies at byte 64 of the
//                 map file with its tables behind the update list;
//   extrapoi.CDX/.CDT, extrapoiNM.CDX/.CDT  the extra-POI tables
//                 (poi_tables.h) of the named POIs;
//   extrapoi.qvd  the extra POI index of the same POIs (poi_search_writer.h);
//   MAP3DCTY.QVD  sub-file of type 9: layer 20, the building models of the
//                 3-D city (city_model_writer.h), when the source has buildings,
//                 and layer 40, the buildings of the 3-D city set, whose models
//   NAVI3DML.CDX/.CDT  lie in the 3-D model table (city_set_writer.h);
//   NAVI3DI.QVD   the 3-D index of a set with a 3-D city: its header, with the
//                 3-D data's readiness (city_set_writer.h);
//   NAVIL43.CDX/.CDT  layer 43, the plus blocks: the road surfaces of the
//                 roads with tagged lanes and their lane markings
//                 (plus_block_writer.h), when some road has lanes;
//   NAVIPLUGIN.QVD the add-on point file of the named car parks
//                 (addon_poi_writer.h), when the source has any;
//   CAMERA.QVD    the camera table (camera_writer.h), when the source has
//                 speed or red-light cameras;
//   NAVISTS.QVD   the version file: the same data version at byte 192 and an
//                 empty level header at byte 2048.
//
// Dense level-2 cells keep their road detail in level-1 cells: the level-2
// entry's last slot is then flagged (bit 31) and points at a sub-table
// {row word, base offset, 4 x 4 cells x slots of {size, unpacked size}} (392
// bytes with 3 slots, 136 with 1) whose sizes run on from its base offset over
// the whole table.
//
// Each sub-file starts with its 256-byte level-index header, followed by the
// units (zlib-compressed, then scrambled with the header's type), the cell
// tables, the grid tables of the levels 0-2 coarse cells and the level tables.
// The set is written into a temporary folder inside the output folder and
// moved into place file by file, NAVIMAP.QVD last, so a failed run never
// leaves a partial data set over a good one. Files of an earlier set that this
// run does not write are removed, and temporary folders left by killed runs
// are cleaned up.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mapc/addon_poi_writer.h"
#include "mapc/camera_writer.h"
#include "mapc/category_writer.h"
#include "mapc/city_model_writer.h"
#include "mapc/city_set_writer.h"
#include "mapc/cell_builder.h"
#include "mapc/closure_table_writer.h"
#include "mapc/district_writer.h"
#include "mapc/junction_views.h"
#include "mapc/label_writer.h"
#include "mapc/lanes_writer.h"
#include "mapc/notice_writer.h"
#include "mapc/part_table_writer.h"
#include "mapc/crossing_writer.h"
#include "mapc/poi_search_writer.h"
#include "mapc/poi_tables.h"
#include "mapc/road_network.h"
#include "mapc/routing_levels.h"
#include "mapc/side_table_writer.h"
#include "mapc/toll_point_writer.h"
#include "mapc/thematic_writer.h"
#include "mapc/toll_writer.h"
#include "mapc/partition_writer.h"

namespace mapc {

inline constexpr const char* kMainFileName = "NAVIMAP.QVD";
inline constexpr const char* kVersionFileName = "NAVISTS.QVD";
inline constexpr const char* kAreaFileName = "MAPAREA.QVD";
inline constexpr const char* kRoadFileName = "MAPROAD.QVD";
inline constexpr const char* kExtraFileName = "MAPEXTRA.QVD";
// The file of map layer 22, the label blocks (label_writer.h), found by its
// name beside the map file, with its level index at byte 64.
inline constexpr const char* kLabelFileName = "NAVIPOLY.QVD";
// The file of layer 33, the road notices (notice_writer.h), found by its name
// beside the map file, with its level index at byte 64; written when the
// source has notices.
inline constexpr const char* kNoticeFileName = "NAVINOTI.QVD";
// The file of layers 38 and 47, the lanes of the road cells' links
// (lanes_writer.h) and their toll points (toll_point_writer.h), found by its
// name beside the map file; written when some road has lanes or a toll booth.
// The engine reads layer 38 from it in place of a lane file of its own.
inline constexpr const char* kLaneFileName = "NAVITLT.QVD";
// The lane file of sets written before the lanes moved: removed from the
// output folder like any file the run does not write.
inline constexpr const char* kOldLaneFileName = "NAVILANE.QVD";
// The camera table (camera_writer.h), written when the source has cameras.
inline constexpr const char* kCameraFileName = "CAMERA.QVD";
// Every file a run can write. A set holds exactly the files of its run: those
// of this list it did not write are removed from the output folder, while
// files of other tools there (the pinyin table, styles) are left alone.
inline constexpr const char* kSetFileNames[] = {kMainFileName, kVersionFileName, kAreaFileName, kRoadFileName,
                                                kExtraFileName, kDistrictFileName, kPartFileName,
                                                kLabelFileName,
                                                kNoticeFileName,
                                                kLaneFileName, kOldLaneFileName,
                                                kTollFileName, kTollTableFileNames[0], kTollTableFileNames[1],
                                                kPolicyTableFileNames[0], kPolicyTableFileNames[1],
                                                kClosureTableFileNames[0], kClosureTableFileNames[1],
                                                kJunctionFileName,
                                                kCityFileName,
                                                kCitySetTableFileNames[0], kCitySetTableFileNames[1],
                                                kPictureFileName,
                                                kExtraPoiFileNames[0], kExtraPoiFileNames[1],
                                                kExtraPoiFileNames[2], kExtraPoiFileNames[3],
                                                kExtraPoiIndexFileName,
                                                kCameraFileName, kCategoryBaseFileName, kCategoryLogicFileName,
                                                kPoiDirectoryFileName, kPoiLetterIndexFileName,
                                                kPoiCharIndexFileName, kPoiDetailFileName,
                                                kPackageListFileName,
                                                kCompiledPartitionFileNames[0], kCompiledPartitionFileNames[1],
                                                kThematicFileName, kAddOnPoiFileName};
// Temporary folders of runs are named this prefix and the run's process id.
inline constexpr const char* kTempFolderPrefix = ".mapc-tmp-";
inline constexpr int kLayerExtra = 6;
inline constexpr int kDefaultScrambleType = 5;
inline constexpr int kHeaderFormat = 3;

// Adds further layers to the cells before they are written (the road-network
// compiler fills layer 3's network tables and layer 4 or 5 this way).
using LayerProducer = std::function<bool(const MapModel& model,
                                         std::map<CellKey, CellBlocks>& cells, std::string& error)>;

class ReplacedFiles;

struct WriteOptions {
  std::string version;          // data version text, at most 31 bytes
  int scramble_type = kDefaultScrambleType;
  int compression_level = 6;  // zlib's default: level 9 costs a fifth more CPU for 0.01 % less data
  Progress progress;
  BuildLimits limits;
  // Writes the road network of the road cells (road_network.h); level-2
  // cells too large for its tables go dense.
  bool road_network = false;
  // With the road network: the coarse cells of levels 4 and 5 also get
  // network tables (routing_levels.h).
  bool coarse_networks = false;
  std::vector<LayerProducer> layer_producers;
  // Language of the label texts of layer 22.
  LabelLanguage label_language = LabelLanguage::kName;
  // Stamp of the run written into every file of the set (run_stamp.h); 0
  // takes a fresh one.
  uint32_t run_stamp = 0;
  // Record layout of the label blocks (the engine reads the newer one with its
  // newer-layout option set).
  LabelLayout label_layout = LabelLayout::kClassic;
  // Tolled roads with their vehicle classes and charges (toll_source.h),
  // linked to the tolled roads of the road network.
  TollSource tolls;
  // Initial letters of Chinese characters for the POI letter index.
  InitialsTable poi_initials;
  // The cells' units go into partition files (partition_writer.h) in place
  // of the area and road map files.
  bool partition_form = false;
  // Writes the 3-D city (building models, trees, square models, landmarks and
  // the 3-D index); without it the GL map extrudes the buildings' footprints.
  bool city = true;
  // Where the install leaves the replaced set's files open (install_files);
  // null removes them before the compile returns.
  ReplacedFiles* replaced = nullptr;
};

// One sub-file of the data set: its type, id, name and the layers each slot of
// its cell entries carries (a slot lists the layers that may fill it; at most
// one of them per cell). A cell gets an index entry when it has a unit for one
// of the slots, or a block of one of the `indexed_by` layers (the cells of
// another file whose index this one repeats); levels above `max_level` are
// not indexed. A `split_only` file is left out of a data set in which no
// level-2 cell is split.
struct SubFileSpec {
  int type;
  int id;
  const char* name;
  std::vector<std::vector<int>> slots;
  std::vector<int> indexed_by = {};
  int max_level = 7;
  bool split_only = false;
  std::size_t header_at = 0;  // where the level index starts
  bool named = false;         // a file of its own name, not listed in the map file's header
};
const std::vector<SubFileSpec>& subfile_specs();

// zlib-compresses and scrambles a unit; the stored size never equals the raw
// size (the engine reads equal sizes as an uncompressed unit).
std::vector<uint8_t> pack_unit(const std::vector<uint8_t>& raw, int scramble_type, int level);

// The 16-bit check value of a file's first `length` bytes (512 sampled bytes).
uint16_t file_check_value(const std::vector<uint8_t>& bytes, int64_t length);

// Packs every unit the sub-files take (pack_unit) where it lies: each
// layer's raw bytes give way to their stored form as its packing is done,
// its raw size noted in `stored_raw_sizes`, so that a compile never holds
// the raw and the stored units of all cells at once. assemble_dataset writes
// the same files from the cells before or after; nothing else may read the
// packed layers as blocks.
void pack_units_in_place(std::map<CellKey, CellBlocks>& cells, int scramble_type, int compression_level);

// A file the map file's extra part list names (the province POI files):
// its check value and size.
struct ListedFile {
  uint16_t check = 0;
  uint32_t size = 0;
};
std::map<std::string, ListedFile> listed_files(const std::map<std::string, std::vector<uint8_t>>& files);

// Writes the files of a data set into memory: file name -> bytes; with
// junction views, their picture file and picture directory too.
bool assemble_dataset(const std::map<CellKey, CellBlocks>& cells, const WriteOptions& opt,
                      std::map<std::string, std::vector<uint8_t>>& files, std::string& error,
                      const JunctionViewSet* views = nullptr, const std::map<std::string, ListedFile>* listed = nullptr);

// The files of the set an install replaced: already gone from the output
// folder, but still open, so their disk blocks are not freed yet. Freeing
// blocks can wait on the disk (a mount with online discard trims every freed
// extent before the unlink returns), which is better done where nobody waits.
class ReplacedFiles {
 public:
  ReplacedFiles() = default;
  ~ReplacedFiles();  // closes them here
  ReplacedFiles(const ReplacedFiles&) = delete;
  ReplacedFiles& operator=(const ReplacedFiles&) = delete;

  void hold(int fd) { fds_.push_back(fd); }
  const std::vector<int>& fds() const { return fds_; }
  // Hands the last references to a child process that closes them and
  // exits, and closes them here. The child's process id, or 0 when there was
  // nothing to hand over or no child could be made (they are closed here then).
  pid_t release_in_background();

 private:
  std::vector<int> fds_;
};

// Files of a set written ahead, not yet flushed, into the temporary folder
// the install of `out_dir` uses, so that their bytes need not be held until
// the install, which flushes and moves them with the rest. The folder goes
// with the object (a failed compile) unless an install has taken it.
class StagedFiles {
 public:
  explicit StagedFiles(std::string out_dir) : out_dir_(std::move(out_dir)) {}
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // Writes the file into the temporary folder, made on first use.
  bool put(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error);
  // Each file put, by name: its size.
  const std::map<std::string, std::size_t>& sizes() const { return sizes_; }
  // For the install: the folder (empty before the first file), and that the
  // install answers for it from now on.
  const std::string& folder() const { return folder_; }
  void taken() { taken_ = true; }

 private:
  std::string out_dir_, folder_;
  std::map<std::string, std::size_t> sizes_;
  bool taken_ = false, made_out_dir_ = false;
};

// Writes the files into `out_dir` safely (temporary folder, fsync, rename).
// The replaced set's files are removed before it returns; with `replaced`,
// they are unlinked but kept open in it. With `staged`, its files are part
// of the set too.
bool install_files(const std::map<std::string, std::vector<uint8_t>>& files, const std::string& out_dir,
                   std::string& error, ReplacedFiles* replaced = nullptr, StagedFiles* staged = nullptr);

struct CompileStats {
  BuildStats build;
  NetworkStats network;
  RoutingLevelStats levels;
  DistrictStats districts;
  PartStats parts;
  NoticeStats notices;
  LaneStats lanes;
  TollPointStats toll_points;
  JunctionViewStats junction_views;
  ExtraPoiStats extra_pois;
  ThematicStats thematic;
  std::size_t extra_poi_index = 0;  // POIs of the extra POI index
  PoiSearchStats poi_search;
  CrossingStats crossings;
  TollStats tolls;
  SideTableStats side_tables;
  CameraStats cameras;
  ClosureStats closures;
  AddOnPoiStats addon_pois;
  std::map<std::string, std::size_t> file_sizes;
};

// Whole pipeline: cells of the model, files, installation.
bool compile_model(const MapModel& model, const std::string& out_dir, const WriteOptions& opt,
                   CompileStats& stats, std::string& error);
// The same, letting the model's areas and lines go once their last reader is
// done with them (they are most of a large model); the set is the same.
bool compile_model(MapModel&& model, const std::string& out_dir, const WriteOptions& opt, CompileStats& stats,
                   std::string& error);

}  // namespace mapc
