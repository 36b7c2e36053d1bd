// The http GET worker: name lookup, connect, send and read on a detached thread, handed back by a shared state.
#include "engine/web_request.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/platform.h"
#include "engine/runtime.h"

namespace eng {

namespace {
using Clock = std::chrono::steady_clock;

// How often a waiting worker looks up to see whether its request was abandoned.
constexpr int kSliceMs = 50;

// The defaults describe a failure with no status, so an error path has only to fill in the error
// text.
struct Result {
  bool success = false;
  int status = 0;
  std::string error;
  std::string body;
};

// Never destroyed: a worker still running as the process exits may yet read them.
std::atomic<int> workersRunning{0};  // worker threads started and not yet ended

// Guards LookupHook(), which worker threads read while another thread may be replacing it.
std::mutex& HookMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::function<void(const std::string&)>& LookupHook() {
  static auto* hook = new std::function<void(const std::string&)>;
  return *hook;
}

// Stream formatting keeps the number short: 2.5 gives "2.5", where std::to_string would give
// "2.500000".
std::string SecondsText(double seconds) {
  std::ostringstream s;
  s << seconds;
  return s.str();
}

// The defaults for port and path stand when the address names neither.
struct Target {
  std::string host;        // without the brackets of an IPv6 literal
  std::string port = "80";
  std::string hostHeader;  // as the Host header carries it
  std::string path = "/";
};

/// Splits an http address; false with `error` set for anything this request cannot fetch.
bool ParseTarget(const std::string& url, Target& t, std::string& error) {
  if (!platform::IsWebAddress(url)) {
    error = "Not a web address: \"" + url + "\"";
    return false;
  }
  std::string lower = url.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.rfind("https://", 0) == 0) {
    error = "https is not supported (this build has no TLS): " + url;
    return false;
  }
  std::string rest = url.substr(7);
  // The fragment is not part of an http request. Without a '#', find gives npos and the whole
  // string stays.
  rest = rest.substr(0, rest.find('#'));
  const size_t end = rest.find_first_of("/?");
  std::string authority = rest.substr(0, end);
  if (end != std::string::npos) t.path = rest[end] == '?' ? "/" + rest.substr(end) : rest.substr(end);
  // User information before the '@' is dropped here, ahead of hostHeader, so it does not reach the
  // Host header.
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  t.hostHeader = authority;

  std::string portText;
  // An IPv6 literal has colons of its own, so the port is looked for only after the ']':
  // "[::1]:8080" gives host "::1", port "8080" and the header "[::1]:8080".
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) {
      error = "Malformed address (unclosed '['): " + url;
      return false;
    }
    t.host = authority.substr(1, close - 1);
    const std::string after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') {
        error = "Malformed address: " + url;
        return false;
      }
      portText = after.substr(1);
    }
  } else {
    const size_t colon = authority.find(':');
    t.host = authority.substr(0, colon);
    if (colon != std::string::npos) portText = authority.substr(colon + 1);
  }
  if (t.host.empty()) {
    error = "No host in address: " + url;
    return false;
  }
  if (!portText.empty()) {
    // At most five digits keeps std::stol from overflowing. "99999" passes here and fails the
    // range check; non-digits become 0 and fail it too.
    const bool digits = portText.size() <= 5 && std::all_of(portText.begin(), portText.end(), [](unsigned char c) { return std::isdigit(c); });
    const long port = digits ? std::stol(portText) : 0;
    if (port < 1 || port > 65535) {
      error = "Bad port \"" + portText + "\" in address: " + url;
      return false;
    }
    // Writing the number back normalizes leading zeros, so "0080" becomes "80". An empty port, as
    // in "host:", keeps the default.
    t.port = std::to_string(port);
  }
  return true;
}

