// Resource-layer files, zip archives made by Debian's zip, companion indexes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <set>
#include <string>

#include "hml_test_util.h"
#include "util/byte_io.h"

using hmltest::HmlTest;
using hmltest::PopupLog;
using hmltest::ReadAll;
using hmltest::Sh;
using hmltest::WriteAll;
using hmltest::WriteText;

namespace {

// Reads with an item size of 1, so the return value is a byte count and a short last chunk is
// still appended. The 70000-byte icon takes 211 reads that return data and one that returns 0.
std::string Read(TmqHmlFile* f) {
  std::string s;
  char buf[333];
  size_t n;
  while ((n = tmq_hml_Read(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

// The `i >> 8` term shifts each block of 256 bytes by one against the block before. Without it the
// pattern would repeat every 256 bytes, and a read from an offset wrong by a multiple of 256 would
// compare equal. As it is, the pattern repeats after 65536 bytes.
std::string Pattern(size_t n, unsigned seed) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
  return s;
}

class ZipTest : public HmlTest {
 protected:
  // The base class runs first because it creates `dir_`. A skip raised in SetUp keeps the test
  // body from running, while TearDown still removes the folder.
  void SetUp() override {
    HmlTest::SetUp();
    if (!hmltest::HaveTool("zip")) GTEST_SKIP() << "Debian's zip is not installed";
  }
  // Builds src/<files> and zips them (stored unless `deflate`) into `archive`.
  std::string MakeZip(const std::string& archive, const std::map<std::string, std::string>& files, bool deflate = false,
                      const std::string& extra = "") {
    // The source folder carries the archive's name, so two archives built in one test do not mix
    // their members. StaleCompanionIsRebuiltAndMountsAgain goes back into this folder to add a
    // file.
    const std::string src = Path("src_" + archive);
    Sh("mkdir -p '" + src + "'");
    for (const auto& [name, body] : files) {
      const std::string p = src + "/" + name;
      // Names and paths are put in single quotes for the shell, so a name containing a single
      // quote would break the command.
      Sh("mkdir -p \"$(dirname '" + p + "')\"");
      EXPECT_TRUE(WriteText(p, body));
    }
    const std::string out = Path(archive);
    // The `cd` makes the member names relative to the source folder. With `-r .` zip also writes
    // entries for subfolders, which the listing test expects to be filtered out. Zip updates an
    // archive that already exists, so using one name twice in a test would merge the members.
    EXPECT_EQ(Sh("cd '" + src + "' && zip -q -r " + (deflate ? "-9 " : "-0 ") + extra + " '" + out + "' ."), 0);
    return out;
  }
};

// Sizes matter to the listing checks: top.txt has 23 bytes and a/b.txt has 20. The icon is longer
// than 65536 bytes, so a size or position cut to 16 bits would show up, and the mixed case in its
// name tests lookup against listing.
const std::map<std::string, std::string> kFiles = {
    {"top.txt", "top level\r\nsecond line\n"},
    {"a/b.txt", "member b of folder a"},
    {"Res/Pic/Icon.BIN", Pattern(70000, 3)},
    {"long/" + std::string(120, 'n') + ".dat", "a member with a long name"},
    {"empty.txt", ""},
};

}  // namespace

TEST_F(HmlTest, PathNormalisation) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\\Storage Card\\\\NaviResFile//Pic\\A.PNG", "/storage card/naviresfile/pic/a.png"},
      {"A\\\\\\B", "a/b"},
      {"\xB5\xD8\xCD\xBC/MAP.QVD", "\xB5\xD8\xCD\xBC/map.qvd"},  // GBK bytes stay as they are
      {"", ""},
  };
  for (const auto& c : cases) {
    // Normalisation works in place, so each input is copied from its literal into a writable
    // buffer, which has to hold the longest case. Runs of either separator become one '/', and
    // ASCII letters become lower case.
    char buf[64];
    std::strcpy(buf, c.in);
    EXPECT_STREQ(tmq_hml_NormalizePath(buf), c.out) << c.in;
  }
}

TEST_F(HmlTest, PrefixesAreTriedInOrderAndNeedASeparator) {
  tmq_hml_init();
  tmq_hml_GetContext()->program_folder_registered = 1;  // keep the program folder out of this test
  tmq_hml_AddPrefix("\\Storage Card\\Navi");
  tmq_hml_AddPrefix("\\STORAGE CARD\\NAVI");  // equal once normalised: not stored again
  tmq_hml_AddPrefix("/storage card/navi/res");
  EXPECT_EQ(tmq_hml_GetContext()->prefix_count, 2);
  // "/storage card/navi" has 18 characters; no trailing separator is stored or counted.
  EXPECT_EQ(tmq_hml_GetContext()->prefix_lengths[0], 18);
  char a[128] = "\\Storage Card\\Navi\\res\\x.png";
  tmq_hml_NormalizePath(a);
  // Stripping removes the 18 characters of the prefix and the separator after them, and returns 1
  // when a prefix matched. The path must be normalised first, since the stored prefixes are.
  EXPECT_EQ(tmq_hml_StripPrefix(a), 1);
  EXPECT_STREQ(a, "res/x.png");  // the first prefix decides, not the longer one
  // "/storage card/navigation" starts with the stored prefix, but the next character is 'g' and
  // not '/', so the path stays whole.
  char b[128] = "\\Storage Card\\Navigation\\x.png";
  tmq_hml_NormalizePath(b);
  EXPECT_EQ(tmq_hml_StripPrefix(b), 0);
  EXPECT_STREQ(b, "/storage card/navigation/x.png");
  // The stored length is that of the normalised text.
  tmq_hml_AddPrefix("\\\\Card\\\\Two");
  // The text passed in has 11 characters and its normalised form has 9. Keeping the raw length
  // would make the strip below cut two characters too many.
  EXPECT_EQ(tmq_hml_GetContext()->prefix_lengths[2], int32_t(std::strlen("/card/two")));
  char c[64] = "/card/two/z";
  EXPECT_EQ(tmq_hml_StripPrefix(c), 1);
  EXPECT_STREQ(c, "z");
  // A folder longer than the path buffers is refused, not truncated.
  tmq_hml_AddPrefix(std::string(300, 'x').c_str());
  EXPECT_EQ(tmq_hml_GetContext()->prefix_count, 3);
}

TEST_F(HmlTest, PlainFilesReadWriteSeekAndRunOutOfObjects) {
  const std::string p = Path("plain.bin");
  TmqHmlFile* f = tmq_hml_OpenRawFileLocked(p.c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kind, 1u);
  EXPECT_EQ(tmq_hml_Write("0123456789", 1, 10, f), 10u);
  EXPECT_EQ(tmq_hml_Flush(f), 0);
  EXPECT_EQ(tmq_hml_GetSize(f), 10);
  EXPECT_EQ(tmq_hml_Tell(f), 10);  // size keeps the position
  // The last argument follows the C library's numbering: 0 counts from the start, 1 from the
  // current position, 2 from the end.
  EXPECT_EQ(tmq_hml_Seek(f, 3, 0), 0);
  char buf[8] = {};
  // The result counts items, not bytes: two items of two bytes give 2 and fill four bytes.
  EXPECT_EQ(tmq_hml_Read(buf, 2, 2, f), 2u);
  EXPECT_EQ(std::string(buf, 4), "3456");
  EXPECT_EQ(tmq_hml_Read(buf, 0, 2, f), 0u);
  EXPECT_EQ(tmq_hml_CloseLocked(f), 0);

  // The last error is cleared first, so the code checked below must come from this open.
  tmq_hml_ClearLastError();
  EXPECT_EQ(tmq_hml_OpenRawFile(Path("nope").c_str(), "rb"), nullptr);
  EXPECT_EQ(tmq_hml_GetLastError(), 1007u);

  // Plain file objects come from a fixed supply of 50. The 51st open fails with 1022, and closing
  // one object makes the next open succeed.
  std::vector<TmqHmlFile*> open;
  for (int i = 0; i < 50; ++i) {
    TmqHmlFile* g = tmq_hml_OpenRawFile(p.c_str(), "rb");
    ASSERT_NE(g, nullptr) << i;
    open.push_back(g);
  }
  EXPECT_EQ(tmq_hml_OpenRawFile(p.c_str(), "rb"), nullptr);
  EXPECT_EQ(tmq_hml_GetLastError(), 1022u);
  int32_t now = 0;
  tmq_hml_OpenFileCounts(&now, nullptr);
  EXPECT_EQ(now, 50);  // the handle opened for the 51st was closed again
  tmq_hml_CloseLocked(open.back());
  open.pop_back();
  TmqHmlFile* again = tmq_hml_OpenRawFile(p.c_str(), "rb");
  EXPECT_NE(again, nullptr);
  open.push_back(again);
  for (auto* g : open) tmq_hml_CloseLocked(g);
  EXPECT_EQ(tmq_hml_GetContext()->open_plainfiles, 0);
}

TEST_F(HmlTest, SubFileReadsWholeItemsAndSeeksInsideItsRange) {
  const std::string p = Path("container.bin");
  ASSERT_TRUE(WriteText(p, "HEADER0123456789TRAILER"));
  // The range starts at byte 6 and is 10 bytes long, so it covers exactly the digits. Positions
  // and sizes seen through this object are relative to that range.
  TmqHmlFile* f = tmq_hml_OpenSubFile(p.c_str(), 6, 10);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kind, 2u);
  EXPECT_EQ(f->write, nullptr);
  EXPECT_EQ(tmq_hml_GetSize(f), 10);
  char buf[16] = {};
  EXPECT_EQ(tmq_hml_Read(buf, 4, 3, f), 2u);  // 10 bytes left: two whole items
  EXPECT_EQ(std::string(buf, 8), "01234567");
  // The read returned two items, 8 bytes, yet the position is 10: the two bytes of the incomplete
  // third item are consumed as well.
  EXPECT_EQ(tmq_hml_Tell(f), 10);
  EXPECT_EQ(tmq_hml_Read(buf, 1, 1, f), 0u);
  // Three bytes before the end is position 7. The read of five then stops after "789" and does not
  // run on into TRAILER.
  EXPECT_EQ(tmq_hml_Seek(f, -3, 2), 0);
  EXPECT_EQ(tmq_hml_Read(buf, 1, 5, f), 3u);
  EXPECT_EQ(std::string(buf, 3), "789");
  EXPECT_EQ(tmq_hml_Seek(f, 2, 0), 0);
  EXPECT_EQ(tmq_hml_Seek(f, 1, 1), 0);
  EXPECT_EQ(tmq_hml_Read(buf, 1, 2, f), 2u);
  EXPECT_EQ(std::string(buf, 2), "34");
  // A target before the start and an unknown origin both give -1. The position stays at 5, reached
  // by seeking to 2, moving on 1 and reading 2.
  EXPECT_EQ(tmq_hml_Seek(f, -100, 1), -1);
  EXPECT_EQ(tmq_hml_Seek(f, 0, 7), -1);
  EXPECT_EQ(tmq_hml_Tell(f), 5);  // unchanged by the refused seeks
  EXPECT_EQ(tmq_hml_Seek(f, 50, 0), 0);  // past the end: allowed, reads nothing
  EXPECT_EQ(tmq_hml_Read(buf, 1, 1, f), 0u);
  EXPECT_EQ(tmq_hml_Write("x", 1, 1, f), 0u);
  EXPECT_EQ(tmq_hml_Flush(f), -1);
  EXPECT_EQ(tmq_hml_CloseLocked(f), 0);
  EXPECT_EQ(tmq_hml_GetContext()->open_subfiles, 0);
  // The container still has 6 + 10 + 7 = 23 bytes, so the refused write left nothing behind.
  EXPECT_EQ(ReadAll(p).size(), 23u);
}

