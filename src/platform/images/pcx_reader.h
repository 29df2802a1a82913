#pragma once
// ZSoft PCX pictures: a 128-byte header, then run-length coded scan lines,
// each plane of a line after the other. Read are 1, 2, 4 and 8 bits a pixel
// in one plane, 1 bit in two to four planes (the planes give the bits of
// the colour index), and 8 bits in three or four planes (red, green, blue;
// a fourth plane, alpha, is not used).
//
// Colours: 8-bit indices use the 256-colour palette a version 5 file keeps
// at its end (marked by a byte 12), else the header's 16 colours and black
// beyond them; fewer bits use the header's 16 colours. A 1-bit picture
// takes its two colours from the header too; when they are the same colour
// the header holds no real palette and the picture is black (0) and white
// (1).
#include <span>

#include "common/result.h"
#include "platform/graphics/bitmap.h"

namespace diascope::platform {

inline constexpr const char* kPcxNotValid = "PCX image is not valid";
inline constexpr const char* kPcxUnsupported = "PCX image kind is not supported";
inline constexpr const char* kPcxCutShort = "PCX image data ends before the picture does";

// An Error on anything it cannot read.
Result<Bitmap> ReadPcxPicture(std::span<const uint8_t> bytes);

}  // namespace diascope::platform
