#include "site_calls.h"

#include <mshtmdid.h>

#include "call_log.h"
#include "guids.h"
#include "variant.h"

namespace standin {

void SiteCalls::Attach(IOleClientSite* site) {
  Detach();
  if (!site) return;
  client_site_ = ComPtr<IOleClientSite>(site);
  in_place_site_ = client_site_.As<IOleInPlaceSite>();
  ui_handler_ = client_site_.As<IDocHostUIHandler>();
  show_ui_ = client_site_.As<IDocHostShowUI>();
  command_target_ = client_site_.As<IOleCommandTarget>();
  services_ = client_site_.As<IServiceProvider>();
  ambient_ = client_site_.As<IDispatch>();
  LogSite(control_id_, "QueryInterfaces",
          LogFields()
              .AddBool("in_place_site", in_place_site_.Get() != nullptr)
              .AddBool("doc_host_ui_handler", ui_handler_.Get() != nullptr)
              .AddBool("doc_host_show_ui", show_ui_.Get() != nullptr)
              .AddBool("command_target", command_target_.Get() != nullptr)
              .AddBool("service_provider", services_.Get() != nullptr)
              .AddBool("dispatch", ambient_.Get() != nullptr));
}

void SiteCalls::Detach() {
  ambient_.Reset();
  services_.Reset();
  command_target_.Reset();
  show_ui_.Reset();
  ui_handler_.Reset();
  in_place_site_.Reset();
  client_site_.Reset();
}

std::optional<DWORD> SiteCalls::GetHostInfo() {
  if (!ui_handler_) return std::nullopt;
  DOCHOSTUIINFO info{};
  info.cbSize = sizeof(info);
  const HRESULT hr = ui_handler_->GetHostInfo(&info);
  LogSite(control_id_, "GetHostInfo",
          LogFields()
              .AddHex("result", hr)
              .AddHex("flags", info.dwFlags)
              .Add("double_click", info.dwDoubleClick));
  if (info.pchHostCss) ::CoTaskMemFree(info.pchHostCss);
  if (info.pchHostNS) ::CoTaskMemFree(info.pchHostNS);
  if (FAILED(hr)) return std::nullopt;
  return info.dwFlags;
}

std::optional<long> SiteCalls::AmbientDownloadControl() {
  if (!ambient_) return std::nullopt;
  DISPPARAMS none{};
  ScopedVariant result;
  const HRESULT hr = ambient_->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, LOCALE_USER_DEFAULT,
                                      DISPATCH_PROPERTYGET, &none, result.Put(), nullptr, nullptr);
  const std::optional<long> value = SUCCEEDED(hr) ? VariantLong(result.Get()) : std::nullopt;
  LogSite(control_id_, "AmbientDlControl",
          LogFields().AddHex("result", hr).AddHex("value", value.value_or(0)));
  return value;
}

ComPtr<IDropTarget> SiteCalls::GetDropTarget(IDropTarget* own) {
  if (!ui_handler_) return nullptr;
  ComPtr<IDropTarget> wrapper;
  const HRESULT hr = ui_handler_->GetDropTarget(own, wrapper.Put());
  LogSite(control_id_, "GetDropTarget",
          LogFields().AddHex("result", hr).AddBool("wrapper", wrapper.Get() != nullptr));
  return SUCCEEDED(hr) ? wrapper : nullptr;
}

HRESULT SiteCalls::ShowContextMenu(DWORD kind, POINT screen, IUnknown* command_target,
                                   IDispatch* element) {
  if (!ui_handler_) return E_NOTIMPL;
  LogSite(control_id_, "ShowContextMenu",
          LogFields().Add("kind", kind).Add("x", screen.x).Add("y", screen.y));
  const HRESULT hr = ui_handler_->ShowContextMenu(kind, &screen, command_target, element);
  LogSite(control_id_, "ShowContextMenuResult", LogFields().AddHex("result", hr));
  return hr;
}

HRESULT SiteCalls::TranslateAccelerator(MSG& message, DWORD command) {
  if (!ui_handler_) return S_FALSE;
  const HRESULT hr = ui_handler_->TranslateAccelerator(&message, &kCgidMshtml, command);
  LogSite(control_id_, "TranslateAccelerator",
          LogFields().Add("key", message.wParam).AddHex("result", hr));
  return hr;
}

void SiteCalls::ShowUI(IOleInPlaceActiveObject* active, IOleCommandTarget* target) {
  if (!ui_handler_) return;
  ComPtr<IOleInPlaceFrame> frame;
  ComPtr<IOleInPlaceUIWindow> document_window;
  RECT position{};
  RECT clip{};
  OLEINPLACEFRAMEINFO info{};
  info.cb = sizeof(info);
  if (in_place_site_) {
    static_cast<void>(in_place_site_->GetWindowContext(frame.Put(), document_window.Put(),
                                                       &position, &clip, &info));
  }
  const HRESULT hr =
      ui_handler_->ShowUI(DOCHOSTUITYPE_BROWSE, active, target, frame.Get(), document_window.Get());
  LogSite(control_id_, "ShowUI", LogFields().AddHex("result", hr));
}

void SiteCalls::HideUI() {
  if (!ui_handler_) return;
  const HRESULT hr = ui_handler_->HideUI();
  LogSite(control_id_, "HideUI", LogFields().AddHex("result", hr));
}

HRESULT SiteCalls::ShowMessage(HWND window, const std::wstring& text, const std::wstring& caption,
                               DWORD type, LRESULT& result) {
  if (!show_ui_) return S_FALSE;
  std::wstring text_copy = text;
  std::wstring caption_copy = caption;
  const HRESULT hr = show_ui_->ShowMessage(window, text_copy.data(), caption_copy.data(), type,
                                           nullptr, 0, &result);
  LogSite(control_id_, "ShowMessage", LogFields().Add("text", text).AddHex("result", hr));
  return hr;
}

HRESULT SiteCalls::ExecCommandHandler(DWORD command, VARIANT* in, VARIANT* out) {
  if (!command_target_) return OLECMDERR_E_NOTSUPPORTED;
  const HRESULT hr = command_target_->Exec(&kCgidDocHostCommandHandler, command, 0, in, out);
  const VARIANT* answer = Deref(out);
  LogSite(control_id_, "ExecDocHostCommand",
          LogFields()
              .Add("command", command)
              .AddHex("result", hr)
              .Add("out",
                   answer && V_VT(answer) == VT_BOOL ? (V_BOOL(answer) ? "true" : "false") : "-"));
  return hr;
}

ComPtr<IDownloadManager> SiteCalls::QueryDownloadManager() {
  if (!services_) {
    LogSite(control_id_, "QueryService",
            LogFields().Add("service", "IDownloadManager").Add("result", "no IServiceProvider"));
    return nullptr;
  }
  ComPtr<IDownloadManager> manager;
  const HRESULT hr =
      services_->QueryService(kSidDownloadManager, __uuidof(IDownloadManager), manager.PutVoid());
  LogSite(control_id_, "QueryService",
          LogFields().Add("service", "IDownloadManager").AddHex("result", hr));
  return SUCCEEDED(hr) ? manager : nullptr;
}

}  // namespace standin
