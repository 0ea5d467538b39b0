#pragma once

#include <string>

// What the about box tells about this build.

// The tool's version as four numbers, major.minor.release.build (project version 0.1.0 gives
// "0.1.0.0").
std::string AppVersion();

// When this program was compiled, "Mmm dd yyyy, hh:mm:ss" (for example "Nov 22 2018, 18:43:59";
// a day below 10 is right-aligned in two places: "Nov  2 2018").
std::string BuildTimestamp();

// A dotted version of up to four numbers filled up with zeros to four ("1.2" gives "1.2.0.0");
// an empty text stays empty.
std::string FourPartVersion(const std::string& version);