/// Closes the socket whichever way the worker leaves.
struct Socket {
  // -1 means no descriptor is owned. Ownership is passed on by swapping fd, since a copy would
  // close the same descriptor twice.
  int fd = -1;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

/// Decodes a chunked body. Returns true when the final chunk was seen (trailers skipped); false
/// while more is needed. `malformed` reports a body that can never decode.
bool Dechunk(const std::string& raw, std::string& out, bool& malformed) {
  // Each call decodes from the start, so what an earlier, incomplete attempt left must go.
  // "4\r\nWiki\r\n0\r\n\r\n" appends "Wiki", moves on to offset 9, reads size 0 and returns true.
  out.clear();
  size_t at = 0;
  while (true) {
    const size_t eol = raw.find("\r\n", at);
    if (eol == std::string::npos) return false;
    std::string sizeText = raw.substr(at, eol - at);
    // A chunk size may be followed by extensions after a ';', which are ignored.
    sizeText = sizeText.substr(0, sizeText.find(';'));
    size_t size = 0;
    try {
      size_t used = 0;
      size = std::stoul(sizeText, &used, 16);
      if (used == 0) throw std::invalid_argument("size");
    } catch (const std::exception&) {
      malformed = true;
      return false;
    }
    // Checked before the size is used in a sum, so at + size + 2 below cannot wrap around.
    if (size > WebRequest::kMaxBodyBytes) {
      malformed = true;
      return false;
    }
    at = eol + 2;
    // Starts two bytes back so that the line end of the zero size counts as the first half of the
    // blank line when there are no trailers.
    if (size == 0) return raw.find("\r\n\r\n", at - 2) != std::string::npos;
    // The 2 is the line end behind the chunk's data; the chunk is taken only once that has arrived
    // as well.
    if (raw.size() < at + size + 2) return false;
    out.append(raw, at, size);
    at += size + 2;
  }
}
}  // namespace

// Owned jointly by the request and its worker, so it lives until both have let go. The first
// outcome stored wins, be it the worker's answer, a failure in the constructor or the timeout
// found by Done().
struct WebRequest::Shared {
  std::mutex mutex;
  bool done = false;  // under mutex; once set, result no longer changes
  Result result;
  std::atomic<bool> abandoned{false};
  // The deadline and timeoutSeconds are set before the worker starts and only read afterwards, so
  // they need no lock.
  Clock::time_point deadline;
  double timeoutSeconds = 0;

  /// Hands `r` over unless a result is in already. Returns whether it was taken.
  bool Finish(Result r) {
    std::lock_guard lock(mutex);
    if (done) return false;
    result = std::move(r);
    done = true;
    return true;
  }
  bool Done() {
    std::lock_guard lock(mutex);
    // Whoever asks settles the timeout, so a request ends on time even while its worker is stuck
    // in a name lookup. The worker's late result is then refused by Finish.
    if (!done && Clock::now() >= deadline) {
      result = {};
      result.error = "Timed out after " + SecondsText(timeoutSeconds) + " s";
      done = true;
    }
    return done;
  }
  /// The worker stops when nobody waits for it any more.
  bool Over() { return abandoned.load(std::memory_order_relaxed) || Clock::now() >= deadline; }
};

namespace {
using Shared = WebRequest::Shared;

// Gives the time to the deadline, capped at one slice: 3 s left gives 50, 20 ms left gives 20, a
// passed deadline gives 0.
int MsLeft(const Shared& s) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(s.deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, kSliceMs));
}

/// Waits for `events` on `fd` in short slices; false when the request is over first.
bool WaitFor(Shared& s, int fd, short events) {
  while (!s.Over()) {
    pollfd p{fd, events, 0};
    // At least 1 ms, because a timeout of 0 would make poll return at once and the loop spin
    // through the last fraction of a millisecond.
    const int n = ::poll(&p, 1, std::max(1, MsLeft(s)));
    // Errors and hang-ups on the socket count as ready too; the caller's next socket call finds
    // out which it was.
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;  // let the next call report the error
  }
  return false;
}

