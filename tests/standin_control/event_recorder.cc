/*
 * Turns DWebBrowserEvents2 calls into RecordedEvent values. Invoke notes every argument's type,
 * then pulls the frame, URL, text or number from the positions its DISPID defines. It appends a
 * journal line and the event, and only then hands the event to on_event, which can write answers
 * back through the DISPPARAMS, as SetCancel does. DISPPARAMS holds arguments in reverse order, so
 * an event's last parameter is at index 0.
 */
#include "event_recorder.h"

#include "text.h"
#include "variant.h"

namespace standin::test {
namespace {

// An index past cArgs gives an empty string here, 0 in LongAt and null in DispatchAt, so an event
// fired with fewer arguments is never read past its array.
std::wstring StringAt(const DISPPARAMS& p, UINT i) {
  if (i >= p.cArgs) return {};
  return VariantText(&p.rgvarg[i]).value_or(L"");
}

long LongAt(const DISPPARAMS& p, UINT i) {
  if (i >= p.cArgs) return 0;
  return VariantLong(&p.rgvarg[i]).value_or(0);
}

ComPtr<IDispatch> DispatchAt(const DISPPARAMS& p, UINT i) {
  if (i >= p.cArgs || V_VT(&p.rgvarg[i]) != VT_DISPATCH) return nullptr;
  return ComPtr<IDispatch>(V_DISPATCH(&p.rgvarg[i]));
}

}  // namespace

// Maps the DISPIDs the tests watch to names; any other DISPID is "Other".
const char* EventName(DISPID id) {
  switch (id) {
    case 102:
      return "StatusTextChange";
    case 104:
      return "DownloadComplete";
    case 105:
      return "CommandStateChange";
    case 106:
      return "DownloadBegin";
    case 108:
      return "ProgressChange";
    case 112:
      return "PropertyChange";
    case 113:
      return "TitleChange";
    case 250:
      return "BeforeNavigate2";
    case 251:
      return "NewWindow2";
    case 252:
      return "NavigateComplete2";
    case 253:
      return "OnQuit";
    case 259:
      return "DocumentComplete";
    case 263:
      return "WindowClosing";
    case 269:
      return "SetSecureLockIcon";
    case 270:
      return "FileDownload";
    case 271:
      return "NavigateError";
    case 273:
      return "NewWindow3";
    default:
      return "Other";
  }
}

// Writes only when the argument really is a by-reference bool; otherwise it does nothing.
void SetCancel(DISPPARAMS& params, UINT index) {
  if (index < params.cArgs && V_VT(&params.rgvarg[index]) == (VT_BYREF | VT_BOOL)) {
    *V_BOOLREF(&params.rgvarg[index]) = VARIANT_TRUE;
  }
}

HRESULT EventRecorder::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT EventRecorder::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT EventRecorder::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT EventRecorder::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                              EXCEPINFO*, UINT*) {
  if (!params) return E_INVALIDARG;
  RecordedEvent event;
  event.id = id;
  event.name = EventName(id);
  event.argument_count = params->cArgs;
  for (UINT i = 0; i < params->cArgs; ++i) {
    const VARIANT& v = params->rgvarg[i];
    event.types.push_back(V_VT(&v));
    // Only a VT_BYREF|VT_VARIANT with a non-null reference contributes its referenced type. Every
    // other argument adds VT_EMPTY, so both vectors stay cArgs long.
    event.inner_types.push_back(V_VT(&v) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(&v)
                                    ? V_VT(V_VARIANTREF(&v))
                                    : static_cast<VARTYPE>(VT_EMPTY));
  }
  switch (id) {
    // With seven arguments in reverse order, pDisp sits at index 6, URL at 5, Flags at 4 and
    // TargetFrameName at 3.
    case 250:  // BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel)
      event.frame = DispatchAt(*params, 6);
      event.url = StringAt(*params, 5);
      event.number = LongAt(*params, 4);
      event.text = StringAt(*params, 3);
      break;
    case 252:  // NavigateComplete2(pDisp, URL)
    case 259:  // DocumentComplete(pDisp, URL)
      event.frame = DispatchAt(*params, 1);
      event.url = StringAt(*params, 0);
      break;
    case 271:  // NavigateError(pDisp, URL, TargetFrameName, StatusCode, Cancel)
      event.frame = DispatchAt(*params, 4);
      event.url = StringAt(*params, 3);
      event.number = LongAt(*params, 1);
      break;
    // With five arguments, bstrUrl is at index 0, bstrUrlContext at 1 and dwFlags at 2.
    case 273:  // NewWindow3(ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl)
      event.url = StringAt(*params, 0);
      event.text = StringAt(*params, 1);
      event.number = LongAt(*params, 2);
      break;
    case 102:
    case 113:
      event.text = StringAt(*params, 0);
      break;
    case 105:  // CommandStateChange(Command, Enable)
      // Command is the first parameter, so it is at index 1, and Enable is at index 0.
      event.number = LongAt(*params, 1);
      event.enable = LongAt(*params, 0) != 0;
      break;
    case 269:
      event.number = LongAt(*params, 0);
      break;
    default:
      break;
  }
  // Lines read "event <name>", plus " <URL>" in UTF-8 when there is one. The download tests match
  // these lines by prefix.
  std::string line = "event " + event.name;
  if (!event.url.empty()) line += " " + ToUtf8(event.url);
  journal_.push_back(line);
  events_.push_back(event);
  // A handler may cause further events (and so grow the list): it gets its own copy.
  if (on_event) on_event(event, *params);
  return S_OK;
}

}  // namespace standin::test
