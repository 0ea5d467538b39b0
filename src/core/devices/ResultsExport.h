#pragma once

#include <string>
#include <string_view>

class SelectedDevs;

// The outcome of the last operation on every selected device, as a file for spreadsheets and
// scripts: address, port, serial number, device name, result and status of each device, in list
// order. Both formats name the fields as the device list files and the command line's JSON output
// do: ip, httpPort, serialNumber, devName, result, status.
//
// Texts from devices are bytes; the output is always UTF-8: a byte that is not part of a UTF-8
// sequence is written as the Latin-1 character it stands for (as the desktop's views show it). A
// status loses its final line break (an upload's reply "OK\r\n" is "OK", as in the command line's
// result lines). CSV is read by spreadsheets, which obey what they read: every other control
// character shows as "\xNN" (see Printable), and a text beginning with '=', '+', '-' or '@' gets a
// leading single quote, so that no device name runs as a formula. JSON escapes control characters
// its own way.
enum class ResultsFormat
{
    Csv,  // RFC 4180: a header row, CR LF line ends, no byte-order mark
    Json, // an array of objects, written as the tool writes every JSON text
};

// Json when the path ends in ".json" (any case), else Csv.
ResultsFormat ResultsFormatForPath(const std::string& path);

// Every device of the list with address, port, serial number, device name, result and status.
std::string FormatResults(const SelectedDevs& devs, ResultsFormat format);

// Appends one CSV field made of bytes from a device or a file, by the rules above.
void AppendCsvText(std::string& out, std::string_view bytes);
