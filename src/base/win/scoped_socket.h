// A Windows socket, closed by closesocket. Users link ws2_32 and start Winsock themselves.
#ifndef TESSEL_BASE_WIN_SCOPED_SOCKET_H_
#define TESSEL_BASE_WIN_SCOPED_SOCKET_H_

#include <winsock2.h>

#include "base/win/scoped_generic.h"

namespace base::win {

struct SocketTraits {
  using Handle = SOCKET;
  static Handle Invalid() noexcept { return INVALID_SOCKET; }
  static bool IsValid(Handle socket) noexcept { return socket != INVALID_SOCKET; }
  static void Close(Handle socket) noexcept { ::closesocket(socket); }
};

using ScopedSocket = ScopedGeneric<SocketTraits>;

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_SOCKET_H_
