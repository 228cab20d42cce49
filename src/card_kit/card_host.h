#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "records/message.h"

// What a card view is drawn from: its message, and whether the thread has an answer to it on its
// way.
struct CardInputs {
  Message message;
  bool busy = false;
  bool operator==(const CardInputs&) const = default;
};

// The thread a card stands in, as its views reach it. The views never call the service: every
// answer goes up through `choose` or `signInAnswer`, which the thread turns into its one card
// request. What a host does not offer does nothing.
class CardHost {
 public:
  virtual ~CardHost() = default;

  virtual void choose(const Message& message, CardChoice choice, std::optional<QString> answer);
  // A question that signs in on a site: the answer, whether the site's sign-in is kept, and the
  // account it is for. A host without a sign-in of its own answers the question with the text.
  virtual void signInAnswer(const Message& message, QString text, bool save,
                            std::optional<QString> username);
  // Opens the composer on what the card is about.
  virtual void edit();
  virtual void openBrowser();
  // Whether the thread can hand the assistant's browser back; `handBack` does it.
  virtual bool canHandBack() const;
  virtual void handBack(const Message& message);
  // Follows a connect card's link.
  virtual void connect(const MessageCard& card, QString link);
  // The page the assistant's browser shows.
  virtual std::optional<QString> pageUrl() const;
  // Product analytics: the event and its numbers.
  virtual void track(const QString& event, const QList<std::pair<QString, int>>& properties);
};
