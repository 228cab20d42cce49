#pragma once

#include <QString>
#include <QUrl>
#include <memory>

// An application the desktop names as the handler of a link scheme.
class SchemeHandler {
 public:
  virtual ~SchemeHandler() = default;
  // The desktop's name for it (its desktop file id), for the log.
  virtual QString id() const = 0;
  // Whether it is a web browser: it says so in its categories, or it opens web links.
  virtual bool isWebBrowser() const = 0;
  // Starts this application (not whatever handles the scheme by then) with the link.
  virtual bool launch(const QUrl& url) = 0;
};

// Which application the desktop opens a scheme's links with.
class SchemeHandlers {
 public:
  virtual ~SchemeHandlers() = default;
  // The default handler of the scheme, or null when no application takes it.
  virtual std::unique_ptr<SchemeHandler> defaultFor(const QString& scheme) = 0;
};

// The desktop's own answer, through GIO (the shared MIME database and mimeapps.list).
std::shared_ptr<SchemeHandlers> desktopSchemeHandlers();

// The application a desktop entry file describes, or null when the file is not one.
std::unique_ptr<SchemeHandler> schemeHandlerFromDesktopFile(const QString& path);
