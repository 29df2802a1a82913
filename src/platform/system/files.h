#pragma once
// Files as the layers above the platform see them: what a path names, an
// open file that closes itself, and the few whole-file operations the
// launcher, the packer and composition need. Errors carry the system's own
// description (as strerror gives it) in their text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "common/result.h"

namespace diascope::platform {

enum class FileKind : uint8_t {
  Missing,    // nothing there, or nothing we may look at
  Regular,    // a plain file
  Directory,  // a folder
  Other,      // a device, a named pipe, a socket
};

// What `path` names, following symbolic links.
FileKind file_kind(const std::string& path);

// Whether a file of this kind can be opened and read as a file: anything
// but nothing and a folder.
constexpr bool opens_as_file(FileKind kind) { return kind != FileKind::Missing && kind != FileKind::Directory; }

struct FileInfo {
  FileKind kind = FileKind::Missing;
  uint64_t size = 0;
  uint32_t permissions = 0;  // the mode bits, 07777
};

// An open file. It is closed when it goes; it can be moved, not copied.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  // Takes over an open descriptor (or -1 for none).
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  // Opens an existing file for reading. `non_blocking` keeps a named pipe
  // from holding the caller waiting for a writer; it changes nothing for a
  // regular file.
  static Result<FileDescriptor> open_for_reading(const std::string& path, bool non_blocking = false);

  bool is_open() const { return fd_ >= 0; }
  // The descriptor itself, for the platform's own calls.
  int native() const { return fd_; }

  Result<FileInfo> info() const;
  // Reads exactly `n` bytes at `offset`; false on an error or the end of
  // the file.
  bool read_at(uint64_t offset, void* dst, size_t n) const;
  // Reads up to `n` bytes at `offset`: how many there were before the end
  // of the file, or nothing on an error.
  std::optional<size_t> read_some_at(uint64_t offset, void* dst, size_t n) const;
  // Writes all `n` bytes at the current position, or at `offset`.
  bool write_all(const void* data, size_t n) const;
  bool write_at(uint64_t offset, const void* data, size_t n) const;

  // Closes now; false when closing reported an error (for a written file:
  // its data may not all have reached the disk).
  bool close();
  // Closes without looking at the outcome.
  void reset();

 private:
  int fd_ = -1;
};

// Copies `length` bytes at `offset` of `from` to the current position of
// `to`, in pieces.
bool copy_range(const FileDescriptor& from, uint64_t offset, uint64_t length, const FileDescriptor& to);

// The bytes this user may still write on the file system that holds the
// open file or folder `fd`; nothing when the system cannot tell.
std::optional<uint64_t> free_space(int fd);

// Deletes a file; false when it could not be deleted.
bool remove_file(const std::string& path);

// A file written under a temporary name beside its final one and renamed
// over it by commit(), so that a failure leaves no half-written file. A
// file never committed is deleted when this goes.
class ReplacingFile {
 public:
  // Error codes of commit().
  static constexpr int kWriteFailed = 1;   // the permissions or the flush failed
  static constexpr int kRenameFailed = 2;  // the rename failed; the text says why

  explicit ReplacingFile(std::string path) : path_(std::move(path)) {}
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file.
  Status create();
  const FileDescriptor& file() const { return file_; }
  // Gives the file `permissions` (less the set-user and set-group bits),
  // flushes it to the disk and renames it to its final name.
  Status commit(uint32_t permissions);

 private:
  std::string path_;
  std::string temporary_;
  FileDescriptor file_;
  bool committed_ = false;
};

// Makes a new folder named `prefix` followed by six random characters;
// its path, or an error.
Result<std::string> make_unique_folder(const std::string& prefix);
// Creates every missing level of `folder`, private to the user (mode 0700);
// true when it is a folder afterwards.
bool make_private_folders(const std::string& folder);
// Whether `folder` (or the open folder `fd`) is a folder owned by this user
// that nobody else may write to.
bool is_private_folder(const std::string& folder);
bool is_private_folder(int fd);
// Removes a folder and everything in it, as far as it can.
void remove_tree(const std::string& path);

// --- Files of an open folder, by name (never through a symbolic link) ---

// Opens `folder` for the calls below, making it (with `mode`, less the
// umask) when it is missing. An existing symbolic link or a file that is
// not a folder is refused with an error that says so.
Result<FileDescriptor> open_or_make_folder(const std::string& folder, uint32_t mode);
// What the folder holds under `name` (the link itself for a link).
FileInfo entry_info(const FileDescriptor& folder, const std::string& name);
// Sets the permissions of the file `name`; false when that failed.
bool set_entry_permissions(const FileDescriptor& folder, const std::string& name, uint32_t permissions);
// Moves the file `name` from one folder to another of the same file system.
// Without `replace`, a file of that name in `to` stays and the move fails.
bool move_entry(const FileDescriptor& from, const FileDescriptor& to, const std::string& name, bool replace);
// The permissions a file made by the user gets: rw-r--r-- less the umask.
uint32_t public_file_permissions();
// This process's id, for names that must not clash with another run's.
long process_id();

}  // namespace diascope::platform
