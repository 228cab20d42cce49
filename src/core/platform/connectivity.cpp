/*
 * Supplies the default connectivity, which reports an empty list of links, and turns link kinds
 * into fixed names.
 */
#include "core/platform/connectivity.h"

namespace {

// Q_OBJECT in a .cpp file needs the connectivity.moc include at the end.
class UnknownConnectivity final : public Connectivity {
  Q_OBJECT
 public:
  QList<LinkKind> links() const override { return {}; }
};

}  // namespace

QString linkKindName(LinkKind kind) {
  switch (kind) {
    case LinkKind::none:
      return QStringLiteral("none");
    case LinkKind::wifi:
      return QStringLiteral("wifi");
    case LinkKind::ethernet:
      return QStringLiteral("ethernet");
    case LinkKind::mobile:
      return QStringLiteral("mobile");
    case LinkKind::vpn:
      return QStringLiteral("vpn");
    case LinkKind::bluetooth:
      return QStringLiteral("bluetooth");
    case LinkKind::other:
      return QStringLiteral("other");
  }
  // Reached only by a value outside the enum, since each named kind returns above.
  return QStringLiteral("other");
}

const Provider<Connectivity> connectivityPluginProvider([](Ref&) -> std::shared_ptr<Connectivity> {
  return std::make_shared<UnknownConnectivity>();
});

#include "connectivity.moc"
