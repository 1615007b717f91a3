// The UI package reader: registration, index load, selection, blob loads by
// entry (with the digest check) and from loose files, presence tests, record
// lookups in layout blobs and the day/night ids. Packages are written from
// descriptions with the package writer.
#include <fstream>

#include "ui/package/layout_blob.h"
#include "ui/package/package_reader.h"
#include "ui_fixture.h"
#include "util/byte_io.h"

namespace {

using uitest::UiTest;

// The shared description has four entries, with M7 twice and a spoilt digest on the first. The
// theme rows are deliberately out of order, and the page line of A1 states 12 widgets although
// four controls follow, so tests can tell a stored count from a counted one.
constexpr const char* kNaviLayer = R"(
package
size 800 480
theme 3000 3001 3002
theme 1000 1001 1002
theme 2000 2001 2002
layout A1
page 16689 A1 800 480 widgets 12
layer 2013001 layMain 0 0 800 480
control button 2012001 btnBack 10 10 100 40
  text_area 14 12 106 48
  colours 1 2 3 4
control label 2012002 lblTitle 120 10 300 40
layer 2013002 layList 0 60 800 420
control runlist 2012003 lstResults 0 60 700 400
  count 2
control image 2012004 imgLogo 710 60 80 80
layout B02
page 16944 B02 800 480
layer 2013003 layOverlay 0 0 800 480
control blank 2012005 blkArea 0 0 800 480
layout M7 bad_digest
page 19767 M7 800 480
layer 2013004 layBroken 0 0 800 480
control label 2012006 lblLost 0 0 10 10
layout M7
page 19767 M7 800 480
layer 2013005 layIntact 0 0 800 480
control label 2012007 lblIntact 0 0 10 10
)";

class PackageTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    tmq_ui_CreatePackageReader(&reader_);
  }
  void TearDown() override {
    // The reader holds package files open after an index load, even a failed one, so it is closed
    // before the base fixture is torn down.
    tmq_ui_ClosePackages(&reader_);
    UiTest::TearDown();
  }
  // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function
  // that returns a string. After a failure the path is still returned, and the test goes on to
  // fail at its next step.
  std::string Write(const std::string& name, const std::string& description, const std::string& folder = "") {
    uipack::Package p;
    std::string error;
    EXPECT_TRUE(uipack::ParseDescription(description, &p, &error)) << error;
    std::filesystem::create_directories(dir_ / folder);
    const std::string path = (dir_ / folder / name).string();
    EXPECT_TRUE(uipack::WritePackage(p, path, &error)) << error;
    return path;
  }
  // Starts each load with a cleared buffer, so it can be called again after more packages were
  // added. The size is passed in as the room available and may be changed by the call.
  int32_t LoadIndex(uint8_t* header = nullptr) {
    index_.assign(16 * 1024, 0);
    int32_t size = static_cast<int32_t>(index_.size());
    return tmq_ui_LoadPackageIndex(&reader_, index_.data(), &size, header);
  }
  // Loads a blob and keeps it while the test runs.
  const std::vector<uint8_t>* Blob(const char* name) {
    int32_t kind = 0;
    uint32_t size = 0;
    uint8_t* blob = tmq_ui_LoadLayoutBlob(&reader_, name, &kind, &size);
    if (blob == nullptr) return nullptr;
    // The bytes are copied before the release, since the blob belongs to the reader's allocation
    // and must be given back with the kind it was loaded with.
    blobs_.emplace_back(blob, blob + size);
    tmq_ui_ReleaseBlob(blob, kind);
    return &blobs_.back();
  }

  TmqUiPackageReader reader_{};
  std::vector<uint8_t> index_;
  // A deque keeps its elements in place when more are appended, so pointers returned by earlier
  // Blob calls stay valid. A vector could move them.
  std::deque<std::vector<uint8_t>> blobs_;
};

