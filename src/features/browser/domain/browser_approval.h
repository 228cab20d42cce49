#pragma once

#include <QString>
#include <optional>

#include "records/card_action.h"

// What the user is asked by an approval card about the assistant's remote
// browser: a question to answer yes or no, what happens then, the site acted on
// and the task's name.
struct BrowserApproval {
  QString question;
  QString detail;
  std::optional<QString> site;
  std::optional<QString> task;

  bool operator==(const BrowserApproval&) const = default;
};

// Rewords an approval card written for the machine; none when the card is not
// about the browser. pageUrl: the card's url, or the live frame's page in a
// browse run.
std::optional<BrowserApproval> browserApproval(const std::optional<CardAction>& action,
                                               const std::optional<QString>& pageUrl,
                                               const std::optional<QString>& detail,
                                               const std::optional<QString>& taskId,
                                               const QString& title);
