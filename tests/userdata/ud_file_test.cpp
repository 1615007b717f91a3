// The user-data headers and the file layer: header build and check, the old
// header form, opening with creation, header written last, copies, backups,
// whole-file reads, and what survives a failed or interrupted write.
#include <sys/wait.h>

#include "ud_fixture.h"
#include "util/byte_io.h"
#include "util/md5.h"

using namespace udtest;

namespace {

constexpr const char* kName = "ZCloud HisPosition";
// The digest fills the first 16 bytes, so the stored length word is 172 - 16 = 156 and the digest
// covers bytes 16 to 171.
constexpr uint32_t kLength = 172;

// The own fields are filled before the header is built, because the digest covers them. Each byte
// holds its own index, which fits a byte since all indices are below 172, so a test can tell
// whether the builder overwrote one.
std::vector<uint8_t> BuiltHeader(uint32_t a = 1, uint32_t b = 1) {
  std::vector<uint8_t> h(kLength, 0);
  for (size_t i = kUdHeaderOwnFields; i < kLength; ++i) h[i] = static_cast<uint8_t>(i);
  tmq_ud_BuildHeader(h.data(), kName, kLength, a, b);
  return h;
}

// An old-form file: header of 60 bytes, then `body`; the digest covers all.
std::vector<uint8_t> OldFile(const char* name, uint32_t version, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> f(kUdOldHeaderSize + body.size(), 0);
  std::copy(body.begin(), body.end(), f.begin() + kUdOldHeaderSize);
  // The covered length counts the whole file, digest included: a 40-byte body gives 60 + 40 = 100,
  // of which the digest is taken over the last 84 bytes.
  wr_u32(f.data() + kUdOldHeaderCovered, static_cast<uint32_t>(f.size()));
  wr_u32(f.data() + kUdOldHeaderMagic, kUdOldMagic);
  // The terminator is not copied. The name ends because the vector was filled with zeros.
  std::memcpy(f.data() + kUdOldHeaderKindName, name, std::strlen(name));
  wr_u32(f.data() + kUdOldHeaderVersion, version);
  // Goes last: length, magic, name, version and body all lie in the range it covers, so a change
  // after this line needs a new digest.
  tmq_util_Md5(f.data() + 16, static_cast<int32_t>(f.size() - 16), f.data());
  return f;
}

}  // namespace

TEST(UdHeader, BuildsFieldsAndDigestOverTheHeaderOnly) {
  std::vector<uint8_t> h = BuiltHeader();
  EXPECT_EQ(rd_u32(h.data() + kUdHeaderLength), kLength - 16);
  EXPECT_EQ(rd_u32(h.data() + kUdHeaderMagic), kUdMagic);
  EXPECT_STREQ(reinterpret_cast<const char*>(h.data() + kUdHeaderKindName), kName);
  EXPECT_EQ(rd_u32(h.data() + kUdHeaderVersionA), 1u);
  EXPECT_EQ(rd_u32(h.data() + kUdHeaderVersionB), 1u);
  EXPECT_EQ(h[kUdHeaderOwnFields + 3], kUdHeaderOwnFields + 3) << "own fields stay";
  // Recomputed independently from byte 16 on, so a builder that also hashed the digest area or
  // stopped short would not match.
  uint8_t digest[16];
  tmq_util_Md5(h.data() + 16, kLength - 16, digest);
  EXPECT_EQ(std::memcmp(digest, h.data(), 16), 0);
}

