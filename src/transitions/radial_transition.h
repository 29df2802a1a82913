#pragma once
// Radial: clock hands and fans. Rays from a pivot sweep along a ring of
// positions that runs one pixel outside an odd-sized area around the
// picture, so the centre ray is straight.
#include <vector>

#include "transitions/mask_shapes.h"
#include "transitions/masked_transition.h"

namespace diascope {

int RadialReverseSubStyle(int style, int substyle);

// The ring of an area b x a: positions 1..P clockwise from the top-left
// corner (-1, -1).
class RadialRing {
 public:
  RadialRing(int width, int height);
  int b() const { return b_; }
  int a() const { return a_; }
  int P() const { return p_; }
  // Position modulo P, into 1..P.
  int Wrap(int position) const;
  MaskPoint Point(int position) const;
  // The four corner positions: top-left, top-right, bottom-right, bottom-left.
  int Corner(int i) const;
  MaskPoint Centre() const { return {b_ / 2, a_ / 2}; }

 private:
  int b_, a_, p_;
};

// One hand: rays from a pivot, starting at a ring position and walking one
// position per frame index in its sense.
struct RadialHand {
  MaskPoint pivot;
  int start = 1;
  int sense = 1;  // +1 clockwise, -1 counter-clockwise
  enum Speed { kFull, kHalfLarger, kHalfSmaller } speed = kFull;
  unsigned corners = 0xF;  // bit i: ring corner i may lie inside a wedge
};

// The routines that sweep a hand's rows, widest first; both give the same
// pixels, and shapes use the widest the processor runs.
enum class RadialSweepPath { avx512, plain };
bool RadialSweepPathRuns(RadialSweepPath path);

class RadialShapes : public EffectShapes {
 public:
  RadialShapes(int width, int height, int style, int substyle, bool smooth);
  int FrameCount() const override { return t0_; }
  void Paint(SpanSink& sink, int last, int current) override;
  // A hand's wedges of one frame share their rays: they are swept together,
  // row by row, with the same pixels as painting them one by one.
  void PaintRows(RowSink& sink, int last, int current) override;
  bool PaintsRowBands() const override { return true; }
  // Sweeps with this routine from now on, if it runs here and takes
  // pictures of this size (the widest that does by default).
  void UseSweepPath(RadialSweepPath path);
  std::pair<int, int> PrepareRowBands(int last, int current) override;
  void PaintRowBand(RowSink& sink, int top, int bottom) const override;
  int BandRowWork() const override { return width_; }

  const RadialRing& ring() const { return ring_; }
  const std::vector<RadialHand>& hands() const { return hands_; }
  // How many positions a hand has covered after base frame f.
  static int HandIndex(const RadialHand& hand, int f);
  // The points of the wedge a hand sweeps from index e0 to e1 (e1 > e0):
  // pivot, the ray it starts from, the passable corners in between, the ray it
  // ends on.
  std::vector<MaskPoint> Wedge(const RadialHand& hand, int e0, int e1) const;

 private:
  int width_, height_;
  RadialRing ring_;
  std::vector<RadialHand> hands_;
  int t0_ = 1;

  // What one hand's wedges of a frame are swept from: their edges, the
  // rays drawn as lines, each index's share of them, and the rows they cover
  // (bottom included). Kept between frames for memory.
  struct Ray {
    MaskPoint a, b;
    int index;
  };
  struct Edge {
    MaskPoint a, b;  // a.y < b.y: rows a.y <= y < b.y cross it
  };
  // One index's share of a hand's sweep: the edges of its triangle (into
  // edges: its first ray, its side along the ring, its last ray; -1 for a
  // side along a row, all -1 for no triangle) and its ray (into rays, -1 for
  // none).
  struct Lane {
    int edges[3];
    int ray;
    int index;
  };
  struct HandSweep {
    std::vector<Edge> edges;
    std::vector<Ray> rays;
    std::vector<Lane> lanes;  // in rising index order
    int top = 0, bottom = -1;
  };
  // Rows y0..y1 of one hand, within the band top <= y < bottom.
  void SweepPlain(RowSink& sink, const HandSweep& sweep, int y0, int y1, int top, int bottom) const;
#if defined(__x86_64__)
  static bool SweepsInLanes(const HandSweep& sweep);
  void SweepAvx512(RowSink& sink, const HandSweep& sweep, int y0, int y1, int top, int bottom) const;
#endif
  RadialSweepPath path_ = RadialSweepPath::plain;
  std::vector<HandSweep> sweeps_;
  static Edge MakeEdge(MaskPoint a, MaskPoint b);
};

class TRadialTransition : public TMaskedTransition {
 public:
  TRadialTransition() = default;
  int StyleCount() const override { return 7; }
  int SubStyleCount(int style) const override;
  int ReverseSubStyle(int style, int substyle) const override { return RadialReverseSubStyle(style, substyle); }
  std::string Description() const override;

 protected:
  std::unique_ptr<EffectShapes> MakeShapes(int width, int height, int style, int substyle, bool smooth) const override;
};

}  // namespace diascope
