/*
 * Holds the plug-in list that the Linux and Windows runners share. Both walk kNativePluginOrder
 * and turn each entry into its registration name with nativePluginName, so order and names cannot
 * differ between them.
 */
#pragma once

#include <array>
#include <string_view>

// The native services the program registers before the application starts, in the order it
// registers them on every platform.
enum class NativePlugin {
  connectivity,
  webViewWindow,
  fileSelector,
  firebaseAuth,
  firebaseCore,
  remoteConfig,
  geolocator,
  audioPlayer,
  audioRecorder,
  shareSheet,
  urlLauncher,
  windowFocus,
};

// Nothing ties this array to the enumeration: a new enumerator needs an entry here and a larger
// count. A count raised without an entry would compile and add a second connectivity, the
// enumerator with value 0.
inline constexpr std::array<NativePlugin, 12> kNativePluginOrder{
    NativePlugin::connectivity, NativePlugin::webViewWindow, NativePlugin::fileSelector,
    NativePlugin::firebaseAuth, NativePlugin::firebaseCore,  NativePlugin::remoteConfig,
    NativePlugin::geolocator,   NativePlugin::audioPlayer,   NativePlugin::audioRecorder,
    NativePlugin::shareSheet,   NativePlugin::urlLauncher,   NativePlugin::windowFocus,
};

// The name a plug-in is registered under.
constexpr std::string_view nativePluginName(NativePlugin plugin) {
  switch (plugin) {
    case NativePlugin::connectivity:
      return "Connectivity";
    case NativePlugin::webViewWindow:
      return "WebViewWindow";
    case NativePlugin::fileSelector:
      return "FileSelector";
    case NativePlugin::firebaseAuth:
      return "FirebaseAuth";
    case NativePlugin::firebaseCore:
      return "FirebaseCore";
    case NativePlugin::remoteConfig:
      return "RemoteConfig";
    case NativePlugin::geolocator:
      return "Geolocator";
    case NativePlugin::audioPlayer:
      return "AudioPlayer";
    case NativePlugin::audioRecorder:
      return "AudioRecorder";
    case NativePlugin::shareSheet:
      return "ShareSheet";
    case NativePlugin::urlLauncher:
      return "UrlLauncher";
    case NativePlugin::windowFocus:
      return "WindowFocus";
  }
  // Reached only by a value that is no enumerator. Leaving out a default case lets compilers warn
  // about an enumerator without a name.
  return {};
}
