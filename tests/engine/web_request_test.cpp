// Web requests against a tiny server on the loopback address: answers, failures, timeouts, abandoning.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/routine.h"
#include "engine/web_request.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

/// A socket listening on 127.0.0.1 at a free port. Each connection it takes gets `reply` once its
/// request has arrived; with no reply it never answers, and notes when the client hangs up.
class LocalServer {
public:
  explicit LocalServer(std::string reply = {}) : reply_(std::move(reply)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system for a free port, and getsockname below finds out which one it gave.
    // Tests can then run side by side without fighting over a number.
    a.sin_port = 0;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 8) != 0)
      ADD_FAILURE() << "the test server could not listen";
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, when the socket is already listening. A client may connect as soon as the
    // constructor returns, even if the thread has not reached its loop yet.
    thread_ = std::thread([this] { Serve(); });
  }
  // The order matters: the flag ends the thread's loops, the join waits for that, and only then is
  // the socket closed, so the thread never polls a closed descriptor.
  ~LocalServer() {
    stop_ = true;
    thread_.join();
    ::close(listen_);
  }

  std::string Url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int Port() const { return port_; }
  // Counts connections that are over, as the number goes up after the socket is closed.
  int Served() const { return served_; }
  bool ClientHungUp() const { return hungUp_; }
  // Hands out a copy made under the lock, because the server thread may be writing the next
  // request.
  std::string LastRequest() const {
    std::lock_guard lock(mutex_);
    return lastRequest_;
  }

private:
  // Waits at most 10 ms, so that the loops calling it get back to checking stop_. A client hanging
  // up counts as readable too, and the recv that follows then reports the end.
  bool Readable(int fd) const {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 10) > 0;
  }
  // Takes one connection at a time. Without a reply it stays with its client until that one hangs
  // up or the server stops.
  void Serve() {
    while (!stop_) {
      if (!Readable(listen_)) continue;
      const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::string request;
      char buffer[4096];
      // A request may arrive in pieces, so they are gathered until the blank line that ends the
      // headers. The tests send only GET requests, which have no body to wait for.
      while (!stop_ && request.find("\r\n\r\n") == std::string::npos) {
        if (!Readable(fd)) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      {
        std::lock_guard lock(mutex_);
        // Stored before the reply goes out, so a test that has seen the answer can rely on finding
        // the request here.
        lastRequest_ = request;
      }
      // An empty reply selects the silent behaviour. MSG_NOSIGNAL makes a send to a departed
      // client return an error; otherwise the signal would end the whole test program.
      if (!reply_.empty()) {
        ::send(fd, reply_.data(), reply_.size(), MSG_NOSIGNAL);
      } else {
        while (!stop_) {
          if (!Readable(fd)) continue;
          // Zero means the client closed its side and a negative value that the connection broke;
          // both count as hanging up. Further bytes are read and dropped.
          if (::recv(fd, buffer, sizeof buffer, 0) <= 0) {
            hungUp_ = true;
            break;
          }
        }
      }
      ::close(fd);
      // Reached after the close, which is also what marks the end of a body sent without a length.
      ++served_;
    }
  }

  std::string reply_;
  int listen_ = -1;
  int port_ = 0;
  // Atomic because the test's thread and the server's thread both use them without the mutex.
  std::atomic<bool> stop_{false}, hungUp_{false};
  std::atomic<int> served_{0};
  // Mutable so that the const LastRequest can lock it.
  mutable std::mutex mutex_;
  std::string lastRequest_;
  std::thread thread_;
};

