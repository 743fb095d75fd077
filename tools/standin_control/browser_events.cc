/*
 * Fires the DWebBrowserEvents2 events of one control through its ConnectionPoint. Each event first
 * logs itself to CallLog, then builds a VARIANTARG array with the last parameter at index 0, fires
 * it, and, for cancellable events, reads back the Cancel flag that sinks wrote through a VT_BOOL
 * reference. Strings, post data and numbers that go by reference live in a Values object on the
 * stack. Values owns them and frees them when the event returns, while the argument array only
 * points to them or holds bitwise copies of them. The array itself is never cleared, so nothing is
 * released twice.
 */
#include "browser_events.h"

#include <vector>

#include "base/win/com_ptr.h"
#include "base/win/scoped_variant.h"
#include "call_log.h"

namespace standin {

using base::win::ComPtr;
namespace {

// A VARIANT holding a new BSTR, for Values to own.
VARIANT StringVariant(std::wstring_view text) {
  // The BSTR belongs to whoever stores this VARIANT; if the allocation fails, the VARIANT holds a
  // null BSTR.
  VARIANT v;
  ::VariantInit(&v);
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return v;
}

VARIANT LongVariant(long value) {
  VARIANT v;
  ::VariantInit(&v);
  V_VT(&v) = VT_I4;
  V_I4(&v) = value;
  return v;
}

// Points at target without owning it, so target must outlive the Fire call.
VARIANT ByRef(VARIANT* target) {
  VARIANT v;
  ::VariantInit(&v);
  V_VT(&v) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&v) = target;
  return v;
}

// Sinks write their Cancel answer through this pointer into the caller's local flag.
VARIANT BoolRef(VARIANT_BOOL* target) {
  VARIANT v;
  ::VariantInit(&v);
  V_VT(&v) = VT_BYREF | VT_BOOL;
  V_BOOLREF(&v) = target;
  return v;
}

VARIANT DispatchVariant(IDispatch* dispatch) {
  VARIANT v;
  ::VariantInit(&v);
  V_VT(&v) = VT_DISPATCH;
  V_DISPATCH(&v) = dispatch;  // borrowed: not released with the array
  return v;
}

// With no data, or when SafeArrayCreateVector fails, the result is VT_EMPTY. Otherwise it is a
// byte array with one element for each char, so "a=1" becomes 3 elements.
VARIANT PostDataVariant(const std::optional<std::string>& data) {
  VARIANT v;
  ::VariantInit(&v);
  if (!data) return v;
  SAFEARRAY* array = ::SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(data->size()));
  if (!array) return v;
  void* bytes = nullptr;
  if (SUCCEEDED(::SafeArrayAccessData(array, &bytes))) {
    std::copy(data->begin(), data->end(), static_cast<char*>(bytes));
    ::SafeArrayUnaccessData(array);
  }
  V_VT(&v) = VT_ARRAY | VT_UI1;
  V_ARRAY(&v) = array;
  return v;
}

// Owned values of an event's arguments: the by-reference arguments point to them, and arguments
// by value are copies that borrow them.
class Values {
 public:
  // Add never grows the storage past capacity, so the pointers it gave stay valid.
  explicit Values(size_t capacity) { values_.reserve(capacity); }
  Values(const Values&) = delete;
  Values& operator=(const Values&) = delete;
  // The ScopedVariant takes over the raw VARIANT, including its BSTR or SAFEARRAY, and releases it
  // when Values is destroyed. The returned pointer stays valid only while the number of Add calls
  // stays within the reserved capacity.
  VARIANT* Add(VARIANT v) {
    base::win::ScopedVariant& owned = values_.emplace_back();
    *owned.Get() = v;
    return owned.Get();
  }

 private:
  std::vector<base::win::ScopedVariant> values_;
};

}  // namespace

void BrowserEvents::Fire(DISPID id, VARIANTARG* args, UINT count) {
  // Only positional arguments are passed: there are no named DISPIDs, and cArgs is count.
  DISPPARAMS params{args, nullptr, count, 0};
  point_.Fire(id, params);
}