// Runs on the worker thread from lookup to finished result. Each wait goes through WaitFor, so
// both the deadline and an abandoned request end it. Failures come back as a Result with its error
// set.
Result Fetch(Shared& s, const Target& t) {
  Result r;
  auto timedOut = [&](const std::string& doing) {
    r.error = "Timed out after " + SecondsText(s.timeoutSeconds) + " s " + doing;
    return r;
  };

  std::function<void(const std::string&)> hook;
  {
    std::lock_guard lock(HookMutex());
    // Copied so that the hook runs without the lock; a hook that calls SetNameLookupHook would
    // otherwise deadlock.
    hook = LookupHook();
  }
  if (hook) hook(t.host);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int looked = ::getaddrinfo(t.host.c_str(), t.port.c_str(), &hints, &found);
  // getaddrinfo blocks and cannot be interrupted, so the deadline is looked at only once it
  // returns. The list has no owner yet and is freed by hand here.
  if (s.Over()) {
    if (found) ::freeaddrinfo(found);
    return timedOut("looking up " + t.host);
  }
  if (looked != 0) {
    r.error = "Name lookup failed for " + t.host + ": " + ::gai_strerror(looked);
    return r;
  }
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, ::freeaddrinfo);

  // Connect to the first address that answers.
  Socket sock;
  std::string connectError = "no address";
  for (addrinfo* a = addresses.get(); a && sock.fd < 0; a = a->ai_next) {
    Socket attempt;
    // Non-blocking, so that connect, send and recv return at once and the waiting is left to
    // WaitFor.
    attempt.fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (attempt.fd < 0) {
      connectError = std::strerror(errno);
      continue;
    }
    int err = ::connect(attempt.fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    if (err == EINPROGRESS) {
      if (!WaitFor(s, attempt.fd, POLLOUT)) return timedOut("connecting to " + t.hostHeader);
      socklen_t len = sizeof err;
      // A writable socket only says that the attempt has ended; SO_ERROR says how. It overwrites
      // EINPROGRESS in err with 0 on success.
      if (::getsockopt(attempt.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    }
    if (err != 0) {
      connectError = std::strerror(err);
      continue;
    }
    // Hands the descriptor to sock and leaves -1 in attempt, whose destructor would otherwise
    // close the new connection.
    std::swap(sock.fd, attempt.fd);
  }
  if (sock.fd < 0) {
    r.error = "Could not connect to " + t.hostHeader + ": " + connectError;
    return r;
  }

  // With "Connection: close" the server ends the connection after its answer, which marks the end
  // of a body that has neither length nor chunks.
  const std::string request = "GET " + t.path + " HTTP/1.1\r\nHost: " + t.hostHeader +
                              "\r\nUser-Agent: zevdrive\r\nAccept: */*\r\nConnection: close\r\n\r\n";
  for (size_t sent = 0; sent < request.size();) {
    // send may take only part of the request, hence the offset. MSG_NOSIGNAL turns a connection
    // closed by the peer into an error instead of a SIGPIPE that could end the process.
    const ssize_t n = ::send(sock.fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n >= 0) {
      sent += static_cast<size_t>(n);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      if (!WaitFor(s, sock.fd, POLLOUT)) return timedOut("sending to " + t.hostHeader);
    } else {
      r.error = "Could not send to " + t.hostHeader + ": " + std::strerror(errno);
      return r;
    }
  }

  // Read until the response is complete: by its length, its last chunk, or the server closing.
  std::string data;
  // Stays npos until the whole head has arrived; afterwards it is the offset of the body in data.
  size_t bodyAt = std::string::npos;
  // -1 stands for no usable Content-Length.
  long long length = -1;
  bool chunked = false, noBody = false, complete = false;
  std::string reason;
  char buffer[16384];
  // Returns false only for a malformed status line. True may also mean that the head is still
  // incomplete, so callers check bodyAt.
  auto parseHead = [&]() -> bool {
    while (bodyAt == std::string::npos) {
      const size_t end = data.find("\r\n\r\n");
      if (end == std::string::npos) return true;
      std::istringstream head(data.substr(0, end));
      std::string line;
      std::getline(head, line);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Fixed positions: in "HTTP/1.1 200 OK" index 8 is the space, 9 to 11 are the status digits
      // and the reason starts at 13.
      if (line.rfind("HTTP/", 0) != 0 || line.size() < 12 || line[8] != ' ' ||
          !std::isdigit(static_cast<unsigned char>(line[9])) || !std::isdigit(static_cast<unsigned char>(line[10])) ||
          !std::isdigit(static_cast<unsigned char>(line[11]))) {
        r.error = "Malformed response from " + t.hostHeader;
        return false;
      }
      r.status = std::stoi(line.substr(9, 3));
      reason = line.size() > 13 ? line.substr(13) : "";
      if (r.status >= 100 && r.status < 200) {  // an interim answer: the real one follows
        // Removes the interim head and goes round again, as the final head may already be in data.
        data.erase(0, end + 4);
        r.status = 0;
        continue;
      }
      while (std::getline(head, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon), value = line.substr(colon + 1);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        value.erase(0, value.find_first_not_of(" \t"));
        // Lowered so that "Chunked" matches as well. Only the two headers below are used, and
        // neither depends on case.
        std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name == "content-length") {
          try {
            length = std::stoll(value);
          } catch (const std::exception&) {
            length = -1;
          }
        } else if (name == "transfer-encoding" && value.find("chunked") != std::string::npos) {
          chunked = true;
        }
      }
      // These two statuses never carry a body, whatever their headers say.
      noBody = r.status == 204 || r.status == 304;
      bodyAt = end + 4;
    }
    return true;
  };
  bool malformed = false;
  while (!complete) {
    const ssize_t n = ::recv(sock.fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      data.append(buffer, static_cast<size_t>(n));
      if (!parseHead()) return r;
      if (bodyAt != std::string::npos) {
        const size_t have = data.size() - bodyAt;
        // Bounds the memory a server can make the worker use. A chunked body gets 64 KiB on top
        // because its size lines count in have.
        if (have > WebRequest::kMaxBodyBytes + (chunked ? 64 * 1024 : 0)) {
          r.error = "Response from " + t.hostHeader + " too large (over " + std::to_string(WebRequest::kMaxBodyBytes) + " bytes)";
          return r;
        }
        // Chunked framing takes precedence over a length. A finished chunked body ends in a line
        // end, so decoding is tried only then and not after every read. With neither framing,
        // complete stays false and the close ends the loop.
        if (noBody) complete = true;
        else if (chunked) complete = data.size() >= 2 && data.compare(data.size() - 2, 2, "\r\n") == 0 &&
                                     Dechunk(data.substr(bodyAt), r.body, malformed);
        else if (length >= 0) complete = have >= static_cast<size_t>(length);
        if (malformed) {
          r.error = "Malformed chunked response from " + t.hostHeader;
          return r;
        }
      }
    } else if (n == 0) {
      // The server has closed; the checks below decide whether what has arrived is a whole
      // response.
      break;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      if (!WaitFor(s, sock.fd, POLLIN)) return timedOut("waiting for " + t.hostHeader);
    } else {
      r.error = "Could not read from " + t.hostHeader + ": " + std::strerror(errno);
      return r;
    }
  }
  if (bodyAt == std::string::npos) {
    r.status = 0;
    r.error = data.empty() ? "Connection closed by " + t.hostHeader + " before a response"
                           : "Malformed response from " + t.hostHeader;
    return r;
  }
  if (chunked) {
    // When complete is set, r.body already holds the decoded body. Otherwise the connection closed
    // first, and one last attempt shows whether the data was whole.
    if (!complete && !Dechunk(data.substr(bodyAt), r.body, malformed)) {
      r.body.clear();
      r.error = "Response from " + t.hostHeader + " cut short";
      return r;
    }
  } else if (!noBody) {
    // Bytes beyond the announced length are cut off; without a length everything up to the close
    // is the body.
    r.body = data.substr(bodyAt, length >= 0 ? static_cast<size_t>(length) : std::string::npos);
    if (length >= 0 && r.body.size() < static_cast<size_t>(length)) {
      r.body.clear();  // half a body is no body: nobody should parse it
      r.error = "Response from " + t.hostHeader + " cut short";
      return r;
    }
  }
  // Redirects are not followed, so a 301 counts as a failure. An answer outside 2xx keeps its
  // status and body next to an error such as "HTTP 404 Not Found".
  r.success = r.status >= 200 && r.status < 300;
  if (!r.success) r.error = "HTTP " + std::to_string(r.status) + (reason.empty() ? "" : " " + reason);
  return r;
}
}  // namespace

