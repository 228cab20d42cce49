#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <typeindex>

// The native services the program registers before the application starts, each behind its
// interface. The application reaches them only through here; tests register fakes.
class PluginRegistry {
 public:
  template <class Interface>
  void add(const QString& name, std::shared_ptr<Interface> plugin) {
    plugins_[std::type_index(typeid(Interface))] = std::move(plugin);
    order_.append(name);
  }

  // A plug-in with no service of its own on this platform keeps its place in the order.
  void addName(const QString& name) { order_.append(name); }

  template <class Interface>
  std::shared_ptr<Interface> get() const {
    auto it = plugins_.find(std::type_index(typeid(Interface)));
    return it == plugins_.end() ? nullptr : std::static_pointer_cast<Interface>(it->second);
  }

  // Names in the order they were registered.
  QStringList order() const { return order_; }

 private:
  std::map<std::type_index, std::shared_ptr<void>> plugins_;
  QStringList order_;
};
