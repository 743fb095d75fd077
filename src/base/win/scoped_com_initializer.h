// A thread's COM or OLE initialisation for the length of a scope. The uninitialisation runs only
// when the initialisation succeeded (S_OK or S_FALSE): a failed one, such as RPC_E_CHANGED_MODE on
// a thread already in the other apartment kind, took no reference to give back. Bound to the
// thread that made it, so it neither copies nor moves.
#ifndef TESSEL_BASE_WIN_SCOPED_COM_INITIALIZER_H_
#define TESSEL_BASE_WIN_SCOPED_COM_INITIALIZER_H_

#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>
#include <ole2.h>

namespace base::win {

// Traits give the pair of calls:
//   static HRESULT Initialize(Args...) noexcept;
//   static void Uninitialize() noexcept;
template <class Traits>
class ScopedInitialization {
 public:
  template <class... Args>
  explicit ScopedInitialization(Args... args) noexcept : result_(Traits::Initialize(args...)) {}
  ScopedInitialization(const ScopedInitialization&) = delete;
  ScopedInitialization& operator=(const ScopedInitialization&) = delete;
  ~ScopedInitialization() {
    if (Succeeded()) Traits::Uninitialize();
  }

  [[nodiscard]] HRESULT result() const noexcept { return result_; }
  [[nodiscard]] bool Succeeded() const noexcept { return SUCCEEDED(result_); }

 private:
  const HRESULT result_;
};

struct OleInitTraits {
  static HRESULT Initialize() noexcept { return ::OleInitialize(nullptr); }
  static void Uninitialize() noexcept { ::OleUninitialize(); }
};

struct ComInitTraits {
  // model: COINIT_APARTMENTTHREADED or COINIT_MULTITHREADED, with any other COINIT flags.
  static HRESULT Initialize(DWORD model) noexcept { return ::CoInitializeEx(nullptr, model); }
  static void Uninitialize() noexcept { ::CoUninitialize(); }
};

// OleInitialize: a single-threaded apartment with OLE (drag and drop, the clipboard, in-place
// activation) set up, as a control thread needs.
using ScopedOleInitializer = ScopedInitialization<OleInitTraits>;
// CoInitializeEx with the given apartment model.
using ScopedComInitializer = ScopedInitialization<ComInitTraits>;

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_COM_INITIALIZER_H_
