// The tests' IDownloadManager: records what the control hands over, and binds the way a host's
// download manager does (its own callback on the control's bind context, the control's callback
// put back afterwards).
#ifndef TESSEL_TESTS_STANDIN_CONTROL_TEST_DOWNLOAD_MANAGER_H_
#define TESSEL_TESTS_STANDIN_CONTROL_TEST_DOWNLOAD_MANAGER_H_

#include <downloadmgr.h>
#include <windows.h>

#include <string>
#include <vector>

#include "com_class.h"
#include "com_stubs.h"

namespace standin::test {

struct DownloadCall {
  std::wstring url;          // the moniker's display name
  DWORD verb_argument = 0;   // dwBindVerb
  DWORD bind_info_verb = 0;  // pBindInfo->dwBindVerb
  DWORD post_size = 0;       // pBindInfo->cbstgmedData
  bool had_bind_context = false;
  bool control_callback_found = false;  // the bind context carried the control's callback
};

class TestDownloadManager final : public ComClass<TestDownloadManager, Stubs<IDownloadManager>> {
 public:
  explicit TestDownloadManager(std::vector<std::string>& journal) : journal_(journal) {}

  HRESULT result = S_OK;  // what Download answers
  [[nodiscard]] const std::vector<DownloadCall>& calls() const noexcept { return calls_; }

  HRESULT STDMETHODCALLTYPE Download(IMoniker* moniker, IBindCtx* context, DWORD verb, LONG flags,
                                     BINDINFO* info, LPCOLESTR headers, LPCOLESTR redirect,
                                     UINT code_page) override;

 private:
  std::vector<std::string>& journal_;
  std::vector<DownloadCall> calls_;
};

}  // namespace standin::test

#endif  // TESSEL_TESTS_STANDIN_CONTROL_TEST_DOWNLOAD_MANAGER_H_
