#pragma once
// The error codes of the extraction component, all in one place. Callers
// read them from TZipMaster::ErrCode() after each operation.
//
// 0 and 100 are the two codes the launcher gives a meaning to: 0 is success
// and 100 says that no entry of the archive matched FSpecArgs, which the
// launcher accepts after its first, wildcard extraction. The others are our
// own; each names one way an archive or an extraction can fail, so that a
// caller or a test can tell them apart. When several entries of one
// extraction fail, the code of the first failure is kept and the remaining
// entries are still tried.
namespace diascope::platform {

inline constexpr int kZipOk = 0;
// No entry of the open archive matched any string of FSpecArgs.
inline constexpr int kZipNothingMatched = 100;
// The archive file is missing, unreadable or not a ZIP archive, or an
// extraction was asked for while no archive is open.
inline constexpr int kZipCannotOpen = 201;
// An encrypted entry could not be opened with the archive password (no
// password set, or the password's check byte does not match).
inline constexpr int kZipWrongPassword = 202;
// An entry's data did not match the CRC-32 stored for it (damaged data, or
// a wrong password that happened to pass the check byte).
inline constexpr int kZipCrcError = 203;
// An extracted file could not be created or written in ExtrBaseDir (missing
// folder, full disk, a directory in the way, a name too long).
inline constexpr int kZipWriteError = 204;
// An entry whose stored name is not a plain file name: empty, "." or "..",
// or holding '/', '\' or ':' (a folder, an absolute path or a drive). Such an
// entry is never written.
inline constexpr int kZipUnsafeName = 205;
// An entry's data could not be read: corrupt compressed data, more data than
// the entry declares, or a compression or encryption method that we do not
// support.
inline constexpr int kZipReadError = 206;
// An entry refused for its size before anything of it is written: over the
// cap of one entry, more than the free space allows, or compressed beyond
// any real file.
inline constexpr int kZipEntryRefused = 207;

}  // namespace diascope::platform
