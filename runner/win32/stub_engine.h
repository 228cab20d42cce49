#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine_host.h"

// A stand-in for the user-interface engine: its view is a child window that draws an empty
// Brivo page. It lets the runner open, show and close its window where the real engine cannot
// be built, and lets tests steer and watch what the runner asks of the engine.
struct StubEngineOptions {
  bool noEngine = false;  // the engine does not start
  bool noView = false;    // the engine starts but makes no view
  // A top-level message the engine handles itself, with the result it gives.
  std::optional<UINT> claimedMessage;
  LRESULT claimedResult = 0;
  std::optional<UINT> dpi;  // none: the monitor's own
  // Called with the top-level window once the first frame's callback has run.
  std::function<void(HWND window)> afterFirstFrame;
};

// What the engine was asked, in order.
struct StubEngineRecord {
  std::vector<std::string> plugins;
  std::vector<std::string> arguments;  // the project's entry-point arguments
  int viewControllers = 0;
  int frames = 0;
  int fontReloads = 0;
  int claimedMessages = 0;
};

class StubEngineHost final : public EngineHost {
 public:
  explicit StubEngineHost(StubEngineOptions options = {}) : options_(std::move(options)) {}

  std::unique_ptr<EngineViewController> createViewController(int width, int height,
                                                             const EngineProject& project) override;
  UINT monitorDpi(HMONITOR monitor) override;
  void resyncOutputStreams() override {}  // the stand-in writes nothing of its own

  const StubEngineRecord& record() const { return record_; }

 private:
  friend class StubViewController;
  StubEngineOptions options_;
  StubEngineRecord record_;
};
