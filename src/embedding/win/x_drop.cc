#include "embedding/win/x_drop.h"

HRESULT XDrop::DragEnter(IDataObject* /*data*/, DWORD /*keys*/, POINTL /*point*/,
                         DWORD* /*effect*/) {
  return S_OK;
}

HRESULT XDrop::DragOver(DWORD /*keys*/, POINTL /*point*/, DWORD* /*effect*/) { return S_OK; }

HRESULT XDrop::DragLeave() { return S_OK; }
