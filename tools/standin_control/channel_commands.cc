// The test channel's commands for one control (see channel/protocol.h), run on its thread.
#include <mshtmcid.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <charconv>
#include <cstdlib>

#include "base/win/com_ptr.h"
#include "base/win/text_conversion.h"
#include "base/win/wide.h"
#include "call_log.h"
#include "channel/protocol.h"
#include "data_object.h"
#include "guids.h"
#include "html_document.h"
#include "snapshot.h"
#include "text.h"
#include "url_util.h"
#include "web_browser_control.h"

namespace standin {

using base::win::AsWide;
using base::win::ComPtr;
using base::win::FromUtf8Lossy;
using base::win::MakeCom;
using base::win::ToUtf8Lossy;
namespace {

// A reply is the status word, followed by a tab and the payload only when the payload is not
// empty.
std::string Ok(std::string payload = {}) { return FormatReply({true, std::move(payload)}); }
std::string Error(std::string why) { return FormatReply({false, std::move(why)}); }

// Parses the whole string into a long. In base 16 an optional 0x or 0X prefix is dropped, so "0x4"
// and "4" both give 4. "", "12px" and an out-of-range value give nullopt, and a leading minus is
// accepted.
std::optional<long> ParseNumber(const std::string& text, int base = 10) {
  long value = 0;
  std::string_view digits = text;
  if (base == 16 && (digits.starts_with("0x") || digits.starts_with("0X"))) digits.remove_prefix(2);
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
    return std::nullopt;
  }
  return value;
}

// Lower-case hexadecimal without a prefix; a null handle gives "0".
std::string Hex(const void* handle) {
  char text[32];
  std::snprintf(text, sizeof text, "%llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
  return text;
}

// Maps a key name to a virtual-key code: a name from the table, one upper-case letter or digit
// (whose virtual-key code equals its ASCII code), or F1 to F12. Lower-case letters and "F13" are
// unknown, and a lone "F" is the letter key.
std::optional<UINT> KeyCode(std::string_view name) {
  static constexpr struct {
    const char* name;
    UINT key;
  } kNames[] = {{"Left", VK_LEFT},     {"Right", VK_RIGHT},   {"Up", VK_UP},
                {"Down", VK_DOWN},     {"Tab", VK_TAB},       {"Back", VK_BACK},
                {"Enter", VK_RETURN},  {"Escape", VK_ESCAPE}, {"Space", VK_SPACE},
                {"Delete", VK_DELETE}, {"Home", VK_HOME},     {"End", VK_END},
                {"PageUp", VK_PRIOR},  {"PageDown", VK_NEXT}};
  for (const auto& n : kNames) {
    if (name == n.name) return n.key;
  }
  if (name.size() == 1 &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) {
    return static_cast<UINT>(name[0]);
  }
  // For example, "F5" gives VK_F1 + 4, the code of F5.
  if (name.size() >= 2 && name[0] == 'F') {
    int number = 0;
    const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), number);
    if (error == std::errc() && end == name.data() + name.size() && number >= 1 && number <= 12) {
      return static_cast<UINT>(VK_F1 + number - 1);
    }
  }
  return std::nullopt;
}

// "F5,ctrl+A,!alt+Left" -> keys; nullopt when a name is unknown.
std::optional<std::vector<AcceleratorKey>> ParseKeys(std::string_view spec) {
  std::vector<AcceleratorKey> keys;
  size_t start = 0;
  // Empty items between commas are skipped, so an empty spec yields an empty list. "!" is
  // recognised only before the modifiers, and the modifiers may come in any order:
  // "!shift+ctrl+Tab" sets command, shift and ctrl with VK_TAB.
  while (start < spec.size()) {
    size_t end = spec.find(',', start);
    if (end == std::string_view::npos) end = spec.size();
    std::string_view item = spec.substr(start, end - start);
    start = end + 1;
    if (item.empty()) continue;
    AcceleratorKey key;
    if (item.starts_with('!')) {
      key.command = true;
      item.remove_prefix(1);
    }
    for (;;) {
      if (item.starts_with("ctrl+")) {
        key.ctrl = true;
        item.remove_prefix(5);
      } else if (item.starts_with("shift+")) {
        key.shift = true;
        item.remove_prefix(6);
      } else if (item.starts_with("alt+")) {
        key.alt = true;
        item.remove_prefix(4);
      } else {
        break;
      }
    }
    const std::optional<UINT> code = KeyCode(item);
    // One unknown name rejects the whole spec.
    if (!code) return std::nullopt;
    key.key = *code;
    keys.push_back(key);
  }
  return keys;
}

