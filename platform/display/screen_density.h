#pragma once

#include <optional>
#include <string>

namespace platform {

// How large the program's pixels are shown on a screen of high density: as
// a whole number of the screen's pixels across and down, so that the window
// keeps its size on the desk and stays exact pixel for pixel.

// The scale for a screen of `dpi` dots per inch, 96 being 1: dpi / 96
// rounded to the nearest whole number, from 1 to 8. A density that is not a
// positive number gives 1.
int scale_for_dpi(double dpi);

// The value of the resource Xft.dpi in the text of an X resource database
// (as RESOURCE_MANAGER holds it), where it is set to a positive number.
std::optional<double> xft_dpi(const std::string& resources);

// The density of the X screen that DISPLAY names: Xft.dpi where the desktop
// set it, else what the screen's size in millimetres gives across. Nothing
// when no X server answers or neither says.
std::optional<double> x_screen_dpi();

}  // namespace platform
