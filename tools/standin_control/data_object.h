// A data object for drops the test channel makes: plain text (CF_UNICODETEXT), a link
// ("UniformResourceLocatorW") or files (CF_HDROP).
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_DATA_OBJECT_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_DATA_OBJECT_H_

#include <objidl.h>
#include <windows.h>

#include <string>
#include <vector>

#include "com_class.h"
#include "com_stubs.h"

namespace standin {

class DataObject final : public ComClass<DataObject, Stubs<IDataObject>> {
 public:
  enum class Kind { kText, kUrl, kFiles };
  // files: for kFiles, the paths; otherwise text holds the text or the link.
  DataObject(Kind kind, std::wstring text, std::vector<std::wstring> files);

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;

 private:
  [[nodiscard]] CLIPFORMAT Format() const noexcept;
  [[nodiscard]] HGLOBAL Make() const;

  Kind kind_;
  std::wstring text_;
  std::vector<std::wstring> files_;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_DATA_OBJECT_H_
