// Fuzzes the http reader: a local server answers one GET with the input's bytes (in two sends,
// split where the first byte says, so a response may arrive cut anywhere) and closes. Any answer
// must end the request with a result, never crash, hang or keep more than the body cap.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "engine/log.h"
#include "engine/web_request.h"

namespace {
int listener = -1;
int port = 0;

void Serve(const uint8_t* data, size_t size) {
  pollfd p{listener, POLLIN, 0};
  if (poll(&p, 1, 2000) <= 0) return;
  const int fd = accept(listener, nullptr, nullptr);
  if (fd < 0) return;
  // Reads the request head first, as a server would, so the answer never races the request.
  std::string request;
  char buffer[1024];
  while (request.find("\r\n\r\n") == std::string::npos) {
    pollfd q{fd, POLLIN, 0};
    if (poll(&q, 1, 2000) <= 0) break;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  const size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  if (cut > 0) (void)send(fd, data, cut, MSG_NOSIGNAL);
  if (size > cut) (void)send(fd, data + cut, size - cut, MSG_NOSIGNAL);
  close(fd);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::log::SetEcho(false);
  listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 4) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    std::perror("http fuzz: no local server");
    return 1;
  }
  port = ntohs(a.sin_port);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (port == 0) return 0;
  std::thread server(Serve, data, size);
  {
    eng::WebRequest request("http://127.0.0.1:" + std::to_string(port) + "/fuzz", 5);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!request.IsDone()) {
      if (std::chrono::steady_clock::now() > until) {
        std::fprintf(stderr, "http fuzz: the request never ended\n");
        __builtin_trap();
      }
      std::this_thread::yield();
    }
    if (request.Body().size() > eng::WebRequest::kMaxBodyBytes) __builtin_trap();
    (void)request.Success();
    (void)request.Status();
  }
  server.join();
  return 0;
}