TEST_F(HmlTest, ReadLineSplitsLongLinesAndEatsTheLineEnd) {
  const std::string p = Path("lines.txt");
  ASSERT_TRUE(WriteText(p, "abcdefg\r\nxy\nlast"));
  TmqHmlFile* f = tmq_hml_OpenRawFile(p.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[8];
  // A size of 5 leaves room for four characters and the terminator. The seven-letter line
  // therefore comes back as "abcd" and "efg", and the second call also swallows the "\r\n", so no
  // empty line follows.
  EXPECT_STREQ(tmq_hml_ReadLine(buf, 5, f), "abcd");
  EXPECT_STREQ(tmq_hml_ReadLine(buf, 5, f), "efg");
  EXPECT_STREQ(tmq_hml_ReadLine(buf, 5, f), "xy");
  // The last line has no line end and fills the buffer exactly; the end of the file is reported by
  // the null of the next call.
  EXPECT_STREQ(tmq_hml_ReadLine(buf, 5, f), "last");
  EXPECT_EQ(tmq_hml_ReadLine(buf, 5, f), nullptr);
  // With room for the terminator alone the result is an empty string, even at the end of the file.
  // A size of 0 leaves no room for that either and gives null.
  EXPECT_STREQ(tmq_hml_ReadLine(buf, 1, f), "");
  EXPECT_EQ(tmq_hml_ReadLine(buf, 0, f), nullptr);
  tmq_hml_CloseLocked(f);
}

TEST_F(ZipTest, MembersReadLikeFiles) {
  const std::string zip = MakeZip("pack.zip", kFiles);
  ASSERT_EQ(tmq_hml_MountArchiveFile(zip.c_str()), 0);
  EXPECT_EQ(tmq_hml_GetContext()->archive_count, 1);
  for (const auto& [name, body] : kFiles) {
    // Any spelling of the path: backslashes, case, doubled separators.
    std::string path = dir_ + "\\\\" + name;
    // The temporary folder's own name is upper-cased too, so the prefix has to match regardless of
    // case. The unpacked files lie under src_pack.zip, not at this path, so a successful open must
    // come from the archive. The cast is needed because toupper is undefined for negative char
    // values.
    for (char& ch : path) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    TmqHmlFile* f = tmq_hml_OpenLocked(path.c_str());
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(tmq_hml_GetSize(f), int32_t(body.size())) << name;
    EXPECT_EQ(Read(f), body) << name;
    tmq_hml_CloseLocked(f);
  }
  // Seek inside a large member.
  TmqHmlFile* f = tmq_hml_Open((dir_ + "/res/pic/icon.bin").c_str());
  ASSERT_NE(f, nullptr);
  const std::string& icon = kFiles.at("Res/Pic/Icon.BIN");
  char buf[100];
  // Bytes 65530 to 65629 are read, which crosses the 65536 boundary.
  ASSERT_EQ(tmq_hml_Seek(f, 65530, 0), 0);
  ASSERT_EQ(tmq_hml_Read(buf, 1, 100, f), 100u);
  EXPECT_EQ(std::string(buf, 100), icon.substr(65530, 100));
  ASSERT_EQ(tmq_hml_Seek(f, -10, 2), 0);
  EXPECT_EQ(tmq_hml_Read(buf, 1, 100, f), 10u);
  EXPECT_EQ(std::string(buf, 10), icon.substr(icon.size() - 10));
  EXPECT_EQ(tmq_hml_Write("zz", 1, 2, f), 0u);  // members cannot be written
  tmq_hml_CloseLocked(f);
  EXPECT_EQ(ReadAll(zip).size() > 70000, true);

  // The member listing holds the files, not the folder entries.
  std::set<std::string> names;
  // The callback is a plain function pointer, so the lambda cannot capture and the set travels
  // through the user argument.
  tmq_hml_ForEachMember(0, [](const char* name, uint32_t, void* u) -> int32_t {
    static_cast<std::set<std::string>*>(u)->insert(name);
    return 0;
  }, &names);
  // The comparison uses the spelling of `kFiles`, so "Res/Pic/Icon.BIN" must keep its case in the
  // listing although lookups ignore case.
  std::set<std::string> expected;
  for (const auto& kv : kFiles) expected.insert(kv.first);
  EXPECT_EQ(names, expected);

  // Folder listings with wildcards, names as stored.
  auto list = [&](const std::string& folder, const char* pattern) {
    std::map<std::string, uint32_t> got;
    tmq_hml_FindMembers(folder.c_str(), pattern, [](const char* name, uint32_t size, void* u) -> int32_t {
      (*static_cast<std::map<std::string, uint32_t>*>(u))[name] = size;
      return 0;
    }, &got);
    return got;
  };
  // A null pattern matches every name, but a listing covers one folder level: a/b.txt, the icon
  // and the long name are left out.
  EXPECT_EQ(list(dir_, nullptr), (std::map<std::string, uint32_t>{{"top.txt", 23}, {"empty.txt", 0}}));
  // The folder may use backslashes, another case and a trailing separator, and "*.bin" matches
  // "Icon.BIN" because patterns ignore case too.
  EXPECT_EQ(list(dir_ + "\\RES\\pic\\", "*.bin"), (std::map<std::string, uint32_t>{{"Icon.BIN", 70000}}));
  EXPECT_EQ(list(dir_ + "/a", "?.TXT"), (std::map<std::string, uint32_t>{{"b.txt", 20}}));
  EXPECT_TRUE(list(dir_ + "/a", "*.png").empty());
  EXPECT_TRUE(list(dir_ + "/nowhere", nullptr).empty());

  // Host file functions: read-only modes look into the archive first.
  void* h = tmq_hml_HostFileOpen((dir_ + "/a/b.txt").c_str(), "rb");
  ASSERT_NE(h, nullptr);
  // Kind 2 is the same kind that tmq_hml_OpenSubFile gives: a member is read as a byte range of
  // its archive.
  EXPECT_EQ(static_cast<TmqHmlFile*>(h)->kind, 2u);
  tmq_hml_HostFileClose(h);
  tmq_hml_ClearLastError();
  // A name found nowhere returns null but leaves the last error at 0, unlike tmq_hml_OpenRawFile,
  // which sets 1007. An overlong path is an error of its own, 1003.
  EXPECT_EQ(tmq_hml_Open((dir_ + "/a/none.txt").c_str()), nullptr);
  EXPECT_EQ(tmq_hml_GetLastError(), 0u);
  EXPECT_EQ(tmq_hml_Open((dir_ + "/" + std::string(300, 'q')).c_str()), nullptr);
  EXPECT_EQ(tmq_hml_GetLastError(), 1003u);
}

TEST_F(ZipTest, MountingTwiceAndLaterArchivesOverride) {
  const std::string one = MakeZip("one.zip", {{"a/b.txt", "from one"}, {"only1.txt", "1"}});
  const std::string two = MakeZip("two.zip", {{"a/b.txt", "from two"}});
  ASSERT_EQ(tmq_hml_MountArchiveFile(one.c_str()), 0);
  // Mounting the same path again succeeds without taking a second slot. Only equal spelling is
  // recognised, as the doubled separator below shows.
  ASSERT_EQ(tmq_hml_MountArchiveFile(one.c_str()), 0);
  EXPECT_EQ(tmq_hml_GetContext()->archive_count, 1);
  ASSERT_EQ(tmq_hml_MountArchiveFile(two.c_str()), 0);
  ASSERT_EQ(tmq_hml_MountArchiveFile((dir_ + "//two.zip").c_str()), 0);  // another spelling mounts again
  EXPECT_EQ(tmq_hml_GetContext()->archive_count, 3);
  int32_t listed = tmq_hml_FindMembers(dir_.c_str(), "*", [](const char*, uint32_t size, void*) -> int32_t {
    return size == 0 ? 1 : 0;
  }, nullptr);
  // The callback returns 0 for only1.txt, whose size is 1, so the 1 that comes back is the number
  // of members listed.
  EXPECT_EQ(listed, 1);  // only1.txt; a/b.txt is deeper
  TmqHmlFile* f = tmq_hml_Open((dir_ + "/a/b.txt").c_str());
  ASSERT_NE(f, nullptr);
  // Both members are 8 bytes long, so only the content shows which archive answered. The latest
  // mount is asked first.
  EXPECT_EQ(Read(f), "from two");
  int32_t in_a = tmq_hml_FindMembers((dir_ + "/a").c_str(), nullptr, [](const char*, uint32_t size, void*) -> int32_t {
    return size == 8 ? 0 : 1;
  }, nullptr);
  EXPECT_EQ(in_a, 1);  // the later archive's b.txt hides the earlier one
  tmq_hml_CloseLocked(f);
  // Neither mount of two.zip has this name, so the search must go on to the earlier archive.
  f = tmq_hml_Open((dir_ + "/only1.txt").c_str());
  ASSERT_NE(f, nullptr);
  tmq_hml_CloseLocked(f);
}

TEST_F(ZipTest, BadArchivesGiveTheirCodes) {
  const std::string good = MakeZip("good.zip", {{"x.txt", "xxxx"}, {"y.txt", "yyyy"}});
  const std::vector<uint8_t> bytes = ReadAll(good);
  ASSERT_GT(bytes.size(), 100u);
  // Zip adds no comment here, so the end record is exactly the last 22 bytes of the file. The
  // edits below count their offsets from this point.
  const size_t eocd = bytes.size() - 22;
  ASSERT_EQ(bytes[eocd], 'P');
  // Each variant starts from a fresh copy of the good bytes, so a case holds its own damage and no
  // other.
  auto variant = [&](const std::string& name, auto edit) {
    std::vector<uint8_t> b = bytes;
    edit(b);
    EXPECT_TRUE(WriteAll(Path(name), b));
    return Path(name);
  };
  // `at(at + 1)` checks the higher of the two bytes, so an offset past the end throws before
  // anything is written; the `- 1` then steps back to the lower one.
  auto put16 = [](std::vector<uint8_t>& b, size_t at, uint16_t v) { wr_u16(&b.at(at + 1) - 1, v); };
  // The end record keeps the central directory's offset at byte 16. The "cdsig" case needs it to
  // damage the first directory entry, and "dirout" raises its top byte at 19 to point far past the
  // file.
  const uint32_t dir = ByteSpan(bytes.data(), bytes.size()).u32(int64_t(eocd) + 16);
  // The good archive has two entries, which decides the count cases. One entry on this disk
  // against two in total gives 1019, three in both fields gives 1016 because the directory holds
  // no third entry, and 4096 gives 1017 for passing the limit.
  struct Case {
    std::string path;
    int32_t code;
  } cases[] = {
      {variant("cut.zip", [](auto& b) { b.resize(b.size() - 10); }), 1016},
      {variant("short.zip", [](auto& b) { b.resize(21); }), 1016},
      {variant("cdsig.zip", [&](auto& b) { b[dir + 2] = 9; }), 1016},
      {variant("dirout.zip", [&](auto& b) { b[eocd + 19] = 0x7F; }), 1016},
      {variant("zip64.zip", [&](auto& b) { put16(b, eocd + 10, 0xFFFF); }), 1023},
      {variant("disks.zip", [&](auto& b) { put16(b, eocd + 4, 1); }), 1019},
      {variant("split.zip", [&](auto& b) { put16(b, eocd + 8, 1); }), 1019},
      {variant("many.zip", [&](auto& b) { put16(b, eocd + 8, 4096); put16(b, eocd + 10, 4096); }), 1017},
      {variant("toomany.zip", [&](auto& b) { put16(b, eocd + 8, 3); put16(b, eocd + 10, 3); }), 1016},
      {variant("local.zip", [](auto& b) { b[1] = 'X'; }), 1016},
      {variant("junk.zip", [](auto& b) { for (auto& x : b) x = 0x50; }), 1016},
      {Path("missing.zip"), 1007},
  };
  for (const auto& c : cases) EXPECT_EQ(tmq_hml_MountArchiveFile(c.path.c_str()), c.code) << c.path;
  EXPECT_EQ(tmq_hml_GetContext()->archive_count, 0);
  // The scratch memory must be whole again after every failure; otherwise a series of bad archives
  // would use it up and block later mounts.
  EXPECT_EQ(tmq_hml_Available(tmq_hml_GetContext()->zip_scratch), int32_t(tmq_hml_ZipScratchCapacity()));
  EXPECT_FALSE(PopupLog::saw("aa"));
  EXPECT_FALSE(PopupLog::saw("bb"));
  EXPECT_EQ(tmq_hml_MountArchive(nullptr, nullptr, 0), 1003);
  // A failed mount has still stored its folder as a prefix.
  EXPECT_GE(tmq_hml_GetContext()->prefix_count, 1);
  // The good one still mounts into the first slot.
  EXPECT_EQ(tmq_hml_MountArchiveFile(good.c_str()), 0);
  EXPECT_EQ(tmq_hml_GetContext()->archive_count, 1);
}

TEST_F(ZipTest, DeflatedMembersRefuseTheWholeArchive) {
  // Deflate shrinks the 5000 equal letters, while zip keeps the 50 distinct pattern bytes stored.
  // One compressed member is enough to refuse the mount with 1018, and nothing can be opened from
  // it afterwards.
  const std::string zip = MakeZip("deflate.zip", {{"stored.bin", Pattern(50, 1)}, {"text.txt", std::string(5000, 'a')}}, true);
  EXPECT_EQ(tmq_hml_MountArchiveFile(zip.c_str()), 1018);
  EXPECT_EQ(tmq_hml_Open((dir_ + "/text.txt").c_str()), nullptr);
}

TEST_F(ZipTest, LongCommentsAndEmptyArchives) {
  const std::string zip = MakeZip("plain.zip", {{"x.txt", "x"}});
  const std::string commented = Path("comment.zip");
  // The pipeline binds tighter than `&&`, so the copy is complete before zip reads the comment
  // from its standard input. The comment moves the end record about 9000 bytes away from the
  // file's end, where neither the mount nor the index builder finds it.
  ASSERT_EQ(Sh("cp '" + zip + "' '" + commented + "' && head -c 9000 /dev/zero | tr '\\0' 'c' | zip -q -z '" +
                commented + "'"),
            0);
  EXPECT_EQ(tmq_hml_MountArchiveFile(commented.c_str()), 1016);
  EXPECT_EQ(tmq_port_BuildArchiveIndex(commented.c_str(), Path("comment_ndz.idx").c_str()), -5);
  // An archive without members: zip writes one when all members are deleted.
  const std::string empty = Path("empty.zip");
  ASSERT_EQ(Sh("cp '" + zip + "' '" + empty + "' && zip -q -d '" + empty + "' x.txt"), 0);
  ASSERT_EQ(ReadAll(empty).size(), 22u);
  EXPECT_EQ(tmq_hml_MountArchiveFile(empty.c_str()), 0);
  // The commented archive failed to mount, so the empty one sits in slot 0. It is a valid mount
  // with a table of no names.
  EXPECT_EQ(tmq_hml_HashCount(tmq_hml_GetContext()->archives[0].names), 0u);
}

TEST_F(ZipTest, EntryLimitAndArenaLimit) {
  const std::string many = Path("src_many");
  // A single shell loop creates the files, instead of one process per file. They stay in src_many,
  // so the open of f4000 below has to be served by the archive.
  ASSERT_EQ(Sh("mkdir -p '" + many + "' && cd '" + many + "' && for i in $(seq 1 4096); do : > f$i; done"), 0);
  // `head` drops just the last name in sort order, f999, so f4000 is among the 4095 packed. That
  // count is the largest accepted; one more gives 1017.
  ASSERT_EQ(Sh("cd '" + many + "' && ls | head -n 4095 | zip -q -0 -@ '" + Path("n4095.zip") + "'"), 0);
  ASSERT_EQ(Sh("cd '" + many + "' && ls | zip -q -0 -@ '" + Path("n4096.zip") + "'"), 0);
  EXPECT_EQ(tmq_hml_MountArchiveFile(Path("n4095.zip").c_str()), 0);
  EXPECT_EQ(tmq_hml_HashCount(tmq_hml_GetContext()->archives[0].names), 4095u);
  EXPECT_EQ(tmq_hml_MountArchiveFile(Path("n4096.zip").c_str()), 1017);
  TmqHmlFile* f = tmq_hml_Open((dir_ + "/f4000").c_str());
  EXPECT_NE(f, nullptr);
  tmq_hml_CloseLocked(f);

  // Names of 63 bytes always fit; names far longer exhaust the arena.
  std::map<std::string, std::string> fit, exhaust;
  // The names are 60 + 1 + 2 = 63 and 200 + 1 = 201 bytes long, with one letter that keeps the
  // twenty apart. Running out of room for names is reported as 1016, the same code as for a
  // damaged archive.
  for (int i = 0; i < 20; ++i) {
    fit[std::string(60, 'k') + char('a' + i) + "xy"] = "1";
    exhaust[std::string(200, 'k') + char('a' + i)] = "2";
  }
  EXPECT_EQ(tmq_hml_MountArchiveFile(MakeZip("fit.zip", fit).c_str()), 0);
  EXPECT_EQ(tmq_hml_MountArchiveFile(MakeZip("exhaust.zip", exhaust).c_str()), 1016);
  EXPECT_EQ(tmq_hml_GetContext()->archive_count, 2);
}

TEST_F(ZipTest, ArchiveSlotsRunOut) {
  const std::string zip = MakeZip("slot.zip", {{"s.txt", "s"}});
  // Copies are needed because mounting one path repeatedly takes a single slot. The original has
  // not been mounted yet, so it asks for slot 129 and gets 1015.
  for (int i = 0; i < 128; ++i) {
    const std::string copy = Path("c" + std::to_string(i) + ".zip");
    ASSERT_EQ(Sh("cp '" + zip + "' '" + copy + "'"), 0);
    ASSERT_EQ(tmq_hml_MountArchiveFile(copy.c_str()), 0) << i;
  }
  EXPECT_EQ(tmq_hml_MountArchiveFile(zip.c_str()), 1015);
  EXPECT_EQ(tmq_hml_GetContext()->archive_count, 128);
}

TEST_F(ZipTest, CompanionIndexMountsLazilyAndIsRepairedWhenStale) {
  const std::string zip = MakeZip("data2.ndz", kFiles);
  const std::string idx = Path("data2_ndz.idx");
  ASSERT_EQ(tmq_port_BuildArchiveIndex(zip.c_str(), idx.c_str()), 0);
  const std::vector<uint8_t> comp = ReadAll(idx);
  const std::vector<uint8_t> arch = ReadAll(zip);
  ASSERT_GT(comp.size(), 12u);
  EXPECT_EQ(std::string(comp.begin(), comp.begin() + 4), "ZIDX");
  // A companion is a 12-byte header followed by the end of the archive. The header holds the tag,
  // the archive's size at 4 and the companion's own size at 8. A companion of 512 bytes would thus
  // repeat the archive's last 500.
  const uint32_t size_word = ByteSpan(comp.data(), comp.size()).u32(8);
  const uint32_t arch_word = ByteSpan(comp.data(), comp.size()).u32(4);
  EXPECT_EQ(size_word, comp.size());
  EXPECT_EQ(arch_word, arch.size());
  EXPECT_TRUE(std::equal(comp.begin() + 12, comp.end(), arch.end() - int64_t(comp.size() - 12)));

  ASSERT_EQ(tmq_hml_MountArchiveWithCompanion(zip.c_str(), idx.c_str()), 0);
  TmqHmlArchiveSlot& slot = tmq_hml_GetContext()->archives[0];
  auto* m = static_cast<TmqHmlMember*>(tmq_hml_HashFind(slot.names, "a/b.txt", tmq_hml_StrHash("a/b.txt")));
  ASSERT_NE(m, nullptr);
  // Zero can stand for "not yet resolved" because a member's data comes after its local header and
  // so cannot start at offset 0.
  EXPECT_EQ(m->data_offset, 0u);  // resolved on first open
  TmqHmlFile* f = tmq_hml_Open((dir_ + "/A/B.txt").c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Read(f), kFiles.at("a/b.txt"));
  tmq_hml_CloseLocked(f);
  EXPECT_NE(m->data_offset, 0u);
  f = tmq_hml_Open((dir_ + "/res/pic/icon.bin").c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Read(f), kFiles.at("Res/Pic/Icon.BIN"));
  tmq_hml_CloseLocked(f);
}

TEST_F(ZipTest, StaleCompanionIsRebuiltAndMountsAgain) {
  const std::string zip = MakeZip("pro.ndz", {{"p.txt", "first"}});
  const std::string idx = Path("pro_ndz.idx");
  ASSERT_EQ(tmq_port_BuildArchiveIndex(zip.c_str(), idx.c_str()), 0);
  // The package changes: the companion no longer fits.
  ASSERT_EQ(Sh("cd '" + Path("src_pro.ndz") + "' && printf 'second member' > q.txt && zip -q -0 '" + zip + "' q.txt"), 0);
  // Adding q.txt changed the archive's size, which the companion recorded. The mismatch has its
  // own code, 10161, apart from the 1016 of a damaged companion, so a caller can tell that a
  // rebuild will help. The mount does not rebuild by itself.
  EXPECT_EQ(tmq_hml_MountArchiveWithCompanion(zip.c_str(), idx.c_str()), 10161);
  EXPECT_EQ(tmq_hml_GetContext()->archive_count, 0);
  // Repair: rebuild the companion, mount again.
  ASSERT_EQ(tmq_port_BuildArchiveIndex(zip.c_str(), idx.c_str()), 0);
  ASSERT_EQ(tmq_hml_MountArchiveWithCompanion(zip.c_str(), idx.c_str()), 0);
  TmqHmlFile* f = tmq_hml_Open((dir_ + "/q.txt").c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Read(f), "second member");
  tmq_hml_CloseLocked(f);
}

TEST_F(ZipTest, MissingOrBrokenCompanions) {
  const std::string zip = MakeZip("data3.ndz", {{"m.txt", "member"}});
  // Missing: the archive mounts from its own directory (still lazily).
  ASSERT_EQ(tmq_hml_MountArchiveWithCompanion(zip.c_str(), Path("none.idx").c_str()), 0);
  TmqHmlFile* f = tmq_hml_Open((dir_ + "/m.txt").c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Read(f), "member");
  tmq_hml_CloseLocked(f);

  const std::string zip2 = MakeZip("data4.ndz", {{"n.txt", "n"}});
  const std::string idx = Path("data4_ndz.idx");
  ASSERT_EQ(tmq_port_BuildArchiveIndex(zip2.c_str(), idx.c_str()), 0);
  std::vector<uint8_t> comp = ReadAll(idx);
  // Eight bytes end just before the companion's own size field.
  std::vector<uint8_t> shortened(comp.begin(), comp.begin() + 8);
  ASSERT_TRUE(WriteAll(Path("short.idx"), shortened));
  EXPECT_EQ(tmq_hml_MountArchiveWithCompanion(zip2.c_str(), Path("short.idx").c_str()), 1016);
  std::vector<uint8_t> wrong_size = comp;
  // Flipping the lowest bit makes the recorded size differ by one from the real one.
  wrong_size[8] ^= 1;
  ASSERT_TRUE(WriteAll(Path("size.idx"), wrong_size));
  EXPECT_EQ(tmq_hml_MountArchiveWithCompanion(zip2.c_str(), Path("size.idx").c_str()), 1016);
  // A companion too short to hold the directory.
  std::vector<uint8_t> tail(comp.begin(), comp.begin() + 12);
  // The header plus the 22-byte end record gives 34 bytes, with the directory left out.
  tail.insert(tail.end(), comp.end() - 22, comp.end());
  const uint32_t n = uint32_t(tail.size());
  // The size field is rewritten, low byte first, to 34. Without this the file would already fail
  // the size check, and the missing directory would go untested.
  for (int i = 0; i < 4; ++i) tail[8 + size_t(i)] = uint8_t(n >> (8 * i));
  ASSERT_TRUE(WriteAll(Path("tail.idx"), tail));
  EXPECT_EQ(tmq_hml_MountArchiveWithCompanion(zip2.c_str(), Path("tail.idx").c_str()), 1016);
  EXPECT_EQ(tmq_hml_GetContext()->archive_count, 1);

  // A lazily mounted member whose local header is damaged is refused on open.
  ASSERT_EQ(tmq_hml_MountArchiveWithCompanion(zip2.c_str(), idx.c_str()), 0);
  std::vector<uint8_t> arch = ReadAll(zip2);
  // This changes the signature of the first local header and leaves the file's size alone. The
  // mount took its names from the companion, so the damage is noticed when the member is opened.
  arch[2] = 9;
  ASSERT_TRUE(WriteAll(zip2, arch));
  tmq_hml_ClearLastError();
  EXPECT_EQ(tmq_hml_Open((dir_ + "/n.txt").c_str()), nullptr);
  // Here null comes with an error code, whereas a name that is simply absent leaves the code at 0.
  EXPECT_EQ(tmq_hml_GetLastError(), 1016u);
}

TEST_F(ZipTest, IndexBuilderFailures) {
  EXPECT_EQ(tmq_port_BuildArchiveIndex(Path("absent.zip").c_str(), Path("a.idx").c_str()), -1);
  ASSERT_TRUE(WriteText(Path("empty.zip"), ""));
  EXPECT_EQ(tmq_port_BuildArchiveIndex(Path("empty.zip").c_str(), Path("a.idx").c_str()), -2);
  ASSERT_TRUE(WriteText(Path("tiny.zip"), "PK\x05\x06"));
  EXPECT_EQ(tmq_port_BuildArchiveIndex(Path("tiny.zip").c_str(), Path("a.idx").c_str()), -5);
  const std::string zip = MakeZip("d.zip", {{"d.txt", "ddd"}});
  std::vector<uint8_t> b = ReadAll(zip);
  // The offset is a 32-bit field, and in so small an archive its upper two bytes are already 0, so
  // clearing the lower two makes it 0.
  b[b.size() - 22 + 16] = 0;  // directory offset now points at the local header
  b[b.size() - 22 + 17] = 0;
  ASSERT_TRUE(WriteAll(Path("bad.zip"), b));
  EXPECT_EQ(tmq_port_BuildArchiveIndex(Path("bad.zip").c_str(), Path("a.idx").c_str()), -7);
  // Every failing build so far named a.idx as its output. ReadAll returns nothing for a missing
  // file as well as an empty one, so either outcome passes.
  EXPECT_TRUE(ReadAll(Path("a.idx")).empty());
  EXPECT_EQ(tmq_port_BuildArchiveIndex(zip.c_str(), Path("no/such/dir/a.idx").c_str()), -8);
}

TEST(HmlHash, BucketsElfHashAndLookups) {
  EXPECT_EQ(tmq_hml_HashBuckets(0), 16u);
  // The table grows in powers of two from 16 and is filled to three quarters at most: 12 entries
  // fit 16 buckets, 13 need 32, and 100 need more than 133, hence 256.
  EXPECT_EQ(tmq_hml_HashBuckets(12), 16u);
  EXPECT_EQ(tmq_hml_HashBuckets(13), 32u);
  EXPECT_EQ(tmq_hml_HashBuckets(100), 256u);
  EXPECT_EQ(tmq_hml_StrHash(""), 0u);
  EXPECT_EQ(tmq_hml_StrHash("a"), 0x61u);
  // Each step shifts the hash left by four bits and adds the next byte: 0x61 becomes 0x610, plus
  // 0x62 gives 0x672.
  EXPECT_EQ(tmq_hml_StrHash("ab"), 0x672u);
  // The ELF hash folds the top nibble back in and clears it.
  EXPECT_EQ(tmq_hml_StrHash("abcdefghij") & 0xF0000000u, 0u);
  EXPECT_EQ(tmq_hml_StrCompare("a", "b"), -1);
  // 0xE4 is 228 and sorts after 'a', which is 97. Compared as signed char it would be negative and
  // sort before it.
  EXPECT_EQ(tmq_hml_StrCompare("\xE4", "a"), 1);  // unsigned bytes
  tmq_hml_init();
  TmqHmlHashTable* t = tmq_hml_NewHashTable(tmq_hml_DefaultAllocator(), 3, tmq_hml_StrCompare, tmq_hml_StrHash);
  ASSERT_NE(t, nullptr);
  int v1 = 1, v2 = 2, v3 = 3, v4 = 4;
  EXPECT_EQ(tmq_hml_HashInsert(t, "k", &v1), 0);
  EXPECT_EQ(tmq_hml_HashInsert(t, "k", &v2), 0);  // duplicates: the later is found first
  EXPECT_EQ(tmq_hml_HashInsert(t, "j", &v3), 0);
  // Duplicates count towards the capacity: two entries "k" and one "j" fill the table, so the
  // fourth insert fails.
  EXPECT_EQ(tmq_hml_HashInsert(t, "x", &v4), 1004);  // sized for exactly three
  EXPECT_EQ(tmq_hml_HashFind(t, "k", tmq_hml_StrHash("k")), &v2);
  EXPECT_EQ(tmq_hml_HashFind(t, "q", tmq_hml_StrHash("q")), nullptr);
  int seen = 0;
  // The callback returns 0 for the first entry and 7 for the second. The non-zero value ends the
  // walk and becomes its result.
  EXPECT_EQ(tmq_hml_HashForEach(t, [](TmqHmlHashTable*, const char*, void*, void* u) -> int32_t {
    return ++*static_cast<int*>(u) == 2 ? 7 : 0;
  }, &seen), 7);
  EXPECT_EQ(tmq_hml_FreeHashTable(t), 0);
}

TEST_F(ZipTest, RandomDamageNeverCrashes) {
  const std::string zip = MakeZip("fuzz.zip", {{"a/one.txt", "first member"}, {"two.bin", Pattern(3000, 5)}});
  const std::string idx = Path("fuzz_ndz.idx");
  ASSERT_EQ(tmq_port_BuildArchiveIndex(zip.c_str(), idx.c_str()), 0);
  const std::vector<uint8_t> arch = ReadAll(zip), comp = ReadAll(idx);
  const std::set<int32_t> documented = {0, 1004, 1007, 1013, 1014, 1016, 1017, 1018, 1019, 1023, 10071, 10161};
  unsigned seed = 12345;
  // The fixed seed makes each run damage the same bytes. The low bits of this generator repeat
  // after very few steps, so eight of them are shifted out. Unsigned arithmetic keeps the overflow
  // defined.
  auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int round = 0; round < 300; ++round) {
    // Without the reset, a path mounted in an earlier round would count as already mounted and
    // return 0 without reading the newly damaged file.
    tmq_hml_ResetForTests();
    std::vector<uint8_t> a = arch, c = comp;
    // The rounds cycle through three set-ups: a damaged archive mounted directly, a damaged
    // archive with an intact companion, and an intact archive with a damaged companion.
    std::vector<uint8_t>& target = round % 3 == 2 ? c : a;
    for (int k = 0, n = 1 + int(rnd() % 4); k < n; ++k) target[rnd() % target.size()] = uint8_t(rnd());
    // The remainder is below the current size, so every seventh round really shortens the file,
    // possibly to nothing.
    if (round % 7 == 0) target.resize(rnd() % target.size());
    ASSERT_TRUE(WriteAll(zip, a));
    ASSERT_TRUE(WriteAll(idx, c));
    const int32_t rc = round % 3 == 0 ? tmq_hml_MountArchiveFile(zip.c_str())
                                      : tmq_hml_MountArchiveWithCompanion(zip.c_str(), idx.c_str());
    EXPECT_TRUE(documented.count(rc)) << "round " << round << ": " << rc;
    if (rc != 0) continue;
    tmq_hml_FindMembers(dir_.c_str(), "*", [](const char*, uint32_t, void*) -> int32_t { return 0; }, nullptr);
    for (const char* name : {"/a/one.txt", "/two.bin"}) {
      TmqHmlFile* f = tmq_hml_Open((dir_ + name).c_str());
      if (f == nullptr) continue;
      // The content is not compared, because damaged member data can still be read; what counts is
      // that reading ends normally.
      Read(f);
      tmq_hml_CloseLocked(f);
    }
  }
}
