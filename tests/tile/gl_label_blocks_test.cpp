// Road names and shields of the newer layout from GL label blocks, over the
// recording GL (scene metres are screen pixels): every character placed on its
// own, at most two labels of one name, segments and anchors outside the view or
// behind the camera passed over, and damaged blocks read only inside their data.
#include "tile/label/gl_label_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gl_label_fixture.h"

namespace {

using gl_label_fixture::Fixture;
namespace gr = gl_label_record;

struct Pos {
  float x, y, z;
  int16_t direction = 0;
};

// Writes the data of a GL label block: records, each followed by its chain.
struct BlockWriter {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> roads, shields;

  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) { U8(static_cast<uint8_t>(v)), U8(static_cast<uint8_t>(v >> 8)); }
  void U32(uint32_t v) { U16(static_cast<uint16_t>(v)), U16(static_cast<uint16_t>(v >> 16)); }
  void F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    U32(u);
  }
  void Text(const std::u16string& t) {
    for (char16_t c : t) U16(c);
    while (bytes.size() % 4 != 0) U8(0);  // the text field padded to 4 bytes (records start 4-aligned)
  }
  void Patch(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void Road(int32_t cls, const std::u16string& text, const std::vector<std::vector<Pos>>& segments) {
    roads.push_back(static_cast<uint32_t>(bytes.size()));
    U32(static_cast<uint32_t>(cls));
    U8(0), U8(static_cast<uint8_t>(text.size()));
    U16(0);
    Text(text);
    for (size_t s = 0; s < segments.size(); ++s) {
      const size_t link = bytes.size();
      U32(0);
      for (const Pos& p : segments[s]) F32(p.x), F32(p.y), F32(p.z);
      for (const Pos& p : segments[s]) U16(static_cast<uint16_t>(p.direction));
      while (bytes.size() % 4 != 0) U8(0);
      if (s + 1 < segments.size()) Patch(link, static_cast<uint32_t>(bytes.size()));
    }
  }
  void Shield(int32_t cls, const std::u16string& text, const std::vector<Pos>& positions) {
    shields.push_back(static_cast<uint32_t>(bytes.size()));
    U32(static_cast<uint32_t>(cls));
    U16(static_cast<uint16_t>(text.size()));
    U16(0);
    Text(text);
    for (size_t s = 0; s < positions.size(); ++s) {
      const size_t link = bytes.size();
      U32(0);
      F32(positions[s].x), F32(positions[s].y), F32(positions[s].z);
      if (s + 1 < positions.size()) Patch(link, static_cast<uint32_t>(bytes.size()));
    }
    while (bytes.size() % 4 != 0) U8(0);
  }
  TmqGlLabelBlock Block() const {
    TmqGlLabelBlock b;
    b.data = bytes.data();
    b.dataSize = static_cast<int64_t>(bytes.size());
    b.flags = 1u | 2u | static_cast<uint32_t>(roads.size()) << 4 | static_cast<uint32_t>(shields.size()) << 18;
    b.roadOffsets = roads.data();
    b.shieldOffsets = shields.data();
    return b;
  }
};

std::vector<Pos> Row(float x, float y, int n, float step = 20, int16_t direction = 0) {
  std::vector<Pos> out;
  for (int i = 0; i < n; ++i) out.push_back({x + step * static_cast<float>(i), y, 0, direction});
  return out;
}

class GlLabelBlocks : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    set.hooks.labelStyle = [](void*, const TmqTileView*, int32_t, TmqLabelSetRoadStyle* s) {
      *s = TmqLabelSetRoadStyle{0, 16, 0, 0, 0x202020};
      return true;
    };
    set.hooks.shieldLayout = [](void*, const char16_t*, int* w, int* h) {
      *w = 24, *h = 18;
      return 0;
    };
    // The view's map rectangle is about 3.1 km square from the scene origin.
  }
  int Collect(const BlockWriter& w) {
    const TmqGlLabelBlock b = w.Block();
    return tmq_tile_newlabel_CollectGlBlocks(&d, &view, &b, 1);
  }
};

TEST_F(GlLabelBlocks, RoadNameIsPlacedCharacterByCharacterOnItsSegment) {
  BlockWriter w;
  w.Road(1234, u"AB中", {Row(100, 100, 3)});
  EXPECT_EQ(Collect(w), 0);
  ASSERT_EQ(set.lineCount, 1);
  const TmqRoadNameLabel& it = set.lines[0];
  EXPECT_EQ(std::u16string(it.text), u"AB中");
  EXPECT_EQ(it.CharCount(), 3);
  EXPECT_EQ(label_state::visible(it.state), label_state::kCollected);
  EXPECT_EQ(label_state::type(it.state), kLabelTypeRoad);
  EXPECT_EQ(it.code, 1234);
  EXPECT_TRUE(it.fromGlBlock);
  EXPECT_FLOAT_EQ(it.glPos[2][0], 140);
  // Latin letters are half as wide as the 16-pixel font, the ideograph full.
  EXPECT_EQ(it.charSizes[0][0], 8);
  EXPECT_EQ(it.charSizes[2][0], 16);
  EXPECT_EQ(it.width, 32);
  EXPECT_EQ(it.height, 16);
  EXPECT_EQ(std::vector<int32_t>(it.charRects[0], it.charRects[0] + 4), (std::vector<int32_t>{96, 92, 104, 108}));
  EXPECT_EQ(it.angle, 0);
}

