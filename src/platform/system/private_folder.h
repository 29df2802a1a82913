#pragma once
// A folder that only this user can write to, and the file operations the
// launcher does in it. Every file operation goes through the folder's open
// descriptor and takes a single name, so nothing can reach outside the
// folder, and files are created without following symbolic links.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/system/files.h"

namespace diascope::platform {

class PrivateFolder {
 public:
  // Error codes of Open.
  static constexpr int kNotSafe = 1;  // the name exists but is not a real folder of ours, private to us
  static constexpr int kFailed = 2;   // the folder could not be created or opened

  PrivateFolder() = default;
  ~PrivateFolder() { Close(); }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Creates the folder `path` (one level, mode 0700) or takes the existing
  // one when it is a real directory (not a symbolic link) owned by this user
  // with no write access for group or others. Success means the folder is
  // ready for use.
  Status Open(const std::string& path);
  // Creates a new folder named `prefix` and six random characters (mode
  // 0700; nothing of that name existed before) and opens it.
  Status OpenNew(const std::string& prefix);
  void Close();

  bool is_open() const { return folder_.is_open(); }
  int fd() const { return folder_.native(); }
  // The open folder, for the by-name file calls of files.h.
  const FileDescriptor& Folder() const { return folder_; }
  // The folder's path, ending in '/'.
  const std::string& path() const { return path_; }

  // Creates `name` for writing, replacing a file (or link) of that name.
  // Not open on failure (also for a name holding '/', "." or "..").
  FileDescriptor CreateFile(std::string_view name) const;
  // Deletes the file `name`; false when it could not be deleted (or the name
  // is not a single name).
  bool RemoveFile(std::string_view name) const;
  // The names of the regular files in the folder, sorted.
  std::vector<std::string> RegularFiles() const;
  // Removes the folder itself; this only succeeds when it is empty (or it
  // is gone already). The error's text is the system's reason.
  Status RemoveFolder() const;

 private:
  FileDescriptor folder_;
  std::string path_;
};

}  // namespace diascope::platform
