#include "jsondoc/JsonTree.h"

#include "jsondoc/JsonStyledWriter.h"
#include "jsondoc/JsonTreeObserver.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <exception>
#include <future>
#include <new>
#include <string>
#include <unordered_map>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define LANSCOUT_ASAN_POOL 1
#endif
#endif

namespace {

// "[i]" in a caller's buffer, so naming array elements allocates nothing beyond the name itself.
struct IndexName
{
    explicit IndexName(size_t index)
    {
        buf[0] = '[';
        char* end = std::to_chars(buf + 1, buf + sizeof(buf) - 1, index).ptr;
        *end++ = ']';
        size = static_cast<size_t>(end - buf);
    }
    std::string_view View() const { return {buf, size}; }

    char buf[24];
    size_t size;
};

std::string_view StringOf(const Json::Value& value)
{
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!value.getString(&begin, &end))
        return {};
    return {begin, static_cast<size_t>(end - begin)};
}

bool SameValue(const JsonNode& p, const Json::Value& value)
{
    if (p.type != static_cast<uint8_t>(value.type()))
        return false;
    switch (p.type) {
    case JsonInt:
        return p.intValue == value.asInt64();
    case JsonUInt:
        return static_cast<uint64_t>(p.intValue) == value.asUInt64();
    case JsonReal:
        return std::bit_cast<uint64_t>(p.realValue) == std::bit_cast<uint64_t>(value.asDouble());
    case JsonString:
        return p.stringValue == StringOf(value);
    case JsonBool:
        return p.boolValue == value.asBool();
    default:
        return true;
    }
}

void SetValue(JsonNode& p, const Json::Value& value)
{
    p.type = static_cast<uint8_t>(value.type());
    switch (p.type) {
    case JsonInt:
        p.intValue = value.asInt64();
        break;
    case JsonUInt:
        p.intValue = static_cast<int64_t>(value.asUInt64());
        break;
    case JsonReal:
        p.realValue = value.asDouble();
        break;
    case JsonString:
        p.stringValue = StringOf(value);
        break;
    case JsonBool:
        p.boolValue = value.asBool();
        break;
    default:
        break;
    }
}

// Where a comment begins at text[i] ("//" to the end of the line, "/* */"), the offset after it;
// npos for an unterminated block comment; i itself when no comment begins there.
size_t SkipComment(std::string_view text, size_t i)
{
    if (i + 1 >= text.size() || text[i] != '/')
        return i;
    if (text[i + 1] == '/') {
        const size_t end = text.find_first_of("\r\n", i + 2);
        return end == std::string_view::npos ? text.size() : end;
    }
    if (text[i + 1] == '*') {
        const size_t end = text.find("*/", i + 2);
        return end == std::string_view::npos ? std::string_view::npos : end + 2;
    }
    return i;
}

// From text[i] on: past white space and comments, as the reader skips them between tokens.
size_t SkipSpaceAndComments(std::string_view text, size_t i)
{
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        const size_t after = SkipComment(text, i);
        if (after == i || after == std::string_view::npos)
            return i;
        i = after;
    }
    return i;
}

// The end of the string token whose opening quote is at text[i].
size_t SkipString(std::string_view text, size_t i)
{
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return text.size();
}

// The end of the value that begins at text[i], for a text that the reader took.
size_t SkipValue(std::string_view text, size_t i)
{
    const char first = text[i];
    if (first == '"')
        return SkipString(text, i);
    if (first == '{' || first == '[') {
        int depth = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                i = SkipString(text, i);
                continue;
            }
            const size_t after = SkipComment(text, i);
            if (after != i) {
                if (after == std::string_view::npos)
                    return text.size();
                i = after;
                continue;
            }
            ++i;
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return i;
        }
        return i;
    }
    // The reader's keywords have fixed lengths; a number is the longest run of its characters.
    if (first == 't' || first == 'n')
        return i + 4;
    if (first == 'f')
        return i + 5;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.' || text[i] == 'e' ||
                               text[i] == 'E' || text[i] == '+' || text[i] == '-'))
        ++i;
    return i;
}

