// The download manager takes a plain GET download from the control: the browser gets the address
// and the referrer, the control's transfer is aborted and released, and the bind context has the
// control's callback back. Anything else stays with the control, untouched.
#include "interception/c_download_manager.h"

#include <gtest/gtest.h>
#include <wininet.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/win/com_ptr.h"
#include "hosting_window/c_browser_wnd.h"

namespace {

using base::win::ComPtr;

// Records each download the manager hands over as "url <- referrer".
class DownloadWindow : public CBrowserWnd {
 public:
  std::int32_t GetRoutingId() const noexcept override { return 1; }
  void OnDownloadUrl(const std::wstring& url, const std::wstring& referrer) override {
    downloads.push_back(url + L" <- " + referrer);
  }
  std::vector<std::wstring> downloads;
};

// Counts its references, so that a test sees what the manager kept.
template <class Derived, class... Interfaces>
class Counted : public Interfaces... {
 public:
  // AddRef and Release only count and never delete; the objects live in the fixture, and a count
  // back at 1 means every reference taken was given back.
  STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
  STDMETHODIMP_(ULONG) Release() override { return --references; }
  // The test's own reference, so the count starts at 1.
  ULONG references = 1;  // the test's own
};

// The control's transfer: a binding that may know its HTTP request.
class FakeBinding final : public Counted<FakeBinding, IBinding, IWinInetHttpInfo> {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IBinding) *out = static_cast<IBinding*>(this);
    // IWinInetInfo is answered with the IWinInetHttpInfo pointer, which derives from it; with http
    // false neither is offered, as for a transfer with no HTTP request.
    if (http && (iid == IID_IWinInetHttpInfo || iid == IID_IWinInetInfo)) {
      *out = static_cast<IWinInetHttpInfo*>(this);
    }
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP Abort() override {
    ++aborts;
    return S_OK;
  }
  STDMETHODIMP Suspend() override { return E_NOTIMPL; }
  STDMETHODIMP Resume() override { return E_NOTIMPL; }
  STDMETHODIMP SetPriority(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP GetPriority(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP GetBindResult(CLSID*, DWORD*, LPOLESTR*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryOption(DWORD, LPVOID, DWORD*) override { return E_NOTIMPL; }
  // The request method and the Referer request header come from their fields; any other query
  // reads none, which is never set, and gets S_FALSE.
  STDMETHODIMP QueryInfo(DWORD option, LPVOID buffer, DWORD* size, DWORD*, DWORD*) override {
    const std::optional<std::string>& value =
        option == HTTP_QUERY_REQUEST_METHOD                                ? method
        : option == (HTTP_QUERY_FLAG_REQUEST_HEADERS | HTTP_QUERY_REFERER) ? referrer
                                                                           : none;
    if (!value) return S_FALSE;
    // For "GET" 4 bytes are needed: with *size 2 the call sets *size to 4 and returns S_FALSE;
    // with 4 it copies the text and its zero and sets *size to 3.
    if (*size < value->size() + 1) {
      *size = static_cast<DWORD>(value->size() + 1);
      return S_FALSE;
    }
    std::memcpy(buffer, value->c_str(), value->size() + 1);
    *size = static_cast<DWORD>(value->size());
    return S_OK;
  }

  bool http = true;
  std::optional<std::string> method;
  std::optional<std::string> referrer;
  std::optional<std::string> none;
  int aborts = 0;
};

// The address of the download; binding it reports the transfer to the bind context's callback.
class FakeMoniker final : public Counted<FakeMoniker, IMoniker> {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = iid == IID_IUnknown || iid == IID_IMoniker ? this : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // No name fails with E_FAIL; otherwise a copy, terminator included, in CoTaskMemAlloc memory for
  // the caller to free.
  STDMETHODIMP GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) override {
    if (!display_name) return E_FAIL;
    const std::size_t bytes = (display_name->size() + 1) * sizeof(wchar_t);
    *name = static_cast<LPOLESTR>(::CoTaskMemAlloc(bytes));
    std::memcpy(*name, display_name->c_str(), bytes);
    return S_OK;
  }
  // Every call is counted. Without a callback held under _BSCB_Holder_ in the bind context it
  // fails; with one it starts the binding on that callback, as a real transfer would, and reports
  // the bind as asynchronous.
  STDMETHODIMP BindToStorage(IBindCtx* context, IMoniker*, REFIID, void** out) override {
    *out = nullptr;
    ++binds;
    ComPtr<IUnknown> holder;
    if (FAILED(context->GetObjectParam(const_cast<LPOLESTR>(L"_BSCB_Holder_"), holder.Put()))) {
      return E_FAIL;
    }
    const auto callback = holder.As<IBindStatusCallback>();
    if (callback && binding) callback->OnStartBinding(0, binding);
    return MK_S_ASYNCHRONOUS;
  }
  STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
  STDMETHODIMP IsDirty() override { return E_NOTIMPL; }
  STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
  STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP BindToObject(IBindCtx*, IMoniker*, REFIID, void**) override { return E_NOTIMPL; }
  STDMETHODIMP Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP ComposeWith(IMoniker*, BOOL, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP Enum(BOOL, IEnumMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP IsEqual(IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP Hash(DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override { return E_NOTIMPL; }
  STDMETHODIMP Inverse(IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP CommonPrefixWith(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP RelativePathTo(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG*, IMoniker**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP IsSystemMoniker(DWORD*) override { return E_NOTIMPL; }

  // The address the first test expects in each download.
  std::optional<std::wstring> display_name = L"http://127.0.0.1/files/report.bin";
  // Set in SetUp to the fixture's binding; handed to the callback at bind time.
  IBinding* binding = nullptr;
  int binds = 0;
};

// The control's own callback, registered on the bind context before it asks the manager.
class ControlCallback final : public Counted<ControlCallback, IBindStatusCallback> {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = iid == IID_IUnknown || iid == IID_IBindStatusCallback ? this : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP OnStartBinding(DWORD, IBinding*) override { return S_OK; }
  STDMETHODIMP GetPriority(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP OnLowResource(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP OnProgress(ULONG, ULONG, ULONG, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP OnStopBinding(HRESULT, LPCWSTR) override { return E_NOTIMPL; }
  // S_OK without filling in the BINDINFO.
  STDMETHODIMP GetBindInfo(DWORD*, BINDINFO*) override { return S_OK; }
  STDMETHODIMP OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP OnObjectAvailable(REFIID, IUnknown*) override { return E_NOTIMPL; }
};

class DownloadManagerTest : public ::testing::Test {
 protected:
  // COM is started for the bind context; the BINDINFO asks for GET, and the moniker is given the
  // binding to report.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
    ASSERT_TRUE(SUCCEEDED(::CreateBindCtx(0, context_.Put())));
    info_.cbSize = sizeof(info_);
    info_.dwBindVerb = BINDVERB_GET;
    moniker_.binding = &binding_;
  }
  void TearDown() override {
    // The bind context is released before COM is shut down.
    context_.Reset();
    ::CoUninitialize();
  }

  // Asks the window for its download manager and, only on S_OK, downloads the fixture's moniker
  // with the fixture's bind verb; E_FAIL otherwise.
  HRESULT Download() {
    return window_.QueryDownloadManager(manager_.PutVoid()) == S_OK
               ? manager_->Download(&moniker_, context_.Get(), info_.dwBindVerb, 0, &info_, nullptr,
                                    nullptr, CP_ACP)
               : E_FAIL;
  }

  DownloadWindow window_;
  ComPtr<IDownloadManager> manager_;
  ComPtr<IBindCtx> context_;
  BINDINFO info_{};
  FakeBinding binding_;
  FakeMoniker moniker_;
};

// Each case must be taken: lower-case "get" counts as GET, a missing Referer header gives an empty
// referrer, an unreadable method still counts as GET, and a binding with no HTTP information gives
// an empty referrer without its POST being read.
TEST_F(DownloadManagerTest, GetDownloadsGoToTheBrowserAndTheTransferIsAborted) {
  struct Case {
    const char* name;
    bool http;
    std::optional<std::string> method;
    std::optional<std::string> referrer;
    std::wstring expected_referrer;
  };
  const Case cases[] = {
      {"GET with referrer", true, "GET", "http://127.0.0.1/page.html",
       L"http://127.0.0.1/page.html"},
      {"lower-case get", true, "get", "http://127.0.0.1/a", L"http://127.0.0.1/a"},
      {"no Referer header", true, "GET", std::nullopt, L""},
      {"method unavailable", true, std::nullopt, "http://127.0.0.1/b", L"http://127.0.0.1/b"},
      {"no HTTP information", false, "POST", "http://127.0.0.1/c", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_.downloads.clear();
    binding_.http = c.http;
    binding_.method = c.method;
    binding_.referrer = c.referrer;
    binding_.aborts = 0;
    // S_OK means the manager took the download.
    EXPECT_EQ(Download(), S_OK);
    ASSERT_EQ(window_.downloads.size(), 1u);
    EXPECT_EQ(window_.downloads[0], L"http://127.0.0.1/files/report.bin <- " + c.expected_referrer);
    // The control's own transfer is aborted exactly once.
    EXPECT_EQ(binding_.aborts, 1);
    // The count back at 1 means the manager released every reference it took to the binding.
    EXPECT_EQ(binding_.references, 1u) << "the manager keeps no reference to the transfer";
  }
}

// Every case answers E_NOTIMPL, sends nothing to the browser and aborts nothing. A POST or PUT
// bind verb, a missing or empty address, or no moniker is refused before any bind; a non-GET
// method is refused only after one bind, since the method is read from the binding, and "GETX"
// shows the comparison is exact.
TEST_F(DownloadManagerTest, OtherRequestsStayWithTheControl) {
  struct Case {
    const char* name;
    DWORD verb;
    std::optional<std::string> method;
    std::optional<std::wstring> display_name;
    bool null_moniker;
    int binds;
  };
  const Case cases[] = {
      {"POST bind verb", BINDVERB_POST, "GET", L"http://127.0.0.1/x", false, 0},
      {"PUT bind verb", BINDVERB_PUT, "GET", L"http://127.0.0.1/x", false, 0},
      {"POST method", BINDVERB_GET, "POST", L"http://127.0.0.1/x", false, 1},
      {"GET-like method", BINDVERB_GET, "GETX", L"http://127.0.0.1/x", false, 1},
      {"no display name", BINDVERB_GET, "GET", std::nullopt, false, 0},
      {"empty display name", BINDVERB_GET, "GET", L"", false, 0},
      {"no moniker", BINDVERB_GET, "GET", L"http://127.0.0.1/x", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    info_.dwBindVerb = c.verb;
    binding_.method = c.method;
    binding_.aborts = 0;
    moniker_.display_name = c.display_name;
    moniker_.binds = 0;
    const HRESULT result =
        window_.QueryDownloadManager(manager_.PutVoid()) == S_OK
            ? manager_->Download(c.null_moniker ? nullptr : &moniker_, context_.Get(), c.verb, 0,
                                 &info_, nullptr, nullptr, CP_ACP)
            : E_FAIL;
    EXPECT_EQ(result, E_NOTIMPL);
    EXPECT_TRUE(window_.downloads.empty());
    EXPECT_EQ(moniker_.binds, c.binds);
    EXPECT_EQ(binding_.aborts, 0);
    EXPECT_EQ(binding_.references, 1u);
  }
  // Last, a null bind context is refused too.
  ASSERT_EQ(window_.QueryDownloadManager(manager_.PutVoid()), S_OK);
  EXPECT_EQ(
      manager_->Download(&moniker_, nullptr, BINDVERB_GET, 0, &info_, nullptr, nullptr, CP_ACP),
      E_NOTIMPL);
}

// The control registered its callback before asking; after the download a probe registration
// reports the previous callback, which must be the control's, so the manager put it back.
TEST_F(DownloadManagerTest, TheControlsCallbackIsRegisteredAgainAfterwards) {
  ControlCallback control;
  ASSERT_EQ(::RegisterBindStatusCallback(context_.Get(), &control, nullptr, 0), S_OK);
  binding_.method = "GET";
  EXPECT_EQ(Download(), S_OK);
  EXPECT_EQ(binding_.aborts, 1);
  EXPECT_EQ(binding_.references, 1u);
  ControlCallback probe;
  ComPtr<IBindStatusCallback> previous;
  ASSERT_EQ(::RegisterBindStatusCallback(context_.Get(), &probe, previous.Put(), 0), S_OK);
  EXPECT_TRUE(base::win::SameObject(previous.Get(), &control));
  // The returned callback is released before the probe is revoked.
  previous.Reset();
  ::RevokeBindStatusCallback(context_.Get(), &probe);
}

// The manager refuses IDispatch and nulls the pointer it was given; the status callback answers
// IBindStatusCallback but not IDownloadManager.
TEST_F(DownloadManagerTest, AnswersOnlyItsOwnInterfaces) {
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(window_.QueryDownloadManager(unknown.PutVoid()), S_OK);
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(unknown->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  CVLBindStatusCallback callback;
  EXPECT_EQ(callback.QueryInterface(IID_IBindStatusCallback, &other), S_OK);
  EXPECT_EQ(callback.QueryInterface(__uuidof(IDownloadManager), &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  // A binding start without a binding changes nothing.
  EXPECT_EQ(callback.OnStartBinding(0, nullptr), S_OK);
  EXPECT_FALSE(callback.TakeBinding());
}

}  // namespace
