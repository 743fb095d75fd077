/*
 * Records each Download call the control makes as a DownloadCall, journals it as "site Download
 * <url>" and answers with result. When both a moniker and a bind context arrive, it reads the
 * moniker's display name and checks the context for a registered callback by registering a
 * placeholder over it and then restoring the previous one.
 */
#include "test_download_manager.h"

#include <urlmon.h>

#include "base/win/com_ptr.h"
#include "base/win/scoped_co_task_memory.h"
#include "base/win/text_conversion.h"
#include "text.h"

namespace standin::test {

using base::win::ComPtr;
using base::win::MakeCom;
using base::win::ToUtf8Lossy;
namespace {

class NullCallback final : public ComClass<NullCallback, Stubs<IBindStatusCallback>> {};

}  // namespace

HRESULT TestDownloadManager::Download(IMoniker* moniker, IBindCtx* context, DWORD verb, LONG,
                                      BINDINFO* info, LPCOLESTR, LPCOLESTR, UINT) {
  DownloadCall call;
  call.verb_argument = verb;
  call.had_bind_context = context != nullptr;
  if (info) {
    call.bind_info_verb = info->dwBindVerb;
    call.post_size = info->cbstgmedData;
  }
  if (moniker && context) {
    LPOLESTR raw_name = nullptr;
    const HRESULT named = moniker->GetDisplayName(context, nullptr, &raw_name);
    const base::win::ScopedCoTaskMemory<LPOLESTR> name(raw_name);
    if (SUCCEEDED(named) && name) call.url = name.Get();
    // Registering over the control's callback gives the control's back; put it back.
    const ComPtr<NullCallback> ours = MakeCom<NullCallback>();
    ComPtr<IBindStatusCallback> previous;
    // RegisterBindStatusCallback hands back the callback it replaced; the placeholder is then
    // revoked and that callback registered again, so the context ends as it came.
    if (SUCCEEDED(::RegisterBindStatusCallback(context, ours.Get(), previous.Put(), 0))) {
      call.control_callback_found = previous.Get() != nullptr;
      static_cast<void>(::RevokeBindStatusCallback(context, ours.Get()));
      if (previous) {
        static_cast<void>(::RegisterBindStatusCallback(context, previous.Get(), nullptr, 0));
      }
    }
  }
  journal_.push_back("site Download " + ToUtf8Lossy(call.url));
  calls_.push_back(call);
  return result;
}

}  // namespace standin::test
