#pragma once

#include "jsondoc/JsonTreeNode.h"

#include <string>
#include <string_view>
#include <vector>

// Writes the value a document subtree stands for exactly as Json::StyledWriter writes it, without
// building that value first: object members in byte order of their keys (of equal keys the later
// member wins), arrays on one line when they are short and hold no filled container, three blanks
// of indent, a line break at the end. Strings differ only where they are not UTF-8: bytes that do
// not form a UTF-8 sequence are written unchanged (the writer would garble them), so every text
// read back holds the bytes written.
namespace Json {
class Value;
}

class JsonStyledWriter
{
public:
    std::string Write(const JsonTreeNode& node);

private:
    void WriteValue(const JsonTreeNode& node);
    void WriteObject(const JsonTreeNode& node);
    void WriteArray(const JsonTreeNode& node);
    // Decides as the jsoncpp writer does; on one line the element texts are left in childValues_.
    bool IsMultilineArray(const JsonTreeNode& node);
    void PushValue(std::string_view text);
    void WriteIndent();
    void WriteWithIndent(std::string_view text);

    std::string document_;
    std::string indent_;
    std::vector<std::string> childValues_;
    bool addChildValues_ = false;
};

// The text of `value` as JsonStyledWriter writes it: Json::StyledWriter's layout, texts kept byte
// for byte. For the files the tool writes and reads back.
std::string StyledJsonText(const Json::Value& value);
