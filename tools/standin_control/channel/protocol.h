// The test channel of the stand-in control: how a test (or the browser simulator), from any
// process of the Wine prefix, drives the stand-in controls of a process and reads their log.
// No Windows header; the client and the control share it.
//
// Transport: the named pipe "\\.\pipe\tessel.standin." followed by the decimal process id of
// the process the controls live in, created by the first control of the process, message
// mode, local clients only. A client writes one request message and reads one reply message,
// as often as it likes; several clients may be connected at once.
//
// Request: UTF-8 fields separated by tabs (a tab, carriage return, line feed or backslash
// inside a field escaped as \t \r \n \\): the command, then its arguments. Requests longer
// than kMaxMessage bytes are refused.
// Reply: "ok" or "error", then (after a tab) the payload: the answer, or why it failed.
//
// Commands answered at once:
//   list                      one line per live control: id, "Shell Embedding" and server
//                             window handles (hex), address of its page
//   log <from>                the log lines with sequence number >= from (channel/log_line.h),
//                             separated by line feeds
//   last                      the sequence number of the last log line
//   heap                      the bytes of the allocated blocks of the process's heaps
//   sockets                   the number of sockets among the process's handles
//   state <id>                key=value fields: url, title, busy, ready, back, forward,
//                             text_size, optical_zoom, scroll_x, scroll_y, embedding, server,
//                             in_place, ui_active, frames
//   text <id> [frame]         the text stream of the page (or of the frame with that path:
//                             "0", "0.1")
//   highlights <id> [frame]   one line per highlight segment: id, begin, end, background,
//                             colour, priority, text
//   keys <id> <list>          the keys TranslateAccelerator handles, e.g. "F5,ctrl+A,alt+Left";
//                             a leading "!" also sends WM_COMMAND 67818 to the server window
//   newwindowevents <id> <order>   "3,2" (default), "2,3", "3" or "2"
//   opticalzoom <id> <percent|off>   the optical zoom the control answers, or none at all (an
//                             engine without optical zoom)
// Commands that act (queued on the control's thread; the reply only says they were queued;
// their effects appear in the log):
//   click <id> <x> <y> [left|middle|right]   posts the button's down and up messages to the
//                             server window at a client point (through the host's message loop)
//   hover <id> <x> <y>        posts a mouse move
//   contextmenu <id> <x> <y>  the context menu for a client point, without the mouse; once the
//                             container's menu is up its items are logged ("MenuItem")
//   menuchoose <id> <command> chooses the enabled item with that command of the menu that is
//                             up, by keyboard (an error when there is no such item)
//   menudismiss <id>          dismisses the menu that is up (Escape)
//   exec <id> <group> <cmd>   a command on the command target the last context menu was given
//                             (group: standard, mshtml, shelldocview, private)
//   navigate <id> <url> [frame]   a page's own navigation (like a link) of the top level or a frame
//   open <id> <url> [flags]   a script's window.open (NWMF flags, hex; default 0x4, NWMF_FIRST)
//   close <id>                a script's window.close
//   hang <id> <ms>            the control's thread sleeps that long (a hung control)
//   alert <id> <text>         a script's alert: OLECMDID_SHOWMESSAGE to the container
//   scripterror <id> <message> [line]   a script error: OLECMDID_SHOWSCRIPTERROR
//   download <id> <url> [post-data]   a download: FileDownload, then the container's download
//                             manager (POST when post data is given); the page shown is the
//                             referrer
//   downloadas <id> <method> <url> [post-data]   the same, with the request method the control's
//                             transfer reports (as the server saw it, e.g. "get")
//   drop <id> <x> <y> <text|url|files> <data> [keys]   a drag and drop onto the registered drop
//                             target at a client point (files separated by "|"; keys MK_* bits,
//                             default MK_LBUTTON)
//   shortcut <id> <file> <target> [args]   writes a shortcut file for a drop: "x.lnk" to the
//                             target path with arguments, or "x.url" holding the target address
//   fire <id> <event> [args]  an event on demand: statustext <text>, title <text>,
//                             securelock <state>, commandstate <command> <0|1>, quit,
//                             downloadbegin, downloadcomplete
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_CHANNEL_PROTOCOL_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_CHANNEL_PROTOCOL_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

inline constexpr std::string_view kChannelPipePrefix = "\\\\.\\pipe\\tessel.standin.";
inline constexpr size_t kMaxMessage = 1024 * 1024;

struct ChannelReply {
  bool ok = false;
  std::string payload;
};

[[nodiscard]] std::string JoinFields(const std::vector<std::string>& fields);
[[nodiscard]] std::vector<std::string> SplitFields(std::string_view message);
[[nodiscard]] std::string FormatReply(const ChannelReply& reply);
[[nodiscard]] ChannelReply ParseReply(std::string_view message);
[[nodiscard]] std::string PipeNameFor(unsigned long process_id);

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_CHANNEL_PROTOCOL_H_
