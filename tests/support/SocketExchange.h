#pragma once
// One exchange with a server over a loopback connection: the bytes sent as they are, the answer
// read until the server closes the connection, with a limit on how long the server may be silent.

#include <chrono>
#include <string>
#include <string_view>

namespace quill::test {

// Appended to an answer when the server neither sent nor closed within the wait.
inline constexpr std::string_view SilenceMark = "<timeout>";

// Sends bytes on fd (stopping when the server no longer takes them), reads until the server
// closes, then closes fd. SilenceMark is appended when nothing came for `silence`.
std::string SendAndReadUntilClose(int fd, std::string_view bytes,
                                  std::chrono::milliseconds silence = std::chrono::seconds(10));

// The same on a new connection to 127.0.0.1:port; throws when nothing there takes it.
std::string ExchangeUntilClose(int port, std::string_view bytes,
                               std::chrono::milliseconds silence = std::chrono::seconds(10));

}  // namespace quill::test
