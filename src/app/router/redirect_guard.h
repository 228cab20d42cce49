#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The account access as the guard sees it: the value held (also one kept while it reloads or
// after a failed reload), and whether a load is running.
enum class AccessValue {
  none,      // no answer yet, or only a failure
  active,    // let in
  heldBack,  // waitlisted or disabled
};

// Everything the guard decides from, read afresh each time it runs.
struct RedirectInputs {
  bool signedIn = false;
  AccessValue access = AccessValue::none;
  bool accessLoading = false;
  bool onboarded = false;
};

struct RedirectDecision {
  std::optional<QString> redirect;    // where to go instead; none to stay
  std::optional<QString> inviteCode;  // a join link's code, to keep as the pending invite

  bool operator==(const RedirectDecision&) const = default;
};

// Keeps a user who is signed out, held back or not yet onboarded on the right screen, and turns a
// link of the application's own scheme into its in-app path. Runs on every navigation and every
// refresh with the location being entered.
RedirectDecision redirectGuard(const RedirectInputs& inputs, const QUrl& location);
