/*
 * Decides whether an address opens in document mode: file addresses that are not .htm or .html
 * pages, UNC paths, and addresses that begin with one of four prefixes read from the current
 * user's registry values. Current reads the prefixes once and keeps them; Read loads them from any
 * subkey.
 */
#include "hosting_window/document_mode_prefixes.h"

#include <windows.h>

#include <cwctype>

namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\Varlowen Tessel\\Tessel";
constexpr const wchar_t* kValueNames[] = {L"docserviceurl", L"docservicesecureurl",
                                          L"sheetserviceurl", L"sheetservicesecureurl"};
constexpr DWORD kMaxUrlChars = 2083;

std::wstring ReadString(const wchar_t* subkey, const wchar_t* name) {
  wchar_t buffer[kMaxUrlChars + 1] = {};
  // The capacity leaves one character spare. With RRF_RT_REG_SZ, RegGetValueW terminates the
  // string, and a value too long for the buffer fails, so it reads as empty.
  DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
  DWORD type = 0;
  if (::RegGetValueW(HKEY_CURRENT_USER, subkey, name, RRF_RT_REG_SZ, &type, buffer, &bytes) !=
      ERROR_SUCCESS) {
    return std::wstring();
  }
  return std::wstring(buffer);
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  // An empty prefix never matches, so a missing registry value cannot make every address select
  // document mode.
  if (prefix.empty() || text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::towlower(text[i]) != std::towlower(prefix[i])) return false;
  }
  return true;
}

bool EndsWithNoCase(const std::wstring& text, const std::wstring& suffix) {
  if (text.size() < suffix.size()) return false;
  const std::size_t start = text.size() - suffix.size();
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (std::towlower(text[start + i]) != std::towlower(suffix[i])) return false;
  }
  return true;
}

}  // namespace

const DocumentModePrefixes& DocumentModePrefixes::Current() {
  // Built on the first call, through thread-safe static initialisation, and never destroyed, so
  // the returned reference stays valid until the process ends.
  static const DocumentModePrefixes* const current = new DocumentModePrefixes(Read(kSettingsKey));
  return *current;
}

DocumentModePrefixes DocumentModePrefixes::Read(const wchar_t* subkey) {
  DocumentModePrefixes result;
  for (std::size_t i = 0; i < result.prefixes.size(); ++i) {
    result.prefixes[i] = ReadString(subkey, kValueNames[i]);
  }
  return result;
}

bool DocumentModePrefixes::SelectsDocumentMode(const std::wstring& url) const {
  if (StartsWithNoCase(url, L"file:")) {
    return !EndsWithNoCase(url, L".htm") && !EndsWithNoCase(url, L".html");
  }
  if (url.starts_with(L"\\\\")) return true;
  for (const std::wstring& prefix : prefixes) {
    if (StartsWithNoCase(url, prefix)) return true;
  }
  return false;
}
