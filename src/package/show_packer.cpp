/*
 * Builds a show archive in a temporary work folder and joins it to a copy of the player program.
 * The names are all checked before the work folder is made, so a request refused for a name writes
 * nothing. The archive comes next, then the packaged program.
 */
#include "package/show_packer.h"

#include "common/paths.h"
#include "package/package_layout.h"
#include "platform/system/files.h"
#include "platform/system/temp_folder.h"
#include "platform/zip/entry_name.h"
#include "platform/zip/zip_writer.h"

namespace diascope {
namespace {

std::string PlainName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string PackShow(const PackRequest& request) {
  if (request.encrypt && request.password.empty()) return "no archive password to encrypt with";
  std::vector<std::string> files = {request.show_file};
  files.insert(files.end(), request.media_files.begin(), request.media_files.end());

  std::vector<platform::ZipWriterEntry> entries;
  for (const std::string& file : files) {
    if (platform::file_kind(file) != platform::FileKind::Regular) return file + " is not a readable file";
    const std::string name = PlainName(file);
    if (!platform::IsPlainEntryName(name)) return "the name of " + file + " cannot be stored in a show archive";
    // Compares with the names accepted so far: Pic.JPG after pic.jpg is refused, and the message
    // gives both source paths.
    for (const auto& e : entries)
      if (AsciiLower(e.name) == AsciiLower(name))
        return e.source_file + " and " + file + " have the same name without regard to letter case";
    entries.push_back({name, file, {}});
  }

  const Result<std::string> made = platform::make_unique_folder(platform::TempFolder() + "diascope-pack-");
  if (!made) return "cannot make a temporary folder in " + platform::TempFolder();
  const std::string& work = *made;
  const std::string archive = work + "/archive.zip";
  platform::ZipWriteOptions options;
  options.compression = platform::ZipCompression::Deflate;
  if (request.encrypt) options.password = request.password;
  const Status written = platform::WriteZipArchive(archive, entries, options);
  // The program is written only once the archive is complete; otherwise the archive's error text
  // becomes the result.
  std::string error = written ? WritePackagedProgram(request.stub, archive, request.out) : written.error().text;
  // Runs after a returned error too, and only now, because WritePackagedProgram takes the archive
  // from this folder.
  platform::remove_tree(work);
  return error;
}

}  // namespace diascope
