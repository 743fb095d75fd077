// The command targets of the control and of its documents: the standard OLE commands (zoom,
// optical zoom, save as, print...), the CGID_MSHTML commands (encodings and the context menu's
// commands), CGID_ShellDocView (the encoding menu, menu extensions) and the document's own group
// (find, view source, options).
#include <mshtmcid.h>
#include <shobjidl.h>

#include <algorithm>
#include <array>

#include "base/win/com_ptr.h"
#include "base/win/scoped_variant.h"
#include "base/win/text_conversion.h"
#include "base/win/wide.h"
#include "call_log.h"
#include "guids.h"
#include "html_document.h"
#include "text.h"
#include "url_util.h"
#include "web_browser_control.h"

namespace standin {

using base::win::AsWide;
using base::win::ComPtr;
using base::win::Deref;
using base::win::ToUtf8Lossy;
using base::win::VariantLong;
using base::win::VariantText;
namespace {

// One entry of the encoding menu: the command id that comes back through Exec or QueryStatus, the
// charset a frame is decoded again with, and the label shown in the menu.
struct EncodingCommand {
  DWORD id;
  const wchar_t* charset;
  const wchar_t* label;
};

// The encoding commands of the real control's encoding menu.
constexpr std::array<EncodingCommand, 27> kEncodings = {{
    {3611, L"iso-8859-6", L"Arabic (ISO)"},
    {3612, L"windows-1256", L"Arabic (Windows)"},
    {3614, L"iso-8859-4", L"Baltic (ISO)"},
    {3615, L"windows-1257", L"Baltic (Windows)"},
    {3617, L"iso-8859-2", L"Central European (ISO)"},
    {3618, L"windows-1250", L"Central European (Windows)"},
    {3619, L"gb18030", L"Chinese Simplified (GB18030)"},
    {3620, L"gb2312", L"Chinese Simplified (GB2312)"},
    {3622, L"big5", L"Chinese Traditional (Big5)"},
    {3624, L"iso-8859-5", L"Cyrillic (ISO)"},
    {3625, L"koi8-r", L"Cyrillic (KOI8-R)"},
    {3626, L"koi8-u", L"Cyrillic (KOI8-U)"},
    {3627, L"windows-1251", L"Cyrillic (Windows)"},
    {3628, L"iso-8859-7", L"Greek (ISO)"},
    {3629, L"windows-1253", L"Greek (Windows)"},
    {3631, L"iso-8859-8", L"Hebrew (ISO-Visual)"},
    {3632, L"iso-8859-8-i", L"Hebrew (ISO-Logical)"},
    {3633, L"windows-1255", L"Hebrew (Windows)"},
    {3635, L"euc-jp", L"Japanese (EUC)"},
    {3636, L"shift_jis", L"Japanese (Shift-JIS)"},
    {3637, L"ks_c_5601-1987", L"Korean"},
    {3638, L"windows-874", L"Thai (Windows)"},
    {3640, L"windows-1254", L"Turkish (Windows)"},
    {3641, L"utf-8", L"Unicode (UTF-8)"},
    {3643, L"windows-1258", L"Vietnamese (Windows)"},
    {3644, L"iso-8859-1", L"Western European (ISO)"},
    {3645, L"windows-1252", L"Western European (Windows)"},
}};

// This id is not in kEncodings, so FindEncoding misses it. ExecMshtml handles it on its own, and
// QueryStatus reports it only through the IDM_MIMECSET range check.
constexpr DWORD kAutoSelectEncoding = IDM_MIMECSET__LAST__;  // 3699

// Linear search of kEncodings. It returns null for any id not in the table, kAutoSelectEncoding
// included, and callers take null to mean the command is not an encoding change.
const EncodingCommand* FindEncoding(DWORD id) {
  for (const EncodingCommand& e : kEncodings) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

// Used only as a label in the call log. A null group is the standard OLE group, and any group not
// listed here logs as "other".
const char* GroupName(const GUID* group) {
  if (!group) return "standard";
  if (*group == kCgidMshtml) return "CGID_MSHTML";
  if (*group == kCgidShellDocView) return "CGID_ShellDocView";
  if (*group == kCgidWebBrowserPrivate) return "CGID_WebBrowserPrivate";
  if (*group == kCgidDocHostCommandHandler) return "CGID_DocHostCommandHandler";
  return "other";
}

// Renders a VARIANT argument for the log, following a by-reference variant first. Null or VT_EMPTY
// gives "-", and text is tried before numbers. A pointer value prints its address in decimal.
// Anything else falls back to its type code, e.g. "vt:9".
std::string Describe(const VARIANT* v) {
  v = Deref(v);
  if (!v || V_VT(v) == VT_EMPTY) return "-";
  if (const std::optional<std::wstring> text = VariantText(v)) return ToUtf8Lossy(*text);
  if (V_VT(v) == VT_INT_PTR || V_VT(v) == VT_BYREF) {
    return "ptr:" + std::to_string(reinterpret_cast<uintptr_t>(V_BYREF(v)));
  }
  if (const std::optional<long> number = VariantLong(v)) return std::to_string(*number);
  return "vt:" + std::to_string(V_VT(v));
}

// A null out is accepted and ignored. The old contents are cleared first, so an incoming BSTR or
// interface is released rather than overwritten.
void ReturnLong(VARIANT* out, long value) {
  if (!out) return;
  ::VariantClear(out);
  V_VT(out) = VT_I4;
  V_I4(out) = value;
}

// These are the standard commands that QueryStatus reports as supported and enabled. The list must
// agree with the cases ExecStandard acts on, or a container would see a command enabled that Exec
// then rejects.
bool SupportedStandard(DWORD id) {
  switch (id) {
    case OLECMDID_SAVEAS:
    case OLECMDID_PRINT:
    case OLECMDID_PRINTPREVIEW:
    case OLECMDID_PAGESETUP:
    case OLECMDID_PROPERTIES:
    case OLECMDID_CUT:
    case OLECMDID_COPY:
    case OLECMDID_PASTE:
    case OLECMDID_SELECTALL:
    case OLECMDID_CLEARSELECTION:
    case OLECMDID_ZOOM:
    case OLECMDID_GETZOOMRANGE:
    case OLECMDID_REFRESH:
    case OLECMDID_STOP:
    case OLECMDID_OPTICAL_ZOOM:
    case OLECMDID_OPTICAL_GETZOOMRANGE:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Each cmdf is reset to 0 before it is checked, so an id that neither group knows comes back
// unsupported instead of keeping the caller's old flags. An unknown group fails before any entry
// is touched, and a count of 0 simply succeeds.
HRESULT WebBrowserControl::QueryStatus(const GUID* group, ULONG count, OLECMD* commands,
                                       OLECMDTEXT*) {
  if (!commands) return E_POINTER;
  const bool standard = group == nullptr;
  const bool mshtml = group && *group == kCgidMshtml;
  if (!standard && !mshtml) return OLECMDERR_E_UNKNOWNGROUP;
  // The charset is read once for the whole batch. With no top-level document it is empty, so no
  // encoding is latched.
  const std::wstring charset = top_.document() ? top_.document()->charset() : std::wstring();
  for (ULONG i = 0; i < count; ++i) {
    OLECMD& command = commands[i];
    command.cmdf = 0;
    if (standard && SupportedStandard(command.cmdID)) {
      command.cmdf = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
    }
    if (mshtml) {
      if (const EncodingCommand* e = FindEncoding(command.cmdID)) {
        command.cmdf = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
        // Only the encoding that matches the top-level page's charset, compared without case,
        // shows as checked; a page in "UTF-8" latches the utf-8 entry.
        if (EqualsNoCase(charset, e->charset)) command.cmdf |= OLECMDF_LATCHED;
      } else if (command.cmdID >= IDM_MIMECSET__FIRST__ && command.cmdID <= IDM_MIMECSET__LAST__) {
        command.cmdf = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
      }
    }
  }
  return S_OK;
}

HRESULT WebBrowserControl::Exec(const GUID* group, DWORD id, DWORD option, VARIANT* in,
                                VARIANT* out) {
  // Holds a reference while the command runs, because commands fire events and call the container,
  // and the container may release the control during those calls.
  const ComPtr<WebBrowserControl> keep(this);
  // A null document marks the control itself as the target, so SaveAs and encoding changes fall
  // back to the top-level frame.
  return ExecCommand(group, id, option, in, out, nullptr);
}

HRESULT WebBrowserControl::ExecCommand(const GUID* group, DWORD id, DWORD option, VARIANT* in,
                                       VARIANT* out, HtmlDocument* document) {
  LogCall(id_, "Exec",
          LogFields()
              .Add("group", GroupName(group))
              .Add("id", id)
              .Add("option", option)
              .Add("in", Describe(in))
              .Add("target", document ? "document" : "control"));
  // Each call is logged before it is dispatched, including calls that end as unsupported.
  if (!group) return ExecStandard(id, option, in, out, document);
  if (*group == kCgidMshtml) {
    // An encoding chosen in a frame's menu applies to that frame's page.
    if (const EncodingCommand* e = FindEncoding(id)) {
      // With no document, or a document that has no frame, the top-level page is the one decoded
      // again.
      Frame* frame = document && document->frame() ? document->frame() : &top_;
      LogNote(id_, "EncodingChanged", LogFields().Add("charset", e->charset));
      frame->Recharset(e->charset);
      return S_OK;
    }
    return ExecMshtml(id, in, out);
  }
  if (*group == kCgidShellDocView) return ExecShellDocView(id, in, out);
  if (*group == kCgidWebBrowserPrivate) {
    // In the private group, ids 1 to 3 only record which dialog would appear; any other id is
    // unsupported.
    const char* what = id == 1   ? "FindDialogShown"
                       : id == 2 ? "ViewSourceShown"
                       : id == 3 ? "OptionsDialogShown"
                                 : nullptr;
    if (!what) return OLECMDERR_E_NOTSUPPORTED;
    LogNote(id_, what, LogFields().Add("url", document ? document->url() : top_.LocationUrl()));
    return S_OK;
  }
  return OLECMDERR_E_UNKNOWNGROUP;
}

HRESULT WebBrowserControl::ExecStandard(DWORD id, DWORD option, VARIANT* in, VARIANT* out,
                                        HtmlDocument* document) {
  switch (id) {
    case OLECMDID_ZOOM: {
      if (const std::optional<long> size = VariantLong(in)) {
        // A text size outside 0..4 is clamped rather than refused, e.g. 7 becomes 4 and -1 becomes
        // 0. With no numeric input the current size is only reported.
        options_.text_size = std::clamp(*size, 0L, 4L);
        LogNote(id_, "TextSize", LogFields().Add("value", options_.text_size));
      }
      ReturnLong(out, options_.text_size);
      return S_OK;
    }
    case OLECMDID_GETZOOMRANGE:
      // The low word is the smallest text size and the high word the largest.
      ReturnLong(out, MAKELONG(0, 4));
      return S_OK;
    case OLECMDID_OPTICAL_ZOOM: {
      if (!options_.has_optical_zoom) return OLECMDERR_E_NOTSUPPORTED;
      if (const std::optional<long> percent = VariantLong(in)) {
        // A percentage out of range fails without changing the zoom, e.g. 5 or 1500 gives
        // E_INVALIDARG. With no input the current value is returned unchanged.
        if (*percent < 10 || *percent > 1000) return E_INVALIDARG;
        options_.optical_zoom = *percent;
        LogNote(id_, "OpticalZoom", LogFields().Add("value", options_.optical_zoom));
        Repaint();
      }
      ReturnLong(out, options_.optical_zoom);
      return S_OK;
    }
    case OLECMDID_OPTICAL_GETZOOMRANGE:
      ReturnLong(out, MAKELONG(10, 1000));
      return S_OK;
    case OLECMDID_SAVEAS: {
      HtmlDocument* target = document ? document : top_.document();
      const std::optional<std::wstring> path = VariantText(in);
      // The document is saved directly only when there is a non-empty path and the caller asked
      // not to prompt. Every other combination, a missing document included, is recorded as the
      // dialog being shown.
      if (target && path && !path->empty() && option == OLECMDEXECOPT_DONTPROMPTUSER) {
        return target->Save(path->c_str(), FALSE);
      }
      LogNote(id_, "SaveAsDialogShown", LogFields().Add("url", top_.LocationUrl()));
      return S_OK;
    }
    case OLECMDID_PRINT:
    case OLECMDID_PRINTPREVIEW:
    case OLECMDID_PAGESETUP:
    case OLECMDID_PROPERTIES:
      LogNote(id_, "DialogShown", LogFields().Add("command", id));
      return S_OK;
    case OLECMDID_STOP:
      top_.Stop();
      return S_OK;
    case OLECMDID_REFRESH:
      // A missing or non-numeric input counts as a normal refresh; only REFRESH_COMPLETELY
      // requests a complete one.
      return top_.Refresh(VariantLong(in).value_or(REFRESH_NORMAL) == REFRESH_COMPLETELY);
    case OLECMDID_CUT:
    case OLECMDID_COPY:
    case OLECMDID_PASTE:
    case OLECMDID_SELECTALL:
    case OLECMDID_CLEARSELECTION:
      // The clipboard commands succeed without doing anything.
      return S_OK;
    default:
      return OLECMDERR_E_NOTSUPPORTED;
  }
}

HRESULT WebBrowserControl::ExecMshtml(DWORD id, VARIANT*, VARIANT*) {
  // A dismissed context menu reports 0 as its command.
  if (id == 0) return OLECMDERR_E_NOTSUPPORTED;  // a dismissed menu
  if (id == kAutoSelectEncoding) {
    LogNote(id_, "EncodingAutoSelect");
    return S_OK;
  }
  // Commands on the element the context menu was shown for.
  const ComPtr<HtmlDocument> document = menu_document_;
  page::Node* anchor = nullptr;
  // Same walk as AnchorOf: it finds the nearest element at or above the menu's element that is an
  // A with an href.
  for (page::Node* n = menu_element_; n; n = n->parent()) {
    if (n->Is(u"A") && n->FindAttribute(u"href")) {
      anchor = n;
      break;
    }
  }
  // The link is resolved against the menu document's URL. It is empty when there was no document
  // or no link, so a non-empty link means document is not null.
  const std::wstring link =
      document && anchor
          ? CombineUrl(document->url(), std::wstring(AsWide(*anchor->FindAttribute(u"href"))))
          : std::wstring();
  switch (id) {
    case IDM_FOLLOWLINKN:
    case IDM_FOLLOWLINKT: {
      if (link.empty()) return S_OK;
      NewWindowRequest request;
      request.url = link;
      request.flags = NWMF_USERINITED | NWMF_FIRST | NWMF_USERREQUESTED;
      // Only the new-tab variant adds NWMF_FORCETAB; otherwise the flags are the same.
      if (id == IDM_FOLLOWLINKT) request.flags |= NWMF_FORCETAB;
      request.context = document->url();
      request.referrer = document->url();
      OpenNewWindow(request);
      return S_OK;
    }
    case IDM_FOLLOWLINKC:
      // The link is followed in the frame that shows the menu's document, as a left click would
      // follow it.
      if (!link.empty() && document && document->frame()) {
        FollowLink(*document->frame(), *document, *anchor, false);
      }
      return S_OK;
    case IDM_SAVETARGET:
      if (!link.empty()) {
        DownloadRequest request;
        request.url = link;
        request.referrer = document->url();
        HandDownload(request);
      }
      return S_OK;
    case IDM_REFRESH:
      return top_.Refresh(false);
    case IDM_GOBACKWARD:
      // TravelTo gets the neighbouring index as it is, and TravelTo decides whether that entry
      // exists.
      return TravelTo(travel_log_.current() - 1);
    case IDM_GOFORWARD:
      return TravelTo(travel_log_.current() + 1);
    case IDM_VIEWSOURCE:
      LogNote(id_, "ViewSourceShown", LogFields().Add("url", top_.LocationUrl()));
      return S_OK;
    default:
      // Any other menu command is only logged, together with the link it would act on.
      LogNote(id_, "MenuCommand", LogFields().Add("id", id).Add("link", link));
      return S_OK;
  }
}

base::win::ScopedMenu WebBrowserControl::BuildEncodingMenu() const {
  base::win::ScopedMenu owned(::CreatePopupMenu());
  // If CreatePopupMenu fails, the empty menu is returned, and ExecShellDocView turns that into
  // E_OUTOFMEMORY.
  if (!owned) return owned;
  const HMENU menu = owned.Get();
  const std::wstring charset = top_.document() ? top_.document()->charset() : std::wstring();
  ::AppendMenuW(menu, MF_STRING | MF_CHECKED, kAutoSelectEncoding, L"Auto-Select");
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  // Auto-Select is always checked, and a table entry that matches the top-level charset is checked
  // too, so two items can show as checked.
  for (const EncodingCommand& e : kEncodings) {
    const UINT flags = MF_STRING | (EqualsNoCase(charset, e.charset) ? MF_CHECKED : 0);
    ::AppendMenuW(menu, flags, e.id, e.label);
  }
  return owned;
}

HRESULT WebBrowserControl::ExecShellDocView(DWORD id, VARIANT* in, VARIANT* out) {
  switch (id) {
    case 27: {  // SHDVID_GETMIMECSETMENU: the encoding menu, owned by the caller
      if (!out) return E_INVALIDARG;
      base::win::ScopedMenu menu = BuildEncodingMenu();
      if (!menu) return E_OUTOFMEMORY;
      // The items are counted before ownership of the menu passes to the caller.
      const int items = ::GetMenuItemCount(menu.Get());
      ::VariantClear(out);
      V_VT(out) = VT_INT_PTR;
      // The handle is released from the ScopedMenu so it is not destroyed here when menu goes out
      // of scope.
      V_BYREF(out) = menu.Release();  // the caller destroys it
      LogNote(id_, "EncodingMenu", LogFields().Add("items", items));
      return S_OK;
    }
    case 53:  // SHDVID_ADDMENUEXTENSIONS: the control adds none here
      LogNote(id_, "MenuExtensions",
              LogFields().Add("menu", Describe(in)).Add("kind", Describe(out)));
      return S_OK;
    // This id is logged and accepted but has no other effect.
    case 33:
      LogNote(id_, "ShellDocView33");
      return S_OK;
    default:
      return OLECMDERR_E_NOTSUPPORTED;
  }
}

}  // namespace standin