TEST(UdHeader, CheckTableOfCases) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*damage)(std::vector<uint8_t>&);
    const char* name;
    uint32_t a, b;
    int valid;
  };
  const Case cases[] = {
      {"intact", [](std::vector<uint8_t>&) {}, kName, 1, 1, 1},
      {"other version B", [](std::vector<uint8_t>&) {}, kName, 1, 6, 0},
      {"other version A", [](std::vector<uint8_t>&) {}, kName, 2, 1, 0},
      {"name differs in case", [](std::vector<uint8_t>&) {}, "zcloud HisPosition", 1, 1, 0},
      {"name is a prefix", [](std::vector<uint8_t>&) {}, "ZCloud HisPos", 1, 1, 0},
      {"magic", [](std::vector<uint8_t>& h) { h[kUdHeaderMagic] ^= 1; }, kName, 1, 1, 0},
      {"own field changed", [](std::vector<uint8_t>& h) { h[150] ^= 1; }, kName, 1, 1, 0},
      {"digest", [](std::vector<uint8_t>& h) { h[3] ^= 1; }, kName, 1, 1, 0},
      // The stored length word is not compared, only covered by the digest.
      {"stored length differs, digest redone",
       [](std::vector<uint8_t>& h) {
         // A correct header stores 156 here. Redoing the digest afterwards leaves the length word
         // as the one difference, so the case shows that 999 is accepted.
         wr_u32(h.data() + kUdHeaderLength, 999);
         tmq_util_Md5(h.data() + 16, kLength - 16, h.data());
       },
       kName, 1, 1, 1},
  };
  for (const Case& c : cases) {
    // Built afresh for each case, so that damage from one row does not carry over into the next.
    std::vector<uint8_t> h = BuiltHeader();
    c.damage(h);
    EXPECT_EQ(tmq_ud_CheckHeader(h.data(), c.name, kLength, c.a, c.b), c.valid) << c.what;
  }
}

// The form is decided by the version pair: 1/6, 1/7 and 2/0 yield the stored words, 1/5 and 1/1
// yield zeros. The header has neither magic nor digest here, so the reader depends on neither;
// checking them is the job of tmq_ud_CheckHeader.
TEST(UdHeader, SyncWordsOnlyFromTheSyncForm) {
  for (auto [a, b, sync] :
       {std::tuple{1u, 6u, true}, {1u, 7u, true}, {2u, 0u, true}, {1u, 5u, false}, {1u, 1u, false}}) {
    std::vector<uint8_t> h(kLength, 0);
    for (int i = 0; i < 4; ++i) wr_u32(h.data() + kUdHeaderSyncWords + 4 * i, 10u + i);
    wr_u32(h.data() + kUdHeaderVersionA, a);
    wr_u32(h.data() + kUdHeaderVersionB, b);
    // Left unset on purpose of the check below: the zero expected for the older pairs has to be
    // written by the call itself. With the sync form, word 2 is 10 + 2 = 12.
    uint32_t w[4];
    tmq_ud_HeaderSyncWords(h.data(), w);
    EXPECT_EQ(w[2], sync ? 12u : 0u) << a << "/" << b;
  }
}

// Which versions can be read depends on the kind: the address book takes 1/2 but not 1/3, the
// often-used list takes 1/0, and the multi-route kind refuses 1/1.
TEST(UdHeader, KindsTable) {
  EXPECT_EQ(tmq_ud_KindInfo(kUdKindAddressBook).headerLength, 212u);
  EXPECT_STREQ(tmq_ud_KindInfo(kUdKindRpParams).name, "ZCloud Rp");
  EXPECT_TRUE(tmq_ud_KindReads(kUdKindAddressBook, 1, 2));
  EXPECT_FALSE(tmq_ud_KindReads(kUdKindAddressBook, 1, 3));
  EXPECT_TRUE(tmq_ud_KindReads(kUdKindOftenUsed, 1, 0));
  EXPECT_FALSE(tmq_ud_KindReads(kUdKindMultiRoute, 1, 1));
}

TEST(UdOldHeader, InMemoryNeedsTheCoveredBytesInsideTheBuffer) {
  const TmqUdOldExpected expected{3, "Quelvard AddrParams"};
  // 60 + 40 = 100 bytes, and the header claims exactly 100. One byte less in the size argument is
  // therefore already too few.
  std::vector<uint8_t> f = OldFile("Quelvard AddrParams", 3, std::vector<uint8_t>(40, 7));
  EXPECT_EQ(tmq_ud_CheckOldHeader(f.data(), f.size(), &expected), 1);
  // A caller holding fewer bytes than the header claims: refused, never read past.
  EXPECT_EQ(tmq_ud_CheckOldHeader(f.data(), f.size() - 1, &expected), 0);
  const TmqUdOldExpected otherVersion{2, "Quelvard AddrParams"};
  EXPECT_EQ(tmq_ud_CheckOldHeader(f.data(), f.size(), &otherVersion), 0);
  // A claim of nearly 4 GiB. It has to be refused by comparing it with the buffer size, before
  // hashing starts, or the digest would run far outside the 100 bytes.
  wr_u32(f.data() + kUdOldHeaderCovered, 0xFFFFFFF0u);
  EXPECT_EQ(tmq_ud_CheckOldHeader(f.data(), f.size(), &expected), 0);
  EXPECT_EQ(tmq_ud_CheckOldHeader(f.data(), 10, &expected), 0) << "shorter than a header";
}