size_t TrailingTextOffset(std::string_view text)
{
    const size_t start = SkipSpaceAndComments(text, 0);
    if (start >= text.size())
        return std::string_view::npos;
    const size_t end = SkipSpaceAndComments(text, std::min(SkipValue(text, start), text.size()));
    return end < text.size() ? end : std::string_view::npos;
}

// An error in the reader's own format: "* Line l, Column c" (both from 1) and the message.
std::string FormatErrorAt(std::string_view text, size_t offset, const char* message)
{
    int line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\r' && i + 1 < offset && text[i + 1] == '\n')
            ++i;
        if (text[i] == '\r' || text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "* Line " + std::to_string(line) + ", Column " + std::to_string(offset - lineStart + 1) + "\n  " +
           message + "\n";
}

} // namespace

// Finds the first child of a container with a given name. While the keys come in the order of the
// children (a re-parse of a similar text) each lookup is one comparison; otherwise a hash index of
// the children is built once.
class JsonTree::ChildFinder
{
public:
    explicit ChildFinder(JsonTreeNode& container) : children_(container.children_) {}

    JsonTreeNode* Find(std::string_view name)
    {
        // Every child before matched_ was taken by an earlier (different) key, so a match here is
        // also the first child with this name.
        if (matched_ < children_.size() && children_[matched_]->payload_.name == name)
            return children_[matched_++];
        if (children_.size() <= 8) {
            for (JsonTreeNode* child : children_)
                if (child->payload_.name == name)
                    return child;
            return nullptr;
        }
        if (index_.empty()) {
            index_.reserve(children_.size());
            for (JsonTreeNode* child : children_)
                index_.emplace(child->payload_.name, child); // keeps the first of equal names
        }
        auto it = index_.find(name);
        return it == index_.end() ? nullptr : it->second;
    }

private:
    std::vector<JsonTreeNode*>& children_;
    size_t matched_ = 0;
    std::unordered_map<std::string_view, JsonTreeNode*> index_;
};

// Hands out node storage from chunks that grow with the tree and takes deleted nodes back for
// reuse; the memory goes when the tree goes.
class JsonTree::NodePool
{
public:
    JsonTreeNode* New()
    {
        Slot* slot = free_;
        if (slot) {
            Unpoison(slot);
            free_ = slot->next;
        } else {
            if (used_ == chunkSize_) {
                chunkSize_ = chunks_.empty() ? 64 : std::min<size_t>(chunkSize_ * 2, 256);
                chunks_.push_back(std::unique_ptr<Slot[]>(new Slot[chunkSize_])); // left uninitialised
                used_ = 0;
            }
            slot = &chunks_.back()[used_++];
        }
        return new (slot->storage) JsonTreeNode();
    }

    void Delete(JsonTreeNode* node)
    {
        node->~JsonTreeNode();
        Slot* slot = reinterpret_cast<Slot*>(node);
        slot->next = free_;
        free_ = slot;
        Poison(slot);
    }

private:
    union Slot {
        Slot* next;
        alignas(JsonTreeNode) unsigned char storage[sizeof(JsonTreeNode)];
    };

    // Under AddressSanitizer a deleted node stays unreadable until it is handed out again.
    static void Poison([[maybe_unused]] Slot* slot)
    {
#if defined(__SANITIZE_ADDRESS__) || defined(LANSCOUT_ASAN_POOL)
        ASAN_POISON_MEMORY_REGION(slot, sizeof(Slot));
#endif
    }
    static void Unpoison([[maybe_unused]] Slot* slot)
    {
#if defined(__SANITIZE_ADDRESS__) || defined(LANSCOUT_ASAN_POOL)
        ASAN_UNPOISON_MEMORY_REGION(slot, sizeof(Slot));
#endif
    }

    std::vector<std::unique_ptr<Slot[]>> chunks_;
    size_t chunkSize_ = 0;
    size_t used_ = 0;
    Slot* free_ = nullptr;
};

JsonTree::JsonTree() : pool_(std::make_unique<NodePool>()) {}

JsonTree::~JsonTree()
{
    if (disposal_.valid())
        disposal_.wait();
    for (JsonTreeNode* node : top_.children_)
        Destroy(node);
}

void JsonTree::Destroy(JsonTreeNode* node)
{
    for (JsonTreeNode* child : node->children_)
        Destroy(child);
    pool_->Delete(node);
}

