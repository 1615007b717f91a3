// The file table: slots, header and digest kept by the layer, the folder.
#include "ud_fixture.h"
#include "util/byte_io.h"
#include "util/md5.h"

using namespace udtest;

namespace {

// Exercises the file table from opening to closing and then checks the raw bytes left on disk. A
// kind given at creation ends up in a 100-byte header in front of the body. Positions seen by a
// caller start at the body, and after a write the digest is up to date once the file is closed.
// Damaged files, foreign handles and a full table have to be answered with error values. The last
// tests cover the user folder and the installation of the function table.
TmqUdFileKind Kind(const char* name, uint32_t a, uint32_t b) {
  TmqUdFileKind k{};
  std::strncpy(k.name, name, sizeof k.name - 1);
  k.versionA = a;
  k.versionB = b;
  return k;
}

bool DigestHolds(const std::vector<uint8_t>& f) {
  if (f.size() < kUdFileHeaderSize) return false;
  const uint32_t c = rd_u32(f.data() + kUdFileHeaderCovered);
  // The digest sits at the start of the file and covers everything from byte 20: a 148-byte file
  // must state 128. Requiring the stated length to match keeps the digest from passing on a part
  // of the file.
  return c == f.size() - 20 && tmq_util_Md5Check(f.data() + 20, static_cast<int32_t>(c), f.data()) != 0;
}

}  // namespace

TEST_F(UdTest, FileTableCreateWriteClose) {
  TmqUdFileKind kind = Kind("NaviParams", 201306, 48);
  void* f = tmq_ud_FileOpen(Path("NaviParams.qvd").c_str(), "wb", &kind, nullptr);
  ASSERT_NE(f, nullptr) << "\"wb\" opens as \"wb+\"";
  const uint8_t body[48] = {1, 2, 3};
  EXPECT_EQ(tmq_ud_FileWrite(body, sizeof body, 1, f), 1u);
  EXPECT_EQ(tmq_ud_FileClose(f), 0);
  std::vector<uint8_t> bytes = Read("NaviParams.qvd");
  ASSERT_EQ(bytes.size(), kUdFileHeaderSize + 48);
  EXPECT_TRUE(DigestHolds(bytes));
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + kUdHeaderKindName), "NaviParams");
  EXPECT_EQ(rd_u32(bytes.data() + kUdHeaderVersionA), 201306u);
  // The creation time starts with the year, so its first character is 2 for any date from 2000 to
  // 2999.
  EXPECT_EQ(bytes[kUdHeaderCreated], '2') << "created by this open";
  EXPECT_EQ(bytes[kUdFileHeaderSize], 1);

  // Existing file opened for update: kind and validity reported, creation
  // time empty after a write.
  TmqUdFileKind asked = Kind("whatever", 0, 0);
  int32_t valid = -1;
  f = tmq_ud_FileOpen(Path("NaviParams.qvd").c_str(), "rb+", &asked, &valid);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(valid, 1);
  EXPECT_STREQ(asked.name, "NaviParams");
  EXPECT_EQ(asked.versionB, 48u);
  uint8_t first = 0;
  EXPECT_EQ(tmq_ud_FileRead(&first, 1, 1, f), 1u) << "positioned at the body";
  EXPECT_EQ(first, 1);
  // Position 0 is the start of the body, so the 7 lands at byte 100 of the file and not in the
  // header.
  EXPECT_EQ(tmq_ud_FileSeek(f, 0, SEEK_SET), 0);
  const uint8_t seven = 7;
  tmq_ud_FileWrite(&seven, 1, 1, f);
  EXPECT_EQ(tmq_ud_FileClose(f), 0);
  bytes = Read("NaviParams.qvd");
  EXPECT_TRUE(DigestHolds(bytes));
  EXPECT_EQ(bytes[kUdFileHeaderSize], 7);
  EXPECT_EQ(bytes[kUdHeaderCreated], 0);
  EXPECT_EQ(Listing(), std::vector<std::string>{"NaviParams.qvd"});
}

