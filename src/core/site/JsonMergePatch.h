#pragma once

#include <string>

// A JSON merge patch applied to a configuration text: each member of the patch replaces the
// target's member of the same name, a null removes it, an object merges into an object member, and
// anything else (arrays too) replaces whole; a patch that is no object replaces the whole target.
// Members keep their order, new members go last, and every value the patch does not reach keeps its
// text (a number written "1.50" stays so). A patch that changes nothing gives the target unchanged,
// byte for byte; otherwise the document is written anew, three blanks of indent per level.
enum class MergePatchResult
{
    Merged = 0,
    TargetNotJson, // the target is not a JSON text (a login page, a text cut short)
    PatchNotJson,
};

MergePatchResult ApplyMergePatch(const std::string& target, const std::string& patch, std::string& merged);
