/*
 * Answers automation calls on a web browser control for one Frame. GetIDsOfNames maps member names
 * case-insensitively to dispatch ids through kNames, and Invoke switches on those ids to call the
 * functions here. Each function reads or changes the Frame, its WebBrowserControl (travel log,
 * options, windows, command target) or its document, and hands results back through COM
 * out-parameters, BSTRs and VARIANTs. Navigation, refresh, stop, ExecWB, LocationURL and flag puts
 * are written to the call log before they act. A frame without a control gets E_FAIL or an empty
 * answer instead of a crash.
 */
#include "browser_automation.h"

#include <mshtml.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <array>

#include "base/win/com_ptr.h"
#include "base/win/scoped_bstr.h"
#include "base/win/scoped_variant.h"
#include "call_log.h"
#include "dispatch_helpers.h"
#include "frame.h"
#include "html_document.h"
#include "module.h"
#include "text.h"
#include "url_util.h"
#include "web_browser_control.h"

namespace standin::automation {

using base::win::ComPtr;
using base::win::Deref;
using base::win::ReturnBstr;
using base::win::VariantLong;
using base::win::VariantText;
namespace {

// A frame without a control is logged under id 0.
int ControlId(const Frame& frame) { return frame.control() ? frame.control()->id() : 0; }

// The bytes of a post-data argument (VT_ARRAY|VT_UI1, possibly by reference).
std::optional<std::string> PostBytes(const VARIANT* post) {
  post = Deref(post);
  if (!post || V_VT(post) != (VT_ARRAY | VT_UI1) || !V_ARRAY(post)) return std::nullopt;
  SAFEARRAY* array = V_ARRAY(post);
  // If the bound calls fail, high stays below low and the result is an empty string, not nullopt.
  // Bounds 0..4 give 5 bytes.
  LONG low = 0;
  LONG high = -1;
  ::SafeArrayGetLBound(array, 1, &low);
  ::SafeArrayGetUBound(array, 1, &high);
  std::string bytes;
  void* data = nullptr;
  // An empty array or failed access still returns a value (an empty string), so has_post is logged
  // as true.
  if (high >= low && SUCCEEDED(::SafeArrayAccessData(array, &data))) {
    bytes.assign(static_cast<const char*>(data), static_cast<size_t>(high - low + 1));
    ::SafeArrayUnaccessData(array);
  }
  return bytes;
}

// A shell item (VT_ARRAY|VT_UI1 holding an item-ID list) as the address of its file.
std::optional<std::wstring> ItemAddress(const VARIANT* url) {
  // The ID list is read straight from the array's data; a list that names no file path gives
  // nullopt.
  url = Deref(url);
  if (!url || V_VT(url) != (VT_ARRAY | VT_UI1) || !V_ARRAY(url)) return std::nullopt;
  void* data = nullptr;
  if (FAILED(::SafeArrayAccessData(V_ARRAY(url), &data))) return std::nullopt;
  wchar_t path[MAX_PATH] = {};
  const BOOL ok = ::SHGetPathFromIDListW(static_cast<PCIDLIST_ABSOLUTE>(data), path);
  ::SafeArrayUnaccessData(V_ARRAY(url));
  if (!ok) return std::nullopt;
  return L"file:///" + std::wstring(path);
}

// The caller gets its own reference; a null object still succeeds with a null out.
HRESULT ReturnDispatch(IDispatch* object, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = object;
  if (object) object->AddRef();
  return S_OK;
}

HRESULT ReturnBool(bool value, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

struct Name {
  const wchar_t* name;
  DISPID id;
};

// Matched case-insensitively by GetIDsOfNames; Invoke switches on the same ids, so a change here
// must be made there too.
constexpr std::array<Name, 28> kNames = {{
    {L"GoBack", 100},
    {L"GoForward", 101},
    {L"GoHome", 102},
    {L"GoSearch", 103},
    {L"Navigate", 104},
    {L"Refresh2", 105},
    {L"Stop", 106},
    {L"Application", 200},
    {L"Parent", 201},
    {L"Container", 202},
    {L"Document", 203},
    {L"TopLevelContainer", 204},
    {L"Type", 205},
    {L"LocationName", 210},
    {L"LocationURL", 211},
    {L"Busy", 212},
    {L"Name", 0},
    {L"StatusText", 401},
    {L"Visible", 402},
    {L"Navigate2", 500},
    {L"QueryStatusWB", 501},
    {L"ExecWB", 502},
    {L"Offline", 550},
    {L"Silent", 551},
    {L"RegisterAsBrowser", 552},
    {L"RegisterAsDropTarget", 553},
    {L"ReadyState", DISPID_READYSTATE},
    {L"Refresh", DISPID_REFRESH},
}};

// With no result VARIANT, get is not called at all, so for example a LocationURL read then leaves
// nothing in the call log.
template <class Get>
HRESULT GetBstr(Frame& frame, VARIANT* result, Get get) {
  if (!result) return S_OK;
  V_VT(result) = VT_BSTR;
  return get(frame, &V_BSTR(result));
}

}  // namespace

HRESULT GoBack(Frame& frame) {
  WebBrowserControl* control = frame.control();
  LogCall(ControlId(frame), "GoBack");
  if (!control) return E_FAIL;
  // Steps one entry back in the control's travel log; TravelTo receives the index even at the
  // log's start.
  return control->TravelTo(control->travel_log().current() - 1);
}

HRESULT GoForward(Frame& frame) {
  WebBrowserControl* control = frame.control();
  LogCall(ControlId(frame), "GoForward");
  if (!control) return E_FAIL;
  return control->TravelTo(control->travel_log().current() + 1);
}

HRESULT GoHome(Frame& frame) {
  LogCall(ControlId(frame), "GoHome");
  // Always goes to about:blank; Invoke sends GoSearch here as well.
  NavigationRequest request;
  request.url = L"about:blank";
  return frame.Navigate(std::move(request));
}

HRESULT Navigate2(Frame& frame, VARIANT* url, VARIANT* flags, VARIANT* target, VARIANT* post,
                  VARIANT* headers) {
  WebBrowserControl* control = frame.control();
  if (!control) return E_FAIL;
  // Holds a reference on the control until return, so the pointer stays valid while the calls
  // below run.
  const ComPtr<WebBrowserControl> keep(control);
  std::optional<std::wstring> address = VariantText(url);
  // When url is not text, it is read as an item-ID list; item_id_list is logged true only if that
  // gave an address.
  const bool item = !address;
  if (!address) address = ItemAddress(url);
  NavigationRequest request;
  request.flags = VariantLong(flags).value_or(0);
  request.target = VariantText(target).value_or(L"");
  request.post_data = PostBytes(post);
  request.headers = VariantText(headers).value_or(L"");
  LogCall(control->id(), "Navigate2",
          LogFields()
              .Add("frame", frame.path())
              .Add("url", address.value_or(L""))
              .AddBool("item_id_list", item && address.has_value())
              .Add("flags", request.flags)
              .Add("target", request.target)
              .Add("post", request.post_data ? std::string_view(*request.post_data) : "")
              .AddBool("has_post", request.post_data.has_value())
              .Add("headers", request.headers));
  // Logged before checking, so rejected calls still appear in the call log.
  if (!address || address->empty()) return E_INVALIDARG;
  // Like the real control's, a top level without a container navigates nowhere.
  if (frame.is_top() && !control->site().client_site()) return E_FAIL;
  request.url = QualifyUrl(*address);
  // The new-window flag or a "_blank" target (any case) opens a window with the current location
  // as its context, and this frame does not navigate; post data and headers are not passed on.
  if ((request.flags & navOpenInNewWindow) || EqualsNoCase(request.target, L"_blank")) {
    NewWindowRequest window;
    window.url = request.url;
    window.flags = NWMF_FIRST;
    window.context = frame.LocationUrl();
    control->OpenNewWindow(window);
    return S_OK;
  }
  // Empty or "_self" keeps this frame; "_top" is the control's top frame; "_parent" falls back to
  // this frame at the top; any other name is looked up from the top, and an unknown name also
  // keeps this frame.
  Frame* destination = &frame;
  if (!request.target.empty() && !EqualsNoCase(request.target, L"_self")) {
    if (EqualsNoCase(request.target, L"_top")) {
      destination = &control->GetFrame();
    } else if (EqualsNoCase(request.target, L"_parent")) {
      destination = frame.parent() ? frame.parent() : &frame;
    } else if (Frame* named = control->GetFrame().FindByName(request.target)) {
      destination = named;
    }
  }
  return destination->Navigate(std::move(request));
}

HRESULT Refresh(Frame& frame, VARIANT* level) {
  // Without a level this is logged as "Refresh" with REFRESH_NORMAL; only REFRESH_COMPLETELY asks
  // the frame for a full reload.
  const long value = VariantLong(level).value_or(REFRESH_NORMAL);
  LogCall(ControlId(frame), level ? "Refresh2" : "Refresh", LogFields().Add("level", value));
  return frame.Refresh(value == REFRESH_COMPLETELY);
}

HRESULT Stop(Frame& frame) {
  LogCall(ControlId(frame), "Stop", LogFields().Add("frame", frame.path()));
  frame.Stop();
  return S_OK;
}

HRESULT Quit(Frame& frame) {
  LogCall(ControlId(frame), "Quit");
  return E_FAIL;  // the control has no application to quit
}

HRESULT GetApplication(Frame& frame, IDispatch** out) {
  WebBrowserControl* control = frame.control();
  // Falls back to the frame's own identity when there is no control.
  return ReturnDispatch(control ? control->TopDispatch() : frame.identity(), out);
}

HRESULT GetParent(Frame& frame, IDispatch** out) {
  Frame* parent = frame.parent();
  // At the top, the frame is its own parent, while GetContainer below gives null there.
  return ReturnDispatch(parent ? parent->identity() : frame.identity(), out);
}

HRESULT GetContainer(Frame& frame, IDispatch** out) {
  Frame* parent = frame.parent();
  return ReturnDispatch(parent ? parent->identity() : nullptr, out);
}

HRESULT GetDocument(Frame& frame, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  HtmlDocument* document = frame.document();
  // No document yields S_FALSE with a null out.
  if (!document) return S_FALSE;
  return document->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

HRESULT GetTopLevelContainer(Frame& frame, VARIANT_BOOL* out) {
  return ReturnBool(frame.is_top(), out);
}

HRESULT GetType(Frame& frame, BSTR* out) {
  return ReturnBstr(std::wstring_view(frame.document() ? L"HTML Document" : L""), out);
}

// which indexes left, top, width, height. Rect (10,20,110,70) gives width 100 and height 50; child
// frames and a missing control give 0.
HRESULT GetPosition(Frame& frame, int which, LONG* out) {
  if (!out) return E_POINTER;
  *out = 0;
  WebBrowserControl* control = frame.control();
  if (!control || !frame.is_top()) return S_OK;
  const RECT r = control->windows().position();
  const LONG values[] = {r.left, r.top, r.right - r.left, r.bottom - r.top};
  *out = values[which];
  return S_OK;
}

HRESULT GetLocationName(Frame& frame, BSTR* out) { return ReturnBstr(frame.LocationName(), out); }

HRESULT GetLocationUrl(Frame& frame, BSTR* out) {
  const std::wstring url = frame.LocationUrl();
  LogCall(ControlId(frame), "LocationURL",
          LogFields().Add("frame", frame.path()).Add("value", url));
  return ReturnBstr(url, out);
}

HRESULT GetBusy(Frame& frame, VARIANT_BOOL* out) { return ReturnBool(frame.loading(), out); }

HRESULT GetReadyState(Frame& frame, READYSTATE* out) {
  if (!out) return E_POINTER;
  *out = frame.ready_state();
  return S_OK;
}

HRESULT PutProperty(Frame& frame, BSTR name, VARIANT value) {
  WebBrowserControl* control = frame.control();
  if (!control || !name) return E_FAIL;
  // Stores the value's text; a value with no text is stored as an empty string, replacing any
  // earlier one.
  control->options().properties[name] = VariantText(&value).value_or(L"");
  return S_OK;
}

HRESULT GetProperty(Frame& frame, BSTR name, VARIANT* value) {
  if (!value) return E_POINTER;
  ::VariantInit(value);
  WebBrowserControl* control = frame.control();
  if (!control || !name) return E_FAIL;
  const auto& properties = control->options().properties;
  const auto it = properties.find(name);
  // An unknown name succeeds with an empty VARIANT.
  if (it == properties.end()) return S_OK;
  V_VT(value) = VT_BSTR;
  return ReturnBstr(it->second, &V_BSTR(value));
}

HRESULT GetName(BSTR* out) {
  return ReturnBstr(std::wstring_view(L"Microsoft Web Browser Control"), out);
}

HRESULT GetFullName(BSTR* out) { return ReturnBstr(ModulePath(), out); }

HRESULT GetPath(BSTR* out) {
  std::wstring path = ModulePath();
  // Keeps everything up to and including the last backslash: C:\dir\x.dll gives C:\dir\; a path
  // without one gives an empty string.
  path.resize(path.rfind(L'\\') == std::wstring::npos ? 0 : path.rfind(L'\\') + 1);
  return ReturnBstr(path, out);
}

HRESULT GetHwnd(Frame&, SHANDLE_PTR* out) {
  if (out) *out = 0;
  return E_FAIL;  // the control, unlike the browser application, has no such window
}

HRESULT GetStatusText(Frame& frame, BSTR* out) {
  WebBrowserControl* control = frame.control();
  return ReturnBstr(control ? control->options().status_text : std::wstring(), out);
}

HRESULT GetFalse(VARIANT_BOOL* out) { return ReturnBool(false, out); }

HRESULT GetFlag(Frame& frame, Flag flag, VARIANT_BOOL* out) {
  WebBrowserControl* control = frame.control();
  if (!control) return E_FAIL;
  const ControlOptions& o = control->options();
  switch (flag) {
    case Flag::kVisible:
      return ReturnBool(o.visible, out);
    case Flag::kOffline:
      return ReturnBool(o.offline, out);
    case Flag::kSilent:
      return ReturnBool(o.silent, out);
    case Flag::kRegisterAsBrowser:
      return ReturnBool(o.register_as_browser, out);
    case Flag::kRegisterAsDropTarget:
      return ReturnBool(o.register_as_drop_target, out);
  }
  // Reached only for a value outside the five flags.
  return E_INVALIDARG;
}

HRESULT PutFlag(Frame& frame, Flag flag, VARIANT_BOOL value) {
  WebBrowserControl* control = frame.control();
  if (!control) return E_FAIL;
  const bool on = value != VARIANT_FALSE;
  // Indexed by the flag's underlying value, so this order has to follow the Flag enumerators.
  static constexpr const char* kNames[] = {"Visible", "Offline", "Silent", "RegisterAsBrowser",
                                           "RegisterAsDropTarget"};
  LogCall(control->id(), std::string("put_") + kNames[static_cast<int>(flag)],
          LogFields().AddBool("value", on));
  ControlOptions& o = control->options();
  switch (flag) {
    case Flag::kVisible:
      o.visible = on;
      // The embedding window is shown or hidden only when it exists; otherwise only the option
      // changes.
      if (control->windows().embedding()) {
        ::ShowWindow(control->windows().embedding(), on ? SW_SHOW : SW_HIDE);
      }
      return S_OK;
    case Flag::kOffline:
      o.offline = on;
      return S_OK;
    case Flag::kSilent:
      o.silent = on;
      return S_OK;
    case Flag::kRegisterAsBrowser:
      o.register_as_browser = on;
      return S_OK;
    case Flag::kRegisterAsDropTarget:
      // Unlike the other flags, this one is set through the control rather than written into the
      // options.
      control->SetDropTargetRegistration(on);
      return S_OK;
  }
  return E_INVALIDARG;
}

HRESULT QueryStatusWB(Frame& frame, OLECMDID command, OLECMDF* status) {
  WebBrowserControl* control = frame.control();
  if (!status) return E_POINTER;
  if (!control) return E_FAIL;
  OLECMD query{static_cast<ULONG>(command), 0};
  // A single command is queried; status receives its flags even when the query fails.
  const HRESULT hr = control->QueryStatus(nullptr, 1, &query, nullptr);
  *status = static_cast<OLECMDF>(query.cmdf);
  return hr;
}

HRESULT ExecWB(Frame& frame, OLECMDID command, OLECMDEXECOPT option, VARIANT* in, VARIANT* out) {
  WebBrowserControl* control = frame.control();
  LogCall(ControlId(frame), "ExecWB",
          LogFields()
              .Add("command", static_cast<long>(command))
              .Add("option", static_cast<long>(option)));
  if (!control) return E_FAIL;
  const ComPtr<WebBrowserControl> keep(control);
  // Runs against this frame's document, with the control held for the call.
  return control->ExecCommand(nullptr, command, option, in, out, frame.document());
}

HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  for (const Name& name : kNames) {
    // Only the first name is looked up. With count 2, ids[0] is set but the call still returns
    // DISP_E_UNKNOWNNAME, and the argument names stay DISPID_UNKNOWN.
    if (names[0] && _wcsicmp(names[0], name.name) == 0) {
      ids[0] = name.id;
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

HRESULT Invoke(Frame& frame, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) {
  DISPPARAMS none{};
  // Missing params behave as a call with no arguments.
  DISPPARAMS& p = params ? *params : none;
  if (result) ::VariantInit(result);
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  // A put reads argument 0 as a number, any nonzero value meaning true, and a non-number fails
  // with DISP_E_TYPEMISMATCH; a get returns a VT_BOOL only on success.
  const auto flag = [&](Flag which) -> HRESULT {
    if (put) {
      const std::optional<long> value = VariantLong(Argument(p, 0));
      if (!value) return DISP_E_TYPEMISMATCH;
      return PutFlag(frame, which, *value ? VARIANT_TRUE : VARIANT_FALSE);
    }
    VARIANT_BOOL value = VARIANT_FALSE;
    const HRESULT hr = GetFlag(frame, which, &value);
    if (result && SUCCEEDED(hr)) {
      V_VT(result) = VT_BOOL;
      V_BOOL(result) = value;
    }
    return hr;
  };
  // The VT_DISPATCH result is filled even on failure, then holding null.
  const auto dispatch = [&](auto get) -> HRESULT {
    ComPtr<IDispatch> object;
    const HRESULT hr = get(frame, object.Put());
    if (result) {
      V_VT(result) = VT_DISPATCH;
      V_DISPATCH(result) = object.Detach();
    }
    return hr;
  };
  switch (id) {
    case 211:
      return GetBstr(frame, result, GetLocationUrl);
    case 210:
      return GetBstr(frame, result, GetLocationName);
    case 205:
      return GetBstr(frame, result, GetType);
    case 0:
      return GetBstr(frame, result, [](Frame&, BSTR* out) { return GetName(out); });
    case 401:
      return GetBstr(frame, result, GetStatusText);
    case 203:
      return dispatch(GetDocument);
    case 200:
      return dispatch(GetApplication);
    case 201:
      return dispatch(GetParent);
    case 202:
      return dispatch(GetContainer);
    case 212:
    // Busy and TopLevelContainer share the VT_BOOL conversion.
    case 204: {
      VARIANT_BOOL value = VARIANT_FALSE;
      const HRESULT hr = id == 212 ? GetBusy(frame, &value) : GetTopLevelContainer(frame, &value);
      if (result) {
        V_VT(result) = VT_BOOL;
        V_BOOL(result) = value;
      }
      return hr;
    }
    case DISPID_READYSTATE: {
      READYSTATE state = READYSTATE_UNINITIALIZED;
      const HRESULT hr = GetReadyState(frame, &state);
      return FAILED(hr) ? hr : ReturnLongVariant(state, result);
    }
    case 402:
      return flag(Flag::kVisible);
    case 550:
      return flag(Flag::kOffline);
    case 551:
      return flag(Flag::kSilent);
    case 552:
      return flag(Flag::kRegisterAsBrowser);
    case 553:
      return flag(Flag::kRegisterAsDropTarget);
    case 100:
      return GoBack(frame);
    case 101:
      return GoForward(frame);
    case 102:
    case 103:
      return GoHome(frame);
    case 104:
    // Navigate and Navigate2 take the same five arguments.
    case 500:
      return Navigate2(frame, Argument(p, 0), Argument(p, 1), Argument(p, 2), Argument(p, 3),
                       Argument(p, 4));
    // Refresh passes no level; Refresh2 takes it from argument 0.
    case DISPID_REFRESH:
      return Refresh(frame, nullptr);
    case 105:
      return Refresh(frame, Argument(p, 0));
    case 106:
      return Stop(frame);
    // The command is required; the option defaults to OLECMDEXECOPT_DODEFAULT, argument 2 is the
    // input and result receives the output.
    case 502: {
      const std::optional<long> command = VariantLong(Argument(p, 0));
      const std::optional<long> option = VariantLong(Argument(p, 1));
      if (!command) return DISP_E_PARAMNOTOPTIONAL;
      return ExecWB(frame, static_cast<OLECMDID>(*command),
                    static_cast<OLECMDEXECOPT>(option.value_or(OLECMDEXECOPT_DODEFAULT)),
                    Argument(p, 2), result);
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

}  // namespace standin::automation
