/*
 * Makes the control's calls to its container's client site and logs each one with its HRESULT.
 * Attach queries the site once for the optional interfaces and caches them, along with two ambient
 * flags. Each later method returns a fallback when its interface is missing, instead of calling.
 * Detach releases the cached pointers, and Attach always starts by calling it.
 */
#include "site_calls.h"

#include <idispids.h>
#include <mshtmdid.h>
#include <ocidl.h>

#include "base/win/com_ptr.h"
#include "base/win/scoped_co_task_memory.h"
#include "base/win/scoped_variant.h"
#include "call_log.h"
#include "guids.h"

namespace standin {

using base::win::ComPtr;
using base::win::Deref;
using base::win::ScopedVariant;
using base::win::VariantLong;

// Detach first means a second Attach drops the old site's pointers; a null site leaves everything
// released.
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
  // The container is asked for only so the result is logged; it is released when Attach returns.
  ComPtr<IOleContainer> container;
  LogSite(control_id_, "GetContainer",
          LogFields().AddHex("result", client_site_->GetContainer(container.Put())));
  // Called for its log entry only; the window is discarded.
  static_cast<void>(SiteCalls::GetWindow());
  ambient_offline_ = AmbientBool(DISPID_AMBIENT_OFFLINEIFNOTCONNECTED, "AmbientOffline");
  ambient_silent_ = AmbientBool(DISPID_AMBIENT_SILENT, "AmbientSilent");
}

// Null when there is no in-place site or the call fails. The log shows the handle's value as hex.
HWND SiteCalls::GetWindow() {
  if (!in_place_site_) return nullptr;
  HWND window = nullptr;
  const HRESULT got = in_place_site_->GetWindow(&window);
  LogSite(
      control_id_, "GetWindow",
      LogFields()
          .AddHex("result", got)
          .AddHex("window", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window))));
  return SUCCEEDED(got) ? window : nullptr;
}

// The caller checks result and frame. The frame info is filled, because cb must be set, but it is
// then dropped.
SiteCalls::WindowContext SiteCalls::GetWindowContext() {
  WindowContext context;
  if (!in_place_site_) return context;
  OLEINPLACEFRAMEINFO info{};
  info.cb = sizeof(info);
  context.result = in_place_site_->GetWindowContext(
      context.frame.Put(), context.document_window.Put(), &context.position, &context.clip, &info);
  return context;
}

// Only a VT_BOOL answer counts: any other type, or a failed Invoke, gives nullopt and logs "none".
std::optional<bool> SiteCalls::AmbientBool(DISPID id, std::string_view name) {
  if (!ambient_) return std::nullopt;
  DISPPARAMS none{};
  ScopedVariant result;
  const HRESULT hr = ambient_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                      &none, result.Put(), nullptr, nullptr);
  std::optional<bool> value;
  if (SUCCEEDED(hr) && V_VT(result.Get()) == VT_BOOL) value = V_BOOL(result.Get()) != VARIANT_FALSE;
  LogSite(control_id_, name,
          LogFields().AddHex("result", hr).Add("value", value ? (*value ? "1" : "0") : "none"));
  return value;
}

void SiteCalls::ShowObject() {
  if (!client_site_) return;
  LogSite(control_id_, "ShowObject", LogFields().AddHex("result", client_site_->ShowObject()));
}

// The order is OnUIActivate, then the window context, then SetActiveObject and a null SetMenu on
// the frame only when the context call succeeded. Focus is reported last, through IOleControlSite
// queried on demand rather than cached.
void SiteCalls::ActivateUI(IOleInPlaceActiveObject* active) {
  if (!in_place_site_) return;
  LogSite(control_id_, "OnUIActivate",
          LogFields().AddHex("result", in_place_site_->OnUIActivate()));
  const WindowContext context = GetWindowContext();
  if (const ComPtr<IOleInPlaceFrame>& frame = context.frame; SUCCEEDED(context.result) && frame) {
    LogSite(control_id_, "SetActiveObject",
            LogFields().AddHex("result", frame->SetActiveObject(active, nullptr)));
    LogSite(control_id_, "SetMenu",
            LogFields().AddHex("result", frame->SetMenu(nullptr, nullptr, nullptr)));
  }
  if (const auto control_site = client_site_.As<IOleControlSite>()) {
    LogSite(control_id_, "OnFocus", LogFields().AddHex("result", control_site->OnFocus(TRUE)));
  }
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

// The ScopedCoTaskMemory owners free both host strings whether or not the call failed; the flags
// are returned only on success.
std::optional<DWORD> SiteCalls::GetHostInfo() {
  if (!ui_handler_) return std::nullopt;
  DOCHOSTUIINFO info{};
  info.cbSize = sizeof(info);
  const HRESULT hr = ui_handler_->GetHostInfo(&info);
  // The strings the container allocated are the caller's to free.
  const base::win::ScopedCoTaskMemory<OLECHAR*> css(info.pchHostCss);
  const base::win::ScopedCoTaskMemory<OLECHAR*> ns(info.pchHostNS);
  LogSite(control_id_, "GetHostInfo",
          LogFields()
              .AddHex("result", hr)
              .AddHex("flags", info.dwFlags)
              .Add("double_click", info.dwDoubleClick));
  if (FAILED(hr)) return std::nullopt;
  return info.dwFlags;
}

// VariantLong decides what counts as a number; a missing value is logged as 0 but returned as
// nullopt.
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

// The container may wrap the control's own target. The result is null with no handler, on failure,
// or when the container gives none.
ComPtr<IDropTarget> SiteCalls::GetDropTarget(IDropTarget* own) {
  if (!ui_handler_) return nullptr;
  ComPtr<IDropTarget> wrapper;
  const HRESULT hr = ui_handler_->GetDropTarget(own, wrapper.Put());
  LogSite(control_id_, "GetDropTarget",
          LogFields().AddHex("result", hr).AddBool("wrapper", wrapper.Get() != nullptr));
  return SUCCEEDED(hr) ? wrapper : nullptr;
}

// E_NOTIMPL when the container has no IDocHostUIHandler. The call is logged before and after, so
// entries the container causes during the call fall between the two.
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
  // S_FALSE, the not-handled answer, when there is no handler. Keys are passed in the kCgidMshtml
  // command group.
  if (!ui_handler_) return S_FALSE;
  const HRESULT hr = ui_handler_->TranslateAccelerator(&message, &kCgidMshtml, command);
  LogSite(control_id_, "TranslateAccelerator",
          LogFields().Add("key", message.wParam).AddHex("result", hr));
  return hr;
}

// The frame and document window may be null when there is no in-place site or the context call
// failed.
void SiteCalls::ShowUI(IOleInPlaceActiveObject* active, IOleCommandTarget* target) {
  if (!ui_handler_) return;
  const WindowContext context = GetWindowContext();
  const HRESULT hr = ui_handler_->ShowUI(DOCHOSTUITYPE_BROWSE, active, target, context.frame.Get(),
                                         context.document_window.Get());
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
  // Copies are made because ShowMessage takes non-const string pointers.
  std::wstring text_copy = text;
  std::wstring caption_copy = caption;
  const HRESULT hr = show_ui_->ShowMessage(window, text_copy.data(), caption_copy.data(), type,
                                           nullptr, 0, &result);
  LogSite(control_id_, "ShowMessage", LogFields().Add("text", text).AddHex("result", hr));
  return hr;
}

// OLECMDERR_E_NOTSUPPORTED without a command target. The out value is logged only when it is a
// VT_BOOL, and "-" otherwise or when out is absent.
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

// Logs even when there is no service provider, so every attempt shows in the log; a failed query
// gives null.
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
