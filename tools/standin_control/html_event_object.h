// window.event while the control asks its container about a message box or a script error: an
// IHTMLEventObj whose IDispatch also answers the message's and the error's properties by name
// ("messageText", "messageCaption", "messageStyle", "errorMessage", "errorLine", ...), as the
// real control's event object does for these two commands.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_HTML_EVENT_OBJECT_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_HTML_EVENT_OBJECT_H_

#include <mshtml.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "base/win/scoped_variant.h"
#include "com_class.h"
#include "com_stubs.h"

namespace standin {

class HtmlEventObject final : public ComClass<HtmlEventObject, Stubs<IHTMLEventObj>> {
 public:
  struct Property {
    std::wstring name;
    std::wstring text;  // a string property, or
    long number = 0;    // a number when is_number
    bool is_number = false;
  };
  HtmlEventObject(std::wstring type, std::vector<Property> properties)
      : type_(std::move(type)), properties_(std::move(properties)) {}

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO*, UINT*) override;
  // IHTMLEventObj
  HRESULT STDMETHODCALLTYPE get_type(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE put_returnValue(VARIANT value) override;
  HRESULT STDMETHODCALLTYPE get_returnValue(VARIANT* out) override;

 private:
  ~HtmlEventObject() override;

  std::wstring type_;
  std::vector<Property> properties_;
  base::win::ScopedVariant return_value_;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_HTML_EVENT_OBJECT_H_
