#pragma once

#include <optional>
#include <string_view>

// The value of a decimal text with an optional leading minus sign and nothing else around it;
// nothing when the text is empty, holds any other character, or does not fit in an int.
std::optional<int> ParseDecimalInt(std::string_view text);
