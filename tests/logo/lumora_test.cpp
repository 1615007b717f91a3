// The logo tool with the real driver: the driver installed through the
// registry and the device manager, logo files picked in the browser and sent
// in one control call, the flash read back bit for bit.
#include "logo/lumora.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "kvl_fixture.h"
#include "nand_fixture.h"
#include "platform/display.h"
#include "platform/file.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/stream_driver.h"
#include "platform/window.h"

namespace {

class Lumora : public logo_test::Flash {
 protected:
  void SetUp() override {
    Flash::SetUp();
    plat::InitOptions o;
    o.device_root = root_.c_str();
    o.program_dir = NAVI_DEVICE_DIR;  // where the driver library is built
    plat::init(&o);
    plat::msgbox_set_headless(true);
    mkdir((root_ + "/SDMEM").c_str(), 0700);
    Lumora_SetResultDisplay([](const std::string& text, void* user) { static_cast<Lumora*>(user)->shown_ = text; },
                            this);
  }
  void TearDown() override {
    Lumora_UnloadDriver();
    Flash::TearDown();
  }
  void Install() { ASSERT_EQ(Lumora_RegisterDriver("Nandora", "NDF", "Nandora.dll", 12, 2, 1), 1); }
  std::string Card(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(root_ + "/SDMEM/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return "\\SDMEM\\" + name;
  }
  // The logo area read back with the test's own media layer (the driver is down).
  std::vector<uint8_t> ReadArea(uint32_t first_block, size_t bytes) {
    Lumora_UnloadDriver();
    EXPECT_NE(FMD_Init(image_.c_str()), 0u);
    const uint32_t sectors = static_cast<uint32_t>((bytes + 511) / 512);
    std::vector<uint8_t> out;
    for (uint32_t block = first_block; out.size() < sectors * 512u; ++block) {
      if (FMD_GetBlockStatus(block) == FMD_BLOCK_BAD) continue;
      const uint32_t n = std::min<uint32_t>(32, sectors - static_cast<uint32_t>(out.size() / 512));
      std::vector<uint8_t> part(n * 512);
      EXPECT_EQ(FMD_ReadSector(block * 32, part.data(), nullptr, n), 1);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }
  // A real picture as the logo: the golden map frame tiled to the screen size.
  std::vector<uint16_t> Picture(int* w, int* h) {
    int pw = 0, ph = 0;
    std::vector<uint16_t> src;
    EXPECT_TRUE(plat::load_png_rgb565(NAVI_SOURCE_DIR "/tests/tile/golden/shatin_rotated32.png", &pw, &ph, &src));
    *w = 800;
    *h = 480;
    std::vector<uint16_t> out(800 * 480);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 800; ++x) out[y * 800 + x] = src[(y % ph) * pw + x % pw];
    }
    return out;
  }
  std::string shown_;
};

TEST_F(Lumora, APictureLogoIsWrittenThroughTheDriverAndReadsBackBitExact) {
  Install();
  uint32_t index = 0;
  EXPECT_TRUE(plat::reg_get_dword(plat::RegRoot::kLocalMachine, "Drivers\\BuiltIn\\Nandora", "Index", &index));
  EXPECT_EQ(index, 2u);
  EXPECT_TRUE(plat::file_exists("\\windows\\Nandora.so"));
  int w = 0, h = 0;
  const std::vector<uint8_t> logo = logo_test::Rgb565Logo(w, h, Picture(&w, &h));
  Card("boot.kvl", logo);  // a lower-case extension is listed
  Card("boot.KVL.bak", logo);
  mkdir((root_ + "/SDMEM/sub").c_str(), 0700);
  LumoraBrowser browser;
  Lumora_ShowFolder(&browser, "\\SDMEM");
  ASSERT_EQ(browser.items.size(), 3u);
  EXPECT_EQ(browser.items[0].name, "..");
  EXPECT_EQ(browser.items[1].name, "sub");
  EXPECT_EQ(browser.items[1].path, "\\SDMEM\\sub\\");
  EXPECT_EQ(browser.items[2].name, "boot.kvl");
  EXPECT_EQ(browser.items[2].kind, 1);
  Lumora_OpenRow(&browser, 2);
  EXPECT_EQ(browser.boundText, "\\SDMEM\\boot.kvl");
  EXPECT_EQ(shown_, "Update LOGO Success!");
  EXPECT_EQ(Lumora_ErrorCode(), 0);
  const size_t written = logo_test::WrittenLength(logo);
  const std::vector<uint8_t> area = ReadArea(60, written);
  EXPECT_TRUE(std::equal(logo.begin(), logo.begin() + static_cast<long>(written), area.begin()));
  EXPECT_EQ(FMD_GetBlockStatus(60), 0xFFFF000Cu);
}

TEST_F(Lumora, ABlockThatReadsBackWrongIsMarkedAndTheLogoGoesOn) {
  Defect(61, NandDefect::kStuckBits);
  Up();
  ASSERT_EQ(FMD_SetBlockStatus(60, FMD_BLOCK_BAD), 1);
  FMD_Deinit(0);
  Install();
  std::vector<uint8_t> rgb(160 * 120 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7);
  const std::vector<uint8_t> logo = logo_test::Rgb888Logo(160, 120, rgb);
  Lumora_LoadLogoFile(Card("deep.KVL", logo));
  EXPECT_EQ(shown_, "Update LOGO Success!");
  const size_t written = logo_test::WrittenLength(logo);
  const std::vector<uint8_t> area = ReadArea(60, written);
  EXPECT_EQ(FMD_GetBlockStatus(61), FMD_BLOCK_BAD);
  EXPECT_TRUE(std::equal(logo.begin(), logo.begin() + static_cast<long>(written), area.begin()));
}

TEST_F(Lumora, EveryFailureEndsWithItsCode) {
  const std::vector<uint16_t> pixels(2000, 0x07E0);
  const std::vector<uint8_t> good565 = logo_test::Rgb565Logo(50, 40, pixels);
  const std::vector<uint8_t> good888 = logo_test::Rgb888Logo(40, 50, std::vector<uint8_t>(6000, 0x11));
  std::vector<uint8_t> bad_end = good565;
  bad_end.back() = '!';
  std::vector<uint8_t> long_length = good565;
  long_length[31] = 0x10;  // the length word names far more than the file holds
  // Without the driver the device cannot be opened.
  Lumora_LoadLogoFile(Card("early.KVL", good565));
  EXPECT_EQ(shown_, "Update LOGO Fail!6");
  Install();
  struct Case {
    const char* what;
    std::string path;
    const char* text;
  } cases[] = {
      {"missing file", "\\SDMEM\\none.KVL", "Update LOGO Fail!1"},
      {"three bytes", Card("three.KVL", {'D', 'R', 'A'}), "Update LOGO Fail!2"},
      {"maker tag at the end", Card("end.KVL", bad_end), "Update LOGO Fail!8"},
      {"length past the file", Card("long.KVL", long_length), "Update LOGO Fail!8"},
      {"a folder", "\\SDMEM", "Update LOGO Fail!1"},
  };
  for (const Case& c : cases) {
    shown_.clear();
    Lumora_LoadLogoFile(c.path);
    EXPECT_EQ(shown_, c.text) << c.what;
  }
  // A file that gives fewer bytes than its size: the kernel's attribute files
  // report a page and hold a line.
  if (access("/sys/kernel/uevent_seqnum", R_OK) == 0) {
    plat::add_mount("KERNEL", "/sys/kernel");
    Lumora_LoadLogoFile("\\KERNEL\\uevent_seqnum");
    EXPECT_EQ(shown_, "Update LOGO Fail!4");
  }
  // A file too large to hold a logo is not read into memory.
  const std::string huge = root_ + "/SDMEM/huge.KVL";
  std::ofstream(huge).close();
  ASSERT_EQ(truncate(huge.c_str(), 65ll << 20), 0);
  Lumora_LoadLogoFile("\\SDMEM\\huge.KVL");
  EXPECT_EQ(shown_, "Update LOGO Fail!3");
  // The write itself fails: an RGB565 logo on a block that will not program,
  // an RGB888 logo on a block that will not erase.
  Lumora_UnloadDriver();
  Defect(60, NandDefect::kProgramFails);
  Install();
  Lumora_LoadLogoFile(Card("565.KVL", good565));
  EXPECT_EQ(shown_, "Update LOGO Fail!9");
  Lumora_UnloadDriver();
  Defect(60, NandDefect::kEraseFails);
  Install();
  Lumora_LoadLogoFile(Card("888.KVL", good888));
  EXPECT_EQ(shown_, "Update LOGO Fail!10");
}

TEST_F(Lumora, TheDeviceTakesOneOpenAndOnlyTheLogoCode) {
  Install();
  plat::DeviceFile* first = plat::device_open("ndf2:", 0, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(plat::device_open("NDF2:", 0, 0), nullptr);
  const std::vector<uint8_t> logo = logo_test::Rgb565Logo(2, 2, {1, 2, 3, 4});
  uint32_t returned = 77;
  EXPECT_FALSE(
      plat::device_io_control(first, 0xFF89, logo.data(), static_cast<uint32_t>(logo.size()), nullptr, 0, &returned));
  EXPECT_EQ(returned, 77u);
  EXPECT_FALSE(plat::device_io_control(first, 0xFF88, nullptr, 0, nullptr, 0, &returned));
  EXPECT_EQ(returned, 0u);
  EXPECT_TRUE(
      plat::device_io_control(first, 0xFF88, logo.data(), static_cast<uint32_t>(logo.size()), nullptr, 0, &returned));
  EXPECT_EQ(returned, 1u);
  plat::device_close(first);
  plat::DeviceFile* again = plat::device_open("NDF2:", 0, 0);
  EXPECT_NE(again, nullptr);
  plat::device_close(again);
  // A call the driver refuses without a result of its own is not a success.
  EXPECT_EQ(Lumora_SendLogo(logo.data(), 0), 0);
  EXPECT_EQ(Lumora_ErrorCode(), LUMORA_DEVICE_FAILED);
  EXPECT_EQ(plat::device_open("NDF1:", 0, 0), nullptr);
  // A second activation of the same device name is refused; a key without
  // values activates nothing.
  EXPECT_EQ(plat::activate_device("Drivers\\BuiltIn\\Nandora"), nullptr);
  plat::reg_create_key(plat::RegRoot::kLocalMachine, "Drivers\\BuiltIn\\Empty");
  EXPECT_EQ(plat::activate_device("Drivers\\BuiltIn\\Empty"), nullptr);
}

TEST_F(Lumora, TheBrowserStaysInsideTheCard) {
  EXPECT_EQ(Lumora_ParentFolder("\\SDMEM"), "\\SDMEM");
  EXPECT_EQ(Lumora_ParentFolder("\\SDMEM\\"), "\\SDMEM");
  EXPECT_EQ(Lumora_ParentFolder("\\SDMEM\\a\\b\\"), "\\SDMEM\\a\\");
  LumoraBrowser browser;
  Lumora_ShowFolder(&browser, "\\SDMEM\\nowhere");
  EXPECT_EQ(browser.currentFolder, "\\SDMEM");
  ASSERT_EQ(browser.items.size(), 1u);
  Lumora_OpenRow(&browser, 0);  // ".." in the card folder lists it again
  EXPECT_EQ(browser.currentFolder, "\\SDMEM");
  Lumora_OpenRow(&browser, 5);  // no such row
  EXPECT_EQ(browser.items.size(), 1u);
  mkdir((root_ + "/SDMEM/.hidden").c_str(), 0700);
  Card(".hidden.KVL", {1, 2, 3, 4});
  Lumora_ShowFolder(&browser, "\\SDMEM");
  ASSERT_EQ(browser.items.size(), 2u);  // hidden folders are not listed, hidden logo files are
  EXPECT_EQ(browser.items[1].name, ".hidden.KVL");
}

// The dialog: taps select rows, "OK" opens the selected one, a double tap
// opens at once, "CLOSE" ends the dialog; the tool can be installed again.
TEST_F(Lumora, TheDialogOpensFoldersAndUpdatesFromTheChosenFile) {
  plat::DisplayConfig display;
  display.backend = plat::DisplayBackend::headless;
  plat::display_configure(display);
  Install();
  Lumora_UnloadDriver();
  Install();  // run again: the values are written and the file copied again
  mkdir((root_ + "/SDMEM/logos").c_str(), 0700);
  const std::vector<uint8_t> logo = logo_test::Rgb565Logo(4, 4, std::vector<uint16_t>(16, 0x001F));
  Card("logos/small.KVL", logo);
  plat::HWND dlg = CLumoraDlg_Create();
  ASSERT_NE(dlg, nullptr);
  LumoraBrowser* b = CLumoraDlg_Browser();
  ASSERT_EQ(b->items.size(), 2u);  // ".." and "logos"
  auto tap = [dlg](int x, int y, plat::UINT msg = plat::WM_LBUTTONDOWN) {
    plat::SendMessage(dlg, msg, 0, plat::MAKELPARAM(x, y));
  };
  const int row1 = 100 + 34 * 2 + 5;  // the second row under the column heads
  tap(650, 60);                       // OK without a selection does nothing
  EXPECT_EQ(b->currentFolder, "\\SDMEM");
  tap(300, row1);
  EXPECT_EQ(CLumoraDlg_Selected(), 1);
  tap(650, 60);
  EXPECT_EQ(b->currentFolder, "\\SDMEM\\logos\\");
  EXPECT_EQ(b->boundText, "\\SDMEM\\logos\\");
  ASSERT_EQ(b->items.size(), 2u);  // ".." and the logo
  tap(300, row1, plat::WM_LBUTTONDBLCLK);
  EXPECT_EQ(shown_, "Update LOGO Success!");
  EXPECT_EQ(b->boundText, "\\SDMEM\\logos\\small.KVL");
  tap(300, 100 + 34 + 5, plat::WM_LBUTTONDBLCLK);  // ".."
  EXPECT_EQ(b->currentFolder, "\\SDMEM\\");
  tap(740, 60);  // CLOSE
  EXPECT_FALSE(plat::IsWindow(dlg));
}

}  // namespace
