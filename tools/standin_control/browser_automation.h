// What IWebBrowser2 does for a frame (the top level or a sub-frame), and its IDispatch.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_BROWSER_AUTOMATION_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_BROWSER_AUTOMATION_H_

#include <docobj.h>
#include <exdisp.h>
#include <windows.h>

namespace standin {

// Declares, as free functions in standin::automation, the IWebBrowser2 properties and methods of
// one frame, which can be the top level or a sub-frame, together with the IDispatch entry points
// for that interface. Each function returns an HRESULT and gives its values back through out
// parameters. Every function takes the Frame it acts on by reference, except GetName, GetFullName,
// GetPath, GetFalse and GetIDsOfNames, which take no frame. GetIDsOfNames maps names to DISPIDs,
// and Invoke receives a DISPID with its DISPPARAMS for a given frame.
class Frame;

namespace automation {

// The boolean properties read and written through GetFlag and PutFlag, so one pair of functions
// serves all five of them.
enum class Flag { kVisible, kOffline, kSilent, kRegisterAsBrowser, kRegisterAsDropTarget };

HRESULT GoBack(Frame& frame);
HRESULT GoForward(Frame& frame);
HRESULT GoHome(Frame& frame);
// The VARIANT pointers follow the argument order of IWebBrowser2::Navigate2.
HRESULT Navigate2(Frame& frame, VARIANT* url, VARIANT* flags, VARIANT* target, VARIANT* post,
                  VARIANT* headers);
HRESULT Refresh(Frame& frame, VARIANT* level);
HRESULT Stop(Frame& frame);
HRESULT Quit(Frame& frame);
HRESULT GetApplication(Frame& frame, IDispatch** out);
HRESULT GetParent(Frame& frame, IDispatch** out);
HRESULT GetContainer(Frame& frame, IDispatch** out);
HRESULT GetDocument(Frame& frame, IDispatch** out);
HRESULT GetTopLevelContainer(Frame& frame, VARIANT_BOOL* out);
HRESULT GetType(Frame& frame, BSTR* out);
HRESULT GetPosition(Frame& frame, int which, LONG* out);  // left, top, width, height
HRESULT GetLocationName(Frame& frame, BSTR* out);
HRESULT GetLocationUrl(Frame& frame, BSTR* out);
HRESULT GetBusy(Frame& frame, VARIANT_BOOL* out);
HRESULT GetReadyState(Frame& frame, READYSTATE* out);
HRESULT PutProperty(Frame& frame, BSTR name, VARIANT value);
HRESULT GetProperty(Frame& frame, BSTR name, VARIANT* value);
HRESULT GetName(BSTR* out);
HRESULT GetFullName(BSTR* out);
HRESULT GetPath(BSTR* out);
HRESULT GetHwnd(Frame& frame, SHANDLE_PTR* out);
HRESULT GetStatusText(Frame& frame, BSTR* out);
HRESULT GetFalse(VARIANT_BOOL* out);
HRESULT GetFlag(Frame& frame, Flag flag, VARIANT_BOOL* out);
HRESULT PutFlag(Frame& frame, Flag flag, VARIANT_BOOL value);
HRESULT QueryStatusWB(Frame& frame, OLECMDID command, OLECMDF* status);
HRESULT ExecWB(Frame& frame, OLECMDID command, OLECMDEXECOPT option, VARIANT* in, VARIANT* out);

// IDispatch of IWebBrowser2: the properties and methods by their DISPIDs (LocationURL is 211).
HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids);
// Only positional arguments in params are part of this signature; the result goes to result.
HRESULT Invoke(Frame& frame, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);

}  // namespace automation
}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_BROWSER_AUTOMATION_H_
