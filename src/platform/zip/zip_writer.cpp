/*
 * Builds the archive in two phases: a loop queues each entry on a libzip handle with its source,
 * method and optional encryption, then zip_close reads the sources and writes the file. The
 * entries' data and source files must therefore stay in place until zip_close returns. A list
 * without entries takes a further step that writes the bare end record by hand.
 */
#include "platform/zip/zip_writer.h"

#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <utility>

namespace diascope::platform {

namespace {
Error write_error(std::string text) { return Error{kArchiveNotWritten, std::move(text)}; }
}  // namespace

Status WriteZipArchive(const std::string& path, const std::vector<ZipWriterEntry>& entries,
                       const ZipWriteOptions& options) {
  int ze = 0;
  // With ZIP_EXCL an existing file is an error, and this early return leaves that file alone.
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &ze);
  if (!za) {
    zip_error_t err;
    zip_error_init_with_code(&err, ze);
    std::string msg = std::string("cannot create ") + path + ": " + zip_error_strerror(&err);
    zip_error_fini(&err);
    return write_error(std::move(msg));
  }
  auto fail = [&](const std::string& what) {
    // The message is built first because zip_strerror reads from the handle that zip_discard
    // frees.
    std::string msg = what + ": " + zip_strerror(za);
    zip_discard(za);
    ::unlink(path.c_str());
    return write_error(std::move(msg));
  };
  for (const ZipWriterEntry& e : entries) {
    zip_source_t* src = e.source_file.empty() ? zip_source_buffer(za, e.data.data(), e.data.size(), 0)
                                              : zip_source_file(za, e.source_file.c_str(), 0, -1);
    if (!src) return fail("cannot read " + (e.source_file.empty() ? e.name : e.source_file));
    const zip_int64_t idx = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_CP437);
    if (idx < 0) {
      // The archive owns a source only once zip_file_add succeeds, so a rejected one is freed
      // here.
      zip_source_free(src);
      return fail("cannot add " + e.name);
    }
    const auto i = static_cast<zip_uint64_t>(idx);
    const zip_int32_t method = options.compression == ZipCompression::Deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
    if (zip_set_file_compression(za, i, method, 0) != 0) return fail("cannot compress " + e.name);
    if (!options.password.empty() && zip_file_set_encryption(za, i, ZIP_EM_TRAD_PKWARE, options.password.c_str()) != 0)
      return fail("cannot encrypt " + e.name);
  }
  if (zip_close(za) != 0) return fail("cannot write " + path);
  if (entries.empty()) {
    // libzip writes no file for an archive without entries; such an archive
    // is just the end-of-central-directory record.
    static constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};
    FILE* f = std::fopen(path.c_str(), "wbx");
    if (!f) return write_error("cannot create " + path);
    const bool ok = std::fwrite(kEmptyArchive, 1, sizeof kEmptyArchive, f) == sizeof kEmptyArchive;
    // fclose is tested first so that the stream is closed even after a short write.
    if (std::fclose(f) != 0 || !ok) {
      ::unlink(path.c_str());
      return write_error("cannot write " + path);
    }
  }
  return {};
}

}  // namespace diascope::platform