bool BrowserEvents::BeforeNavigate2(IDispatch* frame, std::wstring_view frame_label,
                                    std::wstring_view url, long flags, std::wstring_view target,
                                    const std::optional<std::string>& post_data,
                                    std::wstring_view headers) {
  CallLog::Get().Add(control_id_, "event", "BeforeNavigate2",
                     LogFields()
                         .Add("frame", frame_label)
                         .Add("url", url)
                         .Add("flags", flags)
                         .Add("target", target)
                         .Add("post", post_data ? std::string_view(*post_data) : "")
                         .Add("headers", headers));
  // The capacity of 6 covers the five owned values added below.
  Values values(6);
  VARIANT_BOOL cancel = VARIANT_FALSE;
  // This is the reverse of (pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel). Cancel
  // is at index 0 and the frame at index 6.
  VARIANTARG args[7] = {BoolRef(&cancel),
                        ByRef(values.Add(StringVariant(headers))),
                        ByRef(values.Add(PostDataVariant(post_data))),
                        ByRef(values.Add(StringVariant(target))),
                        ByRef(values.Add(LongVariant(flags))),
                        ByRef(values.Add(StringVariant(url))),
                        DispatchVariant(frame)};
  Fire(kBeforeNavigate2, args, 7);
  // Any value other than VARIANT_FALSE counts as cancelled, so a sink that stores 1 instead of
  // VARIANT_TRUE still cancels.
  if (cancel != VARIANT_FALSE)
    LogNote(control_id_, "BeforeNavigate2Cancelled", LogFields().Add("url", url));
  return cancel != VARIANT_FALSE;
}

bool BrowserEvents::NavigateError(IDispatch* frame, std::wstring_view frame_label,
                                  std::wstring_view url, std::wstring_view target, long status) {
  CallLog::Get().Add(control_id_, "event", "NavigateError",
                     LogFields().Add("frame", frame_label).Add("url", url).Add("status", status));
  Values values(3);
  VARIANT_BOOL cancel = VARIANT_FALSE;
  // This is the reverse of (pDisp, URL, Frame, StatusCode, Cancel).
  VARIANTARG args[5] = {BoolRef(&cancel), ByRef(values.Add(LongVariant(status))),
                        ByRef(values.Add(StringVariant(target))),
                        ByRef(values.Add(StringVariant(url))), DispatchVariant(frame)};
  Fire(kNavigateError, args, 5);
  if (cancel != VARIANT_FALSE)
    LogNote(control_id_, "NavigateErrorCancelled", LogFields().Add("url", url));
  return cancel != VARIANT_FALSE;
}

bool BrowserEvents::FileDownload(bool active_document) {
  CallLog::Get().Add(control_id_, "event", "FileDownload",
                     LogFields().AddBool("active_document", active_document));
  VARIANT_BOOL cancel = VARIANT_FALSE;
  // Index 1 is ActiveDocument, passed by value; index 0 is the Cancel reference.
  VARIANTARG args[2] = {BoolRef(&cancel), {}};
  ::VariantInit(&args[1]);
  V_VT(&args[1]) = VT_BOOL;
  V_BOOL(&args[1]) = active_document ? VARIANT_TRUE : VARIANT_FALSE;
  Fire(kFileDownload, args, 2);
  if (cancel != VARIANT_FALSE) LogNote(control_id_, "FileDownloadCancelled");
  return cancel != VARIANT_FALSE;
}

bool BrowserEvents::WindowClosing(bool child_window) {
  CallLog::Get().Add(control_id_, "event", "WindowClosing",
                     LogFields().AddBool("child_window", child_window));
  VARIANT_BOOL cancel = VARIANT_FALSE;
  // Index 1 is bIsChildWindow, passed by value; index 0 is the Cancel reference.
  VARIANTARG args[2] = {BoolRef(&cancel), {}};
  ::VariantInit(&args[1]);
  V_VT(&args[1]) = VT_BOOL;
  V_BOOL(&args[1]) = child_window ? VARIANT_TRUE : VARIANT_FALSE;
  Fire(kWindowClosing, args, 2);
  if (cancel != VARIANT_FALSE) LogNote(control_id_, "WindowClosingCancelled");
  return cancel != VARIANT_FALSE;
}

void BrowserEvents::NavigateComplete2(IDispatch* frame, std::wstring_view frame_label,
                                      std::wstring_view url) {
  CallLog::Get().Add(control_id_, "event", "NavigateComplete2",
                     LogFields().Add("frame", frame_label).Add("url", url));
  Values values(1);
  // The URL goes by reference to an owned VARIANT, and the frame is borrowed.
  VARIANTARG args[2] = {ByRef(values.Add(StringVariant(url))), DispatchVariant(frame)};
  Fire(kNavigateComplete2, args, 2);
}

void BrowserEvents::DocumentComplete(IDispatch* frame, std::wstring_view frame_label,
                                     std::wstring_view url) {
  CallLog::Get().Add(control_id_, "event", "DocumentComplete",
                     LogFields().Add("frame", frame_label).Add("url", url));
  Values values(1);
  VARIANTARG args[2] = {ByRef(values.Add(StringVariant(url))), DispatchVariant(frame)};
  Fire(kDocumentComplete, args, 2);
}

void BrowserEvents::TitleChange(std::wstring_view title) {
  CallLog::Get().Add(control_id_, "event", "TitleChange", LogFields().Add("text", title));
  Values values(1);
  // The argument is a bitwise copy that shares the BSTR owned by values. It stays valid until
  // values goes out of scope after Fire.
  VARIANTARG args[1] = {*values.Add(StringVariant(title))};
  Fire(kTitleChange, args, 1);
}