// ---- the callback pump ---------------------------------------------------------------------------

/// Runs the callbacks of a runtime's finished requests in its end-of-frame phase.
class WebRequestPump final : public RuntimeSystem {
public:
  void EndOfFrame() override {
    std::vector<uint64_t> ids;  // those waiting when the phase began; later ones wait a frame
    ids.reserve(waiting.size());
    for (const auto& entry : waiting) ids.push_back(entry.first);
    for (uint64_t id : ids) {
      // Looked up anew each time, because an earlier callback may have destroyed this request or
      // taken it off the list.
      auto it = waiting.find(id);
      if (it == waiting.end() || !it->second->IsDone()) continue;
      WebRequest* request = it->second;
      // The request is taken off the list and its callback moved out before the call, so the
      // callback may register again with OnDone or destroy the request that owned it.
      waiting.erase(it);
      request->pumpId_ = 0;
      request->pump_.reset();
      std::function<void(WebRequest&)> callback = std::move(request->callback_);
      request->callback_ = nullptr;
      callback(*request);  // may destroy the request: not touched afterwards
    }
  }
  // Plain pointers, kept valid by ~WebRequest and OnDone erasing their entries. There is no lock,
  // so requests with a callback must be used and destroyed on the thread that runs the frame.
  // Ascending ids run callbacks in the order of registration.
  std::map<uint64_t, WebRequest*> waiting;
  // Incremented before use, so ids start at 1 and a pumpId_ of 0 can mean not waiting.
  uint64_t lastId = 0;
};

namespace {
/// Owned by a runtime single so the pump ends with its runtime; requests hold it weakly.
struct PumpSlot {
  std::shared_ptr<WebRequestPump> pump;
  Runtime* runtime = nullptr;
  // The runtime was given a plain pointer to the pump, so it has to drop that before the pump is
  // freed.
  ~PumpSlot() {
    if (pump && runtime) runtime->RemoveSystem(pump.get());
  }
};
}  // namespace

