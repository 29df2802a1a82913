#pragma once
// Picture kinds by file-name extension. The position of an extension in the
// table is its kind; the composition and the loader decide by kind.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace diascope {

inline constexpr int kPictureExtensionCount = 53;
inline constexpr std::array<std::string_view, kPictureExtensionCount> kPictureExtensions = {
    "bmp", "wmf", "ico", "jpg", "jif", "gif", "dib", "rle", "tga", "pcx", "wpg", "art", "cur", "cut",
    "emf", "gem", "hrz", "iff", "img", "lbm", "mac", "msp", "pbm", "pgm", "pic", "png", "pnm", "ppm",
    "ras", "tif", "avi", "mov", "ani", "fax", "bw",  "rgb", "sgi", "vst", "icb", "vda", "win", "pcc",
    "pcd", "pal", "rla", "rpf", "psd", "pdd", "psp", "exe", "dll", "scr", "cel"};

// Kinds the loader treats specially.
inline constexpr uint8_t kPictureKindBmp = 0;
inline constexpr uint8_t kPictureKindWmf = 1;
inline constexpr uint8_t kPictureKindIco = 2;
inline constexpr uint8_t kPictureKindJpg = 3;
// Truevision's own extensions.
inline constexpr uint8_t kPictureKindTga = 8;
inline constexpr uint8_t kPictureKindVst = 37;
inline constexpr uint8_t kPictureKindIcb = 38;
inline constexpr uint8_t kPictureKindVda = 39;
inline constexpr uint8_t kPictureKindAvi = 30;
inline constexpr uint8_t kPictureKindExe = 49;
inline constexpr uint8_t kPictureKindDll = 50;
inline constexpr uint8_t kPictureKindScr = 51;

enum class PictureClass : uint8_t { StillImage, Movie, Unsupported };

// The kind of a full file name or a bare extension (with or without its
// dot); nothing when it is not recognised. Program files (exe, dll, scr)
// are never recognised.
std::optional<uint8_t> ClassifyPictureExtension(std::string_view name_or_extension);

PictureClass ClassOfPictureKind(uint8_t kind);

}  // namespace diascope