JsonTree::ParseResult JsonTree::ParseJson(const std::string& text, Json::Value& value, std::string& errors)
{
    try {
        Json::Reader reader;
        if (!reader.parse(text, value, true)) {
            errors = reader.getFormattedErrorMessages();
            return ParseResult::Invalid;
        }
    } catch (const std::exception& e) {
        // The reader throws instead of reporting when the nesting is too deep.
        errors = e.what();
        return ParseResult::Invalid;
    }
    // The reader stops after the first value; a device must not get what follows it.
    const size_t extra = TrailingTextOffset(text);
    if (extra != std::string::npos) {
        errors = FormatErrorAt(text, extra, "Extra non-whitespace after JSON value.");
        return ParseResult::TrailingText;
    }
    return ParseResult::Parsed;
}

JsonTree::ParseResult JsonTree::ParseText(const std::string& text, std::string& errors)
{
    Json::Value value;
    const ParseResult parsed = ParseJson(text, value, errors);
    if (parsed != ParseResult::Parsed)
        return parsed;
    // Freeing a large parsed value costs a fifth of the parse: the other core does it meanwhile.
    struct Disposal
    {
        Json::Value& value;
        std::future<void>& pending;
        bool large;
        ~Disposal()
        {
            if (!large)
                return;
            if (pending.valid())
                pending.wait();
            pending = std::async(std::launch::async, [v = std::move(value)]() mutable { v = Json::Value(); });
        }
    } disposal{value, disposal_, text.size() >= kBackgroundDisposal};
    if (observer_)
        observer_->BatchStarted();
    MarkStale();
    BuildNode(nullptr, "root", value, Match::ByName, nullptr);
    SweepStale();
    if (observer_)
        observer_->BatchFinished();
    return ParseResult::Parsed;
}

JsonTreeNode* JsonTree::AppendNew(JsonTreeNode& container)
{
    auto& children = container.children_;
    JsonTreeNode* node = pool_->New();
    children.push_back(node);
    node->parent_ = &container;
    node->row_ = children.size() - 1;
    return node;
}

void JsonTree::Fill(JsonTreeNode& node, std::string_view name, const Json::Value& value)
{
    node.payload_.name = name;
    SetValue(node.payload_, value);
    if (value.type() == Json::arrayValue) {
        node.children_.reserve(value.size());
        size_t i = 0;
        for (const Json::Value& element : value)
            Fill(*AppendNew(node), IndexName(i++).View(), element);
    } else if (value.type() == Json::objectValue) {
        node.children_.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it) {
            const char* end = nullptr;
            const char* key = it.memberName(&end);
            Fill(*AppendNew(node), std::string_view(key, static_cast<size_t>(end - key)), *it);
        }
    }
}

JsonTreeNode* JsonTree::BuildNode(JsonTreeNode* parent, const std::string& name, const Json::Value& value,
                                  Match match, JsonTreeNode* candidate)
{
    JsonTreeNode& container = parent ? *parent : top_;
    JsonTreeNode* node = match == Match::ByPosition ? candidate : ChildFinder(container).Find(name);
    if (node) {
        Update(*node, name, value);
        return node;
    }
    const size_t row = container.children_.size();
    if (observer_)
        observer_->NodesAboutToBeInserted(parent, row, row);
    node = AppendNew(container);
    Fill(*node, name, value);
    if (observer_)
        observer_->NodesInserted();
    return node;
}

void JsonTree::Update(JsonTreeNode& node, std::string_view name, const Json::Value& value)
{
    JsonNode& p = node.payload_;
    p.stale = false;
    if (node.frozenCaption_ || p.name != name || !SameValue(p, value)) {
        p.name = name;
        SetValue(p, value);
        node.frozenCaption_.reset();
        if (observer_)
            observer_->NodeChanged(&node);
    }
    if (value.type() == Json::arrayValue)
        UpdateArray(node, value);
    else if (value.type() == Json::objectValue)
        UpdateObject(node, value);
}

