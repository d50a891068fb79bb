#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace cab::test {

// A TCP connection to a server on this machine, speaking bytes rather than HTTP, from a loopback
// address of its choice (any of 127.0.0.0/8), so that one test can be several clients.
class RawConnection {
  public:
    RawConnection(int port, const std::string& from = "127.0.0.1");
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    [[nodiscard]] bool connected() const { return fd_ >= 0; }
    // False once the server no longer takes what is sent.
    bool send(std::string_view bytes);
    // What arrives until the server closes the connection, at most `bound` long; `closed` tells
    // whether it did.
    std::string readUntilClosed(bool& closed, std::chrono::milliseconds bound = std::chrono::seconds(10));
    // The status of the answer that arrives, 0 when none does within `bound`; the answer is kept.
    int status(std::chrono::milliseconds bound = std::chrono::seconds(10));
    [[nodiscard]] const std::string& received() const { return received_; }

  private:
    int fd_ = -1;
    std::string received_;
    bool closed_ = false;
};

}  // namespace cab::test