TEST_F(UdTest, OldHeaderFromFileDigestBeyondTheBuffer) {
  // The file stores version 1 while 9 is expected here. Unlike the in-memory check, which refuses
  // another version, the file check passes it.
  const TmqUdOldExpected expected{9, "Quelvard OldDestParams"};
  Write("OldDest.qvd", OldFile("Quelvard OldDestParams", 1, std::vector<uint8_t>(3000, 5)));
  TmqUdFile* f = tmq_ud_Open("OldDest.qvd", "rb");
  ASSERT_NE(f, nullptr);
  // The file is 60 + 3000 = 3060 bytes long, so the digest cannot be computed from this buffer in
  // one read.
  uint8_t buffer[100];
  EXPECT_EQ(tmq_ud_ReadOldHeader(f, buffer, sizeof buffer, &expected), 1) << "version not tested, digest in chunks";
  // A true prefix of the stored name, which shows that the name is compared to its end.
  const TmqUdOldExpected otherName{1, "Quelvard OldDest"};
  EXPECT_EQ(tmq_ud_ReadOldHeader(f, buffer, sizeof buffer, &otherName), 0);
  tmq_ud_Close(f);
  std::vector<uint8_t> cut = Read("OldDest.qvd");
  ASSERT_FALSE(cut.empty());
  // Leaves 3059 bytes while the header still claims 3060.
  cut.pop_back();
  Write("OldDest.qvd", cut);
  f = tmq_ud_Open("OldDest.qvd", "rb");
  EXPECT_EQ(tmq_ud_ReadOldHeader(f, buffer, sizeof buffer, &expected), 0) << "covered length beyond the file";
  tmq_ud_Close(f);
}

TEST_F(UdTest, OpenOrCreateWritesBodyThenHeader) {
  uint8_t header[kLength];
  // A filler that is neither zero nor a digit, so that cleared, written and untouched bytes can be
  // told apart after the call.
  std::memset(header, 0xAA, sizeof header);
  TmqUdFile* f = tmq_ud_OpenOrCreate("HisPositionParams.qvd", header);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(tmq_ud_WasCreated(f));
  EXPECT_EQ(header[0], 0) << "first 100 bytes zeroed";
  EXPECT_EQ(header[150], 0xAA) << "own fields beyond 100 stay";
  // The text starts with the year, so its first character is the digit 2.
  EXPECT_EQ(header[kUdHeaderCreated], '2') << "creation time text";
  const uint8_t body[5] = {1, 2, 3, 4, 5};
  // The body starts behind the 172 bytes kept free for the header, which is written when the body
  // is complete.
  ASSERT_EQ(tmq_ud_Seek(f, kLength, SEEK_SET), 0);
  // Counts work as with fwrite: one item of 5 bytes, so success is 1 and not 5.
  ASSERT_EQ(tmq_ud_Write(body, sizeof body, 1, f), 1u);
  EXPECT_FALSE(Exists("HisPositionParams.qvd")) << "nothing replaced before the close";
  // This call completes the file: it writes the header, puts the new file in place and ends the
  // use of f, which is not closed separately here or in the other writing tests.
  ASSERT_EQ(tmq_ud_WriteHeaderStamped(f, header, kName, kLength, 1, 1), 0);
  std::vector<uint8_t> bytes = Read("HisPositionParams.qvd");
  ASSERT_EQ(bytes.size(), kLength + 5);
  EXPECT_EQ(tmq_ud_CheckHeader(bytes.data(), kName, kLength, 1, 1), 1);
  EXPECT_EQ(bytes[kUdHeaderWritten], '2');
  EXPECT_EQ(bytes[kLength + 4], 5);
  EXPECT_EQ(Listing(), std::vector<std::string>{"HisPositionParams.qvd"}) << "no temporary file left";

  // Opened again for update: the body is kept, a range rewritten.
  f = tmq_ud_OpenOrCreate("HisPositionParams.qvd", header);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(tmq_ud_WasCreated(f));
  // An existing file gets no new creation time; the buffer comes back with zero in that field.
  EXPECT_EQ(header[kUdHeaderCreated], 0);
  const uint8_t nine = 9;
  // Offset 174 is the third body byte. The 3 there becomes 9, while the 5 at offset 176 has to
  // come through from the existing file.
  tmq_ud_Seek(f, kLength + 2, SEEK_SET);
  tmq_ud_Write(&nine, 1, 1, f);
  ASSERT_EQ(tmq_ud_WriteHeader(f, header, kName, kLength, 1, 6), 0);
  bytes = Read("HisPositionParams.qvd");
  EXPECT_EQ(bytes[kLength + 2], 9);
  EXPECT_EQ(bytes[kLength + 4], 5);
  EXPECT_EQ(bytes[kUdHeaderWritten], 0) << "unstamped";
}

