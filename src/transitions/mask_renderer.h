#pragma once
// Draws the frames of a masked effect. The shapes of a frame arrive as row
// runs; a hard frame copies the destination pixels of those runs into the
// work picture at once (nothing else is touched), a smooth frame keeps a gray
// level per pixel and fades every pixel the front has passed from the old
// picture to the new one over a fixed number of frames. Either way the areas
// that changed are collected as rectangles for the copy to the screen.
#include <cstdint>
#include <vector>

#include "common/row_pool.h"
#include "platform/graphics/bitmap.h"
#include "transitions/mask_shapes.h"

namespace diascope {

// The smoothing values of a level 1..6: level step s, fade frames c, highest
// and lowest level hi and lo.
struct SmoothLevels {
  int s = 0, c = 0, hi = 0, lo = 0;
};
SmoothLevels SmoothingValues(int level);

// The routines that blend a run of fading pixels, widest first; all give
// the same pixels, and a frame uses the widest the processor runs. Named so
// that each one can be checked, not only the one chosen here.
// avx512_stream is avx512 with streaming stores, for frames whose fading
// area is too large for the caches.
enum class FadeBlendPath { avx512, avx512_stream, avx2, sse2, plain };
bool FadeBlendPathRuns(FadeBlendPath path);
// out = dst + (src - dst) * (mask + 1) / 256 for pixels x0 <= x < x1 (the
// division truncating toward zero), every channel; nothing for a path that
// does not run here.
void BlendFadingRun(FadeBlendPath path, uint8_t* out, const uint8_t* src, const uint8_t* dst, const uint8_t* mask,
                    int x0, int x1, int bpp);
// The path's other steps of a fading run: lowering its levels by dec (not
// below 0, 255 kept), and appending the runs of it that still fade (levels
// neither 0 nor 255) to kept, runs at most `gap` pixels apart (16 or more)
// as one.
void DarkenFadingRun(FadeBlendPath path, uint8_t* mask, int x0, int x1, int dec);
void KeepFadingRuns(FadeBlendPath path, const uint8_t* mask, int x0, int x1, int gap,
                    std::vector<std::pair<int, int>>& kept);

// Collects the changed area of a frame as rectangles: one per run of touched
// columns in each band of 16 rows, neighbouring runs merged.
class DirtyCollector {
 public:
  void Reset(int width, int height);
  void Add(int y, int x0, int x1);
  // The rectangles of this frame, and their bounding box.
  std::vector<MaskBox> Rects() const;
  MaskBox Bounds() const { return bounds_; }
  void Clear();

 private:
  struct Band {
    int top = 0, bottom = 0;
    std::vector<std::pair<int, int>> runs;
  };
  int width_ = 0, height_ = 0;
  std::vector<Band> bands_;
  std::vector<int> used_;  // bands touched this frame
  MaskBox bounds_;
  size_t runs_ = 0;
};

class MaskRenderer {
 public:
  // mask_width: the width of the mask picture (the picture's width rounded
  // up as the work pictures are).
  void BeginHard(int width, int height, int mask_width);
  // gap: the finished pixels a fading run may hold (16 or more), the
  // shapes' FadingGap.
  void BeginSmooth(int width, int height, int mask_width, const SmoothLevels& levels, int gap = kFadingGap);
  bool smooth() const { return smooth_; }

  // Reveals the shapes of frame indexes (last, current] in the work picture.
  void HardFrame(EffectShapes& shapes, int last, int current, platform::Bitmap& work, const platform::Bitmap& dst);
  // Darkens what earlier frames painted, paints the new shapes at graded
  // levels and blends src and dst into target (the work picture or the
  // surface) wherever a pixel is fading; with a pool, bands of the fading
  // rows are blended side by side.
  void SmoothFrame(EffectShapes& shapes, int t0, int last, int current, platform::Bitmap& target,
                   const platform::Bitmap& src, const platform::Bitmap& dst, RowPool* pool = nullptr);

  // The hard mask (0 revealed, 1 not yet) or the gray mask (255 old picture,
  // 0 new picture, levels between fading).
  const platform::Bitmap& mask() const { return mask_; }
  const DirtyCollector& dirty() const { return dirty_; }
  DirtyCollector& dirty() { return dirty_; }
  // Pixels still fading.
  int64_t ActivePixels() const;

 private:
  class HardSink;
  class GraySink;
  void AddActive(int y, int x0, int x1);
  // Joins sorted runs, each a gap or more apart, to row y's fading runs.
  void JoinActive(int y, const std::vector<std::pair<int, int>>& runs);

  bool smooth_ = false;
  int width_ = 0, height_ = 0;
  SmoothLevels levels_;
  int gap_ = kFadingGap;
  platform::Bitmap mask_;
  DirtyCollector dirty_;
  // Per row, the runs of pixels still fading (level between 0 and 255),
  // sorted, with gaps of more than a few pixels between them, and the runs
  // the frame just blended (its changed area); the pixels still fading.
  std::vector<std::vector<std::pair<int, int>>> active_;
  std::vector<std::vector<std::pair<int, int>>> changed_;
  // Per row, new runs waiting to join the fading ones, and the run the
  // columns given so far have reached (none while its end is -1).
  std::vector<std::vector<std::pair<int, int>>> joining_;
  std::vector<std::pair<int, int>> pending_;
  int64_t fading_ = 0;
  int fading_top_ = 0, fading_bottom_ = 0;  // the rows with runs still fading
};

}  // namespace diascope
