// Closed roads over the map: the closed sections of the route (as the last
// closure check listed them) drawn as a dark line with a light edge and arrows
// along it, and a blinking marker where a section begins. Both are sized by
// the scale bucket of the map's scale level (1 the widest view .. 7 the most
// detailed).
#pragma once

#include <cstdint>

// The scale bucket of a scale level: below 1 -> 7, below 2 -> 6, below 4 -> 5,
// below 7 -> 4, below 10 -> 3, below 12 -> 2, otherwise 1.
int tmq_hmi_ScaleBucket(int scaleLevel);
// The bucket of the map's current scale level.
int tmq_hmi_MapScaleLevel();
// The arrow picture number of a bucket's direction step 0 (0: no arrows).
int32_t tmq_hmi_ClosureArrowBase(int bucket);
// The pen of a bucket: line width and edge width (both 0: no line).
void tmq_hmi_ClosurePenWidths(int bucket, int32_t* line, int32_t* edge);
inline constexpr uint32_t kHmiClosureLineColour = 0xFF3C3C3Cu, kHmiClosureEdgeColour = 0xFFC8C8C8u;
// Pixels along the line before the first arrow, and between arrows.
inline constexpr int32_t kHmiClosureArrowLead = 5, kHmiClosureArrowStep = 20;

// The picture id of the arrow at a step point of bucket `bucket` for a line
// direction given by its cosine x 1024 and its sine's sign (above 0 up the
// screen), on a screen of width x height: 0 when nothing is drawn there.
int32_t tmq_hmi_ClosureArrowPicture(int bucket, int32_t x, int32_t y, int32_t sineSign, int32_t cosine1024,
                                    int32_t width, int32_t height);
// Draws that arrow centred on the point into the surface when the picture
// service has it; 0. a and b are not read.
int tmq_hmi_DrawClosureArrow(int32_t x, int32_t y, int32_t a, int32_t b, int32_t sineSign, int32_t cosine1024,
                             int surface);

// The marker picture of a bucket in a blink phase (0, 1, 2); 0 for no bucket.
int32_t tmq_hmi_ClosureMarkerPicture(int bucket, int phase);
// Draws the marker of the current bucket centred on the screen point: 0 for
// buckets 1 to 3, 1 for buckets 4 to 7, 255 (nothing drawn) otherwise. The
// blink phase advances on every call.
int tmq_hmi_DrawClosureMarker(const int32_t point[2], int surface);
// Starts the blink phases again (tests).
void tmq_hmi_ResetClosureBlink();

// Draws the closed sections of the route into a map window: 0.
int tmq_hmi_DrawClosureSections(int surface);