TEST_F(UdTest, FailedWriteKeepsTheOldFile) {
  const std::vector<uint8_t> old = BuiltHeader();
  Write("HisPositionParams.qvd", old);
  uint8_t header[kLength];
  TmqUdFile* f = tmq_ud_OpenOrCreate("HisPositionParams.qvd", header);
  ASSERT_NE(f, nullptr);
  // Swapped in after the open, so that the failure hits the body write and not the opening.
  // HalfWrite stores half the bytes and reports 0 items.
  core_->portApi.write = HalfWrite;
  const std::vector<uint8_t> body(4000, 0x55);
  tmq_ud_Seek(f, kLength, SEEK_SET);
  EXPECT_EQ(tmq_ud_Write(body.data(), body.size(), 1, f), 0u);
  // The failure also comes back from the closing step, so a caller that ignores the result of a
  // single write still learns of it here. The unfinished file is removed and the old one stays.
  EXPECT_EQ(tmq_ud_WriteHeaderStamped(f, header, kName, kLength, 1, 1), kUdWriteFailed);
  EXPECT_EQ(Read("HisPositionParams.qvd"), old);
  EXPECT_EQ(Listing(), std::vector<std::string>{"HisPositionParams.qvd"});
}

TEST_F(UdTest, InterruptedWriterLeavesTheOldFile) {
  const std::vector<uint8_t> old = BuiltHeader();
  Write("HisPositionParams.qvd", old);
  // A writer that dies in the middle of its write (the power goes).
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child uses no test assertions and leaves through _exit, which runs neither TearDown nor
    // exit handlers. Otherwise it would delete the scratch folder the parent still needs.
    uint8_t header[kLength];
    TmqUdFile* f = tmq_ud_OpenOrCreate("HisPositionParams.qvd", header);
    if (f == nullptr) _exit(2);
    const std::vector<uint8_t> body(100000, 0x66);
    tmq_ud_Seek(f, 0, SEEK_SET);
    tmq_ud_Write(body.data(), body.size(), 1, f);
    // Ends without the header call, so the new contents are never put in place. Status 0 means
    // that the script ran to this point, 2 that the open failed.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Read("HisPositionParams.qvd"), old);
  // The next writer starts over from the old file.
  uint8_t header[kLength];
  TmqUdFile* f = tmq_ud_OpenOrCreate("HisPositionParams.qvd", header);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(tmq_ud_WriteHeaderStamped(f, header, kName, kLength, 1, 1), 0);
  // The header alone, 172 bytes: nothing of the 100000 bytes written by the dead child shows up,
  // and its left-over file is gone from the folder as well.
  EXPECT_EQ(Read("HisPositionParams.qvd").size(), old.size());
  EXPECT_EQ(Listing(), std::vector<std::string>{"HisPositionParams.qvd"});
}

