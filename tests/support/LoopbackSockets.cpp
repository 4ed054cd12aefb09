#include "support/LoopbackSockets.h"

#include <arpa/inet.h>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace quill::test {

sockaddr_in LoopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    // Binding to port 0 lets the kernel pick a free port, read back by getsockname; the socket is
    // closed before returning, so nothing listens there afterwards.
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (fd >= 0) close(fd);
    if (!bound) throw std::runtime_error("no port from the kernel");
    return ntohs(address.sin_port);
}

int ConnectLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = LoopbackAddress(port);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

bool ViewerAnswers(int port) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) return false;
    // Two-second send and receive timeouts keep a silent server from blocking the check.
    timeval wait{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    const std::string request = "GET /navigation_bar/navigate.h HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nConnection: close\r\n\r\n";
    std::string answer;
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; a partial send
    // counts as no answer.
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[64];
        // Only the first 12 bytes are needed, enough for the version and status code; the loop
        // stops at end of stream or a timeout.
        ssize_t n = 0;
        while (answer.size() < 12 && (n = recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, n);
    }
    close(fd);
    // "HTTP/1.1 2xx"
    return answer.size() >= 12 && answer.compare(0, 5, "HTTP/") == 0 && answer[9] == '2';
}

}  // namespace quill::test
