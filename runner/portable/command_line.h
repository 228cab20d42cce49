#pragma once

#include <span>
#include <string>
#include <vector>

// The application's arguments from the program's split command line (argv[0] is the program's
// own name and is dropped), each as UTF-8; one that cannot be converted becomes empty text.
std::vector<std::string> programArguments(std::span<const char16_t* const> argv);
