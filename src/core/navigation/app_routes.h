#pragma once

#include <QString>

// Every in-app path is spelled here, so features never assemble one by hand. Ids are written as
// encoded path components and free text as encoded query values.
class AppRoutes {
 public:
  static QString thread(const QString& conversationId, bool atStart = false);
  static QString browser(const QString& conversationId);
  static QString connection(const QString& connectionId);
  static QString editConnection(const QString& connectionId);
  static QString call(const QString& callId);
  static QString feedCard(const QString& cardId);
  static QString discoverIdea(const QString& ideaId);
  static QString worldArea(const QString& areaKey);
  static QString intent(const QString& intentId);
  static QString intentBrowser(const QString& intentId);
  static QString newIntentWith(const QString& outcome);
  static QString app(const QString& slug);

  // Screens under these paths show their own back button, so the shell hides its menu button.
  static bool leadsWithBack(const QString& path);
};
