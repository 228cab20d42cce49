/*
 * Builds in-app paths by joining fixed text with an encoded id or text, and tells which paths lead
 * with a back button. Encoding keeps a "/", "?" or "&" inside a value from changing the structure
 * of the path.
 */
#include "core/navigation/app_routes.h"

#include <QUrl>

#include "core/network/url_encoding.h"

QString AppRoutes::thread(const QString& conversationId, bool atStart) {
  return "/c/" + encodePathComponent(conversationId) + (atStart ? "?at=start" : "");
}

QString AppRoutes::browser(const QString& conversationId) {
  return "/c/" + encodePathComponent(conversationId) + "/browser";
}

QString AppRoutes::connection(const QString& connectionId) {
  return "/connections/" + encodePathComponent(connectionId);
}

QString AppRoutes::editConnection(const QString& connectionId) {
  // The id is already encoded by connection(), so encoding it here again would corrupt any percent
  // escapes.
  return connection(connectionId) + "/edit";
}

QString AppRoutes::call(const QString& callId) { return "/calls/" + encodePathComponent(callId); }

QString AppRoutes::feedCard(const QString& cardId) {
  return "/feed?card=" + encodeQueryValue(cardId);
}

QString AppRoutes::discoverIdea(const QString& ideaId) {
  return "/discover?idea=" + encodeQueryValue(ideaId);
}

QString AppRoutes::worldArea(const QString& areaKey) {
  return "/inputs/world/" + encodePathComponent(areaKey);
}

QString AppRoutes::intent(const QString& intentId) {
  return "/intents/" + encodePathComponent(intentId);
}

QString AppRoutes::intentBrowser(const QString& intentId) {
  return "/intents/" + encodePathComponent(intentId) + "/browser";
}

QString AppRoutes::newIntentWith(const QString& outcome) {
  return "/intents/new?outcome=" + encodeQueryValue(outcome);
}

QString AppRoutes::app(const QString& slug) { return "/apps/" + encodePathComponent(slug); }

bool AppRoutes::leadsWithBack(const QString& path) {
  // The trailing slashes matter: "/c/42" and "/c/42/browser" match, while "/chats",
  // "/connections/7" and the plain "/apps" list do not.
  return path.startsWith("/apps/") || path.startsWith("/inputs/world/") || path.startsWith("/c/");
}