// ---- the request ---------------------------------------------------------------------------------

WebRequest::WebRequest(std::string url, double timeoutSeconds) : url_(std::move(url)), shared_(std::make_shared<Shared>()) {
  shared_->timeoutSeconds = timeoutSeconds;
  // The time runs from construction and covers lookup, connect and transfer together. The upper
  // clamp, about 115 days, keeps the conversion to clock ticks from overflowing.
  shared_->deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(std::clamp(timeoutSeconds, 0.0, 1e7)));
  Target target;
  std::string error;
  if (!ParseTarget(url_, target, error)) {
    Fail(std::move(error));
    return;
  }
  // A timeout of zero or less fails at once without starting a thread.
  if (!(timeoutSeconds > 0)) {
    Fail("Timed out after " + SecondsText(timeoutSeconds) + " s");
    return;
  }
  // Detached: the worker holds the shared state, so it may outlive this request (a name lookup
  // that will not return) without touching anything freed.
  workersRunning.fetch_add(1);
  // The worker is counted before its thread exists, so it cannot finish before it was counted; the
  // handler below takes the count back if the thread fails to start.
  try {
    std::thread([shared = shared_, target = std::move(target)]() mutable {
      Result r;
      try {
        r = Fetch(*shared, target);
      } catch (const std::exception& e) {  // out of memory, most likely: still an answer
        r = {};
        r.error = std::string("Request failed: ") + e.what();
      }
      shared->Finish(std::move(r));
      // Released before the count drops, so a worker no longer counted no longer holds the shared
      // state either.
      shared.reset();
      workersRunning.fetch_sub(1);  // last: nothing of the worker runs after this
    }).detach();
  } catch (const std::system_error& e) {
    workersRunning.fetch_sub(1);
    Fail(std::string("Could not start the request: ") + e.what());
  }
}

WebRequest::~WebRequest() {
  // Does not wait for the worker, which notices the flag at its next look, within about 50 ms
  // while it waits on a socket.
  shared_->abandoned.store(true, std::memory_order_relaxed);
  // Removes the plain pointer from the pump's list. If the runtime has gone, the weak pointer is
  // empty and nothing is left to remove.
  if (std::shared_ptr<WebRequestPump> pump = pump_.lock()) pump->waiting.erase(pumpId_);
}

void WebRequest::Fail(std::string error) {
  Result r;
  r.error = std::move(error);
  shared_->Finish(std::move(r));
}

int WebRequest::WorkersRunning() { return workersRunning.load(); }

// Asking can itself end the request, since Shared::Done() stores the timeout once the deadline has
// passed.
bool WebRequest::IsDone() const { return shared_->Done(); }

namespace {
// Gives Error() and Body() something lasting to refer to while the request is still running.
const Result& EmptyResult() {
  static const Result empty;
  return empty;
}
}  // namespace

// result is read without the lock here and in the next three: IsDone() has seen done under the
// mutex, and after that the result does not change.
bool WebRequest::Success() const { return IsDone() && shared_->result.success; }
int WebRequest::Status() const { return IsDone() ? shared_->result.status : 0; }
const std::string& WebRequest::Error() const { return IsDone() ? shared_->result.error : EmptyResult().error; }
const std::string& WebRequest::Body() const { return IsDone() ? shared_->result.body : EmptyResult().body; }

// Replaces an earlier registration, even one with another runtime; an empty callback just cancels
// it. If the request is already done, the callback still waits for an end-of-frame phase instead
// of running inside this call.
void WebRequest::OnDone(Runtime& runtime, std::function<void(WebRequest&)> callback) {
  if (std::shared_ptr<WebRequestPump> old = pump_.lock()) old->waiting.erase(pumpId_);
  pump_.reset();
  pumpId_ = 0;
  callback_ = std::move(callback);
  if (!callback_) return;
  PumpSlot& slot = runtime.Single<PumpSlot>();
  // The first registration with a runtime creates its pump, and later ones share it.
  if (!slot.pump) {
    slot.pump = std::make_shared<WebRequestPump>();
    slot.runtime = &runtime;
    runtime.AddSystem(slot.pump.get());
  }
  pumpId_ = ++slot.pump->lastId;
  slot.pump->waiting[pumpId_] = this;
  pump_ = slot.pump;
}

// Applies to the whole process. Fetch calls the hook on the worker's thread just before the
// lookup, so it must be fit to run there, and on several workers at once.
void WebRequest::SetNameLookupHook(std::function<void(const std::string& host)> hook) {
  std::lock_guard lock(HookMutex());
  LookupHook() = std::move(hook);
}

}  // namespace eng