void JsonTree::UpdateArray(JsonTreeNode& node, const Json::Value& value)
{
    // Elements take the existing children in order; once they run out, the rest are new.
    const size_t count = value.size();
    const size_t existing = node.children_.size();
    auto it = value.begin();
    size_t i = 0;
    for (; i < count && i < existing; ++i, ++it)
        Update(*node.children_[i], IndexName(i).View(), *it);
    if (i == count)
        return;
    if (observer_)
        observer_->NodesAboutToBeInserted(&node, existing, existing + (count - i) - 1);
    node.children_.reserve(count);
    for (; i < count; ++i, ++it)
        Fill(*AppendNew(node), IndexName(i).View(), *it);
    if (observer_)
        observer_->NodesInserted();
}

void JsonTree::UpdateObject(JsonTreeNode& node, const Json::Value& value)
{
    // Members with a child of their name update it; the others become new children, appended in key
    // order, reported as one insertion.
    ChildFinder finder(node);
    std::vector<Json::Value::const_iterator> added;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const char* end = nullptr;
        const char* key = it.memberName(&end);
        const std::string_view name(key, static_cast<size_t>(end - key));
        if (JsonTreeNode* child = finder.Find(name))
            Update(*child, name, *it);
        else
            added.push_back(it);
    }
    if (added.empty())
        return;
    const size_t existing = node.children_.size();
    if (observer_)
        observer_->NodesAboutToBeInserted(&node, existing, existing + added.size() - 1);
    node.children_.reserve(existing + added.size());
    for (const auto& it : added) {
        const char* end = nullptr;
        const char* key = it.memberName(&end);
        Fill(*AppendNew(node), std::string_view(key, static_cast<size_t>(end - key)), *it);
    }
    if (observer_)
        observer_->NodesInserted();
}

void JsonTree::MarkStale()
{
    std::vector<JsonTreeNode*> pending{&top_};
    while (!pending.empty()) {
        JsonTreeNode* node = pending.back();
        pending.pop_back();
        for (JsonTreeNode* child : node->children_) {
            child->payload_.stale = true;
            if (!child->children_.empty())
                pending.push_back(child);
        }
    }
}

void JsonTree::SweepStale()
{
    Sweep(top_);
}

void JsonTree::Sweep(JsonTreeNode& container)
{
    auto& children = container.children_;
    // Runs of stale children, from the last one backwards, so earlier rows stay put.
    for (size_t end = children.size(); end > 0;) {
        if (!children[end - 1]->payload_.stale) {
            --end;
            continue;
        }
        size_t first = end - 1;
        while (first > 0 && children[first - 1]->payload_.stale)
            --first;
        RemoveChildren(container, first, end - 1);
        end = first;
    }
    for (JsonTreeNode* child : children)
        if (!child->children_.empty())
            Sweep(*child);
}

void JsonTree::RemoveChildren(JsonTreeNode& container, size_t first, size_t last)
{
    if (observer_)
        observer_->NodesAboutToBeRemoved(ParentOf(&container), first, last);
    auto& children = container.children_;
    for (size_t row = first; row <= last; ++row)
        Destroy(children[row]);
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(first),
                   children.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    for (size_t row = first; row < children.size(); ++row)
        children[row]->row_ = row;
    if (observer_)
        observer_->NodesRemoved();
}

namespace {

Json::Value ScalarValue(const JsonNode& p)
{
    switch (p.type) {
    case JsonInt:
        return Json::Value(static_cast<Json::Int64>(p.intValue));
    case JsonUInt:
        return Json::Value(static_cast<Json::UInt64>(p.intValue));
    case JsonReal:
        return Json::Value(p.realValue);
    case JsonString:
        return Json::Value(p.stringValue.data(), p.stringValue.data() + p.stringValue.size());
    case JsonBool:
        return Json::Value(p.boolValue);
    default:
        return Json::Value();
    }
}

// Fills `out`, already an empty array or object, with the children of `node`. Containers are filled
// where they lie in their parent, so no value is copied.
void FillContainer(Json::Value& out, const JsonTreeNode& node)
{
    const bool array = out.type() == Json::arrayValue;
    for (size_t i = 0; i < node.ChildCount(); ++i) {
        const JsonTreeNode& child = *node.Child(i);
        const JsonNode& p = child.Payload();
        if (p.IsContainer()) {
            const Json::Value empty(p.type == JsonArray ? Json::arrayValue : Json::objectValue);
            Json::Value& slot = array ? out.append(empty) : (out[p.name] = empty); // later names win
            FillContainer(slot, child);
        } else if (array)
            out.append(ScalarValue(p));
        else
            out[p.name] = ScalarValue(p);
    }
}

} // namespace

