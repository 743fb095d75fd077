// The addresses whose pages a hosting window treats as documents (accelerators go to the control
// first): the online document service and the online spreadsheet service, each with and without
// TLS. Per-user settings beside the program's others, under HKCU\Software\Varlowen Tessel\Tessel:
//   "docserviceurl", "docservicesecureurl", "sheetserviceurl", "sheetservicesecureurl" (REG_SZ)
// A missing, empty or non-string value leaves that prefix out.
#ifndef TESSEL_HOSTING_WINDOW_DOCUMENT_MODE_PREFIXES_H_
#define TESSEL_HOSTING_WINDOW_DOCUMENT_MODE_PREFIXES_H_

#include <array>
#include <string>

struct DocumentModePrefixes {
  std::array<std::wstring, 4> prefixes;

  // Read once per process and cached.
  [[nodiscard]] static const DocumentModePrefixes& Current();
  // From HKCU\subkey.
  [[nodiscard]] static DocumentModePrefixes Read(const wchar_t* subkey);

  // Whether url selects document mode: a "file:" URL not ending in ".htm" or ".html", a UNC path
  // ("\\\\..."), or a URL starting with one of the prefixes (case-insensitive).
  [[nodiscard]] bool SelectsDocumentMode(const std::wstring& url) const;
};

#endif  // TESSEL_HOSTING_WINDOW_DOCUMENT_MODE_PREFIXES_H_
