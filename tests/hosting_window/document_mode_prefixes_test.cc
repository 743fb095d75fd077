// Which current URLs put a hosting window in document mode, and the settings that add prefixes.
#include "hosting_window/document_mode_prefixes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "base/win/scoped_reg_key.h"

namespace {

TEST(DocumentModePrefixesTest, SelectsDocumentMode) {
  DocumentModePrefixes prefixes;
  prefixes.prefixes = {L"http://docs.example/", L"https://docs.example/", L"", L""};
  struct Case {
    const wchar_t* url;
    bool document;
  };
  // A file: URL selects document mode unless its extension is exactly htm or html in any case
  // (a.html5 selects); a path starting with two backslashes selects; a prefix match ignores case
  // but needs the whole prefix, trailing slash included.
  const Case cases[] = {
      {L"file:///C:/a.doc", true},
      {L"FILE:///C:/a.PDF", true},
      {L"file:///C:/a.htm", false},
      {L"file:///C:/a.HTML", false},
      {L"file:///C:/a.html5", true},
      {L"\\\\server\\share\\a.xls", true},
      {L"\\server", false},
      {L"HTTP://DOCS.example/sheet", true},
      {L"https://docs.example/", true},
      {L"https://docs.example", false},
      {L"http://example/", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.url, c.url + std::wcslen(c.url)));
    EXPECT_EQ(prefixes.SelectsDocumentMode(c.url), c.document);
  }
}

TEST(DocumentModePrefixesTest, ReadsTheFourSettings) {
  // A key of its own under the current user, removed first so values left by an earlier run cannot
  // change what Read sees.
  const wchar_t kKey[] = L"Software\\Varlowen Tessel\\TesselTestDocumentMode";
  ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
  HKEY raw_key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &raw_key,
                              nullptr),
            ERROR_SUCCESS);
  base::win::ScopedRegKey key(raw_key);
  // sizeof counts the terminating NUL, so the stored REG_SZ data ends with it.
  const wchar_t docs[] = L"http://d/";
  const wchar_t sheets[] = L"https://s/";
  // A DWORD under a string setting's name, which Read must turn into an empty prefix.
  const DWORD number = 7;
  ::RegSetValueExW(key.Get(), L"docserviceurl", 0, REG_SZ, reinterpret_cast<const BYTE*>(docs),
                   sizeof(docs));
  ::RegSetValueExW(key.Get(), L"sheetservicesecureurl", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(sheets), sizeof(sheets));
  ::RegSetValueExW(key.Get(), L"docservicesecureurl", 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&number), sizeof(number));
  key.Reset();  // written before it is read

  // The checks tie docserviceurl to slot 0, docservicesecureurl to slot 1 and
  // sheetservicesecureurl to slot 3; slot 2 is never written.
  const DocumentModePrefixes read = DocumentModePrefixes::Read(kKey);
  EXPECT_EQ(read.prefixes[0], L"http://d/");
  EXPECT_EQ(read.prefixes[1], L"") << "not a string";
  EXPECT_EQ(read.prefixes[2], L"") << "missing";
  EXPECT_EQ(read.prefixes[3], L"https://s/");
  EXPECT_TRUE(read.SelectsDocumentMode(L"https://s/book"));
  // d is stored under http only, so an https URL on it does not match.
  EXPECT_FALSE(read.SelectsDocumentMode(L"https://d/x"));
  ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
  EXPECT_EQ(DocumentModePrefixes::Read(kKey).prefixes[0], L"") << "no key: no prefixes";
}

}  // namespace