// "standard" maps to no group (nullptr); an unknown name yields the GUID_NULL sentinel, which exec
// refuses.
const GUID* GroupByName(std::string_view name) {
  if (name == "standard") return nullptr;
  if (name == "mshtml") return &kCgidMshtml;
  if (name == "shelldocview") return &kCgidShellDocView;
  if (name == "private") return &kCgidWebBrowserPrivate;
  return &GUID_NULL;
}

}  // namespace

// fields must hold at least the command; arguments begin at index 2, after the command and the
// control's id. Commands that configure or read answer here at once. Commands that act are queued
// with PostTask and answered before they run.
std::string WebBrowserControl::RunChannelCommand(const std::vector<std::string>& fields) {
  const std::string& command = fields[0];
  // arg gives an empty string for a missing argument, so every check below treats a missing
  // argument the same as an empty one.
  const auto arg = [&](size_t i) -> std::string { return i < fields.size() ? fields[i] : ""; };
  // A missing frame argument means the top-level frame; a path that names no frame gives nullptr.
  const auto frame_at = [&](size_t i) -> Frame* {
    return i < fields.size() ? top_.FindByPath(FromUtf8Lossy(fields[i])) : &top_;
  };

  if (command == "state") {
    HtmlDocument* document = top_.document();
    // Values are written unescaped and separated by tabs; handles come from Hex, and the scroll
    // and frame counts read 0 when there is no document.
    std::string state =
        "url=" + ToUtf8Lossy(top_.LocationUrl()) + "\ttitle=" + ToUtf8Lossy(top_.LocationName()) +
        "\tbusy=" + (top_.busy() ? "1" : "0") + "\tready=" + std::to_string(top_.ready_state()) +
        "\tback=" + std::to_string(travel_log_.BackCount()) +
        "\tforward=" + std::to_string(travel_log_.ForwardCount()) +
        "\ttext_size=" + std::to_string(options_.text_size) +
        "\toptical_zoom=" + std::to_string(options_.optical_zoom) +
        "\tscroll_x=" + std::to_string(document ? document->scroll().x : 0) +
        "\tscroll_y=" + std::to_string(document ? document->scroll().y : 0) +
        "\tembedding=" + Hex(windows_.embedding()) + "\tserver=" + Hex(windows_.server()) +
        "\tin_place=" + (in_place_active_ ? "1" : "0") + "\tui_active=" + (ui_active_ ? "1" : "0") +
        "\tframes=" + std::to_string(document ? document->frame_count() : 0);
    return Ok(state);
  }
  if (command == "text" || command == "highlights") {
    Frame* frame = frame_at(2);
    HtmlDocument* document = frame ? frame->document() : nullptr;
    if (!document) return Error("no document");
    const std::u16string& text = document->page().text();
    if (command == "text") return Ok(ToUtf8Lossy(AsWide(text)));
    std::string lines;
    for (const HighlightRecord& h : document->highlights()) {
      // begin and end are clamped to the text so the substring stays in range, while the line
      // still reports the recorded, unclamped positions.
      const size_t begin = std::min(h.begin, text.size());
      const size_t end = std::min(h.end, text.size());
      if (!lines.empty()) lines.push_back('\n');
      lines += std::to_string(h.id) + "\t" + std::to_string(h.begin) + "\t" +
               std::to_string(h.end) + "\t" + ToUtf8Lossy(h.background) + "\t" +
               ToUtf8Lossy(h.color) + "\t" + std::to_string(h.priority) + "\t" +
               ToUtf8Lossy(AsWide(std::u16string_view(text).substr(begin, end - begin)));
    }
    return Ok(lines);
  }
  if (command == "keys") {
    const std::optional<std::vector<AcceleratorKey>> keys = ParseKeys(arg(2));
    if (!keys) return Error("unknown key name");
    // Replaces the whole list: an empty spec clears it, and an unknown name leaves it unchanged.
    options_.accelerators = *keys;
    return Ok();
  }
  if (command == "opticalzoom") {
    if (arg(2) == "off") {
      options_.has_optical_zoom = false;
      return Ok();
    }
    const std::optional<long> percent = ParseNumber(arg(2));
    // Accepts 10 to 1000 percent. "off" only clears has_optical_zoom, while a number also
    // repaints.
    if (!percent || *percent < 10 || *percent > 1000)
      return Error("opticalzoom <id> <10-1000|off>");
    options_.has_optical_zoom = true;
    options_.optical_zoom = *percent;
    Repaint();
    return Ok();
  }
  if (command == "newwindowevents") {
    const std::string order = arg(2);
    // Any other order, including none at all, is refused and leaves the setting unchanged.
    if (order == "3,2") {
      options_.new_window_events = NewWindowEvents::kThreeThenTwo;
    } else if (order == "2,3") {
      options_.new_window_events = NewWindowEvents::kTwoThenThree;
    } else if (order == "3") {
      options_.new_window_events = NewWindowEvents::kThreeOnly;
    } else if (order == "2") {
      options_.new_window_events = NewWindowEvents::kTwoOnly;
    } else {
      return Error("order is 3,2 or 2,3 or 3 or 2");
    }
    return Ok();
  }

  if (command == "shortcut") {
    // The files a user drops: a shortcut (".lnk") to a path with arguments, or an Internet
    // shortcut (".url") holding an address, written by the shell as any program would.
    const std::wstring file = FromUtf8Lossy(arg(2));
    const std::wstring target = FromUtf8Lossy(arg(3));
    // Requires at least five characters, so a name comes before the four-character extension. The
    // extension check below is case-sensitive, so ".URL" or ".LNK" ends in "no shortcut".
    if (file.size() < 5 || target.empty())
      return Error("shortcut <id> <file.lnk|file.url> <target> [arguments]");
    const std::wstring extension = file.substr(file.size() - 4);
    // Writes an InternetShortcut section holding URL=target; any arguments are ignored for this
    // kind.
    if (extension == L".url") {
      return ::WritePrivateProfileStringW(L"InternetShortcut", L"URL", target.c_str(), file.c_str())
                 ? Ok()
                 : Error("cannot write the file");
    }
    ComPtr<IShellLinkW> link;
    if (extension != L".lnk" ||
        FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  link.PutVoid()))) {
      return Error("no shortcut");
    }
    // Saving goes through IPersistFile; TRUE makes the written file the link's current file.
    const auto persist = link.As<IPersistFile>();
    const std::wstring arguments = FromUtf8Lossy(arg(4));
    if (!persist || FAILED(link->SetPath(target.c_str())) ||
        FAILED(link->SetArguments(arguments.c_str())) ||
        FAILED(persist->Save(file.c_str(), TRUE))) {
      return Error("cannot write the shortcut");
    }
    return Ok();
  }

  // Commands that act run later on this thread: the reply does not wait for them (a modal
  // menu or message box of the container would otherwise hold the channel).
  const ComPtr<WebBrowserControl> self(this);
  // click and hover post straight to the server window instead of using PostTask, so the host's
  // message loop delivers them; a WM_MOUSEMOVE to the point always comes before the button
  // messages.
  if (command == "click" || command == "hover") {
    const std::optional<long> x = ParseNumber(arg(2));
    const std::optional<long> y = ParseNumber(arg(3));
    const HWND server = windows_.server();
    if (!x || !y) return Error("click <id> <x> <y> [left|middle|right]");
    if (!server) return Error("no server window");
    // MAKELPARAM keeps only the low 16 bits of each coordinate, with x in the low word and y in
    // the high word.
    const LPARAM point = MAKELPARAM(*x, *y);
    ::PostMessageW(server, WM_MOUSEMOVE, 0, point);
    if (command == "hover") return Ok();
    // The button defaults to left only when the fifth field is absent; an empty fifth field is
    // refused.
    const std::string button = fields.size() > 4 ? fields[4] : "left";
    if (button == "left") {
      ::PostMessageW(server, WM_LBUTTONDOWN, MK_LBUTTON, point);
      ::PostMessageW(server, WM_LBUTTONUP, 0, point);
    } else if (button == "middle") {
      ::PostMessageW(server, WM_MBUTTONDOWN, MK_MBUTTON, point);
      ::PostMessageW(server, WM_MBUTTONUP, 0, point);
    } else if (button == "right") {
      ::PostMessageW(server, WM_RBUTTONDOWN, MK_RBUTTON, point);
      ::PostMessageW(server, WM_RBUTTONUP, 0, point);
    } else {
      return Error("button is left, middle or right");
    }
    return Ok("posted");
  }
  if (command == "contextmenu") {
    const std::optional<long> x = ParseNumber(arg(2));
    const std::optional<long> y = ParseNumber(arg(3));
    if (!x || !y) return Error("contextmenu <id> <x> <y>");
    // x and y were checked above, so the task may dereference them; it reaches the control through
    // self rather than this.
    PostTask([self, x, y] { self->ContextMenuAt(POINT{*x, *y}); });
    return Ok("queued");
  }
  // The context menu that is up: choose the item with a command, or dismiss it.
  if (command == "menuchoose") {
    const std::optional<long> item = ParseNumber(arg(2));
    // Commands must be positive. Choose and Dismiss run here at once and return an error text or
    // nullopt; on success the reply only says the choice or dismissal is under way.
    if (!item || *item <= 0) return Error("menuchoose <id> <command>");
    const std::optional<std::string> error = self->shown_menu().Choose(static_cast<UINT>(*item));
    return error ? Error(*error) : Ok("choosing");
  }
  if (command == "menudismiss") {
    const std::optional<std::string> error = self->shown_menu().Dismiss();
    return error ? Error(*error) : Ok("dismissing");
  }
  if (command == "exec") {
    const GUID* group = GroupByName(arg(2));
    const std::optional<long> id = ParseNumber(arg(3));
    // A nullptr group ("standard") is allowed; only the GUID_NULL sentinel of an unknown name is
    // refused.
    if ((group && *group == GUID_NULL) || !id) return Error("exec <id> <group> <command>");
    PostTask([self, group, id] {
      // The document recorded for the last context menu takes precedence over the top document;
      // the Exec result is dropped.
      HtmlDocument* document =
          self->menu_document_ ? self->menu_document_.Get() : self->top_document();
      if (document) {
        static_cast<void>(document->Exec(group, static_cast<DWORD>(*id), 0, nullptr, nullptr));
      }
    });
    return Ok("queued");
  }
  if (command == "navigate") {
    // The frame is checked now, but the task finds it again by its path when it runs and does
    // nothing if the path no longer resolves.
    Frame* frame = frame_at(3);
    if (!frame) return Error("no such frame");
    const std::wstring url = FromUtf8Lossy(arg(2));
    const std::wstring path = frame->path();
    PostTask([self, url, path] {
      if (Frame* target = self->top_.FindByPath(path)) {
        NavigationRequest request;
        // A relative URL is resolved against the frame's document URL; without a document the URL
        // is used as given and no referrer is set.
        request.url = target->document() ? CombineUrl(target->document()->url(), url) : url;
        // As a link in the page: the page is the referrer.
        if (target->document()) request.referrer = target->document()->url();
        static_cast<void>(target->Navigate(std::move(request)));
      }
    });
    return Ok("queued");
  }
  if (command == "open") {
    NewWindowRequest request;
    request.url = FromUtf8Lossy(arg(2));
    // Flags default to NWMF_FIRST and are read as hex with an optional 0x, so "0x6" and "6" are
    // the same. The address is resolved in the task against the top location at that time, which
    // also becomes the context and the referrer.
    request.flags = NWMF_FIRST;
    if (fields.size() > 3) {
      const std::optional<long> flags = ParseNumber(fields[3], 16);
      if (!flags) return Error("flags are hexadecimal");
      request.flags = static_cast<unsigned long>(*flags);
    }
    PostTask([self, request]() mutable {
      request.context = self->top_.LocationUrl();
      request.referrer = request.context;
      request.url = CombineUrl(request.context, request.url);
      self->OpenNewWindow(request);
    });
    return Ok("queued");
  }
  if (command == "snapshot") {
    // snapshot <control> <file>: the control's picture at the size of its window (see snapshot.h).
    const HWND window = windows_.embedding();
    // Runs at once, unlike the commands around it; the snapshot takes the embedding window's
    // client size, and the reply is "width height".
    RECT client{};
    if (!window || !::GetClientRect(window, &client)) return Error("no window");
    const std::wstring path = FromUtf8Lossy(arg(2));
    if (path.empty()) return Error("snapshot takes a file");
    if (!WriteSnapshot(static_cast<IViewObject*>(this), client.right, client.bottom, path)) {
      return Error("cannot write the snapshot");
    }
    return Ok(std::to_string(client.right) + " " + std::to_string(client.bottom));
  }
  if (command == "close") {
    PostTask([self] { self->CloseFromScript(); });
    return Ok("queued");
  }
  if (command == "hang") {
    // The control's thread stops taking messages for that long, as a control stuck in a page's
    // script does: what a host's watchdog is for.
    const std::optional<long> ms = ParseNumber(arg(2));
    if (!ms || *ms < 0) return Error("hang takes milliseconds");
    PostTask([self, ms = *ms] {
      LogNote(self->id_, "Hanging", LogFields().Add("ms", ms));
      ::Sleep(static_cast<DWORD>(ms));
      LogNote(self->id_, "HangOver");
    });
    return Ok("queued");
  }
  if (command == "alert" || command == "scripterror") {
    // The document is checked now to give an error reply, and again in the task, which does
    // nothing if the document has gone.
    if (!top_.document()) return Error("no document");
    const std::wstring text = FromUtf8Lossy(arg(2));
    // A missing or unparsable line number becomes 1; only scripterror uses it.
    const long line = ParseNumber(arg(3)).value_or(1);
    const bool alert = command == "alert";
    PostTask([self, text, line, alert] {
      if (HtmlDocument* document = self->top_document()) {
        if (alert) {
          self->ShowScriptMessage(*document, text);
        } else {
          self->ReportScriptError(*document, text, line);
        }
      }
    });
    return Ok("queued");
  }
  if (command == "cookie") {
    // What a page's script does with document.cookie: assigns the line when one is given, reads
    // otherwise. Both go through WinINet's cookie functions and are logged by the document.
    if (!top_.document()) return Error("no document");
    // An empty or missing argument reads the cookie and frees the result; any other text is
    // assigned as one cookie line.
    const std::wstring line = FromUtf8Lossy(arg(2));
    PostTask([self, line] {
      if (HtmlDocument* document = self->top_document()) {
        if (line.empty()) {
          BSTR value = nullptr;
          if (SUCCEEDED(document->get_cookie(&value))) ::SysFreeString(value);
        } else {
          BSTR value = ::SysAllocString(line.c_str());
          static_cast<void>(document->put_cookie(value));
          ::SysFreeString(value);
        }
      }
    });
    return Ok("queued");
  }
  if (command == "download" || command == "downloadas") {
    // downloadas names the method the request reports (as the server saw it) before the URL.
    const bool named = command == "downloadas";
    DownloadRequest request;
    // downloadas shifts the argument positions by one: download takes the url and post data at 2
    // and 3, downloadas takes the method, url and post data at 2, 3 and 4. Post data keeps the
    // field's UTF-8 bytes without widening.
    if (named) request.method = FromUtf8Lossy(arg(2));
    request.url = FromUtf8Lossy(arg(named ? 3 : 2));
    if (fields.size() > (named ? 4u : 3u)) request.post_data = fields[named ? 4 : 3];
    PostTask([self, request]() mutable {
      // The referrer is the top document's URL at the time the task runs; HandDownload is reached
      // only when FileDownload(false) returns false.
      if (const HtmlDocument* document = self->top_document()) request.referrer = document->url();
      if (!self->events().FileDownload(false)) self->HandDownload(request);
    });
    return Ok("queued");
  }
  if (command == "drop") {
    const std::optional<long> x = ParseNumber(arg(2));
    const std::optional<long> y = ParseNumber(arg(3));
    const std::string kind = arg(4);
    if (!x || !y || (kind != "text" && kind != "url" && kind != "files")) {
      return Error("drop <id> <x> <y> <text|url|files> <data> [keys]");
    }
    // keys defaults to MK_LBUTTON when the sixth field is missing or is not a number.
    const DWORD keys = static_cast<DWORD>(ParseNumber(arg(6)).value_or(MK_LBUTTON));
    const std::wstring data = FromUtf8Lossy(arg(5));
    PostTask([self, x, y, kind, data, keys] {
      std::vector<std::wstring> files;
      if (kind == "files") {
        size_t start = 0;
        // Splits on '|' and drops empty pieces, so "a|b||c" gives a, b and c, and empty data gives
        // no files; the bound start <= size lets the last piece run to the end.
        while (start <= data.size()) {
          const size_t bar = std::min(data.find(L'|', start), data.size());
          if (bar > start) files.push_back(data.substr(start, bar - start));
          start = bar + 1;
        }
      }
      const DataObject::Kind type = kind == "text"  ? DataObject::Kind::kText
                                    : kind == "url" ? DataObject::Kind::kUrl
                                                    : DataObject::Kind::kFiles;
      // The data object gets the raw data and, for files, the split list; the target is whatever
      // drop target the control has registered.
      const ComPtr<DataObject> object = MakeCom<DataObject>(type, data, std::move(files));
      const ComPtr<IDropTarget> target = self->registered_drop_target_;
      if (!target || !self->windows_.server()) {
        LogNote(self->id_, "ChannelDropRefused", LogFields().Add("reason", "no drop target"));
        return;
      }
      // IDropTarget takes screen coordinates, so the client point is converted through the server
      // window.
      POINT screen{*x, *y};
      ::ClientToScreen(self->windows_.server(), &screen);
      const POINTL point{screen.x, screen.y};
      DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK | DROPEFFECT_MOVE;
      HRESULT hr = target->DragEnter(object.Get(), keys, point, &effect);
      LogNote(self->id_, "ChannelDragEnter",
              LogFields().AddHex("result", hr).Add("effect", effect));
      // DragEnter overwrote effect, so the full set of effects is offered again for DragOver.
      effect = DROPEFFECT_COPY | DROPEFFECT_LINK | DROPEFFECT_MOVE;
      hr = target->DragOver(keys, point, &effect);
      LogNote(self->id_, "ChannelDragOver", LogFields().AddHex("result", hr).Add("effect", effect));
      // When DragOver allows no effect, the drag ends with DragLeave and Drop is never called.
      if (effect == DROPEFFECT_NONE) {
        hr = target->DragLeave();
        LogNote(self->id_, "ChannelDragLeave", LogFields().AddHex("result", hr));
        return;
      }
      hr = target->Drop(object.Get(), keys, point, &effect);
      LogNote(self->id_, "ChannelDrop", LogFields().AddHex("result", hr).Add("effect", effect));
    });
    return Ok("queued");
  }
  if (command == "fire") {
    const std::string event = arg(2);
    const std::wstring text = FromUtf8Lossy(arg(3));
    // The third field is read both as text and as a number. statustext and title use the text,
    // securelock needs a number, and commandstate needs numbers at 3 and 4, where any nonzero
    // second number means enabled.
    const std::optional<long> number = ParseNumber(arg(3));
    const std::optional<long> second = ParseNumber(arg(4));
    if (event == "statustext") {
      PostTask([self, text] { self->events().StatusTextChange(text); });
    } else if (event == "title") {
      PostTask([self, text] { self->events().TitleChange(text); });
    } else if (event == "securelock" && number) {
      PostTask([self, number] { self->events().SetSecureLockIcon(*number); });
    } else if (event == "commandstate" && number && second) {
      PostTask(
          [self, number, second] { self->events().CommandStateChange(*number, *second != 0); });
    } else if (event == "quit") {
      PostTask([self] { self->events().OnQuit(); });
    } else if (event == "downloadbegin") {
      PostTask([self] { self->events().DownloadBegin(); });
    } else if (event == "downloadcomplete") {
      PostTask([self] { self->events().DownloadComplete(); });
    } else {
      // An unknown event, or a known one missing its numbers, is refused without queuing anything.
      return Error("unknown event or arguments");
    }
    return Ok("queued");
  }
  return Error("unknown command");
}

}  // namespace standin