/// Polls `done` every few milliseconds for up to `limit`; whether it came true.
template <class F>
bool Eventually(F done, std::chrono::milliseconds limit = 5000ms) {
  const auto until = Clock::now() + limit;
  while (!done()) {
    // The condition is tested before the clock, and once more after the last sleep, so something
    // that came true right at the limit still counts.
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---- answers -------------------------------------------------------------------------------------

struct AnswerCase {
  std::string name;
  std::string reply;  // what the server sends back, verbatim
  bool success;
  int status;
  std::string body;
  std::string error;  // a part of the error text; "" for none
};

TEST(WebRequestAnswers, TheServersReplyBecomesTheResult) {
  // The chunked body joins pieces of 5 and 6 bytes into the 11 of "hello world". The reply cut
  // short promises 10 bytes and sends 3: its status is kept, but the partial body is not handed
  // out. An interim 100 is skipped in favour of the 204 behind it.
  const std::vector<AnswerCase> cases = {
      {"ok with a length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true, 200, "hello", ""},
      {"server error", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops", false, 500, "oops",
       "HTTP 500 Internal Server Error"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", true,
       200, "hello world", ""},
      {"body until the server closes", "HTTP/1.0 200 OK\r\n\r\nuntil close", true, 200, "until close", ""},
      {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n", true, 204, "", ""},
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false, 200, "", "cut short"},
      {"not http", "hello there\r\n\r\n", false, 0, "", "Malformed response"},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    LocalServer server(c.reply);
    eng::WebRequest req(server.Url("/news?lang=en"), 5);
    ASSERT_TRUE(Eventually([&] { return req.IsDone(); }));
    EXPECT_EQ(req.Success(), c.success);
    EXPECT_EQ(req.Status(), c.status);
    EXPECT_EQ(req.Body(), c.body);
    if (c.error.empty()) EXPECT_EQ(req.Error(), "");
    else EXPECT_TRUE(Contains(req.Error(), c.error)) << req.Error();
    // The path and query must reach the server unchanged, and the Host header below has to include
    // the port because it is not the default one.
    EXPECT_TRUE(server.LastRequest().starts_with("GET /news?lang=en HTTP/1.1\r\n")) << server.LastRequest();
    EXPECT_TRUE(Contains(server.LastRequest(), "\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"));
  }
}

// ---- failures ------------------------------------------------------------------------------------

struct RefusedCase {
  std::string name;
  std::string url;
  double timeout;
  std::string error;  // a part of the error text
};

TEST(WebRequestFailures, AddressesItCannotFetchFailAtOnce) {
  // None of these needs a listening server, as the request must give up before it connects. 70000
  // is above 65535, the highest port there is.
  const std::vector<RefusedCase> cases = {
      {"https", "https://127.0.0.1/", 5, "https is not supported"},
      {"other scheme", "ftp://127.0.0.1/file", 5, "Not a web address"},
      {"no host", "http:///path", 5, "Not a web address"},
      {"a space", "http://127.0.0.1/a b", 5, "Not a web address"},
      {"port out of range", "http://127.0.0.1:70000/", 5, "Bad port"},
      {"port not a number", "http://127.0.0.1:http/", 5, "Bad port"},
      {"no time to run", "http://127.0.0.1/", 0, "Timed out"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    eng::WebRequest req(c.url, c.timeout);
    // Checked without waiting: the constructor alone must have settled the result.
    ASSERT_TRUE(req.IsDone());
    EXPECT_FALSE(req.Success());
    // Status 0 stands for no HTTP answer at all, unlike the reply cut short, which keeps its 200.
    EXPECT_EQ(req.Status(), 0);
    EXPECT_TRUE(Contains(req.Error(), c.error)) << req.Error();
  }
}

TEST(WebRequestFailures, ARefusedPortReportsTheConnectError) {
  int port = 0;
  {
    LocalServer gone;  // a port that was free a moment ago and has nobody listening now
    port = gone.Port();
  }
  eng::WebRequest req("http://127.0.0.1:" + std::to_string(port) + "/", 5);
  // The address is well formed, so this failure only shows once a connection has been tried, and
  // the test has to wait for it.
  ASSERT_TRUE(Eventually([&] { return req.IsDone(); }));
  EXPECT_FALSE(req.Success());
  EXPECT_EQ(req.Status(), 0);
  EXPECT_TRUE(Contains(req.Error(), "Could not connect to 127.0.0.1:" + std::to_string(port))) << req.Error();
}

TEST(WebRequestFailures, ASilentServerTimesOut) {
  // This server accepts the connection and reads the request, so the time runs out while waiting
  // for the answer and not while connecting.
  LocalServer silent;
  eng::WebRequest req(silent.Url(), 1);
  EXPECT_FALSE(req.IsDone());
  EXPECT_EQ(req.Error(), "");  // nothing to read before the result is in
  ASSERT_TRUE(Eventually([&] { return req.IsDone(); }));
  EXPECT_FALSE(req.Success());
  EXPECT_EQ(req.Status(), 0);
  EXPECT_TRUE(req.Error().starts_with("Timed out after 1 s")) << req.Error();
  EXPECT_TRUE(Eventually([&] { return silent.ClientHungUp(); }));  // the worker let go of its socket
}

// ---- abandoning ----------------------------------------------------------------------------------

/// Holds every name lookup until released, as a resolver that hangs would.
struct StalledLookup {
  struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int waiting = 0;
  };
  // Shared with the hook, so a worker still waiting at the gate keeps it alive after this object
  // is gone.
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  StalledLookup() {
    eng::WebRequest::SetNameLookupHook([g = gate](const std::string&) {
      std::unique_lock lock(g->m);
      ++g->waiting;
      // Waiting gives up the lock, which lets Waiting and Release take it meanwhile. Once open,
      // the gate stays open, and a lookup that arrives late passes straight through.
      g->cv.wait(lock, [&] { return g->open; });
    });
  }
  ~StalledLookup() {
    // The hook is removed before the gate opens, so later requests look names up as usual while
    // the held ones are let go.
    eng::WebRequest::SetNameLookupHook(nullptr);
    Release();
  }
  void Release() {
    std::lock_guard lock(gate->m);
    gate->open = true;
    gate->cv.notify_all();
  }
  int Waiting() {
    std::lock_guard lock(gate->m);
    return gate->waiting;
  }
};

TEST(WebRequestAbandoning, AHungNameLookupTimesOutAndTheLateWorkerTouchesNothingFreed) {
  LocalServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  StalledLookup lookup;
  auto req = std::make_unique<eng::WebRequest>(server.Url(), 0.2);
  // Makes sure the worker is inside the lookup before the time runs out; otherwise the test might
  // never reach the case it is about.
  ASSERT_TRUE(Eventually([&] { return lookup.Waiting() == 1; }));
  // The gate is still shut here, so the timeout has to be noticed without the worker's help.
  ASSERT_TRUE(Eventually([&] { return req->IsDone(); }));
  EXPECT_TRUE(req->Error().starts_with("Timed out after 0.2 s")) << req->Error();
  // Freed before the release on purpose, so that the worker wakes up when its request no longer
  // exists.
  req.reset();
  lookup.Release();  // the lookup returns long after anyone cared
  // The worker runs on to its end on its own state; it must not reach the server either.
  ASSERT_TRUE(Eventually([] { return eng::WebRequest::WorkersRunning() == 0; }));
  // Means something only after the count of workers has reached zero. Checked earlier, it could
  // pass just because the worker had not got that far.
  EXPECT_EQ(server.Served(), 0);
}

TEST(WebRequestAbandoning, DestroyingARunningRequestDoesNotWaitForIt) {
  LocalServer silent;
  auto req = std::make_unique<eng::WebRequest>(silent.Url(), 60);
  // Once the server holds the request, the worker is known to be in the middle of waiting for an
  // answer.
  ASSERT_TRUE(Eventually([&] { return !silent.LastRequest().empty(); }));
  const auto before = Clock::now();
  req.reset();
  EXPECT_LT(Clock::now() - before, 1s);  // against a minute's timeout
  // Eventually gives up after five seconds, so the socket must be closed because of the
  // destruction and not by the 60 second timeout.
  EXPECT_TRUE(Eventually([&] { return silent.ClientHungUp(); }));
}

// ---- in the frame loop ---------------------------------------------------------------------------

/// Fetches `url` in a routine and keeps what came back.
class Fetcher : public eng::Component {
  ENG_TYPE(Fetcher, eng::Component)
  std::string url;
  // -1 means nothing has come back yet. A failed request can give 0, so 0 could not serve as the
  // mark.
  int status = -1;
  std::string body;
  // Runs in a frame and not inside Add, which leaves the tests time to set url after adding the
  // component.
  void OnStart() override { StartRoutine(Fetch()); }
  eng::Routine Fetch() {
    // The request lives in the routine's own state, so destroying the routine destroys the request
    // too. That also keeps the reference in the condition below valid for as long as it is waited
    // on.
    eng::WebRequest req(url, 5);
    co_await eng::Wait::Until([&] { return req.IsDone(); });
    // The body follows with no wait in between, so a test that sees the status change between
    // frames finds the body filled in as well.
    status = req.Status();
    body = req.Body();
  }
  static void Describe(eng::TypeBuilder<Fetcher>&) {}
};

class WebRequestFrames : public EngineTest {
public:
  /// Runs frames a few real milliseconds apart until `done` or about five seconds.
  template <class F>
  bool FramesUntil(F done) {
    // Each check runs one frame of a sixtieth of a second in game time. The short sleeps of
    // Eventually give the network real time to answer.
    return Eventually([&] {
      rt().Frame(1.0 / 60.0);
      return done();
    });
  }
};

TEST_F(WebRequestFrames, ARoutineWaitsForTheAnswerWithoutHoldingTheFrame) {
  LocalServer server("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nyes");
  Fetcher& f = rt().CreateObject("F").Add<Fetcher>();
  f.url = server.Url();
  ASSERT_TRUE(FramesUntil([&] { return f.status != -1; }));
  EXPECT_EQ(f.status, 200);
  EXPECT_EQ(f.body, "yes");
}

TEST_F(WebRequestFrames, ARoutineStoppedMidRequestLeavesTheFrameLoopRunning) {
  LocalServer silent;
  eng::SceneObject& o = rt().CreateObject("F");
  Fetcher& f = o.Add<Fetcher>();
  f.url = silent.Url();
  ASSERT_TRUE(FramesUntil([&] { return !silent.LastRequest().empty(); }));
  // The server has the request but will not answer, so the routine is stopped in the middle of its
  // wait.
  rt().Destroy(&o);  // the routine and the request in it go with the object
  Frames(2);
  // The hang-up shows that the request inside the stopped routine was really destroyed.
  EXPECT_TRUE(Eventually([&] { return silent.ClientHungUp(); }));
}

TEST_F(WebRequestFrames, TheCallbackRunsOnceInTheFrameLoopAndMayFreeTheRequest) {
  LocalServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  auto req = std::make_unique<eng::WebRequest>(server.Url(), 5);
  int calls = 0, status = 0;
  std::thread::id ranOn;
  // The result is copied out before the reset, because r refers to the very request that the reset
  // frees.
  req->OnDone(rt(), [&](eng::WebRequest& r) {
    ++calls;
    status = r.Status();
    ranOn = std::this_thread::get_id();
    req.reset();
  });
  ASSERT_TRUE(Eventually([&] { return req->IsDone(); }));
  EXPECT_EQ(calls, 0);  // done, but handed over only by the frame loop
  Frames(1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(status, 200);
  // Frames runs on the test's thread, so the callback must not have been called from the worker.
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_FALSE(req);
  // Further frames must not call it again, although the request was freed during its own callback.
  Frames(2);
  EXPECT_EQ(calls, 1);
}

TEST_F(WebRequestFrames, NoCallbackForARequestDestroyedFirstOrAfterTheRuntimeEnds) {
  LocalServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  int calls = 0;
  {
    eng::WebRequest gone(server.Url(), 5);
    gone.OnDone(rt(), [&](eng::WebRequest&) { ++calls; });
    // The answer is in, but no frame has run, so the callback is still waiting when the request
    // goes out of scope.
    ASSERT_TRUE(Eventually([&] { return gone.IsDone(); }));
  }
  Frames(2);
  EXPECT_EQ(calls, 0);

  eng::WebRequest outlives(server.Url(), 5);
  outlives.OnDone(rt(), [&](eng::WebRequest&) { ++calls; });
  MakeRuntime();  // the first runtime ends with the callback still waiting
  ASSERT_TRUE(Eventually([&] { return outlives.IsDone(); }));
  // These frames belong to the new runtime, which must not inherit the callback. The request
  // itself does not depend on a runtime and still succeeds.
  Frames(2);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(outlives.Success());
}

}  // namespace
}  // namespace enginetest
