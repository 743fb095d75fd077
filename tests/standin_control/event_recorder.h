// A DWebBrowserEvents2 sink for the tests' container: records every event with the arguments a
// host reads, in the order the control fired them, and lets a test answer the events that take
// answers (Cancel, ppDisp).
#ifndef TESSEL_TESTS_STANDIN_CONTROL_EVENT_RECORDER_H_
#define TESSEL_TESTS_STANDIN_CONTROL_EVENT_RECORDER_H_

#include <exdisp.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "com_class.h"
#include "com_ptr.h"

namespace standin::test {

struct RecordedEvent {
  DISPID id = 0;
  std::string name;
  UINT argument_count = 0;
  std::vector<VARTYPE> types;        // of the DISPPARAMS array, in its (reverse) order
  std::vector<VARTYPE> inner_types;  // for VT_BYREF|VT_VARIANT arguments, what they refer to
  ComPtr<IDispatch> frame;           // the frame argument, when the event has one
  std::wstring url;                  // URL argument (BeforeNavigate2, NavigateComplete2, ...)
  std::wstring text;                 // TitleChange, StatusTextChange, NewWindow3 context
  long number = 0;                   // NavigateError status, flags, command, state
  bool enable = false;               // CommandStateChange
};

class EventRecorder final : public ComClass<EventRecorder, IDispatch> {
 public:
  // journal: where a line per event goes, shared with the container's own calls.
  explicit EventRecorder(std::vector<std::string>& journal) : journal_(journal) {}

  // Runs for each event after it is recorded; may set Cancel or ppDisp through params.
  std::function<void(const RecordedEvent&, DISPPARAMS&)> on_event;
  [[nodiscard]] const std::vector<RecordedEvent>& events() const noexcept { return events_; }
  void Clear() { events_.clear(); }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                   EXCEPINFO*, UINT*) override;

 private:
  std::vector<std::string>& journal_;
  std::vector<RecordedEvent> events_;
};

[[nodiscard]] const char* EventName(DISPID id);
// Sets the Cancel argument of an event (VT_BYREF|VT_BOOL at index i of the array).
void SetCancel(DISPPARAMS& params, UINT index);

}  // namespace standin::test

#endif  // TESSEL_TESTS_STANDIN_CONTROL_EVENT_RECORDER_H_