void BrowserEvents::StatusTextChange(std::wstring_view text) {
  CallLog::Get().Add(control_id_, "event", "StatusTextChange", LogFields().Add("text", text));
  Values values(1);
  VARIANTARG args[1] = {*values.Add(StringVariant(text))};
  Fire(kStatusTextChange, args, 1);
}

void BrowserEvents::DownloadBegin() {
  CallLog::Get().Add(control_id_, "event", "DownloadBegin");
  Fire(kDownloadBegin, nullptr, 0);
}

void BrowserEvents::DownloadComplete() {
  CallLog::Get().Add(control_id_, "event", "DownloadComplete");
  Fire(kDownloadComplete, nullptr, 0);
}

void BrowserEvents::CommandStateChange(long command, bool enable) {
  CallLog::Get().Add(control_id_, "event", "CommandStateChange",
                     LogFields().Add("command", command).AddBool("enable", enable));
  // This is the reverse of (Command, Enable), so Enable sits at index 0.
  VARIANTARG args[2] = {{}, LongVariant(command)};
  ::VariantInit(&args[0]);
  V_VT(&args[0]) = VT_BOOL;
  V_BOOL(&args[0]) = enable ? VARIANT_TRUE : VARIANT_FALSE;
  Fire(kCommandStateChange, args, 2);
}

void BrowserEvents::SetSecureLockIcon(long state) {
  CallLog::Get().Add(control_id_, "event", "SetSecureLockIcon", LogFields().Add("state", state));
  VARIANTARG args[1] = {LongVariant(state)};
  Fire(kSetSecureLockIcon, args, 1);
}

void BrowserEvents::OnQuit() {
  CallLog::Get().Add(control_id_, "event", "OnQuit");
  Fire(kOnQuit, nullptr, 0);
}

BrowserEvents::NewWindowAnswer BrowserEvents::NewWindow3(ComPtr<IDispatch> browser,
                                                         unsigned long flags,
                                                         std::wstring_view url_context,
                                                         std::wstring_view url) {
  CallLog::Get().Add(
      control_id_, "event", "NewWindow3",
      LogFields().AddHex("flags", flags).Add("context", url_context).Add("url", url));
  // Detach moves the reference into disp, which is passed as ppDisp, so a sink can read the
  // earlier answer or store a different browser.
  IDispatch* disp = browser.Detach();
  VARIANT_BOOL cancel = VARIANT_FALSE;
  Values values(2);
  // This is the reverse of (ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl): the URL is at index
  // 0 and ppDisp at index 4.
  VARIANTARG args[5] = {*values.Add(StringVariant(url)),
                        *values.Add(StringVariant(url_context)),
                        {},
                        BoolRef(&cancel),
                        {}};
  ::VariantInit(&args[2]);
  V_VT(&args[2]) = VT_UI4;
  V_UI4(&args[2]) = flags;
  ::VariantInit(&args[4]);
  V_VT(&args[4]) = VT_BYREF | VT_DISPATCH;
  V_DISPATCHREF(&args[4]) = &disp;
  Fire(kNewWindow3, args, 5);
  // Adopt takes whatever pointer disp holds after the sinks ran. That is either the original
  // browser or a pointer a sink stored, and it may be null.
  NewWindowAnswer answer{cancel != VARIANT_FALSE, ComPtr<IDispatch>::Adopt(disp)};
  LogNote(control_id_, "NewWindow3Answer",
          LogFields()
              .AddBool("cancel", answer.cancel)
              .AddBool("browser", answer.browser.Get() != nullptr));
  return answer;
}

BrowserEvents::NewWindowAnswer BrowserEvents::NewWindow2(ComPtr<IDispatch> browser) {
  CallLog::Get().Add(control_id_, "event", "NewWindow2");
  IDispatch* disp = browser.Detach();
  VARIANT_BOOL cancel = VARIANT_FALSE;
  // This is the reverse of (ppDisp, Cancel).
  VARIANTARG args[2] = {BoolRef(&cancel), {}};
  ::VariantInit(&args[1]);
  V_VT(&args[1]) = VT_BYREF | VT_DISPATCH;
  V_DISPATCHREF(&args[1]) = &disp;
  Fire(kNewWindow2, args, 2);
  NewWindowAnswer answer{cancel != VARIANT_FALSE, ComPtr<IDispatch>::Adopt(disp)};
  LogNote(control_id_, "NewWindow2Answer",
          LogFields()
              .AddBool("cancel", answer.cancel)
              .AddBool("browser", answer.browser.Get() != nullptr));
  return answer;
}

}  // namespace standin