TEST_F(UdTest, WritePermissionHookRefuses) {
  // Static because a lambda that becomes a plain function pointer cannot capture a local. It is
  // set to 0 separately, since a static keeps its value when the test is repeated in one process.
  static int calls = 0;
  calls = 0;
  core_->portApi.reserved27 = reinterpret_cast<void*>(+[](TmqCore*) -> int {
    ++calls;
    return -1;
  });
  uint8_t header[kLength];
  EXPECT_EQ(tmq_ud_OpenOrCreate("X.qvd", header), nullptr);
  EXPECT_EQ(tmq_ud_CopyFile(Path("a").c_str(), Path("b").c_str()), kUdRefused);
  EXPECT_EQ(tmq_ud_BackupOrRestore("X.qvd", 6, 1), kUdRefused);
  EXPECT_EQ(tmq_ud_FileOpen(Path("X.qvd").c_str(), "wb", nullptr, nullptr), nullptr);
  // Four calls that would write were made above, and the hook has to be asked at least once for
  // each.
  EXPECT_GE(calls, 4);
  // The fixture's helper writes with the host's own stdio, past the platform table, so the
  // refusing hook does not stop it.
  Write("R.qvd", {1, 2, 3});
  TmqUdFile* f = tmq_ud_Open("R.qvd", "rb");
  EXPECT_NE(f, nullptr) << "reading does not ask";
  tmq_ud_Close(f);
  EXPECT_FALSE(Exists("X.qvd"));
}

TEST_F(UdTest, PathsThatDoNotFitAreRefusedNotCut) {
  char out[kUdPathCapacity];
  const std::string folder(100, 'f');
  // 100 + 1 separator + 26 = 127 characters, plus the terminator 128. With 27 the path needs 129
  // bytes and the join fails.
  EXPECT_TRUE(tmq_ud_JoinPath(out, folder.c_str(), folder.size(), std::string(26, 'n').c_str()));
  EXPECT_EQ(std::strlen(out), 127u);
  EXPECT_FALSE(tmq_ud_JoinPath(out, folder.c_str(), folder.size(), std::string(27, 'n').c_str()));
  // "BK_" + a name that just fits the folder: the backup name no longer does.
  const std::string name(126 - dir_.size(), 'n');
  Write(name, {1});
  EXPECT_EQ(tmq_ud_BackupOrRestore(name.c_str(), kUdBackupRoutePlanning, 1), kUdOpenFailed);
  EXPECT_EQ(Listing(), std::vector<std::string>{name});
}

TEST_F(UdTest, CopyStatuses) {
  Write("dest", {9, 9});
  EXPECT_EQ(tmq_ud_CopyFile(Path("missing").c_str(), Path("dest").c_str()), kUdOpenFailed);
  EXPECT_EQ(Read("dest"), (std::vector<uint8_t>{9, 9}));
  Write("empty", {});
  // An empty source counts as a read failure, so the copy does not replace good contents with an
  // empty file.
  EXPECT_EQ(tmq_ud_CopyFile(Path("empty").c_str(), Path("dest").c_str()), kUdReadFailed);
  EXPECT_EQ(Read("dest"), (std::vector<uint8_t>{9, 9}));
  Write("src", {1, 2, 3});
  EXPECT_EQ(tmq_ud_CopyFile(Path("src").c_str(), Path("dest").c_str()), 0);
  EXPECT_EQ(Read("dest"), (std::vector<uint8_t>{1, 2, 3}));
  // Affects the copy but not the line after it: the fixture's Write does not use the platform
  // table, so src really holds 100 bytes.
  core_->portApi.write = HalfWrite;
  Write("src", std::vector<uint8_t>(100, 4));
  EXPECT_EQ(tmq_ud_CopyFile(Path("src").c_str(), Path("dest").c_str()), kUdWriteFailed);
  EXPECT_EQ(Read("dest"), (std::vector<uint8_t>{1, 2, 3})) << "a failed copy leaves the destination";
}

