#pragma once
// Loopback sockets for the tests and benchmarks of the page server: a port the kernel chose,
// the address 127.0.0.1:port, a plain TCP connection to it, and whether a viewer answers there.

#include <netinet/in.h>

namespace quill::test {

// 127.0.0.1:port.
sockaddr_in LoopbackAddress(int port);

// A port the kernel chose that nothing listens on just now: where a port search starts, so that
// nothing depends on which ports other programs hold. Throws when the kernel gives none.
int FreeLoopbackPort();

// A new connection to 127.0.0.1:port, close-on-exec; -1 when nothing there takes it.
int ConnectLoopback(int port);

// True when an ebook's page server on 127.0.0.1:port answers GET "/navigation_bar/navigate.h"
// with a success status within two seconds.
bool ViewerAnswers(int port);

}  // namespace quill::test
