#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/raster/bitmap.h"

// The window's picture saved for F12: as a PNG file of the window's own
// pixels in the user's pictures folder, named by the program and the local
// date and time, never over another file.

// The file name without ".png" for a picture taken at `when`:
// "<program>-YYYY-MM-DD-HH-MM-SS".
std::string window_picture_stem(std::string_view program, std::time_t when);

// Saves `frame` in `folder` and prints one line on `out` naming the file, or,
// when it cannot be saved, one line on `err` saying why. The program goes on
// either way.
void save_window_picture(const platform::Bitmap& frame, std::string_view program, const std::string& folder,
                         std::FILE* out, std::FILE* err);
