// The calls the control makes into its container (the client site and what it leads to), each
// logged with its result (kind "site"). The interfaces are taken once, at SetClientSite.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_SITE_CALLS_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_SITE_CALLS_H_

#include <docobj.h>
#include <downloadmgr.h>
#include <mshtmhst.h>
#include <oleidl.h>
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/win/com_ptr.h"

namespace standin {

class SiteCalls {
 public:
  explicit SiteCalls(int control_id) : control_id_(control_id) {}

  // Takes the site's interfaces, then asks what the real control asks of a new site: its
  // container, its window, and the ambient offline and silent settings.
  void Attach(IOleClientSite* site);
  void Detach();
  // The ambient settings read at Attach; nullopt when the site did not answer.
  [[nodiscard]] std::optional<bool> ambient_offline() const noexcept { return ambient_offline_; }
  [[nodiscard]] std::optional<bool> ambient_silent() const noexcept { return ambient_silent_; }
  // IOleInPlaceSite::GetWindow, logged; null when there is no window.
  HWND GetWindow();
  // IOleInPlaceSite::GetWindowContext (not logged).
  struct WindowContext {
    HRESULT result = E_NOINTERFACE;
    base::win::ComPtr<IOleInPlaceFrame> frame;
    base::win::ComPtr<IOleInPlaceUIWindow> document_window;
    RECT position{};
    RECT clip{};
  };
  WindowContext GetWindowContext();
  // IOleClientSite::ShowObject.
  void ShowObject();
  // UI activation as the real control does it: OnUIActivate, the frame's SetActiveObject and
  // SetMenu, and IOleControlSite::OnFocus(TRUE) when the site has it.
  void ActivateUI(IOleInPlaceActiveObject* active);
  [[nodiscard]] IOleClientSite* client_site() const noexcept { return client_site_.Get(); }
  [[nodiscard]] IOleInPlaceSite* in_place_site() const noexcept { return in_place_site_.Get(); }

  // IDocHostUIHandler::GetHostInfo; the flags, or nullopt when there is no handler or it fails.
  std::optional<DWORD> GetHostInfo();
  // The ambient DLCONTROL through the site's IDispatch; nullopt when not answered.
  std::optional<long> AmbientDownloadControl();
  // IDocHostUIHandler::GetDropTarget with the control's own target; the container's wrapper, or
  // null to use the control's own.
  base::win::ComPtr<IDropTarget> GetDropTarget(IDropTarget* own);
  HRESULT ShowContextMenu(DWORD kind, POINT screen, IUnknown* command_target, IDispatch* element);
  HRESULT TranslateAccelerator(MSG& message, DWORD command);
  void ShowUI(IOleInPlaceActiveObject* active, IOleCommandTarget* target);
  void HideUI();
  // IDocHostShowUI::ShowMessage; S_OK when the container showed (or swallowed) it.
  HRESULT ShowMessage(HWND window, const std::wstring& text, const std::wstring& caption,
                      DWORD type, LRESULT& result);
  // IOleCommandTarget::Exec(CGID_DocHostCommandHandler, command) on the site.
  HRESULT ExecCommandHandler(DWORD command, VARIANT* in, VARIANT* out);
  base::win::ComPtr<IDownloadManager> QueryDownloadManager();

 private:
  int control_id_;
  base::win::ComPtr<IOleClientSite> client_site_;
  base::win::ComPtr<IOleInPlaceSite> in_place_site_;
  base::win::ComPtr<IDocHostUIHandler> ui_handler_;
  base::win::ComPtr<IDocHostShowUI> show_ui_;
  base::win::ComPtr<IOleCommandTarget> command_target_;
  base::win::ComPtr<IServiceProvider> services_;
  base::win::ComPtr<IDispatch> ambient_;
  std::optional<bool> ambient_offline_;
  std::optional<bool> ambient_silent_;

  std::optional<bool> AmbientBool(DISPID id, std::string_view name);
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_SITE_CALLS_H_
