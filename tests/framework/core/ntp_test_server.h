// A loopback NTP server for tests: answers each request through a responder that builds the
// reply (or stays silent), and counts the requests it saw.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "platform/net/net.h"

namespace testing_support {

using NtpPacket = std::array<std::uint8_t, 48>;

inline void PutBigEndian32(NtpPacket& packet, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) packet[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// A well-formed server answer to request: version 4, server mode, stratum 2, the request's
// transmit field echoed as originate, and the given transmit time.
inline NtpPacket GoodReply(const NtpPacket& request, std::uint32_t seconds, std::uint32_t fraction) {
  NtpPacket reply{};
  reply[0] = (0 << 6) | (4 << 3) | 4;
  reply[1] = 2;
  for (int i = 0; i < 8; ++i) reply[24 + i] = request[40 + i];
  PutBigEndian32(reply, 32, seconds);  // receive time
  PutBigEndian32(reply, 40, seconds);
  PutBigEndian32(reply, 44, fraction);
  return reply;
}

class NtpTestServer {
public:
  using Responder = std::function<std::optional<std::vector<std::uint8_t>>(const NtpPacket& request)>;
  // Sends every datagram it returns, in order (a forged one before the answer, say).
  using Burst = std::function<std::vector<std::vector<std::uint8_t>>(const NtpPacket& request)>;

  explicit NtpTestServer(Responder responder)
      : NtpTestServer(Burst([responder = std::move(responder)](const NtpPacket& request) {
          std::vector<std::vector<std::uint8_t>> out;
          if (auto reply = responder(request)) out.push_back(std::move(*reply));
          return out;
        })) {}
  explicit NtpTestServer(Burst responder) : responder_(std::move(responder)) {
    socket_.Bind({0x7F000001, 0});
    socket_.SetReceiveTimeout(5);
    port_ = socket_.LocalEndpoint() ? socket_.LocalEndpoint()->port : 0;
    thread_ = std::thread([this] { Serve(); });
  }
  ~NtpTestServer() {
    stop_ = true;
    thread_.join();
  }
  NtpTestServer(const NtpTestServer&) = delete;
  NtpTestServer& operator=(const NtpTestServer&) = delete;

  int port() const { return port_; }
  int requests() const { return requests_.load(); }

  static Responder Silent() {
    return [](const NtpPacket&) { return std::optional<std::vector<std::uint8_t>>{}; };
  }
  static Responder Answering(std::uint32_t seconds, std::uint32_t fraction = 0) {
    return [seconds, fraction](const NtpPacket& request) {
      const NtpPacket reply = GoodReply(request, seconds, fraction);
      return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(reply.begin(), reply.end()));
    };
  }

private:
  void Serve() {
    while (!stop_) {
      NtpPacket request{};
      const auto got = socket_.Receive(request);
      if (got.status != platform::SocketStatus::Ok) continue;
      ++requests_;
      for (const auto& datagram : responder_(request)) socket_.SendTo(datagram, got.from);
    }
  }

  Burst responder_;
  platform::UdpSocket socket_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace testing_support
