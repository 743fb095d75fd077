// XDrop: what a window does with a drag that the control under it refused. CDropTarget calls it
// on the control thread; the hosting window opens what is dropped.
#ifndef TESSEL_EMBEDDING_WIN_X_DROP_H_
#define TESSEL_EMBEDDING_WIN_X_DROP_H_

#include <windows.h>
// After windows.h, which it needs.
#include <ole2.h>

class XDrop {
 public:
  virtual HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect);
  virtual HRESULT DragOver(DWORD keys, POINTL point, DWORD* effect);
  virtual HRESULT DragLeave();
  // S_OK, or 1 when the drop was taken as text to open or search for (the drop target reports
  // that to the drag source as E_INVALIDARG; drag sources, the browser's among them, have always
  // seen text drops end so).
  virtual HRESULT Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) = 0;

 protected:
  XDrop() = default;
  XDrop(const XDrop&) = default;
  XDrop& operator=(const XDrop&) = default;
  ~XDrop() = default;
};

#endif  // TESSEL_EMBEDDING_WIN_X_DROP_H_
