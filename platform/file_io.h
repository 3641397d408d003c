#pragma once
// Whole-file reading with a size cap, and replacing a file atomically:
// a temporary file beside the target, a complete checked write, then a
// rename, so the old file stays intact on any failure.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

enum class ReadStatus {
  Ok,
  Missing,     // no such file (ENOENT)
  Unreadable,  // exists but cannot be read: permissions, a directory, not a regular file, too large
};

struct ReadFileResult {
  ReadStatus status = ReadStatus::Missing;
  std::vector<uint8_t> bytes;
  std::string error;  // readable reason when not Ok
};

// Reads a regular file of at most maxBytes bytes.
ReadFileResult ReadWholeFile(const std::string& path, std::size_t maxBytes);

// The system calls of an atomic write; tests replace them to fail on purpose.
struct FileSyscalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*fchmod)(int fd, mode_t mode);
  int (*unlink)(const char* path);
};
const FileSyscalls& RealFileSyscalls();

struct AtomicWriteOptions {
  // fsync the file and then its folder before reporting success.
  bool durable = true;
  // A symbolic link at the target is replaced itself instead of the file it
  // points to (for scratch files whose links must not redirect the write).
  bool replaceLink = false;
  // Asked about an existing non-empty regular target; false refuses to
  // overwrite it. Directories and other non-regular files are always refused.
  std::function<bool(const std::string& resolvedPath)> acceptExisting;
  const FileSyscalls* syscalls = nullptr;  // null: the real ones
};

enum class WriteStatus { Ok, Refused, Failed };

struct AtomicWriteResult {
  WriteStatus status = WriteStatus::Failed;
  std::string error;         // readable reason when Failed
  std::string resolvedPath;  // the file actually replaced
  bool ok() const { return status == WriteStatus::Ok; }
};

AtomicWriteResult WriteFileAtomically(const std::string& target, std::span<const uint8_t> bytes,
                                      const AtomicWriteOptions& options = {});

// A regular file (links followed) whose owner may not write it. The bits are
// read rather than left to a write to fail: a rename replaces a read-only
// file, and the super-user opens any file for writing.
bool IsReadOnlyFile(const std::string& path);

// Renames a file to a name that must not exist yet: never replaces a file,
// needs no space. False (with the reason) when the name is taken, the
// folders differ in file system, or the rename fails.
bool RenameWithoutReplacing(const std::string& from, const std::string& to, std::string* error = nullptr);

}  // namespace platform
