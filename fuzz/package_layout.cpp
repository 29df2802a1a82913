// Fuzzes the reader of the package layout of a program file: the input is
// the whole program file. A layout that reads as Ok must lie inside the
// file, block after block.
#include "package/package_layout.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

namespace {

// The file lives in memory: no disk traffic for every input.
int MemoryFile(const uint8_t* data, size_t size) {
  const int fd = ::memfd_create("program", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < size) {
    const ssize_t w = ::write(fd, data + done, size - done);
    if (w <= 0) std::abort();
    done += static_cast<size_t>(w);
  }
  return fd;
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "layout invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace diascope;
  const platform::FileDescriptor file(MemoryFile(data, size));
  PackageLayout layout;
  const PackageRead r = ReadPackageLayout(file, layout);
  if (r == PackageRead::Ok) {
    Check(layout.package_offset < size, "package offset inside the file");
    Check(layout.library_offset == layout.package_offset + kPackageFieldSize + 4, "library follows the field");
    Check(layout.library_offset + layout.library_length + 4 <= size, "library inside the file");
    Check(layout.archive_offset == layout.library_offset + layout.library_length + 4, "archive follows the library");
    Check(layout.archive_offset + layout.archive_length <= size, "archive inside the file");
    // The archive can be copied out completely.
    const platform::FileDescriptor out(::memfd_create("archive", MFD_CLOEXEC));
    Check(out.is_open(), "memfd");
    Check(platform::copy_range(file, layout.archive_offset, layout.archive_length, out), "the archive copies out");
    Check(::lseek(out.native(), 0, SEEK_END) == static_cast<off_t>(layout.archive_length), "copied length");
  }
  if (size >= 64) (void)IdentifyStub(std::span<const uint8_t>(data, 64));
  (void)IdentifyStub(std::span<const uint8_t>(data, size));
  const std::string path = "/proc/self/fd/" + std::to_string(file.native());
  const bool carries = CarriesPackage(path);
  // A program that carries a package has a package offset inside it.
  if (carries) Check(size >= 64 && r != PackageRead::NoPackage, "a carried package lies inside the file");
  return 0;
}
