// The fake service as a program of its own, for a development build with BRIVO_ENV=local: it
// serves Google's authorisation page (an immediate redirect back to the loopback page with a
// code), Google's token endpoint, Firebase Authentication, /v1/me and the user's settings (a few
// memories, rules, routines, passwords and saved sign-ins) on 127.0.0.1:8787, so the whole
// sign-in and the settings screens run on one machine.
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fake_identity_routes.h"
#include "fake_invite_routes.h"
#include "fake_service.h"
#include "fake_settings_routes.h"

namespace {

httplib::Server* running = nullptr;

void stop(int) {
  if (running) running->stop();
}

// Passes one request on to the scripted service and its answer back, redirects untouched.
void forward(httplib::Client& upstream, const httplib::Request& in, httplib::Response& out) {
  httplib::Headers headers;
  for (const auto& [name, value] : in.headers)
    if (name != "Host" && name != "Content-Length" && name != "REMOTE_ADDR" &&
        name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT")
      headers.emplace(name, value);
  std::string target = in.path;
  if (!in.params.empty()) {
    target += '?';
    bool first = true;
    for (const auto& [key, value] : in.params) {
      if (!first) target += '&';
      first = false;
      target += httplib::detail::encode_query_param(key) + '=' +
                httplib::detail::encode_query_param(value);
    }
  }
  const std::string type = in.get_header_value("Content-Type");
  auto send = [&]() -> httplib::Result {
    if (in.method == "GET") return upstream.Get(target, headers);
    if (in.method == "DELETE") return upstream.Delete(target, headers, in.body, type);
    if (in.method == "PUT") return upstream.Put(target, headers, in.body, type);
    if (in.method == "PATCH") return upstream.Patch(target, headers, in.body, type);
    return upstream.Post(target, headers, in.body, type);
  };
  httplib::Result result = send();
  if (!result) {
    out.status = 502;
    return;
  }
  out.status = result->status;
  for (const auto& [name, value] : result->headers)
    if (name == "Location" || name == "Cache-Control") out.set_header(name, value);
  out.set_content(result->body, result->get_header_value("Content-Type"));
}

}  // namespace

int main(int argc, char** argv) {
  const int port = argc > 1 ? std::atoi(argv[1]) : 8787;
  FakeService service;
  FakeIdentity identity;
  installIdentityRoutes(service, identity);
  installInviteRoutes(service);
  installSettingsRoutes(service, /*demo=*/true);
  // Enough of the assistant service for the shell: presence and an empty conversation list.
  service.on("POST", "/v1/presence", [](const auto&) { return FakeService::Response::empty(204); });
  service.on("GET", "/v1/conversations",
             [](const auto&) { return FakeService::Response::json(200, R"({"items":[]})"); });

  httplib::Client upstream("127.0.0.1", service.port());
  upstream.set_follow_location(false);
  httplib::Server front;
  const auto handler = [&](const httplib::Request& in, httplib::Response& out) {
    forward(upstream, in, out);
  };
  front.Get(".*", handler);
  front.Post(".*", handler);
  front.Put(".*", handler);
  front.Patch(".*", handler);
  front.Delete(".*", handler);

  running = &front;
  std::signal(SIGINT, stop);
  std::signal(SIGTERM, stop);
  std::printf("fake service on http://127.0.0.1:%d (signs in as %s)\n", port,
              identity.email.c_str());
  std::fflush(stdout);
  if (!front.listen("127.0.0.1", port)) {
    std::fprintf(stderr, "port %d is busy\n", port);
    return 1;
  }
  return 0;
}
