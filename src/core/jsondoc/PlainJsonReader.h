#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A quick reader for JSON as devices write it: the strict grammar without comments, exponents,
// surrogate escapes, raw control characters, escaped or repeated member names, more than 18 digits
// in an integer, or anything but white space after the value. It keeps spans of the text instead of
// building values, which makes it many times quicker than jsoncpp on large configurations. What it
// reads, jsoncpp's readers read alike; a text it declines may still be JSON to them, and they decide.
class PlainJsonReader
{
public:
    enum class Kind : uint8_t
    {
        Null,
        Bool,
        Integer,
        Real,
        String,
        Object,
        Array,
    };

    struct Node
    {
        Kind kind = Kind::Null;
        bool escaped = false;  // a string with backslash escapes
        std::string_view name; // a member's name (no escapes in it)
        std::string_view text; // a scalar as written (a string with its quotes)
        uint32_t first = 0;    // a container's members or elements: Children()[first, last)
        uint32_t last = 0;
    };

    // Reads text, which must outlive the nodes; false when declined.
    bool Read(std::string_view text);
    // Whether Read would take text, apart from repeated member names (which jsoncpp's readers take
    // as well), keeping nothing: quicker.
    bool Check(std::string_view text);

    const Node& Root() const { return nodes_.front(); }
    const Node& At(uint32_t node) const { return nodes_[node]; }
    // Node numbers of containers' contents: elements in their order, members by name in byte order
    // (as jsoncpp keeps them).
    const std::vector<uint32_t>& Children() const { return children_; }

    // A string node's value, escapes resolved, as UTF-8.
    static std::string Unescaped(std::string_view quoted);

private:
    static constexpr int kMaxDepth = 500; // jsoncpp refuses deeper nesting (1000) itself

    bool Parse(std::string_view text, bool keep);
    bool Value(int depth, uint32_t& node);
    bool Container(int depth, bool object, uint32_t node);
    bool String(std::string_view& span, bool& escaped);
    bool Number(uint32_t node);
    bool Literal(std::string_view word, Kind kind, uint32_t node);
    void SkipSpace();

    bool keep_ = true; // false: a check
    std::string_view text_;
    size_t pos_ = 0;
    std::vector<Node> nodes_;
    std::vector<uint32_t> children_;
    std::vector<uint32_t> pending_; // contents of the containers being read, innermost last
};
