// The two model formats of the 3-D city: the compact source model of a building
// (outline with storeys, roof triangles and texture references, from the map
// data) and the drawable model (vertices, indices and texture entries) it is
// expanded into. Little-endian; offsets from the start of the model.
//
// A source model is outside input: tmq_gl_ReadSourceModel checks every table and
// every part against the model's bytes before anything is expanded, so that the
// builders neither read past the model nor write past the sizes they were given.
#pragma once

#include <cstdint>

#include "util/byte_io.h"

// Status of a source model whose tables or parts do not fit its bytes.
inline constexpr int32_t kTmqModelInvalid = -10;

// Source model header.
inline constexpr int64_t kSrcWord0 = 0;
inline constexpr int64_t kSrcWord4 = 4;
inline constexpr int64_t kSrcHeight = 8;   // 16.16
inline constexpr int64_t kSrcName = 12;    // bits 1-6 length, 7-31 offset
inline constexpr int64_t kSrcCounts = 20;  // bits 0-4 textures, 5-11 parts, 12-31 class
inline constexpr int64_t kSrcTextureTable = 24;
inline constexpr int64_t kSrcPartTable = 28;
inline constexpr int64_t kSrcIndexTable = 32;  // 16-bit point indices
inline constexpr int64_t kSrcPointTable = 36;
inline constexpr int64_t kSrcHeaderSize = 40;
// Texture table record.
inline constexpr int64_t kSrcTextureWord = 0;
inline constexpr int64_t kSrcTextureId = 4;
inline constexpr int64_t kSrcTextureSize = 8;
// Part record.
inline constexpr int64_t kPartFlags = 0;     // kind, face sets, storeys, index count
inline constexpr int64_t kPartOutlines = 4;  // bits 0-9 outer, 10-19 inner points
inline constexpr int64_t kPartTextures = 8;  // four bytes: face sets 1, 2, 4, 8
inline constexpr int64_t kPartFirstPoint = 12;
inline constexpr int64_t kPartFirstIndex = 14;
inline constexpr int64_t kPartSize = 16;
// Point record: position and normal, 16.16 each.
inline constexpr int64_t kPointPosition = 0;
inline constexpr int64_t kPointNormal = 12;
inline constexpr int64_t kPointSize = 24;

// Drawable model header.
inline constexpr int64_t kDrawId = 0;
inline constexpr int64_t kDrawWord4 = 4;
inline constexpr int64_t kDrawHeight = 8;
inline constexpr int64_t kDrawName = 12;  // bit 0 normals, 1-6 name length, 7-31 name offset
inline constexpr int64_t kDrawClass = 16;
inline constexpr int64_t kDrawEntryCount = 18;
inline constexpr int64_t kDrawIndexCount = 20;
inline constexpr int64_t kDrawVertexCount = 24;
inline constexpr int64_t kDrawWord28 = 28;
inline constexpr int64_t kDrawIndexArea = 32;
inline constexpr int64_t kDrawEntryArea = 36;
inline constexpr int64_t kDrawVertexArea = 40;
inline constexpr int64_t kDrawHeaderSize = 44;
// Texture entry.
inline constexpr int64_t kEntryWord = 0;
inline constexpr int64_t kEntryCacheId = 4;
inline constexpr int64_t kEntryIndexCount = 8;      // 16
inline constexpr int64_t kEntryFirstTriangle = 10;  // 16
inline constexpr int64_t kEntryUserTexture = 12;
inline constexpr int64_t kEntrySize = 16;
// Vertices with normals: x, y, z, normal x, y, z, s, t (16.16); without: x, y, z, s, t.
inline constexpr int64_t kVertexSize = 32;
inline constexpr int64_t kVertexSizePlain = 20;
inline constexpr int64_t kVertexX = 0;
inline constexpr int64_t kVertexY = 4;
inline constexpr int64_t kVertexZ = 8;
inline constexpr int64_t kVertexNormalX = 12;
inline constexpr int64_t kVertexNormalY = 16;
inline constexpr int64_t kVertexNormalZ = 20;
inline constexpr int64_t kVertexTexS = 24;
inline constexpr int64_t kVertexTexT = 28;

// Model class of packed buildings, and the class whose textures clamp to the edge.
inline constexpr int32_t kTmqPackedModelClass = 9;
inline constexpr int32_t kTmqClampedModelClass = 12;
// Part kinds.
inline constexpr int32_t kTmqPartGabled = 2;
inline constexpr int32_t kTmqPartLowWall = 3;
// Face sets of a part.
inline constexpr int32_t kTmqFaceRoofOnWalls = 1;
inline constexpr int32_t kTmqFaceRoofAtPoints = 2;
inline constexpr int32_t kTmqFaceOuterWalls = 4;
inline constexpr int32_t kTmqFaceInnerWalls = 8;
// Points of a gabled roof and of its gable walls.
inline constexpr int32_t kTmqGabledRoofPoints = 8;
inline constexpr int32_t kTmqGableWallPoints = 6;

struct TmqGlFixedPoint {
  int32_t x = 0, y = 0, z = 0, nx = 0, ny = 0, nz = 0;
};

struct TmqGlSourceModel {
  ByteSpan bytes;
  int32_t textureCount = 0, partCount = 0, modelClass = 0;
  int32_t nameLength = 0;
  uint32_t nameOffset = 0;
  int64_t textureTable = 0, partTable = 0, indexTable = 0, pointTable = 0;
};

struct TmqGlModelPart {
  int32_t kind = 0;
  int32_t faceSets = 0;  // kTmqFace* bits
  int32_t storeys = 0;
  int32_t indexCount = 0;
  int32_t outer = 0, inner = 0;
  uint8_t texture[4] = {};  // texture table index of face sets 1, 2, 4, 8
  int32_t firstPoint = 0, firstIndex = 0;
  bool has(int32_t faceSet) const { return (faceSets & faceSet) != 0; }
};

// Reads and checks the header, tables and every part. 0, or -10 when anything
// lies outside the model or a part's triangles name points it does not have.
int tmq_gl_ReadSourceModel(ByteSpan bytes, TmqGlSourceModel* model);
// Part n (0 <= n < partCount) of a model read by tmq_gl_ReadSourceModel.
TmqGlModelPart tmq_gl_SourcePart(const TmqGlSourceModel* model, int32_t n);
// Texture id and table word of texture t; the id is 0 for a t outside the table.
int32_t tmq_gl_SourceTextureId(const TmqGlSourceModel* model, int32_t t);
uint32_t tmq_gl_SourceTextureWord(const TmqGlSourceModel* model, int32_t t);
// Point `index` of the point table and entry `index` of the index table.
TmqGlFixedPoint tmq_gl_SourcePoint(const TmqGlSourceModel* model, int32_t index);
int32_t tmq_gl_SourceIndex(const TmqGlSourceModel* model, int32_t index);
