/*
 * Reveals the new picture through an 8 x 8 tile whose cells are switched over in an order set by
 * the style. Initialize settles the style, the frame count and a fresh pattern; each ExecuteFrame
 * gathers the cells due since the previous one and copies only their pixels into the work picture.
 * Finalize drops the pattern, so frames may run only between the two.
 */
#include "transitions/fuse_transition.h"

#include "common/random.h"
#include "transitions/pixel_ops.h"

namespace diascope {

// The styles that switch one cell per frame need 64 frames; the others switch a whole row, column,
// layer or stripe set and need 8.
int FuseFrameCount(int style) { return style == 1 || style == 8 || style == 9 ? 64 : 8; }

int FuseReversedStyle(int style) {
  if (style < 2 || style > kFuseStyleCount) return style;
  // From style 2 on, an even style and the odd one after it are a pair running in opposite order:
  // 8 gives 9 and 9 gives 8. Style 1 is its own reverse.
  return style % 2 == 0 ? style + 1 : style - 1;
}

// For styles 1 to 13, letting i run from 1 to FuseFrameCount(style) yields each of the 64 cells
// exactly once. Other styles yield no cells.
TileCells FuseStepCells(int style, int i) {
  TileCells cells{};
  auto set = [&cells](int x, int y) {
    if (x >= 0 && x < 8 && y >= 0 && y < 8) cells[y] |= static_cast<uint8_t>(1u << x);
  };
  auto row = [&](int y) {
    for (int x = 0; x < 8; ++x) set(x, y);
  };
  auto column = [&](int x) {
    for (int y = 0; y < 8; ++y) set(x, y);
  };
  auto square_layer = [&](int n) {  // the layer n of a square grown from (0, 0)
    if (n == 1) {
      set(0, 0);
      return;
    }
    // Layer n is column n - 1 and row n - 1 up to their shared corner, 2n - 1 cells: layer 3 has
    // five, and layers 1 to 8 add up to 64.
    for (int y = 0; y < n; ++y) set(n - 1, y);
    for (int x = 0; x < n; ++x) set(x, n - 1);
  };
  auto stripes = [&](int sum_or_diff, int value) {
    const int want = ((value % 8) + 8) % 8;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int v = sum_or_diff ? x + y : x - y;
        // x - y can be negative and % keeps the sign, so 8 is added before the second remainder: x
        // = 0, y = 3 gives -3, then 5.
        if (((v % 8) + 8) % 8 == want) set(x, y);
      }
    }
  };
  switch (style) {
    case 1: return CellsOfSteps(kDitherOrder, i, i);
    case 2: row(i - 1); break;
    case 3: row(8 - i); break;
    case 4: column(i - 1); break;
    case 5: column(8 - i); break;
    case 6: square_layer(i); break;
    case 7: square_layer(9 - i); break;
    case 8: return CellsOfSteps(kSpiralOrder, i, i);
    case 9: return CellsOfSteps(kSpiralOrder, 65 - i, 65 - i);
    case 10: stripes(0, i); break;
    case 11: stripes(0, 9 - i); break;
    case 12: stripes(1, i - 1); break;
    case 13: stripes(1, 9 - i - 1); break;
    default: break;
  }
  return cells;
}

// --- TFuseTransition ---

std::string TFuseTransition::Description() const { return "Fuse"; }

void TFuseTransition::SetStyle(uint16_t value) {
  // A value beyond the last style is ignored and the old one kept; 0 is accepted and means a
  // random choice.
  if (value <= kFuseStyleCount) style_ = value;
}

void TFuseTransition::ListSettings(EffectSettings& out) const {
  TTimedTransitionEffect::ListSettings(out);
  out.push_back({"Style", int64_t{style_}});
  // Once a pass is initialized: the pattern it runs, after the random
  // choice and the reversal.
  if (run_style_ != 0) out.push_back({"RunStyle", int64_t{run_style_}});
}

void TFuseTransition::Initialize(TTETransitionData& Data, int& TotalFrames) {
  TTimedTransitionEffect::Initialize(Data, TotalFrames);
  randomize();
  int style = style_;
  if (style == 0) {
    // Chosen once per run, so both passes of a two-pass run use it.
    if (random_style_ == 0) random_style_ = random(kFuseStyleCount) + 1;
    style = random_style_;
  }
  // The reversal is applied after the random choice and is not stored in random_style_, so a
  // second pass starts from the same unreversed style.
  run_style_ = EffectiveReversed() ? FuseReversedStyle(style) : style;
  TotalFrames = FuseFrameCount(run_style_);
  pattern_ = std::make_unique<platform::Bitmap>(NewDissolvePattern());
}

void TFuseTransition::Finalize(TTETransitionData& Data) {
  pattern_.reset();
  // Cleared only after the last pass, so the next run draws a new style.
  if (LastPass()) random_style_ = 0;
  TTimedTransitionEffect::Finalize(Data);
}

void TFuseTransition::ExecuteFrame(TTETransitionData& Data, int CurrentFrame, int Step, int /*TotalFrames*/,
                                   int /*LastExecutedFrame*/) {
  TileCells cells{};
  // Covers skipped frames too: CurrentFrame = 10 with Step = 3 gathers the cells of frames 8, 9
  // and 10. Leaving one out would keep its cells on the old picture.
  for (int i = CurrentFrame - Step + 1; i <= CurrentFrame; ++i) {
    const TileCells step = FuseStepCells(run_style_, i);
    for (int y = 0; y < 8; ++y) cells[y] |= step[y];
  }
  ClearCells(*pattern_, cells);
  // The cells cleared in earlier frames already show the new picture, so
  // compositing only this frame's cells gives the whole pattern's picture.
  CopyCells(Data.Canvas->bitmap(), *Data.Dst, cells, Data.Pool);
  UpdateRect = TRect{};
}

}  // namespace diascope