TEST_F(GlLabelBlocks, DirectionOfTheNameFollowsItsCharactersWhenTheyTurn) {
  BlockWriter w;
  std::vector<Pos> bend = {{100, 100, 0, 10}, {110, 110, 0, 50}};
  std::vector<Pos> back = {{300, 300, 0, -90}, {320, 300, 0, -90}};
  w.Road(1, u"AB", {bend});
  w.Road(2, u"CD", {back});
  Collect(w);
  ASSERT_EQ(set.lineCount, 2);
  EXPECT_EQ(set.lines[0].angle, 45);
  EXPECT_EQ(set.lines[0].charAngles[1], 50);
  EXPECT_EQ(set.lines[1].angle, 270);  // directions brought into 0..359
}

TEST_F(GlLabelBlocks, ANameIsLabelledAtMostTwiceOnSegmentsInTheView) {
  BlockWriter w;
  std::vector<Pos> leaving = Row(100, 50, 3);
  leaving[1].x = -50;  // the middle character lies west of the view
  w.Road(7, u"ABC", {leaving, Row(100, 100, 3), Row(100, 200, 3), Row(100, 300, 3)});
  w.Road(8, u"ABC", {Row(400, 100, 3)});  // the same name again
  Collect(w);
  ASSERT_EQ(set.lineCount, 2);
  EXPECT_FLOAT_EQ(set.lines[0].glPos[0][1], 100);
  EXPECT_FLOAT_EQ(set.lines[1].glPos[0][1], 200);
  // The same block again adds nothing: its placements are listed already.
  Collect(w);
  EXPECT_EQ(set.lineCount, 2);
}

TEST_F(GlLabelBlocks, CharactersBehindTheCameraOrLosingThePlacementDropTheSegment) {
  gl.projectRect = [](float x, float y, float z, float w, float h, int32_t* b) {
    b[0] = static_cast<int32_t>(x - w / 2), b[1] = static_cast<int32_t>(y - h / 2);
    b[2] = static_cast<int32_t>(x + w / 2), b[3] = static_cast<int32_t>(y + h / 2);
    return z < 0 ? -1 : 0;
  };
  BlockWriter w;
  std::vector<Pos> behind = Row(100, 100, 3);
  behind[2].z = -1;
  w.Road(1, u"ABC", {behind});
  w.Road(2, u"DEF", {Row(100, 150, 3)});
  w.Road(3, u"GHI", {Row(100, 150, 3)});  // over DEF with an equal priority: DEF keeps its place
  Collect(w);
  ASSERT_EQ(set.lineCount, 1);
  EXPECT_EQ(std::u16string(set.lines[0].text), u"DEF");
}

TEST_F(GlLabelBlocks, ShieldTakesItsFirstAnchorInTheViewThatWins) {
  BlockWriter w;
  w.Shield(1066, u"66", {{-40, 100, 0}, {200, 100, 0}, {300, 100, 0}});
  w.Shield(1001, u"1", {{200, 104, 0}, {500, 300, 0}});  // its first anchor is taken by the shield above
  Collect(w);
  ASSERT_EQ(set.shieldCount, 2);
  const TmqTileLabel& a = set.shield[0];
  EXPECT_EQ(std::u16string(a.text), u"66");
  EXPECT_FLOAT_EQ(a.glOffset[0], 200);
  EXPECT_EQ(std::vector<int32_t>(a.rect, a.rect + 4), (std::vector<int32_t>{188, 91, 212, 109}));
  EXPECT_EQ(a.code, 66);
  EXPECT_EQ(a.look & kShieldUpright, 0u);
  EXPECT_EQ(a.look & (1u << 25), 0u);  // class ...66: the first shield style
  EXPECT_EQ(a.look & 0xFFu, 255u);
  EXPECT_EQ(label_state::type(a.state), kLabelTypeShield);
  EXPECT_EQ(a.state >> label_state::kLengthShift, 2u);
  const TmqTileLabel& b = set.shield[1];
  EXPECT_FLOAT_EQ(b.glOffset[0], 500);
  EXPECT_NE(b.look & (1u << 25), 0u);

  // Upright in a 3-D view of a window drawn with buffer objects: the shield stands on its anchor.
  tmq_tile_label_ReleaseAll(&set);
  d.view3d = 1, d.windowRenderKind = 2;
  Collect(w);
  ASSERT_GE(set.shieldCount, 1);
  EXPECT_NE(set.shield[0].look & kShieldUpright, 0u);
  EXPECT_EQ(set.shield[0].rect[1], 100 - 18);
}

