/*
 * Converts each argument after the first, keeping its place in the list even when its text becomes
 * empty.
 */
#include "portable/command_line.h"

#include "portable/utf8.h"

std::vector<std::string> programArguments(std::span<const char16_t* const> argv) {
  std::vector<std::string> arguments;
  // On an empty span, size() - 1 would wrap round and subspan(1) would be out of range.
  if (argv.size() < 2) return arguments;
  arguments.reserve(argv.size() - 1);
  for (const char16_t* argument : argv.subspan(1)) arguments.push_back(toUtf8(argument));
  return arguments;
}
