// The control lives on its thread; other threads reach it through marshalled interfaces, as
// the host's main thread and the views opened for new windows do.
#include <exdisp.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/win/com_ptr.h"
#include "base/win/scoped_com_initializer.h"
#include "base/win/scoped_variant.h"
#include "channel/standin_channel.h"
#include "test_container.h"
#include "test_util.h"

namespace standin::test {

using base::win::ComPtr;
using base::win::ScopedVariant;
using base::win::VariantText;
namespace {

// The worker enters the multithreaded apartment, so each call on its unmarshalled proxies is
// carried back to the control's thread. That thread serves the calls only while it pumps messages
// below.
TEST(ThreadingTest, MarshalledInterfacesWorkFromAnotherThread) {
  const ComPtr<TestContainer> container = TestContainer::Create();
  ASSERT_TRUE(container);
  ASSERT_EQ(container->Navigate(ServerUrl(L"/standin/page2.html")), S_OK);
  ASSERT_TRUE(container->WaitForDocument(ServerUrl(L"/standin/page2.html")));
  // Clearing here leaves only the events caused by the worker's calls.
  container->events().Clear();

  IStream* dispatch_stream = nullptr;
  IStream* browser_stream = nullptr;
  // Both streams are filled on the owning thread before the worker starts. The worker unmarshals
  // each stream once, and CoGetInterfaceAndReleaseStream releases it.
  ASSERT_EQ(::CoMarshalInterThreadInterfaceInStream(IID_IDispatch, container->browser(),
                                                    &dispatch_stream),
            S_OK);
  ASSERT_EQ(::CoMarshalInterThreadInterfaceInStream(IID_IWebBrowser2, container->browser(),
                                                    &browser_stream),
            S_OK);
  // The worker writes done, location and navigated; this thread reads the results only after join.
  std::atomic<bool> done = false;
  std::wstring location;
  HRESULT navigated = E_FAIL;
  // The inner block ends the proxies before the COM initializer, so both are released while COM is
  // still initialized on the worker.
  std::thread worker([&] {
    {
      const base::win::ScopedComInitializer com(COINIT_MULTITHREADED);
      ComPtr<IDispatch> dispatch;
      ComPtr<IWebBrowser2> browser;
      if (SUCCEEDED(::CoGetInterfaceAndReleaseStream(dispatch_stream, IID_IDispatch,
                                                     dispatch.PutVoid()))) {
        // LocationURL through IDispatch (DISPID 211), as a host's main thread reads it.
        DISPPARAMS none{};
        ScopedVariant value;
        if (SUCCEEDED(dispatch->Invoke(211, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                       &none, value.Get(), nullptr, nullptr))) {
          location = VariantText(value.Get()).value_or(L"");
        }
      }
      if (SUCCEEDED(::CoGetInterfaceAndReleaseStream(browser_stream, IID_IWebBrowser2,
                                                     browser.PutVoid()))) {
        ScopedVariant url;
        V_VT(url.Get()) = VT_BSTR;
        V_BSTR(url.Get()) = ::SysAllocString(ServerUrl(L"/standin/page3.html").c_str());
        VARIANT empty;
        ::VariantInit(&empty);
        navigated = browser->Navigate2(url.Get(), &empty, &empty, &empty, &empty);
      }
    }
    // Set only after COM is uninitialized, so the pump loop keeps serving the worker's final
    // releases.
    done = true;
  });
  // The calls are served on this thread's message loop.
  for (int i = 0; i < 500 && !done; ++i) PumpFor(20);
  // The loop above pumps for at most 500 × 20 ms = 10 s before joining.
  worker.join();
  EXPECT_EQ(location, ServerUrl(L"/standin/page2.html"));
  EXPECT_EQ(navigated, S_OK);
  // Navigate2 from the worker only starts the navigation, and the new document arrives on this
  // thread.
  EXPECT_TRUE(container->WaitForDocument(ServerUrl(L"/standin/page3.html")));
  container->Destroy();
}

}  // namespace
}  // namespace standin::test