// The last argument chooses the direction: 1 backs up, 0 restores. Address book and often-used
// list share one backup file, so the layer remembers which kind wrote it last and refuses a
// restore for another kind. Route planning and avoided roads have backup files of their own.
TEST_F(UdTest, BackupAndRestoreKinds) {
  Write("AddrParams.qvd", {1});
  Write("OffenUsedParams.qvd", {3});
  EXPECT_EQ(tmq_ud_SharedBackupOwner(), 0);
  EXPECT_EQ(tmq_ud_BackupOrRestore("OffenUsedParams.qvd", kUdBackupOftenUsed, 0), kUdRefused)
      << "no backup made since start-up";
  ASSERT_EQ(tmq_ud_BackupOrRestore("AddrParams.qvd", kUdBackupAddressBook, 1), 0);
  EXPECT_EQ(Read("ZCloudTmp.qvd"), std::vector<uint8_t>{1});
  EXPECT_EQ(tmq_ud_SharedBackupOwner(), kUdBackupAddressBook);
  // The shared file holds the address book's {1}; restoring it here would overwrite the often-used
  // list's {3} with foreign data.
  EXPECT_EQ(tmq_ud_BackupOrRestore("OffenUsedParams.qvd", kUdBackupOftenUsed, 0), kUdRefused);
  EXPECT_EQ(Read("OffenUsedParams.qvd"), std::vector<uint8_t>{3});
  Write("AddrParams.qvd", {2});
  EXPECT_EQ(tmq_ud_BackupOrRestore("AddrParams.qvd", kUdBackupAddressBook, 0), 0);
  EXPECT_EQ(Read("AddrParams.qvd"), std::vector<uint8_t>{1});

  Write("RpParams.qvd", {6});
  ASSERT_EQ(tmq_ud_BackupOrRestore("RpParams.qvd", kUdBackupRoutePlanning, 1), 0);
  EXPECT_EQ(Read("BK_RpParams.qvd"), std::vector<uint8_t>{6});
  Write("AvoidedRoads.qvd", {7});
  ASSERT_EQ(tmq_ud_BackupOrRestore("AvoidedRoads.qvd", kUdBackupAvoidedRoads, 1), 0);
  EXPECT_EQ(Read("BKAvoidedRoads.qvd"), std::vector<uint8_t>{7});
  EXPECT_EQ(tmq_ud_SharedBackupOwner(), kUdBackupAddressBook) << "own backup files leave the owner";
  Write("AvoidedRoads.qvd", {8});
  EXPECT_EQ(tmq_ud_BackupOrRestore("AvoidedRoads.qvd", kUdBackupAvoidedRoads, 0), 0);
  EXPECT_EQ(Read("AvoidedRoads.qvd"), std::vector<uint8_t>{7});
}

TEST_F(UdTest, ReadWholeFile) {
  uint8_t* buffer = nullptr;
  int32_t length = -1;
  int heap = 0;
  EXPECT_EQ(tmq_ud_ReadWholeFile(Path("none").c_str(), &buffer, &length, &heap), kUdOpenFailed);
  Write("empty", {});
  EXPECT_EQ(tmq_ud_ReadWholeFile(Path("empty").c_str(), &buffer, &length, &heap), kUdEmptyFile);
  Write("data", {4, 5, 6});
  // The folder is joined with a backslash here, and the call still finds the file that was written
  // under a forward slash.
  ASSERT_EQ(tmq_ud_ReadWholeFile(UnitPath("data").c_str(), &buffer, &length, &heap), 0);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(buffer[2], 6);
  // The heap value says which allocator supplied the buffer. It has to be kept with the buffer and
  // handed to tmq_ud_FreeWholeFile, which needs it to release the memory the same way.
  EXPECT_TRUE(heap == kUdHeapData || heap == kUdHeapPlatform);
  tmq_ud_FreeWholeFile(buffer, heap);
}

TEST_F(UdTest, SetAsideKeepsTheDamagedFile) {
  Write("CustomCamera.qvd", {1, 2});
  EXPECT_TRUE(tmq_ud_SetAsideInUserFolder("CustomCamera.qvd"));
  EXPECT_FALSE(Exists("CustomCamera.qvd"));
  EXPECT_EQ(Read("CustomCamera.qvd.bad"), (std::vector<uint8_t>{1, 2}));
  // The file was already moved by the first call, so this one has nothing to do and still reports
  // success.
  EXPECT_TRUE(tmq_ud_SetAsideInUserFolder("CustomCamera.qvd")) << "absent is fine";
}

TEST_F(UdTest, NoUserFolderWritesNothing) {
  // Empties the folder name in the state only. The fixture's dir_ is unchanged, so TearDown still
  // removes the scratch folder.
  state_->userDataFolder[0] = 0;
  uint8_t header[kLength];
  EXPECT_EQ(tmq_ud_UserFolder(nullptr), nullptr);
  EXPECT_EQ(tmq_ud_OpenOrCreate("X.qvd", header), nullptr) << "not \\X.qvd at the device root";
  EXPECT_EQ(tmq_ud_Open("X.qvd", "rb"), nullptr);
  EXPECT_EQ(tmq_ud_BackupOrRestore("X.qvd", kUdBackupAddressBook, 1), kUdRefused);
}
