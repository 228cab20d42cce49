#pragma once

#include <QString>
#include <QStringList>

// The folders searched for the shipped typefaces, in order: beside the program
// (<dir>/../fonts, <dir>/fonts), then the build tree's copy.
QStringList brivoFontDirectories();

// Registers DM Sans and the two Material Symbols faces once; later calls do nothing. A face
// that is missing leaves its text in the system font. Each face is otherwise registered the first
// time its family is asked for.
void loadBrivoFonts();

// "DM Sans" when it could be loaded, else the system's default family.
QString brivoFontFamily();
// The icon families, or an empty text when the face could not be loaded.
QString iconFontFamily(bool rounded);
