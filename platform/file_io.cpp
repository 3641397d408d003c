/*
 * Reads and replaces whole files through POSIX calls, turning errno into a status and a readable
 * reason. ReadWholeFile works from one open descriptor, so its checks and its reads concern the
 * same file. WriteFileAtomically resolves the target, vets what is there, fills a temporary file
 * beside it and renames that over the target; a failure before the rename removes the temporary
 * file and leaves the target as it was. Its writing steps go through the replaceable FileSyscalls
 * table, while its lookups call the system directly.
 */
#include "platform/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

int SysOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t SysWrite(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int SysFsync(int fd) { return ::fsync(fd); }
int SysClose(int fd) { return ::close(fd); }
int SysRename(const char* from, const char* to) { return ::rename(from, to); }
int SysFchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int SysUnlink(const char* path) { return ::unlink(path); }

// The initialisers are positional, so their order must follow the order of the members in
// FileSyscalls.
const FileSyscalls kReal{SysOpen, SysWrite, SysFsync, SysClose, SysRename, SysFchmod, SysUnlink};

std::string ErrnoText(int err) { return std::strerror(err); }

// A bare name such as "a.txt" has an empty parent path, which open() would reject, so it becomes
// "." for the current folder.
std::string FolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

const FileSyscalls& RealFileSyscalls() { return kReal; }

ReadFileResult ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  ReadFileResult result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    // Only ENOENT counts as missing. A caller that creates a file when none exists must not do so
    // after, say, a permission error.
    result.status = err == ENOENT ? ReadStatus::Missing : ReadStatus::Unreadable;
    result.error = ErrnoText(err);
    return result;
  }
  // From here on the file exists, so each early way out reports Unreadable; only a complete read
  // changes it to Ok.
  result.status = ReadStatus::Unreadable;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    result.error = ErrnoText(errno);
  } else if (S_ISDIR(st.st_mode)) {
    result.error = ErrnoText(EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    result.error = "not a regular file";
  } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    result.error = "file too large";
  } else {
    // The reported size is only a first guess. If it is 0, the buffer counts as full at once and
    // all content arrives through the probe.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    bool failed = false;
    // The size may change while reading: read until the end, within the cap.
    // Once the buffer is full, the end is probed with a small local buffer so
    // that a file of unchanged size is never reallocated and copied.
    uint8_t probe[4096];
    for (;;) {
      const bool full = got == bytes.size();
      // Ends the loop for a file that keeps growing. With a cap of 10 and a full 10-byte buffer,
      // one more probe is read; if it brings 5 bytes, the size is 15 and the loop stops here, to
      // be rejected below.
      if (full && bytes.size() > maxBytes) break;
      uint8_t* into = full ? probe : bytes.data() + got;
      const std::size_t room = full ? sizeof(probe) : bytes.size() - got;
      const ssize_t n = ::read(fd, into, room);
      if (n < 0) {
        if (errno == EINTR) continue;
        result.error = ErrnoText(errno);
        failed = true;
        break;
      }
      if (n == 0) break;
      if (full) bytes.insert(bytes.end(), probe, probe + n);
      got += static_cast<std::size_t>(n);
    }
    if (!failed && got > maxBytes) {
      result.error = "file too large";
    } else if (!failed) {
      // Drops the unread tail when the file shrank after fstat.
      bytes.resize(got);
      result.bytes = std::move(bytes);
      result.status = ReadStatus::Ok;
    }
  }
  ::close(fd);
  return result;
}

AtomicWriteResult WriteFileAtomically(const std::string& target, std::span<const uint8_t> bytes,
                                      const AtomicWriteOptions& options) {
  namespace fs = std::filesystem;
  const FileSyscalls& sys = options.syscalls ? *options.syscalls : kReal;
  AtomicWriteResult result;
  auto fail = [&](int err) {
    result.status = WriteStatus::Failed;
    result.error = ErrnoText(err);
    return result;
  };

  // 1. Resolve the target.
  std::string resolved = target;
  struct stat lst {};
  // lstat looks at the link itself, which is what lets the code below tell a link from the file it
  // points to.
  bool exists = ::lstat(target.c_str(), &lst) == 0;
  if (!exists && errno != ENOENT) return fail(errno);
  if (exists && S_ISLNK(lst.st_mode) && !options.replaceLink) {
    std::error_code ec;
    const fs::path real = fs::canonical(fs::path(target), ec);
    if (ec) return fail(ec.value());
    resolved = real.string();
    // lst still describes the link, so it is filled again: the type, size and permissions used
    // below must be those of the real file. A dangling link never gets here, because canonical
    // fails on it.
    exists = ::lstat(resolved.c_str(), &lst) == 0;
    if (!exists && errno != ENOENT) return fail(errno);
  }
  result.resolvedPath = resolved;

  // 2. Never overwrite what is not ours to replace.
  mode_t mode = 0;
  if (exists) {
    const bool link = S_ISLNK(lst.st_mode);
    if (!link && !S_ISREG(lst.st_mode)) {
      result.status = WriteStatus::Refused;
      return result;
    }
    if (!link) {
      mode = lst.st_mode & 07777;
      if (lst.st_size > 0 && options.acceptExisting && !options.acceptExisting(resolved)) {
        result.status = WriteStatus::Refused;
        return result;
      }
    }
    // Clearing exists also skips fchmod in step 4, as a link has no mode worth keeping.
    if (link) exists = false;  // the link is replaced by a new regular file
  }

  // 3. A fresh temporary file beside the target.
  std::string temp;
  int fd = -1;
  // O_EXCL makes open fail on a name already taken, and only that error moves on to the next
  // number: for process 42, "a.tmp.42.0" and then "a.tmp.42.1".
  for (int k = 0; k < 1000 && fd < 0; ++k) {
    temp = resolved + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(k);
    fd = sys.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return fail(errno);
  }
  if (fd < 0) return fail(EEXIST);

  // Callers pass errno as the argument, so it is read before close and unlink can overwrite it.
  auto abandon = [&](int err) {
    if (fd >= 0) sys.close(fd);
    sys.unlink(temp.c_str());
    return fail(err);
  };

  // 4. Keep the old file's permissions.
  if (exists && sys.fchmod(fd, mode) != 0) return abandon(errno);

  // 5. The whole content, through short writes and interruptions.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = sys.write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    // A write that accepts nothing and reports no error would otherwise repeat forever.
    if (n == 0) return abandon(EIO);
    done += static_cast<std::size_t>(n);
  }

  // 6, 7. Durable content, and a close whose result counts.
  if (options.durable && sys.fsync(fd) != 0) return abandon(errno);
  const int closed = sys.close(fd);
  // The descriptor is given up even when close fails, so abandon must not close it a second time.
  fd = -1;
  if (closed != 0) return abandon(errno);

  // 8. Replace the target in one step.
  if (sys.rename(temp.c_str(), resolved.c_str()) != 0) return abandon(errno);

  // 9. The rename itself made durable.
  if (options.durable) {
    // The new name is recorded in the folder, which syncing the file does not cover.
    const int dir = ::open(FolderOf(resolved).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  result.status = WriteStatus::Ok;
  return result;
}

bool IsReadOnlyFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return !error && fs::is_regular_file(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to, std::string* error) {
  // The kernel checks and renames in one step, so no other process can create the name in between,
  // as it could after a separate existence test.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  int err = errno;
  // A file system without the flag: a second name, then the first removed;
  // making the second name fails when it is taken.
  if (err == EINVAL || err == ENOSYS) {
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return true;
    }
    err = errno;
  }
  if (error) *error = ErrnoText(err);
  return false;
}

}  // namespace platform
