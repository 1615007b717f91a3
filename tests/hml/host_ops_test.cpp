// What the layer takes from the engine: memory pairs that may change while
// blocks are out, the picture service's publication, and GBK text by the
// engine's own tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hml/hml_host.h"
#include "hml/picture.h"
#include "hml/porting.h"
#include "hml/porting_internal.h"
#include "hml_test_util.h"

using hmltest::HmlTest;

namespace {

// Blocks out per pair: up on each allocation, down on each release. A block freed through the
// wrong pair leaves its own counter above zero or drives the other one below it.
int g_aLive = 0, g_bLive = 0;
void* AllocA(uint32_t n) {
  ++g_aLive;
  return std::malloc(n);
}
void FreeA(void* p) {
  --g_aLive;
  std::free(p);
}
// This form hands the release function out with the block, so the caller needs no separate free.
// The lambda captures nothing, which lets it convert to a plain function pointer.
void* AllocB(uint32_t n, void (**release)(void*)) {
  ++g_bLive;
  *release = [](void* p) {
    --g_bLive;
    std::free(p);
  };
  return std::malloc(n);
}

// The value 1 is neither null nor the service's address, so the tests can tell "published null"
// from "never called".
TmqPictureApi* g_published = reinterpret_cast<TmqPictureApi*>(uintptr_t{1});
void Publish(TmqPictureApi* s) { g_published = s; }

}  // namespace

TEST_F(HmlTest, BlocksGoBackToThePairThatMadeThem) {
  g_aLive = g_bLive = 0;
  void* byDefault = tmq_hml_Host().alloc(10);
  TmqHmlHostOps a{};
  a.alloc = AllocA;
  a.free = FreeA;
  tmq_hml_SetHostOps(&a);
  void* fromA = tmq_hml_Host().alloc(10);
  EXPECT_EQ(g_aLive, 1);
  TmqHmlHostOps b{};
  b.alloc_with_release = AllocB;
  tmq_hml_SetHostOps(&b);
  // The port allocator draws on the same installed pair, which is why the counter of b moves here.
  void* fromB = tmq_port_Alloc2(10);
  EXPECT_EQ(g_bLive, 1);
  tmq_hml_SetHostOps(nullptr);
  // Each block goes back where it came from, whatever is installed now.
  tmq_hml_Host().free(fromA);
  EXPECT_EQ(g_aLive, 0);
  tmq_port_Free2(fromB);
  EXPECT_EQ(g_bLive, 0);
  tmq_hml_Host().free(byDefault);
  tmq_hml_Host().free(nullptr);

  // Half a pair is no pair: the defaults stay.
  TmqHmlHostOps half{};
  // Were AllocA taken without its partner, the block would be released elsewhere and g_aLive would
  // stay at 1.
  half.alloc = AllocA;
  tmq_hml_SetHostOps(&half);
  tmq_hml_Host().free(tmq_hml_Host().alloc(8));
  EXPECT_EQ(g_aLive, 0);
}

TEST_F(HmlTest, PictureServiceIsPublishedByInitAndWithdrawnByDetach) {
  TmqHmlHostOps ops{};
  ops.publish_picture_service = Publish;
  tmq_hml_SetHostOps(&ops);
  // Elements of uint64_t give the buffer 8-byte alignment. The + 1 makes up for what the division
  // by 8 cuts off.
  std::vector<uint64_t> buffer(tmq_pic_BufferSize(32, 16, 0) / 8 + 1);
  // The package is missing, so the result is not looked at: the service is published even when no
  // package opens.
  tmq_pic_Init(32, 16, Path("missing.pkg").c_str(), reinterpret_cast<uint8_t*>(buffer.data()),
               uint32_t(buffer.size() * 8), nullptr, 0);
  EXPECT_EQ(g_published, tmq_pic_GetService());
  EXPECT_NE(g_published, nullptr);
  tmq_pic_Close();
  tmq_pic_Detach();
  EXPECT_EQ(g_published, nullptr);
  // A refused buffer publishes nothing.
  g_published = reinterpret_cast<TmqPictureApi*>(uintptr_t{1});
  EXPECT_EQ(tmq_pic_Init(32, 16, "x", nullptr, 0, nullptr, 0), 200001);
  EXPECT_EQ(g_published, reinterpret_cast<TmqPictureApi*>(uintptr_t{1}));
}

TEST(PortingGbk, EngineTablesWithTheLengthBound) {
  struct Case {
    const char* what;
    std::string gbk;
    size_t len, capacity;
    std::u16string expect;
  };
  // A bad pair costs both bytes and gives one question mark: 81 7F becomes one, and 81 35 82 31
  // becomes two. The byte 80 costs only itself, so the A after it survives.
  const Case cases[] = {
      {"Sha Tin", "\xC9\xB3\xCC\xEF", 4, 16, u"沙田"},
      {"ideographic space", "\xA1\xA1", 2, 16, u"\u3000"},
      {"user-defined cell", "\xA1\x40", 2, 16, u"\uE4C6"},
      {"trail byte 0x7F", "\x81\x7F", 2, 16, u"?"},
      {"byte 0x80", "\x80" "A", 2, 16, u"?A"},
      {"four-byte sequence", "\x81\x35\x82\x31", 4, 16, u"??"},
      {"lead byte cut by the length", "A\xD6\xD0", 2, 16, u"A?"},
      {"length stops early", "\xC9\xB3" "ABC", 3, 16, u"沙A"},
      {"capacity keeps whole characters", "\xC9\xB3\xCC\xEF", 4, 2, u"沙"},
      {"terminator inside the length", std::string("AB\0CD", 5), 5, 16, u"AB"},
  };
  for (const Case& c : cases) {
    // Filled with x so that the comparison below ends at the right place only if the function
    // writes its own terminator.
    std::vector<char16_t> out(c.capacity, u'x');
    const size_t n = port_gbk_to_utf16(c.gbk.data(), c.len, out.data(), out.size());
    EXPECT_EQ(std::u16string(out.data()), c.expect) << c.what;
    EXPECT_EQ(n, c.expect.size()) << c.what;
  }
  // Room for one unit is room for the terminator alone: nothing is converted and the count is 0. A
  // null source gives 0 as well.
  char16_t one = u'x';
  EXPECT_EQ(port_gbk_to_utf16("AB", 2, &one, 1), 0u);
  EXPECT_EQ(one, 0);
  EXPECT_EQ(port_gbk_to_utf16(nullptr, 2, &one, 1), 0u);
}
