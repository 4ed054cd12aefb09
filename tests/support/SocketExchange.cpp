/*
 * Sends bytes on a socket and collects the answer until the peer closes, with socket timeouts
 * setting how long the peer may stay silent.
 */
#include "support/SocketExchange.h"

#include "support/LoopbackSockets.h"

#include <cerrno>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace quill::test {

std::string SendAndReadUntilClose(int fd, std::string_view bytes, std::chrono::milliseconds silence) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(silence).count();
    // For a silence of 1500 ms this is 1 s and 500000 µs; both timeouts use it, so a stalled send
    // and a silent peer are each limited.
    timeval wait{static_cast<time_t>(micros / 1000000), static_cast<suseconds_t>(micros % 1000000)};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    for (std::size_t sent = 0; sent < bytes.size();) {
        // With MSG_NOSIGNAL a write to a closed peer fails with an error instead of raising
        // SIGPIPE; any error or timeout stops the sending, and the answer is read all the same.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    std::string answer;
    char buffer[65536];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) != 0;) {
        if (n < 0) {
            // Only a timeout adds SilenceMark; any other error ends the answer as it stands.
            if (errno == EAGAIN || errno == EWOULDBLOCK) answer += SilenceMark;
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return answer;
}

std::string ExchangeUntilClose(int port, std::string_view bytes, std::chrono::milliseconds silence) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) throw std::runtime_error("cannot connect to port " + std::to_string(port));
    return SendAndReadUntilClose(fd, bytes, silence);
}

}  // namespace quill::test
