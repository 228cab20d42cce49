#pragma once

#include <QWidget>

// Tells the user, over whatever page the window shows, that this sign-in ends when Brivo
// closes. It stays until dismissed, so that the move on from the login screen does not take it
// away before it is read.
class KeyringNotice final : public QWidget {
 public:
  static constexpr auto kText =
      "Brivo can't keep you signed in on this computer because no keyring service is running. "
      "You'll need to sign in again next time.";

  // Shown over the top-level window of context.
  static KeyringNotice* showOver(QWidget* context);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit KeyringNotice(QWidget* window);
  void place();
};
