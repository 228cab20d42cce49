#pragma once

#include <QLibrary>
#include <QString>
#include <optional>

// A system library opened when a feature first needs it rather than with the program, so that
// start-up maps neither it nor the libraries it pulls in. Never closed (a QLibrary leaves its
// library loaded): what it made may outlive any caller. Only its header is seen at build time.
class LateLibrary {
 public:
  // Opens lib<name>.so.<version> at once; `tag` begins what the log says about it.
  LateLibrary(const QString& name, int version, QString tag);

  // Points `function` at the library's `symbol`, or at nothing when it has none.
  template <class F>
  void resolve(F& function, const char* symbol) {
    function = reinterpret_cast<F>(address(symbol));
  }

  // Whether it opened and had every function resolved so far; when not, the log says why. Asked
  // once, after the functions are resolved.
  bool usable() const;

 private:
  QFunctionPointer address(const char* symbol);

  QLibrary library_;
  QString tag_;
  bool opened_ = false;
  QString missing_;
};

// The functions of a late library as a struct T that `bind` fills, from the library opened on the
// first call and kept; null when it cannot be opened or lacks one of them (said once in the log).
// One T per library: the struct's type names it.
template <class T>
const T* lateFunctions(const QString& name, int version, const QString& tag,
                       void (*bind)(LateLibrary&, T&)) {
  static const std::optional<T> loaded = [&]() -> std::optional<T> {
    static LateLibrary library(name, version, tag);
    T functions{};
    bind(library, functions);
    if (!library.usable()) return std::nullopt;
    return functions;
  }();
  return loaded ? &*loaded : nullptr;
}
