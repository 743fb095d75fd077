// GDI objects: a bitmap, brush, pen or font (DeleteObject) and a memory device context
// (CreateCompatibleDC, DeleteDC). A device context borrowed from a window is ScopedGetDc.
#ifndef TESSEL_BASE_WIN_SCOPED_GDI_OBJECT_H_
#define TESSEL_BASE_WIN_SCOPED_GDI_OBJECT_H_

#include <windows.h>

#include "base/win/scoped_generic.h"

namespace base::win {

template <class T>
struct GdiObjectTraits {
  using Handle = T;
  static Handle Invalid() noexcept { return nullptr; }
  static bool IsValid(Handle object) noexcept { return object != nullptr; }
  static void Close(Handle object) noexcept { ::DeleteObject(object); }
};

struct MemoryDcTraits {
  using Handle = HDC;
  static Handle Invalid() noexcept { return nullptr; }
  static bool IsValid(Handle dc) noexcept { return dc != nullptr; }
  static void Close(Handle dc) noexcept { ::DeleteDC(dc); }
};

template <class T>
using ScopedGdiObject = ScopedGeneric<GdiObjectTraits<T>>;
using ScopedBitmap = ScopedGdiObject<HBITMAP>;
// A device context made by CreateCompatibleDC or CreateDC.
using ScopedDc = ScopedGeneric<MemoryDcTraits>;

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_GDI_OBJECT_H_