TEST_F(GlLabelBlocks, SwitchedOffListsAndBlocksNotReadyAreLeftAlone) {
  BlockWriter w;
  w.Road(1, u"AB", {Row(100, 100, 2)});
  w.Shield(1, u"1", {{300, 300, 0}});
  set.displayFlags = 0;
  Collect(w);
  EXPECT_EQ(set.lineCount + set.shieldCount, 0);
  set.displayFlags = 0x5;
  TmqGlLabelBlock b = w.Block();
  b.flags &= ~1u;  // not ready
  tmq_tile_newlabel_CollectGlBlocks(&d, &view, &b, 1);
  b = w.Block();
  b.flags &= ~0xEu;  // holds no labels
  tmq_tile_newlabel_CollectGlBlocks(&d, &view, &b, 1);
  EXPECT_EQ(set.lineCount + set.shieldCount, 0);
  d.gl = nullptr;  // no GL projection
  b = w.Block();
  EXPECT_EQ(tmq_tile_newlabel_CollectGlBlocks(&d, &view, &b, 1), 0);
  EXPECT_EQ(set.lineCount + set.shieldCount, 0);
}

// Offsets beyond the data, chains that loop, names of 20 characters and numbers
// of 9, and records cut short place nothing and read only inside the data (the
// sanitizers watch); a looping chain ends.
TEST_F(GlLabelBlocks, DamagedBlocksPlaceNothingAndEnd) {
  struct Damage {
    const char* what;
    void (*apply)(BlockWriter&);
  } damages[] = {
      {"road offset beyond the data", [](BlockWriter& w) { w.roads[0] = static_cast<uint32_t>(w.bytes.size()); }},
      {"shield offset beyond the data", [](BlockWriter& w) { w.shields[0] = 0xFFFFFFF0u; }},
      {"20-character name", [](BlockWriter& w) { w.bytes[w.roads[0] + gr::kRoadCount] = 20; }},
      {"9-character number", [](BlockWriter& w) { w.bytes[w.shields[0] + gr::kShieldLength] = 9; }},
      {"data cut short", [](BlockWriter& w) { w.bytes.resize(w.roads[0] + 10); }},
  };
  for (const Damage& dmg : damages) {
    SCOPED_TRACE(dmg.what);
    tmq_tile_label_ReleaseAll(&set);
    BlockWriter w;
    w.Road(1, u"ABC", {Row(100, 100, 3)});
    w.Shield(1, u"1", {{300, 300, 0}});
    // A second road whose name is placed off screen: a chain that returns to itself.
    const size_t loop = w.bytes.size();
    w.Road(2, u"XY", {Row(-900, 100, 2)});
    w.Patch(loop + gr::kRoadText + 4, static_cast<uint32_t>(loop + gr::kRoadText + 4));
    dmg.apply(w);
    w.bytes.shrink_to_fit();  // reads past the end land outside the allocation
    EXPECT_EQ(Collect(w), 0);
    EXPECT_LE(set.lineCount + set.shieldCount, 1);
  }
}

// A name from a GL label block is arranged and drawn at its block positions
// (origin plus offsets, with their height), not at map points.
TEST_F(GlLabelBlocks, NamesFromBlocksAreDrawnAtTheirBlockPositions) {
  BlockWriter w;
  std::vector<Pos> raised = Row(100, 100, 2);
  raised[0].z = raised[1].z = 5;
  w.Road(1, u"AB", {raised});
  TmqGlLabelBlock b = w.Block();
  b.origin[0] = 1000, b.origin[1] = 2000;
  d.glOriginX = 1000, d.glOriginY = 2000;
  tmq_tile_newlabel_CollectGlBlocks(&d, &view, &b, 1);
  ASSERT_EQ(set.lineCount, 1);
  TmqRoadNameLabel& it = set.lines[0];
  tmq_tile_newlabel_ArrangeRoadNames(&d, &view);
  ASSERT_EQ(set.lineCount, 1);
  EXPECT_EQ(std::vector<int32_t>(it.charRects[1], it.charRects[1] + 4), (std::vector<int32_t>{116, 92, 124, 108}));
  ASSERT_EQ(tmq_tile_newlabel_DrawRoadChars(&d, &view, &it), 0);
  const auto quads = gl.Of("quad");
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_FLOAT_EQ(quads[0].quad.x0, 96);
  EXPECT_FLOAT_EQ(quads[1].quad.x0, 116);
  EXPECT_FLOAT_EQ(quads[0].z, 5);
}

}  // namespace