TEST_F(PackageTest, LayoutsLoadByEntryNameWithOrWithoutExtension) {
  ASSERT_EQ(tmq_ui_AddPackage(&reader_, Write("NaviLayer.lay", kNaviLayer).c_str()), 0);
  uint8_t header[tmq_pkg::kHeaderSize];
  ASSERT_EQ(LoadIndex(header), 0);
  EXPECT_EQ(ByteSpan(header, sizeof(header)).u16(tmq_pkg::kHdrDesignWidth), 800);
  EXPECT_EQ(reader_.totalEntries, 4);
  // The extension takes no part in the match, so A1.lay.bak finds the entry as well. The name
  // before it must match in full: plain A finds nothing.
  for (const char* name : {"A1.lay", "A1", "A1.lay.bak"}) {
    const std::vector<uint8_t>* blob = Blob(name);
    ASSERT_NE(blob, nullptr) << name;
    EXPECT_EQ(tmq_ui_CheckLayoutBlob(blob->data(), blob->size()), 0);
    const ByteSpan b(blob->data(), blob->size());
    EXPECT_EQ(b.u32(tmq_blob::kPageId), 16689u);
    // This is the number stated on the page line, not a count of the records.
    EXPECT_EQ(b.u32(tmq_blob::kWidgetCount), 12u);
    EXPECT_EQ(tmq_ui_LayoutLayerCount(blob->data(), blob->size()), 2u);
  }
  EXPECT_EQ(Blob("A"), nullptr);
  EXPECT_EQ(Blob(""), nullptr);
  EXPECT_EQ(tmq_ui_LoadLayoutBlob(&reader_, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(PackageTest, RecordLookupsStepByRecordSize) {
  ASSERT_EQ(tmq_ui_AddPackage(&reader_, Write("NaviLayer.lay", kNaviLayer).c_str()), 0);
  ASSERT_EQ(LoadIndex(), 0);
  const std::vector<uint8_t>* a1 = Blob("A1.lay");
  ASSERT_NE(a1, nullptr);
  // The image box lies behind a run-time list record with two rows.
  struct Case {
    const char* name;
    int32_t found;
  } cases[] = {{"btnBack", 1}, {"lblTitle", 1}, {"lstResults", 1}, {"imgLogo", 1}, {"imgLog", 0}, {"layMain", 0}};
  for (const Case& k : cases) EXPECT_EQ(tmq_ui_LayoutHasControl(a1->data(), a1->size(), k.name), k.found) << k.name;
  EXPECT_EQ(tmq_ui_IsOverlayLayout(a1->data(), a1->size()), 0);
  const std::vector<uint8_t>* b02 = Blob("B02");
  ASSERT_NE(b02, nullptr);
  EXPECT_EQ(tmq_ui_IsOverlayLayout(b02->data(), b02->size()), 1);
  // Package -1 asks without naming a package, and a null control asks for the layout alone.
  // Package 1 was not registered, which counts as not present and is no error.
  struct Presence {
    int32_t package;
    const char* layout;
    const char* control;
    int32_t present;
  } presence[] = {{-1, "A1.lay", nullptr, 1},   {0, "A1.lay", "imgLogo", 1}, {0, "A1.lay", "blkArea", 0},
                  {0, "B02.lay", "blkArea", 1}, {0, "Z9.lay", nullptr, 0},   {1, "A1.lay", nullptr, 0},
                  {-1, "", nullptr, 0}};
  for (const Presence& k : presence)
    EXPECT_EQ(tmq_ui_HasLayout(&reader_, k.package, k.layout, k.control), k.present) << k.layout;
}

TEST_F(PackageTest, OnlyTheFirstEntryOfANameIsTried) {
  ASSERT_EQ(tmq_ui_AddPackage(&reader_, Write("NaviLayer.lay", kNaviLayer).c_str()), 0);
  ASSERT_EQ(LoadIndex(), 0);
  EXPECT_EQ(Blob("M7.lay"), nullptr) << "the first M7 fails its digest; the intact second is not used";
  // The lookup by entry fails as well, although a good M7 follows. Entries are numbered from 0 in
  // the order of the description, so B02 is 1.
  EXPECT_EQ(tmq_ui_FindEntry(&reader_, 0, "M7"), -1);
  EXPECT_EQ(tmq_ui_HasLayout(&reader_, 0, "M7.lay", nullptr), 0);
  EXPECT_EQ(tmq_ui_FindEntry(&reader_, 0, "B02.lay"), 1);
}

// A loose package takes its layouts from files in its own folder, here res. The rules for names
// differ from those for entries: the extension is part of the file name and must be given.
TEST_F(PackageTest, LoosePackagesServeFilesFromTheirFolder) {
  const std::string path = Write("HelpLayer.lay", R"(
package loose
layout M7
page 19767 M7 800 480
layer 2013001 layMain 0 0 800 480
control label 2012001 lblHelp 0 0 100 20
)",
                                 "res");
  ASSERT_EQ(tmq_ui_AddPackage(&reader_, path.c_str()), 0);
  ASSERT_EQ(LoadIndex(), 0);
  const std::vector<uint8_t>* blob = Blob("M7.lay");
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(tmq_ui_LayoutHasControl(blob->data(), blob->size(), "lblHelp"), 1);
  EXPECT_EQ(Blob("M7"), nullptr) << "a loose file is named with its extension";
  // A missing loose file gives -1 here, whereas HasLayout gives 0, so the result must not be used
  // as a plain truth value.
  EXPECT_EQ(tmq_ui_HasLooseBlob(&reader_, 0, "M7.lay"), 1);
  EXPECT_EQ(tmq_ui_HasLooseBlob(&reader_, 0, "X1.lay"), -1);
  EXPECT_EQ(tmq_ui_HasLayout(&reader_, -1, "M7.lay", "lblHelp"), 1);
}

TEST_F(PackageTest, RegistrationAndIndexFailures) {
  const std::string path = Write("NaviLayer.lay", kNaviLayer);
  EXPECT_EQ(tmq_ui_AddPackage(&reader_, Path("missing.lay").c_str()), -1);
  // The failed registration above took no slot, so the load finds no package. This call also gives
  // index_ its storage, which leaves the zero size as the reason for the failure further down.
  EXPECT_EQ(LoadIndex(), TMQ_UI_NO_PACKAGE);
  EXPECT_EQ(tmq_ui_AddPackage(&reader_, (std::string(300, 'a')).c_str()), -1);
  // The same path may be registered repeatedly and gets a new slot each time, from 0 to 5. The
  // seventh attempt is refused and leaves the count at 6.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(tmq_ui_AddPackage(&reader_, path.c_str()), i);
  EXPECT_EQ(tmq_ui_AddPackage(&reader_, path.c_str()), -1);
  EXPECT_EQ(reader_.packageCount, 6);
  int32_t size = 0;
  EXPECT_EQ(tmq_ui_LoadPackageIndex(&reader_, index_.data(), &size, nullptr), TMQ_UI_BAD_STATE);
  size = 100;
  EXPECT_EQ(tmq_ui_LoadPackageIndex(&reader_, nullptr, &size, nullptr), TMQ_UI_BAD_STATE);
  std::vector<uint8_t> small(300);
  size = static_cast<int32_t>(small.size());
  // 300 bytes cannot hold the index of six packages. The failure sets the size to 0, so a caller
  // has to set it again before another try.
  EXPECT_EQ(tmq_ui_LoadPackageIndex(&reader_, small.data(), &size, nullptr), TMQ_UI_BAD_STATE);
  EXPECT_EQ(size, 0);
  ASSERT_EQ(LoadIndex(), 0);
  // Six registrations of a package with four entries make 24; repeated packages are not merged.
  EXPECT_EQ(reader_.totalEntries, 24);
  EXPECT_EQ(tmq_ui_SelectPackage(&reader_, 6), TMQ_UI_PACKAGE_RANGE);
  EXPECT_EQ(tmq_ui_SelectPackage(&reader_, 5), 0);
  // A refused selection leaves the earlier one in place, so 5 is still selected below.
  EXPECT_EQ(tmq_ui_SelectPackage(&reader_, -1), TMQ_UI_PACKAGE_RANGE);
  EXPECT_EQ(tmq_ui_GetSelectedPackage(&reader_), 5);
  EXPECT_NE(Blob("A1"), nullptr);
}

TEST_F(PackageTest, AFileGoneBeforeTheIndexLoadFailsIt) {
  const std::string first = Write("NaviLayer.lay", kNaviLayer), second = Write("NaviLayer1.lay", kNaviLayer);
  ASSERT_EQ(tmq_ui_AddPackage(&reader_, first.c_str()), 0);
  ASSERT_EQ(tmq_ui_AddPackage(&reader_, second.c_str()), 1);
  // Registration needs the file to exist, but the index load opens it again, so a file that
  // disappears in between is noticed only there.
  std::filesystem::remove(second);
  EXPECT_EQ(LoadIndex(), TMQ_UI_PACKAGE_OPEN);
  EXPECT_NE(reader_.rows[0].file, nullptr) << "files opened before stay open";
}

TEST_F(PackageTest, AnUnknownSectionKindAbortsTheIndexLoad) {
  // The line put in front changes the section kind and nothing else. The package line inside
  // kNaviLayer comes later and does not undo it.
  ASSERT_EQ(
      tmq_ui_AddPackage(&reader_, Write("NaviLayer.lay", std::string("package section_kind 2\n") + kNaviLayer).c_str()),
      0);
  EXPECT_EQ(LoadIndex(), -1);
}

TEST_F(PackageTest, DayAndNightIdsOfTheSelectedPackage) {
  ASSERT_EQ(tmq_ui_AddPackage(&reader_, Write("NaviLayer.lay", kNaviLayer).c_str()), 0);
  ASSERT_EQ(tmq_ui_AddPackage(&reader_, Write("NaviLayer1.lay", "layout A1\n").c_str()), 1);
  ASSERT_EQ(LoadIndex(), 0);
  // Mode 0 takes the first id of a theme row and mode 1 the second: 1000 becomes 1001 in mode 0,
  // and 2000 becomes 2002 in mode 1. An id without a row gives 0 and keeps its value, so callers
  // can go on using it either way.
  struct Case {
    uint32_t id;
    int32_t mode;
    int32_t mapped;
    uint32_t result;
  } cases[] = {{1000, 0, 1, 1001}, {2000, 1, 1, 2002}, {3000, 1, 1, 3002},
               {1500, 0, 0, 1500}, {0, 0, 0, 0},       {0x80000000u, 1, 0, 0x80000000u}};
  for (const Case& k : cases) {
    uint32_t id = k.id;
    EXPECT_EQ(tmq_ui_MapThemedId(&reader_, &id, k.mode), k.mapped) << k.id;
    EXPECT_EQ(id, k.result) << k.id;
  }
  // The cases above ran without a selection and used the first package. From here on the ids are
  // looked up in the second, which has no theme rows, so 1000 no longer maps.
  tmq_ui_SelectPackage(&reader_, 1);
  uint32_t id = 1000;
  EXPECT_EQ(tmq_ui_MapThemedId(&reader_, &id, 0), 0) << "the second package has no table";
}

TEST_F(PackageTest, TruncatedPackagesAreRefused) {
  const std::string path = Write("NaviLayer.lay", kNaviLayer);
  const auto full = std::filesystem::file_size(path);
  struct Case {
    // The index load does not read the blobs, so a package whose last blob is cut still loads and
    // its earlier layouts work. Cuts at 200 and 120 bytes damage the index itself and are refused
    // there.
    uintmax_t keep;
    int32_t index;
    bool a1;
  } cases[] = {{full - 40, 0, true}, {200, TMQ_UI_PACKAGE_OPEN, false}, {120, TMQ_UI_PACKAGE_OPEN, false}};
  // Cut through the last blob (the blobs before it stay readable), through the
  // entry table, and through the header.
  for (const Case& k : cases) {
    // The reader may still hold the copy from the round before, so it is closed before the file is
    // overwritten, and each case starts with an empty reader.
    tmq_ui_ClosePackages(&reader_);
    tmq_ui_CreatePackageReader(&reader_);
    const std::string copy = Path("cut.lay");
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(copy, k.keep);
    ASSERT_EQ(tmq_ui_AddPackage(&reader_, copy.c_str()), 0);
    EXPECT_EQ(LoadIndex(), k.index) << k.keep;
    if (k.index != 0) continue;
    EXPECT_EQ(Blob("A1") != nullptr, k.a1);
    EXPECT_EQ(tmq_ui_HasLayout(&reader_, 0, "B02", "blkArea"), 1);
  }
}

TEST_F(PackageTest, RecordCountsPastTheBlobEndTheRun) {
  uipack::Package p;
  std::string error;
  ASSERT_TRUE(uipack::ParseDescription(R"(
layout A1
page 1 A1 800 480
layer 2013001 layMain 0 0 800 480 claims 4000000000
control label 2012001 lblOne 0 0 10 10
control label 2012002 lblTwo 0 0 10 10
)",
                                       &p, &error))
      << error;
  // The layer claims 4000000000 controls but has two. The check rejects the blob, while the name
  // lookup still walks the records that are there: lblTwo is found, and the search for lblThree
  // stops at the end of the blob instead of following the count.
  std::vector<uint8_t> blob = uipack::WriteLayoutBlob(p.layouts[0], &error);
  ASSERT_FALSE(blob.empty());
  EXPECT_EQ(tmq_ui_CheckLayoutBlob(blob.data(), blob.size()), -1);
  EXPECT_EQ(tmq_ui_LayoutHasControl(blob.data(), blob.size(), "lblTwo"), 1);
  EXPECT_EQ(tmq_ui_LayoutHasControl(blob.data(), blob.size(), "lblThree"), 0);
  // A blob cut inside its header or first record.
  for (size_t keep : {size_t{0}, size_t{200}, size_t{300}, blob.size() - 1}) {
    EXPECT_EQ(tmq_ui_CheckLayoutBlob(blob.data(), keep), -1) << keep;
    EXPECT_EQ(tmq_ui_LayoutHasControl(blob.data(), keep, "lblTwo"), 0) << keep;
  }
  // Offset 248 + 108 = 356 is the start of a record of 148 bytes. These numbers are tied to the
  // blob layout and change with it.
  EXPECT_EQ(tmq_ui_LayoutRecordSize(blob.data(), blob.size(), 248 + 108), 148u);
}

TEST_F(PackageTest, TheToolWritesAPackageFromADescriptionFile) {
  const std::string description = Path("NaviLayer.txt");
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // tool reads it.
  std::ofstream(description) << kNaviLayer;
  const std::string out = Path("NaviLayer.lay");
  const std::string tool = std::string(NAVI_TEST_BINARY_DIR) + "/../tools/uipack/uipack";
  if (!std::filesystem::exists(tool)) GTEST_SKIP() << "uipack not built";
  ASSERT_EQ(std::system((tool + " " + description + " " + out).c_str()), 0);
  ASSERT_EQ(tmq_ui_AddPackage(&reader_, out.c_str()), 0);
  ASSERT_EQ(LoadIndex(), 0);
  EXPECT_EQ(tmq_ui_HasLayout(&reader_, 0, "A1.lay", "btnBack"), 1);
  // Opening the stream again empties the file first, so the earlier description is gone.
  std::ofstream(description) << "layout A1\ncontrol button 1 btnX 0 0 1 1\n";
  EXPECT_NE(std::system((tool + " " + description + " " + out + " 2>/dev/null").c_str()), 0)
      << "a control outside a layer is an error";
  // Descriptions add up into one package; a layout described twice is refused.
  const std::string second = Path("B1.txt");
  std::ofstream(description) << "layout A1\npage 1 A1 800 480\nlayer 2013001 layMain 0 0 800 480\n";
  std::ofstream(second) << "layout B1\npage 2 B1 800 480\nlayer 2013002 layMain 0 0 800 480\n";
  ASSERT_EQ(std::system((tool + " " + description + " " + second + " " + out).c_str()), 0);
  // The path was registered before, so it takes another slot. The returned index is used below
  // instead of a fixed number.
  const int32_t added = tmq_ui_AddPackage(&reader_, out.c_str());
  ASSERT_GE(added, 0);
  ASSERT_EQ(LoadIndex(), 0);
  EXPECT_EQ(tmq_ui_HasLayout(&reader_, added, "A1.lay", nullptr), 1);
  EXPECT_EQ(tmq_ui_HasLayout(&reader_, added, "B1.lay", nullptr), 1);
  // Giving the same file twice describes A1 in two inputs, and the tool must fail. Within a single
  // description a repeated layout is accepted, as with M7 in kNaviLayer.
  EXPECT_EQ(std::system((tool + " " + description + " " + description + " " + out + " 2>/dev/null").c_str()) == 0,
            false);
}

}  // namespace
