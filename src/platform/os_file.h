// An open file of the operating system, addressed by a UTF-8 path. The file accessors of the
// foundation sit on it; nothing above this folder sees a descriptor or a handle.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct qvxOsFileOptions {
  bool read = false;
  bool write = false;          // created when missing, never emptied
  bool random_access = false;  // a hint; sequential scanning otherwise
  bool share_read = true;      // others may read while we write
  bool share_write = false;    // others may write
};

enum class qvxOsSeekOrigin { kBegin, kCurrent, kEnd };

// Moves only; closes itself when destroyed. Every operation returns an empty optional, or
// false, when the system refuses it; LastError then tells the system's number for messages.
class qvxOsFile {
 public:
  qvxOsFile() = default;
  ~qvxOsFile();
  qvxOsFile(qvxOsFile&& other) noexcept;
  qvxOsFile& operator=(qvxOsFile&& other) noexcept;
  qvxOsFile(const qvxOsFile&) = delete;
  qvxOsFile& operator=(const qvxOsFile&) = delete;

  // Opens the file; check IsOpen. A backslash separates folders like a slash.
  static qvxOsFile Open(const std::string& path, const qvxOsFileOptions& options);
  // Creates a new file and opens it for writing. Anything already at the path, a link or a
  // dangling link included, makes it fail, so nothing is ever written through a link that
  // someone planted there. On POSIX the file gets exactly the permission bits given (the user's
  // mask does not narrow them), or the system's default without them; on Windows it takes the
  // access list of its folder and the bits are not used.
  static qvxOsFile CreateNew(const std::string& path,
                             std::optional<uint32_t> permissions = std::nullopt);
  // After a failed CreateNew: true when the name was taken, so that another name may be tried.
  static bool LastErrorIsExisting();

  bool IsOpen() const;
  // Transfers as many bytes as the system gives, retrying after interruptions and partial
  // transfers; the count is short only at the end of the file or on an error.
  size_t Read(std::span<uint8_t> bytes);
  size_t Write(std::span<const uint8_t> bytes);
  // The same at an offset from the start, in one call of the system for most transfers. On
  // POSIX the position stays where it was; on Windows it ends after the bytes moved. A caller
  // that keeps its own position needs no seek before each read, and threads that share the
  // file never race for its position.
  size_t ReadAt(int64_t offset, std::span<uint8_t> bytes);
  size_t WriteAt(int64_t offset, std::span<const uint8_t> bytes);
  // The new position, or none when the system refuses (the position is then unchanged).
  std::optional<int64_t> Seek(int64_t offset, qvxOsSeekOrigin origin);
  std::optional<int64_t> Tell();
  std::optional<int64_t> Size();
  // Cuts or extends the file at the current position.
  bool Truncate();
  // Waits until what was written is on the disk.
  bool Sync();
  void Close();

  // The system's error number of the last failed call on this thread.
  static int LastError();

 private:
  explicit qvxOsFile(intptr_t handle) : handle_(handle) {}
  intptr_t handle_ = -1;
};

// True when a file or a folder exists at the path.
bool qvxOsPathExists(const std::string& path);
// Deletes a file; true on success.
bool qvxOsDeleteFile(const std::string& path);
// The POSIX permission bits of a regular file at the path, a link not followed; none for
// anything else, and always none on Windows, where access lists take their place.
std::optional<uint32_t> qvxOsGetPermissions(const std::string& path);

// Appends the text to a file that only its user may read, creating it so. A link is not
// followed, and a file that is not a regular file of this user is left alone: a shared
// temporary folder must not let others read or redirect what is written. False when nothing
// was written.
bool qvxOsAppendToPrivateFile(const std::string& path, std::string_view text);
