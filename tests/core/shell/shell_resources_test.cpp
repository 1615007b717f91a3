// Start-up resources, string resources, version files and the help layout as
// the tool writes them, and damaged start-up resource files.
#include <cstring>

#include "core/startup/links.h"
#include "shell_fixture.h"
#include "util/byte_io.h"
#include "util/des.h"
#include "util/md5.h"

namespace shelltest {
namespace {

// Turns small text sources into resource bytes with the data tool's own writer, stores them under
// the test folder and checks what the engine reads back through its C interface. For the refusal
// tests a copy of good bytes is damaged first, so the returned code can be traced to that damage.
// The string tests write and open their own source in the same way, while the version-line and
// help-layout tests hand text straight to the parsers.
const char kStartupSource[] =
    "sets 2\n"
    "picture 0 80 48 102848\npicture 1 80 48 0A1E3C frame 3C78B4\n"
    "picture 2 13 16 3C96DC\npicture 3 6 20 F0C850\npicture 4 6 20 C89628\n"
    "text 0 FIRST \"Varnoth\"\ntext 0 SECOND \"车载导航系统\"\ntext 3 SECOND \"请使用最新的地图数据\"\n";

std::vector<uint8_t> StartupFile(const char* source = kStartupSource) {
  shelldata::StartupSource s;
  std::string error;
  EXPECT_TRUE(shelldata::parse_startup(source, &s, &error)) << error;
  return shelldata::write_startup_resources(s);
}

// Rewrites descriptor word `word` of picture `index` in every picture table.
void PatchDescriptor(std::vector<uint8_t>* f, int index, int word, int32_t value) {
  const int32_t sets = rd_i32(f->data() + 60);
  // Damaging the table of each set makes the damage count whichever set the settings select.
  for (int set = 0; set < sets; ++set) {
    // A set has a 12-byte entry from byte 64 on, and its third word is the file offset of the
    // picture table. For set 1 that word is at 64 + 12 + 8 = 84.
    uint8_t* table = f->data() + rd_i32(f->data() + 64 + set * 12 + 8);
    uint8_t plain[384];
    // The table is stored enciphered as one run of 12 descriptors of 32 bytes. It is deciphered,
    // changed and enciphered again, since a value written straight into the file would be garbled
    // when the engine deciphers it.
    tmq_des_Cipher(plain, table, 384);
    wr_i32(plain + index * 32 + word * 4, value);
    tmq_des_Encipher(table, plain, 384);
  }
}

class ResourcesTest : public ShellTest {
 protected:
  int Open(const std::vector<uint8_t>& file) {
    WriteBytes(Res("StartUpRes.dll"), file);
    return tmq_hmi_OpenStartupResources();
  }
};

TEST_F(ResourcesTest, StartupResourcesReadAsWritten) {
  Boot();
  ASSERT_EQ(Open(StartupFile()), TMQ_HMI_RES_OK);
  int32_t d[8];
  ASSERT_EQ(tmq_hmi_GetStartupPicture(d, 1), 0);
  EXPECT_EQ(d[4], 80);
  EXPECT_EQ(d[5], 48);
  EXPECT_EQ(d[6], 80 * 48 * 2);
  EXPECT_EQ(tmq_hmi_GetStartupPicture(d, 12), -1);
  EXPECT_EQ(tmq_hmi_GetStartupPicture(d, -1), -1);
  EXPECT_EQ(std::u16string(tmq_hmi_StartupText(0, 0)), u"Varnoth");
  EXPECT_EQ(std::u16string(tmq_hmi_StartupText(0, 1)), u"车载导航系统");
  EXPECT_EQ(std::u16string(tmq_hmi_StartupText(3, 1)), u"请使用最新的地图数据");
  EXPECT_EQ(tmq_hmi_DrawStartupPicture(0, 0, 1), 0);
  EXPECT_EQ(tmq_hmi_Resources()->progress.headX, -1);
  tmq_hmi_DrawProgress(0, 5);
  // Five cells of 13 pixels from 114 put the head at 179.
  EXPECT_EQ(tmq_hmi_Resources()->progress.headX, 114 + 5 * 13);
  EXPECT_EQ(tmq_hmi_CloseStartupResources(), 0);
  EXPECT_EQ(tmq_hmi_DrawStartupPicture(0, 0, 1), 2);
}

TEST_F(ResourcesTest, DamagedStartupResourcesAreRefused) {
  Boot();
  const std::vector<uint8_t> good = StartupFile();
  const int32_t size = static_cast<int32_t>(good.size());
  // A damage function gets the copy and the size of the undamaged file. A table at s - 100 needs
  // 384 bytes where 100 are left, picture 1 at s - 10 needs 7680 where 10 are left, and picture 2
  // at width 1000 needs 1000 * 16 * 2 = 32000 bytes instead of its 416.
  struct Case {
    const char* what;
    int expected;
    void (*damage)(std::vector<uint8_t>*, int32_t);
  } cases[] = {
      {"size word", TMQ_HMI_RES_SIZE, [](std::vector<uint8_t>* f, int32_t s) { wr_i32(f->data() + 40, s + 1); }},
      {"truncated", TMQ_HMI_RES_SIZE, [](std::vector<uint8_t>* f, int32_t) { f->resize(f->size() - 10); }},
      {"table count 0", TMQ_HMI_RES_TABLE, [](std::vector<uint8_t>* f, int32_t) { wr_i32(f->data() + 60, 0); }},
      {"table past the end", TMQ_HMI_RES_TABLE,
       [](std::vector<uint8_t>* f, int32_t s) { wr_i32(f->data() + 64 + 8, s - 100); }},
      {"picture past the end", TMQ_HMI_RES_TABLE,
       [](std::vector<uint8_t>* f, int32_t s) { PatchDescriptor(f, 1, 7, s - 10); }},
      {"negative picture offset", TMQ_HMI_RES_TABLE,
       [](std::vector<uint8_t>* f, int32_t) { PatchDescriptor(f, 2, 7, -4); }},
      {"pixels larger than the data", TMQ_HMI_RES_TABLE,
       [](std::vector<uint8_t>* f, int32_t) { PatchDescriptor(f, 2, 4, 1000); }},
      {"cell wider than any screen, of no height", TMQ_HMI_RES_TABLE,
       [](std::vector<uint8_t>* f, int32_t) {
         // With a height of 0 the cell needs 0 bytes, so comparing the pixel size with the data
         // would let it pass; the width has to be refused on its own.
         PatchDescriptor(f, 2, 4, 2128575739);
         PatchDescriptor(f, 2, 5, 0);
       }},
      {"text count huge", TMQ_HMI_RES_TABLE,
       [](std::vector<uint8_t>* f, int32_t) { wr_i32(f->data() + 52, 0x10000000); }},
      {"text count negative", TMQ_HMI_RES_TABLE, [](std::vector<uint8_t>* f, int32_t) { wr_i32(f->data() + 52, -1); }},
      {"text offset 59", TMQ_HMI_RES_TABLE, [](std::vector<uint8_t>* f, int32_t) { wr_i32(f->data() + 56, 59); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    c.damage(&bad, size);
    if (std::string(c.what) == "truncated") wr_i32(bad.data() + 40, size);  // keeps claiming the old size
    EXPECT_EQ(Open(bad), c.expected) << c.what;
    // Drawing after a refused open does nothing harmful.
    tmq_hmi_DrawProgress(0, 44);
    tmq_hmi_DrawStartupScreen();
  }
  std::filesystem::remove(Res("StartUpRes.dll"));
  EXPECT_EQ(tmq_hmi_OpenStartupResources(), TMQ_HMI_RES_MISSING);
}

TEST_F(ResourcesTest, ResourceSetOutsideTheTablesIsRefused) {
  Boot();
  tmq_hmi_Settings()[hmi_set::kResourceSet] = 3;  // two tables in the file
  EXPECT_EQ(Open(StartupFile()), TMQ_HMI_RES_TABLE);
  int32_t d[8];
  // The 0 vouches for the picture index, not for loaded data; the zero size word shows that
  // nothing was read.
  ASSERT_EQ(tmq_hmi_GetStartupPicture(d, 1), 0);
  EXPECT_EQ(d[6], 0);  // no descriptor table was read
  tmq_hmi_Settings()[hmi_set::kResourceSet] = 1;
  EXPECT_EQ(Open(StartupFile()), TMQ_HMI_RES_OK);
}

// A picture larger than the picture buffer is refused at the open rather than
// read past the buffer when drawn.
TEST_F(ResourcesTest, PictureLargerThanItsBufferIsRefused) {
  Boot("picture_extra_kb 0\n");
  // 800 * 480 * 2 = 768000 bytes do not fit the buffer without extra room, 400 * 240 * 2 = 192000
  // do.
  EXPECT_EQ(Open(StartupFile("picture 1 800 480 0A1E3C\n")), TMQ_HMI_RES_TABLE);
  EXPECT_EQ(Open(StartupFile("picture 1 400 240 0A1E3C\n")), TMQ_HMI_RES_OK);
}

TEST_F(ResourcesTest, TextDigestMismatchGivesPlaceholderTexts) {
  Boot();
  std::vector<uint8_t> f = StartupFile();
  // Flips one bit 20 bytes into the text block, whose offset is the word at 56. The open still
  // succeeds.
  f[rd_i32(f.data() + 56) + 20] ^= 1;
  ASSERT_EQ(Open(f), TMQ_HMI_RES_OK);
  const std::u16string text = tmq_hmi_StartupText(0, 0);
  EXPECT_EQ(text, std::u16string(23, u'\u6464'));
  EXPECT_EQ(std::u16string(tmq_hmi_StartupText(2, 1)), std::u16string(31, u'\u6464'));
}

class StringsTest : public ShellTest {
 protected:
  // A failed ASSERT in here leaves this helper, not the calling test, which then goes on with
  // whatever strings are open.
  void WriteStrings(const std::string& source) {
    std::map<int, std::string> texts;
    std::string error;
    ASSERT_TRUE(shelldata::parse_strings(source, &texts, &error)) << error;
    WriteBytes(Res("NaviString.dll"), shelldata::write_string_resources(texts));
    ASSERT_EQ(tmq_hmi_OpenStrings(), 0);
  }
};

// Fills zero-based indexes and returns how many it wrote, or 0 when they do not fit. The texts
// show index + 1, so 0 and 2 appear as 1 and 3.
int TwoViaPoints(int32_t* indexes, int capacity) {
  if (capacity < 2) return 0;
  indexes[0] = 0;
  indexes[1] = 2;
  return 2;
}

TEST_F(StringsTest, NumbersOutsideTheFileGiveEmptyTexts) {
  Boot();
  WriteStrings("1 确定\n3 是\n");
  EXPECT_EQ(std::u16string(tmq_hmi_LoadString(1)), u"确定");
  EXPECT_EQ(std::u16string(tmq_hmi_LoadString(2)), u"");
  EXPECT_EQ(std::u16string(tmq_hmi_LoadString(3)), u"是");
  for (int n : {0, -1, -100000, 4, 1 << 30}) EXPECT_EQ(std::u16string(tmq_hmi_LoadString(n)), u"") << n;
  tmq_hmi_CloseStrings();
  EXPECT_EQ(std::u16string(tmq_hmi_LoadString(3)), u"是");  // from the cache
  EXPECT_EQ(std::u16string(tmq_hmi_LoadString(1)), u"确定");
}

TEST_F(StringsTest, HundredAndFirstTextEvictsTheOldest) {
  Boot();
  std::string source;
  for (int i = 1; i <= 101; ++i) source += std::to_string(i) + " text " + std::to_string(i) + "\n";
  WriteStrings(source);
  for (int i = 1; i <= 100; ++i) tmq_hmi_LoadString(i);
  tmq_hmi_LoadString(2);  // 1 is now the oldest
  tmq_hmi_LoadString(101);
  bool has1 = false, has2 = false, has101 = false;
  // The slots are read directly, because asking through tmq_hmi_LoadString would load a missing
  // text again and change the cache under test.
  for (const TmqHmiStringSlot& s : tmq_hmi_Resources()->strings) {
    has1 |= s.number == 1;
    has2 |= s.number == 2;
    has101 |= s.number == 101;
  }
  EXPECT_FALSE(has1);
  EXPECT_TRUE(has2);
  EXPECT_TRUE(has101);
}

TEST_F(StringsTest, ViaPointNumbersAreInsertedWithinCapacity) {
  Boot();
  WriteStrings("89 经由地与经由地顺序已交换\n78 经由地已设置\n");
  tmq_hmi_SetViaPointSource(&TwoViaPoints);
  EXPECT_EQ(std::u16string(tmq_hmi_LoadString(89)), u"经由地1与经由地3顺序已交换");
  EXPECT_EQ(std::u16string(tmq_hmi_LoadString(78)), u"经由地1已设置");
  tmq_hmi_SetViaPointSource(nullptr);
  // No room: the text stays as it is.
  char text[16];
  tmq_hmi_ToGbk("经由地", text, sizeof(text));
  const size_t length = std::strlen(text);
  char exact[8] = {};
  std::memcpy(exact, text, length + 1);
  // The three characters are 6 bytes in GBK. A capacity of 7 holds them with the terminator but
  // leaves no byte for the digit; 8 is exactly enough for text, digit and terminator.
  EXPECT_FALSE(tmq_hmi_InsertViaNumber(exact, static_cast<int>(length + 1), 1, 5));
  EXPECT_STREQ(exact, text);
  EXPECT_TRUE(tmq_hmi_InsertViaNumber(exact, static_cast<int>(length + 2), 1, 5));
  EXPECT_FALSE(tmq_hmi_InsertViaNumber(exact, sizeof(exact), 2, 5));  // no second place
}

TEST_F(StringsTest, TextAfterHeaderEndsAtItsMark) {
  WriteText(dir_ + "/notes.txt", "header line\nfirst\nsecond#not this\n");
  char16_t buffer[64];
  EXPECT_EQ(tmq_hmi_ReadTextAfterHeader((dir_ + "/notes.txt").c_str(), buffer, 64), 12);
  EXPECT_EQ(std::u16string(buffer), u"first\nsecond");
  char16_t small[6];
  EXPECT_EQ(tmq_hmi_ReadTextAfterHeader((dir_ + "/notes.txt").c_str(), small, 6), 4);  // size - 2 bytes
  EXPECT_EQ(std::u16string(small), u"firs");
  EXPECT_EQ(tmq_hmi_ReadTextAfterHeader((dir_ + "/none.txt").c_str(), buffer, 64), 0);
}

TEST(VersionLines, FieldsEndAtTheirCommas) {
  char version[TMQ_VERSION_TEXT] = {};
  // No line here holds -7, so a field the parser leaves alone can be told from one it wrote.
  int32_t count = -7, size = -7;
  EXPECT_EQ(tmq_hmi_ParseVersionLine("1512A01,12,40960,", version, &count, &size), 3);
  EXPECT_STREQ(version, "1512A01");
  EXPECT_EQ(count, 12);
  EXPECT_EQ(size, 40960);
  count = size = -7;
  // A field counts once its comma has been met. The size has none here, so two fields are reported
  // and size keeps -7.
  EXPECT_EQ(tmq_hmi_ParseVersionLine("1512A01,12,40960", version, &count, &size), 2);
  EXPECT_EQ(count, 12);
  EXPECT_EQ(size, -7);
  EXPECT_EQ(tmq_hmi_ParseVersionLine("1512A0123456789,1,2,", version, &count, &size), 3);
  EXPECT_STREQ(version, "1512A01");  // seven characters kept
  EXPECT_EQ(tmq_hmi_ParseVersionLine(",1,2,", version, &count, &size), 0);
  EXPECT_EQ(tmq_hmi_CompareVersion("1512A01", "1512B01", 7), 0);  // the fifth character is ignored
  EXPECT_NE(tmq_hmi_CompareVersion("1512A01", "1512A02", 7), 0);
}

TEST(HelpLayout, EntriesAreConvertedByKind) {
  const char text[] = "[tips]\n7,0,1,100,50,10,5,2,3\n8,1,1,100,50,10,5,2,3\n9,3,1,100,50,10,5,2,3\n"
                      "10,2,1,100,50,10,5,2,3\nbad line\n\n11,0,0,1,1,1,1,1,1\n";
  TmqHelpTip tips[TMQ_HELP_TIPS];
  ASSERT_EQ(tmq_hmi_ParseHelpConfig(text, sizeof(text) - 1, tips, TMQ_HELP_TIPS), 4);  // the empty line ends it
  // Worked from the fields 10, 5, 2, 3: kinds 0 and 2 put x at 10 + 2 = 12, the others at 2; kinds
  // 0 and 1 put y at 5 + 3 = 8, the others at 3. The content loses 10 and twice 2 in width, 5 and
  // twice 3 in height.
  struct Want {
    int x, y;
  } want[] = {{12, 8}, {2, 8}, {2, 3}, {12, 3}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tips[i].x, want[i].x) << i;
    EXPECT_EQ(tips[i].y, want[i].y) << i;
    EXPECT_EQ(tips[i].cw, 100 - 10 - 4);
    EXPECT_EQ(tips[i].ch, 50 - 5 - 6);
  }
  // A tip for a target in the right top quarter uses a kind-1 entry.
  const int32_t target[4] = {600, 40, 700, 100};
  int32_t out[4];
  // The result is the id of the chosen tip, 8, not its index 1; 0 means that none fits.
  EXPECT_EQ(tmq_hmi_PlaceHelpTip(20, 10, 16, target, tips, 4, 800, 480, out), 8);
  EXPECT_EQ(out[2] - out[0], tips[1].cw);
  EXPECT_EQ(tmq_hmi_PlaceHelpTip(2000, 10, 16, target, tips, 4, 800, 480, out), 0);  // none is large enough
}

// A line with a number beyond its field (16 bits, the id 32) is skipped; the
// sums of the placement never see it.
TEST(HelpLayout, NumbersBeyondTheirFieldsSkipTheLine) {
  // 32768 is one more than a signed 16-bit field holds, and 4294967296 is 2 to the 32nd, which
  // would wrap to id 0. The last line uses the limits themselves and must be kept.
  const char text[] = "0,0,0,320,160,16,16,8,84444444444444444\n"
                      "1,0,0,320,160,16,16,1516095260,8\n"
                      "2,0,0,320,160,32768,16,8,8\n"
                      "4294967296,0,0,320,160,16,16,8,8\n"
                      "3,0,0,320,160,-32768,16,32767,-32768\n";
  TmqHelpTip tips[TMQ_HELP_TIPS];
  ASSERT_EQ(tmq_hmi_ParseHelpConfig(text, sizeof(text) - 1, tips, TMQ_HELP_TIPS), 1);
  EXPECT_EQ(tips[0].id, 3);
  EXPECT_EQ(tips[0].x, static_cast<int16_t>(-32768 + 32767));
}

}  // namespace
}  // namespace shelltest
