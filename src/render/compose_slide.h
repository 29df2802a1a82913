#pragma once
// Composing a slide into a bitmap of the presentation's size: background,
// picture in its design rectangle scaled to the bitmap (or centred), the
// slide's caption and the style sheet's three header captions.
#include <memory>

#include "common/result.h"
#include "document/slide.h"
#include "document/slide_show.h"
#include "document/style_sheet.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "render/picture.h"

namespace diascope {

// Makes `target` (a slide made for the purpose, with no show) the source's
// settings with the parts the source's Style_Sheet_Options select taken
// from the style sheet. The caption's lines, position and width always stay
// the slide's own.
void ApplyStyleSheet(TSlide& target, const TSlide& source, const TStyleSheet& sheet);

// Draws the slide into the bitmap, which keeps its size and format. An
// overlay slide keeps every pixel its picture and captions do not cover.
// A texture that exists but is no readable Windows bitmap gives an Error
// (the bitmap reader's text) before anything is drawn.
Status ComposeSlide(const TSlide& slide, TSize design, platform::Bitmap& target);

// Paints (0, 0)-(width, height) of the canvas with the background's colour,
// its black hatch and its texture. The canvas's pen and brush stay as they
// were. An Error for an unreadable texture, and then nothing is drawn.
Status DrawBackground(const TBackground& background, platform::Canvas& canvas, int width, int height);

// The picture turned by the slide's rotation, as a 24-bit bitmap; none for
// r0 or when anything fails.
std::unique_ptr<platform::Bitmap> RotatedCopy(const TSlide& slide, const TPicture& picture);

// Where the picture goes: the destination rectangle for a picture of the
// slide on a target of the given size (scale factors 1 for movies).
platform::TRect PictureRect(const TSlide& slide, TSize design, int target_width, int target_height);

}  // namespace diascope
