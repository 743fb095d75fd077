/*
 * Converts UTF-16 text to the calling thread's ANSI code page with two WideCharToMultiByte calls,
 * one that measures the result and one that fills a string of that size.
 */
#include "crash/wide_text.h"

#include <windows.h>

namespace crash {

std::string ToThreadAnsi(std::u16string_view text) {
  if (text.empty()) return {};
  const std::wstring_view wide = AsWide(text);
  const int wide_length = static_cast<int>(wide.size());
  const int size = ::WideCharToMultiByte(CP_THREAD_ACP, 0, wide.data(), wide_length, nullptr, 0,
                                         nullptr, nullptr);
  // An empty string stands for both empty input and a failure of either call, so callers cannot
  // tell them apart.
  if (size <= 0) return {};
  std::string ansi(static_cast<std::size_t>(size), '\0');
  if (::WideCharToMultiByte(CP_THREAD_ACP, 0, wide.data(), wide_length, ansi.data(), size, nullptr,
                            nullptr) != size) {
    return {};
  }
  return ansi;
}

}  // namespace crash
