/*
 * Frames channel messages and names the pipe. Requests are escaped fields joined by tabs, using
 * the log line's escaping, so SplitFields gives back exactly the fields JoinFields was given.
 * Replies are a status word, optionally followed by a tab and a payload.
 */
#include "channel/protocol.h"

#include "channel/log_line.h"

namespace standin {

std::string JoinFields(const std::vector<std::string>& fields) {
  std::string message;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) message.push_back('\t');
    message += EscapeLogValue(fields[i]);
  }
  return message;
}

// Always returns at least one field; an empty message gives one empty field as the command.
std::vector<std::string> SplitFields(std::string_view message) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = message.find('\t', start);
    fields.push_back(UnescapeLogValue(
        message.substr(start, tab == std::string_view::npos ? message.npos : tab - start)));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// The payload is not escaped, so it may hold tabs and line feeds; ParseReply takes everything
// after the first tab.
std::string FormatReply(const ChannelReply& reply) {
  std::string message = reply.ok ? "ok" : "error";
  if (!reply.payload.empty()) message.append("\t").append(reply.payload);
  return message;
}

ChannelReply ParseReply(std::string_view message) {
  ChannelReply reply;
  const size_t tab = message.find('\t');
  const std::string_view status = message.substr(0, tab);
  // Any status other than exactly "ok", including an empty message, counts as failure.
  reply.ok = status == "ok";
  if (tab != std::string_view::npos) reply.payload = std::string(message.substr(tab + 1));
  return reply;
}

std::string PipeNameFor(unsigned long process_id) {
  return std::string(kChannelPipePrefix) + std::to_string(process_id);
}

}  // namespace standin