TEST_F(UdTest, FileTableCloseWithoutWriteChangesNothing) {
  TmqUdFileKind kind = Kind("fm", 201306, 1);
  void* f = tmq_ud_FileOpen(Path("fm.qvd").c_str(), "wb", &kind, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(tmq_ud_FileClose(f), 0);
  EXPECT_TRUE(Exists("fm.qvd"));
  // The header is not written at open but comes with a write, so without one the file has no bytes
  // at all.
  EXPECT_EQ(Read("fm.qvd").size(), 0u) << "created and never written: empty";
  f = tmq_ud_FileOpen(Path("fm.qvd").c_str(), "wb", &kind, nullptr);
  tmq_ud_FileWriteWhole("abc", 1, 3, f);
  tmq_ud_FileClose(f);
  const std::vector<uint8_t> before = Read("fm.qvd");
  f = tmq_ud_FileOpen(Path("fm.qvd").c_str(), "rb+", &kind, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(tmq_ud_FileClose(f), 0);
  EXPECT_EQ(Read("fm.qvd"), before);
}

TEST_F(UdTest, FileTableWriteWholeAndReadChecked) {
  TmqUdFileKind kind = Kind("QueryHistory", 201306, 1);
  void* f = tmq_ud_FileOpen(Path("QueryHistory").c_str(), "wb+", &kind, nullptr);
  const char text[] = "0123456789";
  EXPECT_EQ(tmq_ud_FileWriteWhole(text, 1, 10, f), 10u);
  // 100 header bytes plus 10. The size counts the header, which the checked read below needs
  // because it fetches the whole file into the buffer.
  EXPECT_EQ(tmq_ud_FileSize(f), 110);
  EXPECT_EQ(tmq_ud_FileClose(f), 0);
  EXPECT_TRUE(DigestHolds(Read("QueryHistory")));

  int32_t valid = 0;
  f = tmq_ud_FileOpen(Path("QueryHistory").c_str(), "rb", nullptr, &valid);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(valid, 1);
  std::vector<uint8_t> buffer(static_cast<size_t>(tmq_ud_FileSize(f)));
  uint8_t* body = nullptr;
  EXPECT_EQ(tmq_ud_FileReadChecked(&body, buffer.data(), static_cast<int32_t>(buffer.size()), f), 1);
  // The body pointer points into the caller's buffer, behind the header, so it is good for as long
  // as the buffer is.
  ASSERT_EQ(body, buffer.data() + 100);
  EXPECT_EQ(body[9], '9');
  EXPECT_EQ(tmq_ud_FileReadChecked(&body, buffer.data(), 109, f), 0) << "stored length beyond the buffer";
  EXPECT_EQ(tmq_ud_FileWrite("x", 1, 1, f), 0u) << "read-only slot";
  tmq_ud_FileClose(f);
}

TEST_F(UdTest, FileTableDamagedFilesAreReportedNotTrusted) {
  // A digest covering more than the file holds, a truncated header, a flipped byte.
  TmqUdFileKind kind = Kind("RestrictParams", 201306, 1);
  void* f = tmq_ud_FileOpen(Path("R.qvd").c_str(), "wb", &kind, nullptr);
  tmq_ud_FileWriteWhole("restrict", 1, 8, f);
  tmq_ud_FileClose(f);
  const std::vector<uint8_t> good = Read("R.qvd");
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"flipped body byte", good});
  // Byte 104 is the fifth byte of the body; the header itself is untouched and just the digest can
  // tell.
  cases.back().bytes[104] ^= 1;
  cases.push_back({"covered length too large", good});
  wr_u32(cases.back().bytes.data() + kUdFileHeaderCovered, 1u << 30);
  cases.push_back({"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 60)});
  cases.push_back({"empty", {}});
  for (const Case& c : cases) {
    Write("R.qvd", c.bytes);
    int32_t valid = -1;
    TmqUdFileKind seen{};
    f = tmq_ud_FileOpen(Path("R.qvd").c_str(), "rb", &seen, &valid);
    ASSERT_NE(f, nullptr) << c.what;
    EXPECT_EQ(valid, 0) << c.what;
    std::vector<uint8_t> buffer(200);
    uint8_t* body = nullptr;
    EXPECT_EQ(tmq_ud_FileReadChecked(&body, buffer.data(), 200, f), 0) << c.what;
    EXPECT_EQ(tmq_ud_FileClose(f), 0);
    // Closing must not write a fresh header over the damage, or the next open would report the
    // file as valid.
    EXPECT_EQ(Read("R.qvd"), c.bytes) << c.what;
  }
}

TEST_F(UdTest, FileTableSlotLimitAndUnknownHandles) {
  TmqUdFileKind kind = Kind("k", 1, 1);
  std::vector<void*> open;
  for (int i = 0; i < kUdFileSlotCount; ++i) {
    open.push_back(tmq_ud_FileOpen(Path("f" + std::to_string(i)).c_str(), "wb", &kind, nullptr));
    ASSERT_NE(open.back(), nullptr);
  }
  EXPECT_EQ(tmq_ud_FileOpen(Path("f9").c_str(), "wb", &kind, nullptr), nullptr) << "a ninth open";
  // The address of a local variable is no slot, so a handle has to be looked up before it is used;
  // the answers are -1 or 0 items.
  int stranger = 0;
  EXPECT_EQ(tmq_ud_FileClose(&stranger), -1);
  EXPECT_EQ(tmq_ud_FileWrite("x", 1, 1, &stranger), 0u);
  EXPECT_EQ(tmq_ud_FileSize(&stranger), -1);
  for (void* f : open) EXPECT_EQ(tmq_ud_FileClose(f), 0);
  EXPECT_NE(tmq_ud_FileOpen(Path("f9").c_str(), "wb", &kind, nullptr), nullptr);
}

TEST_F(UdTest, SetUserFolder) {
  EXPECT_EQ(tmq_ud_SetUserFolder(nullptr), kUdBadArgument);
  EXPECT_EQ(tmq_ud_SetUserFolder(""), kUdBadArgument);
  EXPECT_EQ(tmq_ud_SetUserFolder(std::string(128, 'a').c_str()), kUdFull);
  // 127 characters and the terminator fill 128; one more character is refused as full rather than
  // cut.
  EXPECT_EQ(tmq_ud_SetUserFolder(std::string(127, 'a').c_str()), 0);
  EXPECT_EQ(tmq_ud_SetUserFolder("\\Storage Card\\User\\"), 0);
  size_t n = 0;
  EXPECT_STREQ(tmq_ud_UserFolder(&n), "\\Storage Card\\User");
  // The trailing backslash is removed, 19 characters becoming 18. The same length is kept in bits
  // 20 to 29 of the first path length word.
  EXPECT_EQ(n, 18u);
  EXPECT_EQ((state_->pathLengths[0] >> 20) & 0x3FF, 18u);
  TmqHcState* s = core_->state;
  core_->state = nullptr;
  EXPECT_EQ(tmq_ud_SetUserFolder("x"), kUdNotReady);
  core_->state = s;
}

TEST_F(UdTest, FileTableInstallerFlag) {
  TmqUdFileApi t{};
  // A flag of 0 has to leave the zeroed table empty.
  tmq_ud_InstallUdFileApi(&t, 0);
  for (TmqProc p : t.slot) EXPECT_EQ(p, nullptr);
  tmq_ud_InstallUdFileApi(&t, 1);
  EXPECT_EQ(t.slot[kUdFileApiOpen], tmq_AsProc(tmq_ud_FileOpen));
  EXPECT_EQ(t.slot[kUdFileApiSetUserFolder], tmq_AsProc(tmq_ud_SetUserFolder));
  // The core's table is the real one.
  EXPECT_EQ(core_->udFileApi.slot[kUdFileApiClose], tmq_AsProc(tmq_ud_FileClose));
}
