/// A plain http GET run on a worker thread of its own, its result handed to the main thread.
///
///   eng::WebRequest req("http://127.0.0.1:8080/news", 5);
///   co_await eng::Wait::Until([&] { return req.IsDone(); });
///   if (req.Success()) Show(req.Body());
///
/// or, without a routine, a callback the frame loop runs once the result is in:
///
///   request->OnDone(World(), [](eng::WebRequest& r) { ... });
///
/// Only http:// addresses: there is no TLS library here, so an https:// address (or anything that
/// is not a web address) fails at once, before any thread starts. The timeout, in real seconds,
/// covers name lookup, connecting, sending and reading the whole response. A name lookup cannot be
/// cancelled: the request stops waiting for it at the timeout and the worker, once the lookup
/// returns, finds its request over and ends on its own. A request may be destroyed at any time
/// (a routine holding it stopped, its scene went): that never waits for the worker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace eng {

class Runtime;
class WebRequestPump;

class WebRequest {
public:
  /// Largest response body kept; a longer one fails the request ("response too large").
  static constexpr size_t kMaxBodyBytes = 8u << 20;

  /// Starts a GET of `url` at once. `timeoutSeconds` <= 0 fails it at once as timed out.
  WebRequest(std::string url, double timeoutSeconds);
  /// Abandons the request if it is still running; returns at once.
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  /// Main thread. True once the result is in (answer, failure or timeout); from then on the
  /// result below stays as it is. Before that the result reads as empty.
  bool IsDone() const;
  /// A response with a 2xx status arrived in full.
  bool Success() const;
  /// The HTTP status of the response; 0 when none arrived.
  int Status() const;
  /// Why it did not succeed, for logs and the player ("" on success). A response with another
  /// status reads "HTTP <status> <reason>".
  const std::string& Error() const;
  /// The response body (also for statuses other than 2xx), chunked transfer decoded.
  const std::string& Body() const;
  const std::string& Url() const { return url_; }

  /// Runs `callback` once, on the main thread, in the end-of-frame phase of the first frame of
  /// `runtime` that finds the request done (a call made inside that phase waits for the next
  /// frame). Not run when the request is destroyed first or the runtime ends; a second call
  /// replaces the first, null cancels it. The callback may destroy the request.
  void OnDone(Runtime& runtime, std::function<void(WebRequest&)> callback);

  /// Process-wide: runs on the worker just before each name lookup, with the host name. Tests
  /// stand in for a slow resolver with it; null removes it.
  static void SetNameLookupHook(std::function<void(const std::string& host)> hook);

  /// Process-wide: worker threads started and not yet ended (abandoned ones included), so a test
  /// can tell when every worker has run to its end rather than guess with a sleep.
  static int WorkersRunning();

  /// Internal: what the worker and the request share; it outlives whichever of them ends first.
  struct Shared;

private:
  friend class WebRequestPump;
  void Fail(std::string error);

  std::string url_;
  std::shared_ptr<Shared> shared_;
  std::weak_ptr<WebRequestPump> pump_;  // the runtime's callback pump while a callback waits
  uint64_t pumpId_ = 0;
  std::function<void(WebRequest&)> callback_;
};

}  // namespace eng
