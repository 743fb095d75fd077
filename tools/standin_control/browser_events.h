// Fires the DWebBrowserEvents2 events of one control with the argument layout of the real
// control: arguments in reverse order in the DISPPARAMS array, strings and numbers of the
// navigation events as VT_BYREF|VT_VARIANT, out parameters by reference. Every event is logged
// (kind "event") before its sinks are called.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_BROWSER_EVENTS_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_BROWSER_EVENTS_H_

#include <oaidl.h>
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "com_ptr.h"
#include "connection_point.h"

namespace standin {

// DISPIDs of DWebBrowserEvents2.
enum BrowserEventId : DISPID {
  kStatusTextChange = 102,
  kDownloadComplete = 104,
  kCommandStateChange = 105,
  kDownloadBegin = 106,
  kTitleChange = 113,
  kBeforeNavigate2 = 250,
  kNewWindow2 = 251,
  kNavigateComplete2 = 252,
  kOnQuit = 253,
  kDocumentComplete = 259,
  kWindowClosing = 263,
  kSetSecureLockIcon = 269,
  kFileDownload = 270,
  kNavigateError = 271,
  kNewWindow3 = 273,
};

class BrowserEvents {
 public:
  BrowserEvents(int control_id, ConnectionPoint& point) : control_id_(control_id), point_(point) {}

  // Each returns true when a sink set Cancel.
  bool BeforeNavigate2(IDispatch* frame, std::wstring_view frame_label, std::wstring_view url,
                       long flags, std::wstring_view target,
                       const std::optional<std::string>& post_data, std::wstring_view headers);
  bool NavigateError(IDispatch* frame, std::wstring_view frame_label, std::wstring_view url,
                     std::wstring_view target, long status);
  bool FileDownload(bool active_document);
  bool WindowClosing(bool child_window);

  void NavigateComplete2(IDispatch* frame, std::wstring_view frame_label, std::wstring_view url);
  void DocumentComplete(IDispatch* frame, std::wstring_view frame_label, std::wstring_view url);
  void TitleChange(std::wstring_view title);
  void StatusTextChange(std::wstring_view text);
  void DownloadBegin();
  void DownloadComplete();
  void CommandStateChange(long command, bool enable);
  void SetSecureLockIcon(long state);
  void OnQuit();

  struct NewWindowAnswer {
    bool cancel = false;
    ComPtr<IDispatch> browser;  // what the sink returned in ppDisp
  };
  // browser: what an earlier new-window event of the same request returned, passed in ppDisp.
  NewWindowAnswer NewWindow3(ComPtr<IDispatch> browser, unsigned long flags,
                             std::wstring_view url_context, std::wstring_view url);
  NewWindowAnswer NewWindow2(ComPtr<IDispatch> browser);

 private:
  void Fire(DISPID id, VARIANTARG* args, UINT count);

  int control_id_;
  ConnectionPoint& point_;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_BROWSER_EVENTS_H_
