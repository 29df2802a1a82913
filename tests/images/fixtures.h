#pragma once
// Fixture files for the picture tests: real files written by the machine's
// own tools (ImageMagick's convert, ffmpeg) into a scratch folder, and the
// few formats no tool here writes, built byte by byte.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace diascope::testing {

// A scratch folder removed at the end of the test program.
const std::filesystem::path& ScratchDir();

// Runs a shell command; fails the calling test when it does not succeed.
void Run(const std::string& command);

// Makes (once per run) a file by running `command` with {out} replaced by
// its path, and returns the path.
std::filesystem::path Made(const std::string& name, const std::string& command);

std::vector<uint8_t> Slurp(const std::filesystem::path& path);
std::filesystem::path Write(const std::string& name, const std::vector<uint8_t>& bytes);

// A 7 x 5 picture in three bands, the reference most fixtures are made of:
// columns 0-2 red, 3-4 green, 5-6 blue, except row 4, which is white.
std::filesystem::path ReferencePng();
uint32_t ReferencePixel(int x, int y);  // 0x00RRGGBB

}  // namespace diascope::testing
