#pragma once
// The package appended to a program file: where it is and what it holds.
//
//   program file offset 48: u32 package offset P
//   P + 0:       8 bytes, not used (written as zeros)
//   P + 8:       u32 L1, the length of the unzip library block
//   P + 12:      L1 bytes, the unzip library (we write none: L1 = 0)
//   P + 12 + L1: u32 L2, the length of the archive
//   P + 16 + L1: L2 bytes, the ZIP archive; its first entry is the show file
//
// All integers are unsigned 32-bit little-endian. The package comes from
// an untrusted file: every length is checked against the file's size
// before anything is read or copied.
#include <cstdint>
#include <span>
#include <string>

#include "platform/system/files.h"

namespace diascope {

inline constexpr uint64_t kPackagePointerOffset = 48;
inline constexpr uint64_t kPackageFieldSize = 8;

struct PackageLayout {
  uint64_t package_offset = 0;
  uint64_t library_offset = 0;  // first byte of the unzip library block
  uint32_t library_length = 0;
  uint64_t archive_offset = 0;  // first byte of the archive
  uint32_t archive_length = 0;
};

enum class PackageRead : uint8_t {
  Ok,
  NoPackage,  // the package offset is at or beyond the end of the file
  ReadError,  // the file ends before the pointer or inside the package
};

// Reads the layout of the package in the open file.
PackageRead ReadPackageLayout(const platform::FileDescriptor& file, PackageLayout& layout);

// True when the file at `path` looks like it carries a package: a program
// file (Windows or ELF header) whose package offset points inside it.
bool CarriesPackage(const std::string& path);

// Program files a package may be appended to: a Windows program (MZ header)
// or an x86-64 ELF program. In both the four bytes at offset 48 are free:
// reserved words of the DOS header, or the ELF header's processor flags,
// which x86-64 does not use.
enum class StubKind : uint8_t { Windows, ElfX86_64, Other };
StubKind IdentifyStub(std::span<const uint8_t> head);

// Writes `out_path`: a copy of the program `stub_path` with a package
// holding the archive file `archive_path` appended and its offset stored at
// byte 48. The file is written under a temporary name and renamed, so a
// failure leaves no half-written program. Returns an empty string on
// success, else what went wrong.
std::string WritePackagedProgram(const std::string& stub_path, const std::string& archive_path,
                                 const std::string& out_path);

}  // namespace diascope
