/*
 * Appends an archive to a copy of a program file and finds it again through the offset stored at
 * byte 48. The writer and the reader must agree on the same chain: the pointer leads to a header,
 * whose lengths lead to the archive. Before a program is written to or reported as a carrier, its
 * first 64 bytes must identify it as a supported kind.
 */
#include "package/package_layout.h"

#include <string>

namespace diascope {
namespace {

using platform::FileDescriptor;
using platform::FileKind;

// Builds the number byte by byte, so the result does not depend on the machine's byte order: 10 27
// 00 00 in hex gives 10000. When the read fails, `value` is left as it was.
bool ReadU32(const FileDescriptor& file, uint64_t offset, uint32_t& value) {
  uint8_t b[4];
  if (!file.read_at(offset, b, 4)) return false;
  value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
          static_cast<uint32_t>(b[3]) << 24;
  return true;
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// Use `layout` only after Ok: NoPackage leaves it untouched, while a late ReadError leaves it
// partly filled.
PackageRead ReadPackageLayout(const FileDescriptor& file, PackageLayout& layout) {
  const auto info = file.info();
  if (!info) return PackageRead::ReadError;
  const uint64_t size = info->size;

  uint32_t offset = 0;
  if (size < kPackagePointerOffset + 4 || !ReadU32(file, kPackagePointerOffset, offset)) return PackageRead::ReadError;
  if (offset >= size) return PackageRead::NoPackage;

  layout = PackageLayout{};
  layout.package_offset = offset;
  // Positions are 64-bit, so adding 32-bit lengths cannot wrap past the size checks. With P = 1000
  // and L1 = 0, L1 is at 1008, L2 at 1012 and the archive at 1016.
  uint64_t pos = layout.package_offset + kPackageFieldSize;
  if (pos + 4 > size || !ReadU32(file, pos, layout.library_length)) return PackageRead::ReadError;
  layout.library_offset = pos + 4;
  pos = layout.library_offset + layout.library_length;
  if (pos + 4 > size || !ReadU32(file, pos, layout.archive_length)) return PackageRead::ReadError;
  layout.archive_offset = pos + 4;
  // The archive may end exactly at the end of the file, and bytes after it are accepted.
  if (layout.archive_offset + layout.archive_length > size) return PackageRead::ReadError;
  return PackageRead::Ok;
}

bool CarriesPackage(const std::string& path) {
  // Non-blocking, so that a named pipe does not hold the caller waiting.
  const auto file = FileDescriptor::open_for_reading(path, true);
  if (!file) return false;
  const auto info = file->info();
  if (!info || info->kind != FileKind::Regular) return false;
  uint8_t head[64];
  if (!file->read_at(0, head, sizeof head) || IdentifyStub(head) == StubKind::Other) return false;
  uint32_t offset = 0;
  // A zero pointer counts as no package. The lengths inside the package are not looked at here, so
  // ReadPackageLayout can still fail on a file that passes.
  return ReadU32(*file, kPackagePointerOffset, offset) && offset > 0 && offset < info->size;
}

StubKind IdentifyStub(std::span<const uint8_t> head) {
  // Both headers are at least 64 bytes long and reach past byte 48.
  if (head.size() < 64) return StubKind::Other;
  if (head[0] == 'M' && head[1] == 'Z') return StubKind::Windows;
  constexpr uint8_t kElfClass64 = 2, kElfLittleEndian = 1, kMachineX86_64 = 62;
  // The machine number is a little-endian pair at bytes 18 and 19, so 3E 00 in hex matches 62.
  if (head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F' && head[4] == kElfClass64 &&
      head[5] == kElfLittleEndian && (head[18] | head[19] << 8) == kMachineX86_64)
    return StubKind::ElfX86_64;
  return StubKind::Other;
}

std::string WritePackagedProgram(const std::string& stub_path, const std::string& archive_path,
                                 const std::string& out_path) {
  const auto stub = FileDescriptor::open_for_reading(stub_path);
  if (!stub) return "cannot open the program " + stub_path + ": " + stub.error().text;
  const auto stub_info = stub->info();
  if (!stub_info || stub_info->kind != FileKind::Regular) return stub_path + " is not a program file";
  uint8_t head[64];
  if (!stub->read_at(0, head, sizeof head) || IdentifyStub(head) == StubKind::Other)
    return stub_path + " is neither a Windows program nor an x86-64 ELF program";
  const uint64_t stub_size = stub_info->size;
  // The package starts where the stub ends, so the stub's size is itself the pointer and must fit
  // in 32 bits.
  if (stub_size > UINT32_MAX) return stub_path + " is too large to carry a package";

  const auto archive = FileDescriptor::open_for_reading(archive_path);
  if (!archive) return "cannot open the archive " + archive_path + ": " + archive.error().text;
  const auto archive_info = archive->info();
  if (!archive_info) return "cannot read the archive " + archive_path;
  const uint64_t archive_size = archive_info->size;
  if (archive_size > UINT32_MAX) return "the archive is too large for a package";

  // Written under a temporary name and renamed, so a failure leaves no
  // half-written program.
  platform::ReplacingFile out(out_path);
  if (const Status created = out.create(); !created) return "cannot create " + out_path + ": " + created.error().text;

  // The zero fill already supplies the unused field and L1, leaving just L2 to be set, at byte 12
  // of these 16.
  uint8_t package_head[kPackageFieldSize + 4 + 4] = {};  // the 8-byte field, L1 = 0, L2
  PutU32(package_head + kPackageFieldSize + 4, static_cast<uint32_t>(archive_size));
  uint8_t pointer[4];
  PutU32(pointer, static_cast<uint32_t>(stub_size));
  // The pointer goes in last, because copying the stub writes its own bytes over offset 48. For a
  // stub of 10000 bytes the pointer is 10000 and the archive begins at 10016. The first step that
  // fails skips the rest.
  if (!platform::copy_range(*stub, 0, stub_size, out.file()) ||
      !out.file().write_all(package_head, sizeof package_head) ||
      !platform::copy_range(*archive, 0, archive_size, out.file()) ||
      !out.file().write_at(kPackagePointerOffset, pointer, 4))
    return "cannot write " + out_path;
  // The new program keeps the stub's permissions, so it stays runnable.
  const Status committed = out.commit(stub_info->permissions);
  if (!committed) {
    if (committed.error().code == platform::ReplacingFile::kRenameFailed)
      return "cannot write " + out_path + ": " + committed.error().text;
    return "cannot write " + out_path;
  }
  return {};
}

}  // namespace diascope