Json::Value JsonTree::TreeToValue(const JsonTreeNode& node)
{
    const JsonNode& p = node.Payload();
    if (!p.IsContainer())
        return ScalarValue(p);
    Json::Value value(p.type == JsonArray ? Json::arrayValue : Json::objectValue);
    FillContainer(value, node);
    return value;
}

std::string JsonTree::StyledText() const
{
    if (Empty())
        return {};
    return JsonStyledWriter().Write(*Root());
}

void JsonTree::RenumberArray(JsonTreeNode* node)
{
    if (!node || node->payload_.type != JsonArray)
        return;
    for (size_t i = 0; i < node->children_.size(); ++i) {
        JsonTreeNode& child = *node->children_[i];
        const IndexName name(i);
        if (child.payload_.name != name.View() || child.frozenCaption_) {
            child.payload_.name = name.View();
            RefreshCaption(&child);
        }
    }
}

void JsonTree::RefreshCaption(JsonTreeNode* node)
{
    node->frozenCaption_.reset();
    if (observer_)
        observer_->NodeChanged(node);
}

JsonTreeNode* JsonTree::AppendChild(JsonTreeNode* parent, const JsonNode& payload)
{
    JsonTreeNode& container = parent ? *parent : top_;
    const size_t row = container.children_.size();
    if (observer_)
        observer_->NodesAboutToBeInserted(parent, row, row);
    JsonTreeNode* node = AppendNew(container);
    node->payload_ = payload;
    node->payload_.stale = false;
    if (observer_)
        observer_->NodesInserted();
    return node;
}

void JsonTree::DeleteNode(JsonTreeNode* node)
{
    RemoveChildren(*node->parent_, node->row_, node->row_);
}

void JsonTree::DeleteChildren(JsonTreeNode* node, size_t first)
{
    if (first < node->children_.size())
        RemoveChildren(*node, first, node->children_.size() - 1);
}

void JsonTree::CopyInto(JsonTreeNode& copy, const JsonTreeNode& source)
{
    copy.payload_ = source.payload_;
    copy.payload_.stale = false;
    if (source.frozenCaption_)
        copy.frozenCaption_ = std::make_unique<std::string>(*source.frozenCaption_);
    copy.children_.reserve(source.children_.size());
    for (const JsonTreeNode* child : source.children_)
        CopyInto(*AppendNew(copy), *child);
}

JsonTreeNode* JsonTree::AppendCopies(JsonTreeNode* parent, const JsonTreeNode& source, size_t count)
{
    if (count == 0)
        return nullptr;
    JsonTreeNode& container = parent ? *parent : top_;
    const size_t first = container.children_.size();
    if (observer_)
        observer_->NodesAboutToBeInserted(parent, first, first + count - 1);
    container.children_.reserve(first + count);
    for (size_t i = 0; i < count; ++i)
        CopyInto(*AppendNew(container), source);
    if (observer_)
        observer_->NodesInserted();
    return container.children_[first];
}

void JsonTree::MoveNode(JsonTreeNode* node, JsonTreeNode* parent)
{
    JsonTreeNode& from = *node->parent_;
    JsonTreeNode& to = parent ? *parent : top_;
    const size_t row = node->row_;
    if (&from == &to && row + 1 == to.children_.size())
        return; // already the last child
    if (observer_)
        observer_->NodesAboutToBeMoved(ParentOf(&from), row, parent, to.children_.size());
    from.children_.erase(from.children_.begin() + static_cast<std::ptrdiff_t>(row));
    for (size_t r = row; r < from.children_.size(); ++r)
        from.children_[r]->row_ = r;
    to.children_.push_back(node);
    node->parent_ = &to;
    node->row_ = to.children_.size() - 1;
    if (observer_)
        observer_->NodesMoved();
}

void JsonTree::Clear()
{
    if (!Empty())
        RemoveChildren(top_, 0, top_.children_.size() - 1);
}
