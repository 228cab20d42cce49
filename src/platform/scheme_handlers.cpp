#include "platform/scheme_handlers.h"

// GLib's headers use "signals" as a name, which Qt's keyword macro would turn into "public:".
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QStringList>

#include "core/utils/log.h"

namespace {

class GioHandler final : public SchemeHandler {
 public:
  // Takes over the reference it is given.
  explicit GioHandler(GAppInfo* app) : app_(app) {}
  ~GioHandler() override { g_object_unref(app_); }
  GioHandler(const GioHandler&) = delete;
  GioHandler& operator=(const GioHandler&) = delete;

  QString id() const override {
    const char* id = g_app_info_get_id(app_);
    return QString::fromUtf8(id ? id : g_app_info_get_name(app_));
  }

  bool isWebBrowser() const override {
    if (G_IS_DESKTOP_APP_INFO(app_)) {
      const char* categories = g_desktop_app_info_get_categories(G_DESKTOP_APP_INFO(app_));
      if (categories && QString::fromUtf8(categories)
                            .split(u';', Qt::SkipEmptyParts)
                            .contains(QStringLiteral("WebBrowser"), Qt::CaseInsensitive))
        return true;
    }
    const char* const* types = g_app_info_get_supported_types(app_);
    for (; types && *types; ++types) {
      const QString type = QString::fromUtf8(*types).trimmed().toLower();
      if (type == u"x-scheme-handler/http" || type == u"x-scheme-handler/https") return true;
    }
    return false;
  }

  bool launch(const QUrl& url) override {
    const QByteArray link = url.toEncoded();
    GList uris{};
    uris.data = const_cast<char*>(link.constData());
    GError* error = nullptr;
    const bool launched = g_app_info_launch_uris(app_, &uris, nullptr, &error);
    if (error) {
      // Not the link: only the handler and what went wrong starting it.
      logLine(QStringLiteral("[links] %1 did not start: %2")
                  .arg(id(), QString::fromUtf8(error->message)));
      g_error_free(error);
    }
    return launched;
  }

 private:
  GAppInfo* app_;
};

class GioSchemeHandlers final : public SchemeHandlers {
 public:
  std::unique_ptr<SchemeHandler> defaultFor(const QString& scheme) override {
    if (scheme.isEmpty()) return nullptr;
    GAppInfo* app = g_app_info_get_default_for_uri_scheme(scheme.toLower().toUtf8().constData());
    if (!app) return nullptr;
    return std::make_unique<GioHandler>(app);
  }
};

}  // namespace

std::shared_ptr<SchemeHandlers> desktopSchemeHandlers() {
  return std::make_shared<GioSchemeHandlers>();
}

std::unique_ptr<SchemeHandler> schemeHandlerFromDesktopFile(const QString& path) {
  GDesktopAppInfo* app = g_desktop_app_info_new_from_filename(path.toLocal8Bit().constData());
  if (!app) return nullptr;
  return std::make_unique<GioHandler>(G_APP_INFO(app));
}
