#include "package/package_layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace diascope {
namespace {

bool ReadAt(int fd, uint64_t offset, void* dst, size_t n) {
  char* p = static_cast<char*>(dst);
  while (n > 0) {
    const ssize_t r = ::pread(fd, p, n, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
    offset += static_cast<uint64_t>(r);
  }
  return true;
}

bool ReadU32(int fd, uint64_t offset, uint32_t& value) {
  uint8_t b[4];
  if (!ReadAt(fd, offset, b, 4)) return false;
  value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
          static_cast<uint32_t>(b[3]) << 24;
  return true;
}

bool WriteAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

}  // namespace

PackageRead ReadPackageLayout(int fd, PackageLayout& layout) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return PackageRead::ReadError;
  const auto size = static_cast<uint64_t>(st.st_size);

  uint32_t offset = 0;
  if (size < kPackagePointerOffset + 4 || !ReadU32(fd, kPackagePointerOffset, offset)) return PackageRead::ReadError;
  if (offset >= size) return PackageRead::NoPackage;

  layout = PackageLayout{};
  layout.package_offset = offset;
  uint64_t pos = layout.package_offset + kPackageFieldSize;
  if (pos + 4 > size || !ReadU32(fd, pos, layout.library_length)) return PackageRead::ReadError;
  layout.library_offset = pos + 4;
  pos = layout.library_offset + layout.library_length;
  if (pos + 4 > size || !ReadU32(fd, pos, layout.archive_length)) return PackageRead::ReadError;
  layout.archive_offset = pos + 4;
  if (layout.archive_offset + layout.archive_length > size) return PackageRead::ReadError;
  return PackageRead::Ok;
}

bool CarriesPackage(const std::string& path) {
  // Non-blocking, so that a named pipe does not hold the caller waiting.
  const Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (f.fd < 0) return false;
  struct stat st;
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  uint8_t head[64];
  if (!ReadAt(f.fd, 0, head, sizeof head) || IdentifyStub(head) == StubKind::Other) return false;
  uint32_t offset = 0;
  return ReadU32(f.fd, kPackagePointerOffset, offset) && offset > 0 && offset < static_cast<uint64_t>(st.st_size);
}

bool CopyFileRange(int from_fd, uint64_t offset, uint64_t length, int to_fd) {
  std::vector<char> buffer(64 * 1024);
  while (length > 0) {
    const size_t n = length < buffer.size() ? static_cast<size_t>(length) : buffer.size();
    if (!ReadAt(from_fd, offset, buffer.data(), n) || !WriteAll(to_fd, buffer.data(), n)) return false;
    offset += n;
    length -= n;
  }
  return true;
}

StubKind IdentifyStub(std::span<const uint8_t> head) {
  // Both headers are at least 64 bytes long and reach past byte 48.
  if (head.size() < 64) return StubKind::Other;
  if (head[0] == 'M' && head[1] == 'Z') return StubKind::Windows;
  constexpr uint8_t kElfClass64 = 2, kElfLittleEndian = 1, kMachineX86_64 = 62;
  if (head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F' && head[4] == kElfClass64 &&
      head[5] == kElfLittleEndian && (head[18] | head[19] << 8) == kMachineX86_64)
    return StubKind::ElfX86_64;
  return StubKind::Other;
}

std::string WritePackagedProgram(const std::string& stub_path, const std::string& archive_path,
                                 const std::string& out_path) {
  const Fd stub(::open(stub_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (stub.fd < 0) return "cannot open the program " + stub_path + ": " + std::strerror(errno);
  struct stat stub_st;
  if (::fstat(stub.fd, &stub_st) != 0 || !S_ISREG(stub_st.st_mode)) return stub_path + " is not a program file";
  uint8_t head[64];
  if (!ReadAt(stub.fd, 0, head, sizeof head) || IdentifyStub(head) == StubKind::Other)
    return stub_path + " is neither a Windows program nor an x86-64 ELF program";
  const auto stub_size = static_cast<uint64_t>(stub_st.st_size);
  if (stub_size > UINT32_MAX) return stub_path + " is too large to carry a package";

  const Fd archive(::open(archive_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (archive.fd < 0) return "cannot open the archive " + archive_path + ": " + std::strerror(errno);
  struct stat archive_st;
  if (::fstat(archive.fd, &archive_st) != 0) return "cannot read the archive " + archive_path;
  const auto archive_size = static_cast<uint64_t>(archive_st.st_size);
  if (archive_size > UINT32_MAX) return "the archive is too large for a package";

  std::string tmp = out_path + ".XXXXXX";
  const int out_fd = ::mkstemp(tmp.data());
  if (out_fd < 0) return "cannot create " + out_path + ": " + std::strerror(errno);
  const Fd out(out_fd);
  auto fail = [&](const std::string& what) {
    ::unlink(tmp.c_str());
    return what;
  };

  uint8_t package_head[kPackageFieldSize + 4 + 4] = {};  // the 8-byte field, L1 = 0, L2
  PutU32(package_head + kPackageFieldSize + 4, static_cast<uint32_t>(archive_size));
  uint8_t pointer[4];
  PutU32(pointer, static_cast<uint32_t>(stub_size));
  if (!CopyFileRange(stub.fd, 0, stub_size, out.fd) || !WriteAll(out.fd, package_head, sizeof package_head) ||
      !CopyFileRange(archive.fd, 0, archive_size, out.fd) ||
      ::pwrite(out.fd, pointer, 4, static_cast<off_t>(kPackagePointerOffset)) != 4)
    return fail("cannot write " + out_path);
  // The new program keeps the stub's permissions, so it stays runnable.
  if (::fchmod(out.fd, stub_st.st_mode & 07777 & ~S_ISUID & ~S_ISGID) != 0 || ::fsync(out.fd) != 0)
    return fail("cannot write " + out_path);
  if (::rename(tmp.c_str(), out_path.c_str()) != 0)
    return fail("cannot write " + out_path + ": " + std::strerror(errno));
  return {};
}

}  // namespace diascope
