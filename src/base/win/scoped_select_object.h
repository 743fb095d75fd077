// Selects a GDI object into a device context for a scope and puts back what was selected before
// (a DC must not be deleted, nor the object, while the object is selected).
#ifndef TESSEL_BASE_WIN_SCOPED_SELECT_OBJECT_H_
#define TESSEL_BASE_WIN_SCOPED_SELECT_OBJECT_H_

#include <windows.h>

namespace base::win {

class ScopedSelectObject {
 public:
  ScopedSelectObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), old_(::SelectObject(dc, object)) {}
  ScopedSelectObject(const ScopedSelectObject&) = delete;
  ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;
  ~ScopedSelectObject() {
    if (old_ && old_ != HGDI_ERROR) ::SelectObject(dc_, old_);
  }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_SELECT_OBJECT_H_
