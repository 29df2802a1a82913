/*
 * Builds complete show files in memory and returns them as pairs of file name and bytes, the form
 * WriteSeedsIfAsked takes. Each version gets two shows, and the writer's flags decide whether a
 * show holds a style sheet followed by slides or two old slide records. The caption lines and the
 * two thumbnails are made once and shared by all the shows.
 */
#pragma once
// Seed show files of every version: slides with pictures that do not
// exist, captions with tokens and line breaks, thumbnails, style sheets
// with header captions, and a relocated-media show.
#include <string>
#include <vector>

#include "../tests/support/bmp_writer.h"
#include "../tests/support/show_writer.h"
#include "document/slide.h"
#include "document/style_sheet.h"
#include "fuzz_support.h"

namespace diascope::fuzz {

inline Seeds ShowSeeds() {
  using fixtures::Version;
  Seeds seeds;
  // Three lines: only the commas separate them, as adjacent literals join. The splits matter where
  // a hex digit follows an escape: "\xAB" run together with "dddd" would be read as one oversized
  // escape. The last line ends in a pair of marks with nothing between them.
  const std::vector<std::string> lines = {
      "Slide \xAB"
      "s\xBB of \xAB"
      "f\xBB",
      "\xAB"
      "dddd, mmmm d, yyyy\xBB",
      "line\xB6"
      "break \xAB"
      "hh:nn:ss am/pm\xBB \xAB\xBB"};
  const std::vector<uint8_t> thumb = fixtures::SolidBmp(4, 3, 0x00FF8040, 24);
  const std::vector<uint8_t> rle_thumb = fixtures::Rle8Bmp(70, 50, {0, 0xFFFFFF}, fixtures::Rle8Spot(3, 2, 10, 1));
  for (const Version v : fixtures::kAllVersions) {
    for (int variant = 0; variant < 2; ++variant) {
      fixtures::ShowHeader header;
      header.LoopShow = variant == 1;
      header.RelocateMedia = variant == 1;
      header.DesignWidth = variant == 0 ? 800 : 1024;
      header.DesignHeight = variant == 0 ? 600 : 768;
      fixtures::ShowWriter w(v, header);
      // The style sheet is written before the slides.
      if (w.flags() & 0x02) {
        TStyleSheet sheet;
        sheet.Caption->Lines = {"sheet"};
        sheet.Caption->Font.Name = "Courier New";
        sheet.Background->Use_Texture = variant == 1;
        sheet.Background->Texture = "C:\\Tex\\paper.bmp";
        sheet.HeaderCaptions[0]->Lines = {
            "Header \xAB"
            "c\xBB"};
        sheet.HeaderCaptions[1]->Lines = {
            "\xAB"
            "s\xBB"};
        sheet.HeaderCaptions[2]->Lines = {};
        // Five default entries in variant 0, an empty list in variant 1.
        sheet.RandomTransitions.resize(variant == 0 ? 5 : 0);
        // The first extra is true for a single seed, variant 1 of v60.
        w.StyleSheet(sheet, {variant == 1 && v == Version::v60, std::nullopt});
        for (int n = 0; n < 2; ++n) {
          TSlide s;
          s.FileName = n == 0 ? "C:\\Pics\\missing.jpg" : "D:\\Movies\\clip.avi";
          s.PictureWidth = 400;
          s.PictureHeight = 300;
          s.PictureLeft = 20;
          s.PictureTop = 10;
          s.Center = n == 1;
          s.Show_Caption = true;
          s.Caption->Lines = lines;
          s.Caption->Font.Name = n == 0 ? "Arial" : "Times New Roman";
          s.Caption->Font.SetSize(n == 0 ? 24 : 12);
          // Values derived from n keep the two slides apart: border 0 then 3, horizontal placement
          // 0 then 1, vertical 1 then 2.
          s.Caption->BorderWidth = static_cast<int16_t>(n * 3);
          s.Caption->HorzPlacement = static_cast<uint8_t>(n);
          s.Caption->VertPlacement = static_cast<uint8_t>(n + 1);
          s.Background->Use_Texture = n == 1;
          s.Background->Texture = "C:\\Tex\\stone.bmp";
          s.Background->Brush_Style = static_cast<platform::TBrushStyle>(n + 1);
          s.Rotation = static_cast<TRotation>(n);
          s.Overlay = variant == 1 && n == 1;
          // Variant 0 sets no option bit, variant 1 the low seven.
          s.Style_Sheet_Options = SStyleSheetOptions::from_byte(variant == 0 ? 0 : 0x7F);
          fixtures::SlideExtras extras;
          extras.thumbnail = n == 0 ? thumb : rle_thumb;
          w.Slide(s, extras);
        }
      } else {
        for (int n = 0; n < 2; ++n) {
          fixtures::OldSlideRecord o;
          o.picture_name = n == 0 ? "Old.JPG" : "Older.BMP";
          o.show_caption = true;
          o.lines = lines;
          o.picture_width = 320;
          o.picture_height = 240;
          o.transition_code = static_cast<uint8_t>(n == 0 ? 34 : 36);
          o.block_size = 16;
          o.thumbnail = n == 0 ? thumb : rle_thumb;
          w.OldSlide(o);
        }
      }
      // The variant number keeps a version's two shows from sharing a name, since seeds are
      // written into one folder.
      seeds.emplace_back(std::string("show") + fixtures::VersionName(v) + "-" + std::to_string(variant) + ".sho",
                         w.bytes());
    }
  }
  return seeds;
}

}  // namespace diascope::fuzz
