#include "platform/scheme_handlers.h"

// GLib's headers use "signals" as a name, which Qt's keyword macro would turn into "public:".
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QStringList>

#include "core/utils/late_library.h"
#include "core/utils/log.h"

namespace {

// GIO and what it pulls in (libmount, libblkid, libselinux, libffi) are opened the first time the
// desktop is asked about a link, not loaded with the program: start-up never needs them. Only
// GIO's types come from its headers; every function is resolved here.
struct Gio {
  decltype(&g_app_info_get_default_for_uri_scheme) defaultForUriScheme;
  decltype(&g_desktop_app_info_new_from_filename) desktopAppInfoFromFile;
  decltype(&g_desktop_app_info_get_type) desktopAppInfoType;
  decltype(&g_desktop_app_info_get_categories) categories;
  decltype(&g_app_info_get_id) id;
  decltype(&g_app_info_get_name) name;
  decltype(&g_app_info_get_supported_types) supportedTypes;
  decltype(&g_app_info_launch_uris) launchUris;
  decltype(&g_type_check_instance_is_a) instanceIsA;
  decltype(&g_object_unref) unref;
  decltype(&g_error_free) freeError;
};

// The library's functions, or null when it cannot be opened (said once in the log).
const Gio* gio() {
  return lateFunctions<Gio>(
      QStringLiteral("gio-2.0"), 0, QStringLiteral("[links] GIO"),
      [](LateLibrary& library, Gio& g) {
        library.resolve(g.defaultForUriScheme, "g_app_info_get_default_for_uri_scheme");
        library.resolve(g.desktopAppInfoFromFile, "g_desktop_app_info_new_from_filename");
        library.resolve(g.desktopAppInfoType, "g_desktop_app_info_get_type");
        library.resolve(g.categories, "g_desktop_app_info_get_categories");
        library.resolve(g.id, "g_app_info_get_id");
        library.resolve(g.name, "g_app_info_get_name");
        library.resolve(g.supportedTypes, "g_app_info_get_supported_types");
        library.resolve(g.launchUris, "g_app_info_launch_uris");
        library.resolve(g.instanceIsA, "g_type_check_instance_is_a");
        library.resolve(g.unref, "g_object_unref");
        library.resolve(g.freeError, "g_error_free");
      });
}

class GioHandler final : public SchemeHandler {
 public:
  // Takes over the reference it is given.
  GioHandler(const Gio& gio, GAppInfo* app) : gio_(gio), app_(app) {}
  ~GioHandler() override { gio_.unref(app_); }
  GioHandler(const GioHandler&) = delete;
  GioHandler& operator=(const GioHandler&) = delete;

  QString id() const override {
    const char* id = gio_.id(app_);
    return QString::fromUtf8(id ? id : gio_.name(app_));
  }

  bool isWebBrowser() const override {
    if (gio_.instanceIsA(reinterpret_cast<GTypeInstance*>(app_), gio_.desktopAppInfoType())) {
      const char* categories = gio_.categories(reinterpret_cast<GDesktopAppInfo*>(app_));
      if (categories && QString::fromUtf8(categories)
                            .split(u';', Qt::SkipEmptyParts)
                            .contains(QStringLiteral("WebBrowser"), Qt::CaseInsensitive))
        return true;
    }
    const char* const* types = gio_.supportedTypes(app_);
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
    const bool launched = gio_.launchUris(app_, &uris, nullptr, &error);
    if (error) {
      // Not the link: only the handler and what went wrong starting it.
      logLine(QStringLiteral("[links] %1 did not start: %2")
                  .arg(id(), QString::fromUtf8(error->message)));
      gio_.freeError(error);
    }
    return launched;
  }

 private:
  const Gio& gio_;
  GAppInfo* app_;
};

class GioSchemeHandlers final : public SchemeHandlers {
 public:
  std::unique_ptr<SchemeHandler> defaultFor(const QString& scheme) override {
    if (scheme.isEmpty()) return nullptr;
    const Gio* g = gio();
    if (!g) return nullptr;
    GAppInfo* app = g->defaultForUriScheme(scheme.toLower().toUtf8().constData());
    if (!app) return nullptr;
    return std::make_unique<GioHandler>(*g, app);
  }
};

}  // namespace

std::shared_ptr<SchemeHandlers> desktopSchemeHandlers() {
  return std::make_shared<GioSchemeHandlers>();
}

std::unique_ptr<SchemeHandler> schemeHandlerFromDesktopFile(const QString& path) {
  const Gio* g = gio();
  if (!g) return nullptr;
  GDesktopAppInfo* app = g->desktopAppInfoFromFile(path.toLocal8Bit().constData());
  if (!app) return nullptr;
  // A desktop entry is an application: the same object seen through its interface.
  return std::make_unique<GioHandler>(*g, reinterpret_cast<GAppInfo*>(app));
}
