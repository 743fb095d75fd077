// Owners of kernel handles for the stand-in control: the program's own owners under the names the
// control uses. Files and pipes fail as INVALID_HANDLE_VALUE, events and threads as null.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_SCOPED_HANDLE_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_SCOPED_HANDLE_H_

#include "base/win/scoped_handle.h"

namespace standin {

using ScopedFile = base::win::ScopedFileHandle;
using ScopedKernelHandle = base::win::ScopedHandle;

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_SCOPED_HANDLE_H_
