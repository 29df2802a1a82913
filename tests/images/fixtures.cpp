/*
 * Keeps one temporary folder for the test process and fills it with files made by shell commands
 * or written from bytes. Made remembers its paths by name, so tests sharing a picture run the tool
 * once. The folder appears on first use and is removed at normal exit.
 */
#include "fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace diascope::testing {
namespace {
struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    // A writable array, since mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/diascope-images-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) std::abort();
    dir = made;
  }
  ~Scratch() {
    // With an error code, a failed removal doesn't throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};
}  // namespace

const std::filesystem::path& ScratchDir() {
  static Scratch scratch;
  return scratch.dir;
}

void Run(const std::string& command) {
  const int rc = std::system(command.c_str());
  ASSERT_EQ(rc, 0) << command;
}

std::filesystem::path Made(const std::string& name, const std::string& command) {
  static std::map<std::string, std::filesystem::path> made;
  // The name alone is the key: a different command under a used name isn't run.
  if (auto it = made.find(name); it != made.end()) return it->second;
  const std::filesystem::path out = ScratchDir() / name;
  std::string cmd = command;
  // Quoted for the shell: tga:{out} becomes tga:'/tmp/...'. The name must not contain {out}, or
  // the loop never ends.
  for (size_t at; (at = cmd.find("{out}")) != std::string::npos;) cmd.replace(at, 5, "'" + out.string() + "'");
  Run(cmd + " >/dev/null 2>&1");
  made[name] = out;
  return out;
}

std::vector<uint8_t> Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::filesystem::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path out = ScratchDir() / name;
  // The temporary stream closes with this statement, so the bytes are flushed before the path is
  // returned.
  std::ofstream(out, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out;
}

uint32_t ReferencePixel(int x, int y) {
  if (y == 4) return 0xFFFFFF;
  return x < 3 ? 0xFF0000 : x < 5 ? 0x00FF00 : 0x0000FF;
}

std::filesystem::path ReferencePng() {
  return Made("reference.png",
              "convert -size 7x5 xc:white -fill red -draw 'rectangle 0,0 2,3' -fill lime -draw 'rectangle 3,0 4,3' "
              "-fill blue -draw 'rectangle 5,0 6,3' -type TrueColor {out}");
}

}  // namespace diascope::testing
