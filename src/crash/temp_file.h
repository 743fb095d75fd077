// A temporary file of the crash report ("vl" and a number, in the temp directory) that is deleted
// when the report is done. Its name lives in a fixed array inside the object, which the handler
// keeps in static storage, so that creating and deleting the file after a crash allocates nothing.
#ifndef TESSEL_CRASH_TEMP_FILE_H_
#define TESSEL_CRASH_TEMP_FILE_H_

#include <windows.h>

#include <array>

#include "base/win/scoped_handle.h"

namespace crash {

class TempFile {
 public:
  TempFile() noexcept = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { Delete(); }

  // Creates a new file in the directory GetTempPathW names, called "vl" followed by the tick
  // count's low 16 bits in hex (the next free number when that one is taken: a file that is
  // already there is never reused or overwritten), and returns it open for writing. Deletes the
  // file this object held before. Returns an invalid handle on failure.
  [[nodiscard]] base::win::ScopedFileHandle Create() noexcept;
  // The same, for the minidump: open for reading and writing, shared with nobody (no other
  // process can change the dump between its writing and its upload), and deleted by the system
  // when the handle closes, even when the process is terminated before it could clean up.
  [[nodiscard]] base::win::ScopedFileHandle CreateForDump() noexcept;

  // Deletes the file, if this object created one, and forgets it.
  void Delete() noexcept;

  [[nodiscard]] bool empty() const noexcept { return path_[0] == L'\0'; }
  [[nodiscard]] const wchar_t* path() const noexcept { return path_.data(); }

 private:
  base::win::ScopedFileHandle CreateWith(DWORD access, DWORD share, DWORD flags) noexcept;

  std::array<wchar_t, MAX_PATH> path_{};
};

}  // namespace crash

#endif  // TESSEL_CRASH_TEMP_FILE_H_
